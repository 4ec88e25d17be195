#pragma once

#include "tests/support/printers/PrinterLine.h"

#include <QStringList>
#include <memory>

namespace bn::test {

// An Olivetti ELA 1.6 on the far end of a pseudo-terminal: it reads framed
// commands (length-prefixed elements, empty fields left out, a four-digit
// sum modulo 65536), answers ACK and a reply that repeats the command's
// beginning and carries its status, keeps the receipt (rows, adjustments,
// payments in cents), records the commands, what it printed and the ACKs
// it received, and misbehaves on cue.
class OlivettiEla16PrinterSim {
public:
    enum class Guasto {
        Nak,          // NAK instead of the reply
        Silenzio,     // nothing at all
        XoffTenuto,   // XOFF every ritardoMs, 200 times, never the reply
        Xon,          // XON before the reply
        Xoff,         // XOFF, then the reply after ritardoMs
        AltroCodice,  // a frame of another command before the reply
        Stato,        // the reply carries `stato`; an error status is not carried out
        Diviso,       // the reply in two writes, the second after ritardoMs
        DueFrame,     // the reply and a second one of the same code in one write
        ByteIniziali, // stray bytes before the reply's STX
        Malformato,   // a reply whose status runs past the frame
    };
    struct Cue {
        Guasto guasto;
        QString comando; // the command it applies to (its code, or "code|fields"); empty: any
        int volte = 1;   // -1: always
        int stato = 0;
        int ritardoMs = 50;
    };

    explicit OlivettiEla16PrinterSim(const QString& device);
    ~OlivettiEla16PrinterSim();

    bool pronto() const;
    void guasta(const Cue& cue);

    // Every command read, as "code|field1|field2..." ("1300" without fields).
    QStringList comandi() const;
    QStringList stampato() const;
    QStringList rifiutati() const; // frames refused, with the reason
    int scontrini() const;         // fiscal receipts closed paid in full
    int acks() const;              // ACKs the driver sent
    void azzera();

    class Modello;

private:
    std::shared_ptr<Modello> m_modello;
    std::unique_ptr<PrinterLine> m_linea;
};

} // namespace bn::test
