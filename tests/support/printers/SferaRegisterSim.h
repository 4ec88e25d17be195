#pragma once

#include "tests/support/printers/PrinterLine.h"

#include <QStringList>
#include <memory>

namespace bn::test {

// A SFERA register on the far end of a pseudo-terminal: it reads framed
// commands (length byte, XOR check; a bad frame gets NAK), presses the keys
// of "K" commands on a small register model, prints the lines of "!P",
// answers "|" with its serial number, and misbehaves on cue.
class SferaRegisterSim {
public:
    enum class Guasto {
        Silenzio, // nothing at all
        Nak,      // NAK, the command not carried out
        Errore,   // the error byte BEL, not carried out; waits for the driver's ACK
        Occupato, // ESC, not carried out
        Tardi,    // carried out, ACK after ritardoMs
        APezzi,   // the answer in two writes, ritardoMs apart
    };
    struct Cue {
        Guasto guasto;
        int volte = 1; // -1: always
        int ritardoMs = 50;
    };

    static constexpr const char* kMatricola = "SF12345678";

    explicit SferaRegisterSim(const QString& device);
    ~SferaRegisterSim();

    bool pronto() const;
    void guasta(const Cue& cue);

    // Every well-formed frame read: "K 2 13 1 12 5 77", "!P PANE", "|".
    QStringList comandi() const;
    // What the register printed: "REP 3 2 x 1.5", "SCONTO% 10", "SUBTOTALE",
    // "PAGAMENTO 26 20.5", "TESTO PANE", "CASSETTO", "CHIUSURA Z" ...
    QStringList stampato() const;
    QStringList rifiutati() const; // frames refused, with the reason
    int ackRicevuti() const;      // ACK bytes the driver sent back
    void azzera();

    class Modello;

private:
    std::shared_ptr<Modello> m_modello;
    std::unique_ptr<PrinterLine> m_linea;
};

} // namespace bn::test
