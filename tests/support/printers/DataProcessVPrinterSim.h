#pragma once

#include "tests/support/printers/PrinterLine.h"

#include <QStringList>
#include <memory>

namespace bn::test {

// A DATAPROCESS printer (model 5) on the far end of a pseudo-terminal: it
// reads "V" frames (sequence, identifier, data, decimal check), answers ACK
// and an answer frame (the cash and cheque payments with their own
// identifiers, the closure with its ACK first), an error frame for a bad
// check or a command it refuses, records commands and what it printed, and
// misbehaves on cue.
class DataProcessVPrinterSim {
public:
    enum class Guasto {
        Silenzio, // nothing at all
        Errore,   // ACK and an error answer with `numero`
        Tardi,    // ACK and the answer after ritardoMs
        APezzi,   // the answer in three writes, ritardoMs apart
        SoloAck,  // ACK and never the answer
    };
    struct Cue {
        Guasto guasto;
        int volte = 1; // -1: always
        int numero = 13;
        int ritardoMs = 50;
        int comando = 0; // the identifier it applies to; 0: any
    };

    explicit DataProcessVPrinterSim(const QString& device);
    ~DataProcessVPrinterSim();

    bool pronto() const;
    void guasta(const Cue& cue);

    // Every frame read, "1004:<data>".
    QStringList comandi() const;
    // "RIGA PANE 2000 x 150 R03", "SCONTO% 1000", "PAGAMENTO 1036 550",
    // "CHIUSURA", "TESTO ...", "CORTESIA 01 ...", "CF ...", "X", "IVA", "Z" ...
    QStringList stampato() const;
    QStringList rifiutati() const;
    int ackRicevuti() const;
    void azzera();

    class Modello;

private:
    std::shared_ptr<Modello> m_modello;
    std::unique_ptr<PrinterLine> m_linea;
};

} // namespace bn::test
