#pragma once

#include "import/sources/Origine.h"

#include <QFile>
#include <QString>
#include <QStringList>

#include <vector>

namespace bn::importa {

// Reads a Windows-1252 text file line by line through a small buffer. A line
// ends at CR, LF or CRLF, so files made on any system read alike; the last
// line needs no end. A line longer than the bound is refused.
class RigheTesto {
public:
    explicit RigheTesto(const QString& percorso);
    bool aperto() const;
    // The next line, without its end: false at the end of the file or on a
    // failure (errore() then says what).
    bool leggi(QString& riga);
    QString errore() const { return errore_; }
    // Lines read so far, empty ones included (for messages).
    qint64 numeroRiga() const { return numero_; }

private:
    bool riempi();

    QFile file_;
    QByteArray buffer_;
    qsizetype pos_ = 0;
    bool fine_ = false;
    bool saltaLf_ = false;
    qint64 numero_ = 0;
    QString errore_;
};

// The fields of a separated line: cut at every separator, empty fields kept,
// quotes left as they stand.
QStringList dividiSeparato(const QString& riga, QChar separatore);
// The fields of a fixed-width line, as they stand, blanks included.
QStringList dividiFisso(const QString& riga, const std::vector<CampoFisso>& campi);

} // namespace bn::importa
