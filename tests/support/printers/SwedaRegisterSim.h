#pragma once

#include "tests/support/printers/PrinterLine.h"

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <memory>

namespace bn::test {

// A Sweda register on the far end of a pseudo-terminal, driven by keyboard
// command lines ("K", an optional mode letter X, R or Z, the keys, CR). It
// presses the keys of each line, keeps what they rang up (rows, discounts,
// payments, texts, closures) and answers every line with an EOT line, or on
// cue with an error line, the date request, an attention line, raw bytes or
// nothing at all.
class SwedaRegisterSim {
public:
    enum class Risposta {
        Eot,        // EOT CR: done
        Errore,     // the error prefix, `codice`, CR
        Data,       // "AEDATA" CR: the register asks for the date
        Attenzione, // "A" + `codice` CR
        Grezza,     // `codice` as it stands
        Silenzio,   // nothing
    };
    struct Cue {
        QByteArray comando; // the line's start ("KXCL"); empty: any line
        Risposta risposta = Risposta::Eot;
        QByteArray codice = {};
        int volte = 1;       // -1: always
        int ritardoMs = 0;   // the answer comes late by this much
        QByteArray poi = {}; // a second answer, 50 ms after the first
    };

    // `prefissoErrore`: "E" for the Master, "DE" for the other classes.
    explicit SwedaRegisterSim(const QString& device, QByteArray prefissoErrore = "E");
    ~SwedaRegisterSim();

    bool pronto() const;
    void guasta(const Cue& cue);

    QList<QByteArray> comandi() const; // every line taken, without its CR
    // What the keys rang up, one entry per action: "VENDITA R3 1250 x2.5 PANE",
    // "MENO", "SCONTO% 10", "VALORE 150", "SUBTOTALE", "PAGAMENTO T1 2000",
    // "CF <code>", "TESTO <text>", "CASSETTO", "CLEAR", "DATA 311224",
    // "CHIUSURA", "GIORNALE", "LETTURA", "MODO X".
    QStringList stampato() const;
    // Sum of the rows in cents (quantity and minus applied) and of the value
    // discounts and surcharges (typed without a point: cents), of the open
    // or last receipt.
    qint64 totaleCentesimi() const;
    int chiusure() const;
    // The total in cents of each receipt its first payment closed, and so
    // one entry per receipt. A line answered with an error rings nothing up.
    QList<qint64> ricevute() const;
    void azzera(); // the record and the cues

    class Modello;

private:
    std::shared_ptr<Modello> m_modello;
    std::unique_ptr<PrinterLine> m_linea;
};

} // namespace bn::test
