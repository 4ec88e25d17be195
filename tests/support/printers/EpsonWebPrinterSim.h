#pragma once

#include "tests/support/printers/PrinterLine.h"

#include <QStringList>
#include <memory>

namespace bn::test {

// An Epson RT printer's web service on a TCP port of 127.0.0.1: it accepts
// a bare connection (the creation probe), reads each HTTP POST whole, checks
// its request line, headers, byte length and SOAP envelope, checks the XML
// commands and their fields, prints the documents, and answers with a SOAP
// response, or misbehaves on cue.
class EpsonWebPrinterSim {
public:
    enum class Guasto {
        Silenzio,       // nothing comes back
        Lenta,          // the reply after ritardoMs
        Parziale,       // half the reply, never the rest
        Insuccesso,     // success="false"
        NonTrovato,     // 404 with its empty line, no body
        NonTrovatoBody, // 404 with a body after the headers
        PrefissoS,      // the envelope with the prefix "s:"
        BodyAttaccato,  // the response right after the Body tag
    };
    struct Cue {
        Guasto guasto;
        QString comando; // a piece of the command; empty: any
        int volte = 1;   // -1: always
        int ritardoMs = 0;
    };

    EpsonWebPrinterSim();
    ~EpsonWebPrinterSim();

    bool pronto() const;
    quint16 porta() const;
    void guasta(const Cue& cue);
    // responseData of command 1138 ("01M02...": RT with type letter M).
    void impostaRT(const QString& dati);
    void impostaLarghezza(int colonne);

    QStringList comandi() const;         // the command of every request, whole
    QStringList stampato() const;        // the lines of the documents printed
    QStringList rifiutati() const;       // what was refused, with the reason
    QList<QByteArray> richieste() const; // every request, byte for byte
    int connessioni() const;
    int ricevute() const;
    void azzera();

    class Modello;

private:
    std::shared_ptr<Modello> m_modello;
    std::unique_ptr<PrinterLine> m_linea;
};

} // namespace bn::test
