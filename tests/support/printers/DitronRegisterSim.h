#pragma once

#include "tests/support/printers/PrinterLine.h"

#include <QStringList>
#include <memory>

namespace bn::test {

// A Ditron register driven by keyboard emulation, on the far end of a
// pseudo-terminal: it takes the frames apart (doubled DLEs, XOR check),
// presses the keys of each "A" command, keeps the receipt's rows,
// discounts and payments in cents, answers with status, error and
// identity replies, and misbehaves on cue.
class DitronRegisterSim {
public:
    enum class Guasto {
        Silenzio,     // no answer at all
        Nak,          // NAK, then nothing
        NakPoiStato,  // NAK and the status reply in one write
        Bel,          // BEL, then nothing
        Esc,          // ESC, then nothing
        EscPoiStato,  // ESC and the status reply in one write
        AckSolo,      // a lone ACK, then nothing
        StatoErrore,  // status 0x08, error number 5
        StatoCritico, // status 0x04, error number 7
        RispostaE,    // "E" reply with `codice`
        SequenzaDle,  // the status reply carries sequence 0x10 (its extra DLE), status 0x08
    };
    struct Cue {
        Guasto guasto;
        QByteArray comando; // the command text's start ("A" and keys); empty: any
        int volte = 1;      // -1: always
        int codice = 0;
        QByteArray finale; // and its end (0x31: a cash payment); empty: any
    };

    explicit DitronRegisterSim(const QString& device, const QByteArray& matricola = "DT12345678");
    ~DitronRegisterSim();

    bool pronto() const;
    void guasta(const Cue& cue);

    QList<QByteArray> comandi() const; // every command text taken, in order
    QStringList stampato() const;      // what the register printed
    QStringList scartati() const;      // frames refused (bad check), with the reason
    qint64 totaleCentesimi() const;    // of the open or last receipt
    qint64 pagatoCentesimi() const;
    int ricevute() const; // receipts closed by their payments
    int ackRicevuti() const;
    void azzera(); // the record and the cues

    class Modello;

private:
    std::shared_ptr<Modello> m_modello;
    std::unique_ptr<PrinterLine> m_linea;
};

} // namespace bn::test
