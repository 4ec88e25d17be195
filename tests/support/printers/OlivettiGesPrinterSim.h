#pragma once

#include "tests/support/printers/PrinterLine.h"

#include <QStringList>
#include <memory>

namespace bn::test {

// An Olivetti printer of the GES family (ELA GES, ELA 2.0) on the far end of
// a pseudo-terminal: it reads framed commands (length-prefixed elements and
// a four-digit hexadecimal sum), refuses a bad frame with NAK, answers ACK
// and a reply that echoes the command with its result fields, records the
// commands and what it printed, and misbehaves on cue.
class OlivettiGesPrinterSim {
public:
    enum class Guasto {
        Nak,          // NAK instead of the reply
        Silenzio,     // nothing at all
        XoffTenuto,   // XOFF every ritardoMs, 200 times, never the reply
        Xon,          // XON before the reply
        Xoff,         // XOFF, then the reply after ritardoMs
        EcoSbagliata, // the reply echoes another command
        Stato,        // reply field 1 is `campo1`, field 4 `campo4`
        Diviso,       // the reply in two writes, the second after ritardoMs
        DueFrame,     // the reply and a second frame in one write
        ByteIniziali, // a stray byte before the reply's STX
        AckSolo,      // ACK at once, the reply after ritardoMs
        Malformato,   // a reply whose field runs past the frame
    };
    struct Cue {
        Guasto guasto;
        QString comando; // the command code it applies to; empty: any
        int volte = 1;   // -1: always
        QString campo1, campo4;
        int ritardoMs = 50;
    };

    explicit OlivettiGesPrinterSim(const QString& device);
    ~OlivettiGesPrinterSim();

    bool pronto() const;
    void guasta(const Cue& cue);

    // Every command read, as "code|field1|field2..." ("1033" without fields).
    QStringList comandi() const;
    QStringList stampato() const;
    QStringList rifiutati() const; // frames refused, with the reason
    int scontrini() const;         // fiscal receipts paid in full (ELA 2.0: and closed)
    void azzera();

    class Modello;

private:
    std::shared_ptr<Modello> m_modello;
    std::unique_ptr<PrinterLine> m_linea;
};

} // namespace bn::test
