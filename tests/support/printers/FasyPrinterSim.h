#pragma once

#include "tests/support/printers/PrinterLine.h"

#include <QStringList>
#include <memory>

namespace bn::test {

// A FASY register on the far end of a pseudo-terminal: it reads framed
// commands (EOT, length, sequence, "!", text, STX, check, ETX), refuses a
// bad frame with NAK, carries out the good ones with ACK, answers "%S%"
// with a message holding the last subtotal, counts the ACKs the driver owes
// its messages, and misbehaves on cue.
class FasyPrinterSim {
public:
    enum class Guasto {
        Silenzio,   // nothing at all, not carried out
        Nak,        // NAK, not carried out
        Can,        // CAN, refused
        Occupato,   // SYN only, not carried out
        Estraneo,   // a byte the protocol does not know
        Messaggio,  // carried out, answered with a message instead of ACK
        APezzi,     // carried out, the message in two writes ritardoMs apart
        Tardi,      // carried out, ACK after ritardoMs
        Incompleto, // carried out, a message that never ends
    };
    struct Cue {
        Guasto guasto;
        int volte = 1; // -1: always
        int ritardoMs = 50;
    };

    explicit FasyPrinterSim(const QString& device);
    ~FasyPrinterSim();

    bool pronto() const;
    void guasta(const Cue& cue);
    // The subtotal in cents the answer to "%S%" carries.
    void impostaSubtotale(int centesimi);

    // Every well-formed frame read, as its command text.
    QStringList comandi() const;
    // The commands carried out, in order.
    QStringList eseguiti() const;
    // The sequence characters of the frames read.
    QList<int> sequenze() const;
    QStringList rifiutati() const; // frames refused, with the reason
    int ackRicevuti() const;       // ACK bytes the driver sent back
    void azzera();
    const PrinterLine& linea() const { return *m_linea; }

    class Modello;

private:
    std::shared_ptr<Modello> m_modello;
    std::unique_ptr<PrinterLine> m_linea;
};

} // namespace bn::test
