#pragma once

#include "import/sources/Origine.h"

#include <QFile>
#include <QString>
#include <QStringList>

#include <vector>

namespace bn::importa {

// Reads a text file line by line through a small buffer. A line ends at CR,
// LF or CRLF, so files made on any system read alike; the last line needs no
// end. A line longer than the bound is refused. The file is Windows-1252
// unless it says it is UTF-8: it starts with the UTF-8 byte order mark (left
// out of the first line), or it holds bytes beyond ASCII and every one of
// them belongs to a well-formed UTF-8 sequence, which a Windows-1252 text
// with accented letters practically never does.
class RigheTesto {
public:
    explicit RigheTesto(const QString& percorso);
    bool aperto() const;
    bool utf8() const { return utf8_; }
    // The next line, without its end: false at the end of the file or on a
    // failure (errore() then says what).
    bool leggi(QString& riga);
    QString errore() const { return errore_; }
    // Lines read so far, empty ones included (for messages).
    qint64 numeroRiga() const { return numero_; }

private:
    bool riempi();
    QString decodifica(const QByteArray& b) const;

    QFile file_;
    QByteArray buffer_;
    qsizetype pos_ = 0;
    bool fine_ = false;
    bool saltaLf_ = false;
    qint64 numero_ = 0;
    QString errore_;
    bool utf8_ = false;
};

// Whether bytes are UTF-8 by the rule above: a byte order mark at the start
// (`bom` then says so), or bytes beyond ASCII, all well formed. Read in
// pieces: feed each in turn, then ask.
class RiconoscitoreUtf8 {
public:
    void aggiungi(const QByteArray& pezzo);
    bool utf8() const { return bom_ || (nonAscii_ && valido_ && seguito_ == 0); }
    bool bom() const { return bom_; }

private:
    qint64 letti_ = 0;
    QByteArray inizio_;
    bool bom_ = false;
    bool nonAscii_ = false;
    bool valido_ = true;
    int seguito_ = 0;                       // continuation bytes still due
    unsigned char min_ = 0x80, max_ = 0xBF; // range of the next continuation byte
};

// The fields of a separated line: cut at every separator, empty fields kept,
// quotes left as they stand.
QStringList dividiSeparato(const QString& riga, QChar separatore);
// The fields of a fixed-width line, as they stand, blanks included.
QStringList dividiFisso(const QString& riga, const std::vector<CampoFisso>& campi);

} // namespace bn::importa
