#pragma once

#include "tests/support/printers/PrinterLine.h"

#include <QStringList>
#include <memory>

namespace bn::test {

// An RCH register driven through its keys (Mizar, model 18, or G2000,
// model 4) on the far end of a pseudo-terminal. A command frame is
// acknowledged (the status request "000" is answered with the status frame
// at once); a poll gets the status frame, whose ACK gets EOT; a parameter
// frame is acknowledged and carried out: a row record of command "110", or
// the key sequence of command "100", which the register types as its keys
// (digits, decimal key, multiply, departments, adjustments, subtotal,
// payments, texts on the grid, the report and drawer sequences). It records
// the commands and what it printed, and misbehaves on cue.
class RchTastieraSim {
public:
    enum class Guasto {
        Nak,              // NAK to the command frame
        Silenzio,         // nothing to the command frame
        NakPoll,          // NAK to the poll
        PollMuto,         // nothing to the poll
        Lungo,            // more than 30 characters to the poll
        Occupato,         // status "C": busy, send the command again
        Attesa,           // status "H"
        LetteraIgnota,    // status "X"
        Intestazione,     // a status frame beginning SOH "02"
        Parziale,         // half the status frame, never the rest
        Tardi,            // the status frame in two pieces, the second after ritardoMs
        SenzaEot,         // no EOT after the ACK of the status frame
        RifiutoParametri, // NAK to the parameter frame
        ParametriMuti,    // nothing to the parameter frame
    };
    struct Cue {
        Guasto guasto;
        QString comando; // "100", "110", ...; empty: any
        int volte = 1;   // -1: always
        int ritardoMs = 0;
    };

    // `modello` 18 or 4; `autoDecimal`: amounts typed as whole cents (always on model 4).
    RchTastieraSim(const QString& device, int modello, bool autoDecimal = false);
    ~RchTastieraSim();

    bool pronto() const;
    void guasta(const Cue& cue);

    QStringList comandi() const;   // "100 u1201...", "110 rPANE...", "001": every command carried out
    QStringList stampato() const;  // what the register printed
    QStringList rifiutati() const; // frames or keys it did not take
    int frameComando() const;      // command frames received, repeats included
    int poll() const;              // polls received
    int ricevute() const;          // receipts closed
    int chiusura() const;          // the last closure done
    bool tastieraBloccata() const;
    void azzera();

    class Modello;

private:
    std::shared_ptr<Modello> m_modello;
    std::unique_ptr<PrinterLine> m_linea;
};

} // namespace bn::test
