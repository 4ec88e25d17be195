#pragma once

#include "tests/support/printers/PrinterLine.h"

#include <QStringList>
#include <memory>

namespace bn::test {

// A COMPASS printer on the far end of a pseudo-terminal: it reads commands
// framed by ESC "P" and ESC "\" with their XOR check, answers each with
// ESC "P#Z", the command's code and status "0" (a bad check gets status
// "9"), answers ENQ and DLE with one byte, and misbehaves on cue.
class CompassPrinterSim {
public:
    enum class Guasto {
        Silenzio,      // nothing at all
        Stato,         // the status character `stato`
        FuoriSequenza, // an answer to another command
        Estraneo,      // an answer that is no answer frame
        APezzi,        // the answer in two writes ritardoMs apart
    };
    struct Cue {
        Guasto guasto;
        int volte = 1; // -1: always
        char stato = '3';
        int ritardoMs = 50;
    };

    explicit CompassPrinterSim(const QString& device);
    ~CompassPrinterSim();

    bool pronto() const;
    void guasta(const Cue& cue);

    // Every well-formed command read, TAB shown as "~", LF as "^" and the
    // separator 254 as "|": "*l0|1|3~PANE^150~2000~".
    QStringList comandi() const;
    QStringList rifiutati() const; // frames with a wrong check
    void azzera();

    class Modello;

private:
    std::shared_ptr<Modello> m_modello;
    std::unique_ptr<PrinterLine> m_linea;
};

} // namespace bn::test
