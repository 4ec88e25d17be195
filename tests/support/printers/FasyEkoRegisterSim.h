#pragma once

#include "tests/support/printers/PrinterLine.h"

#include <QStringList>
#include <QTimer>
#include <memory>

namespace bn::test {

// A polled register (FASY EKO, ER400 SMART) on the far end of a
// pseudo-terminal. It answers each ENQ with a poll frame (SOH, length,
// message number, status, EOT) and takes the host frame that answers it:
// length, message number and sum check verified, the command carried out
// and its effect shown in the status of the next poll ("R" ready, "B" busy
// with a closure or report, "E" the last frame refused, "P" out of paper).
// Like a half-duplex register it has at most one poll waiting for its
// answer: an ENQ or its own timer while one waits sends no other. It can
// poll of its own accord and misbehaves on cue.
class FasyEkoRegisterSim {
public:
    enum class Guasto {
        Silenzio, // the ENQ gets no poll
        SynBel,   // SYN and BEL before the poll
        APezzi,   // the poll in two writes, ritardoMs apart
        Tardi,    // the poll after ritardoMs
        Corto,    // a two-byte message ending in EOT before the poll
    };
    struct Cue {
        Guasto guasto;
        int volte = 1; // -1: always
        int ritardoMs = 50;
    };
    // What becomes of the next command frames (not the empty ones).
    enum class Esito {
        Rifiutato, // not carried out; the next poll says "E"
        FineCarta, // paper out from here on: nothing printed, every poll says "P"
        Perso,     // the frame never taken: no error, the message number stays
    };
    struct CueComando {
        Esito esito;
        QString prefisso = {}; // only commands that start so; empty: any
        int volte = 1;         // -1: always
    };

    explicit FasyEkoRegisterSim(const QString& device);
    ~FasyEkoRegisterSim();

    bool pronto() const;
    void guasta(const Cue& cue);
    void guasta(const CueComando& cue);
    // Polls that report busy after a closure or report is asked for.
    void occupato(int poll);
    // A poll the register sends by itself after `ritardoMs`.
    void sollecita(int ritardoMs = 0);
    // Polls of its own every `ms` milliseconds while the test's events run
    // (0 stops them), as a register that leads the line does: one poll out
    // at a time, the next (by itself or on an ENQ) once the host answered.
    void pollOgni(int ms);

    // The text of every well-formed host frame, empty ones included.
    QStringList frame() const;
    // The command texts that were not empty.
    QStringList comandi() const;
    // What the register did: "APERTURA", "REP 3 PANE 2,000 x 1,50",
    // "SCONTO% 10", "SUBTOTALE", "PAGAMENTO K 25,00", "TESTO GRAZIE",
    // "DISPLAY ...", "CODICE FISCALE ...", "CHIUSURA Z", "GIORNALE IVA",
    // "RAPPORTO TOTALI", "NON FISCALE".
    QStringList stampato() const;
    QStringList rifiutati() const;
    int enq() const; // ENQ bytes read
    // Every poll sent has had its host frame: the driver does not wait for
    // the register to take its last frame, a test does.
    bool inPari() const;
    void azzera();
    // The line's far end, with what passed on it.
    const PrinterLine& linea() const { return *m_linea; }

    class Modello;

private:
    std::shared_ptr<Modello> m_modello;
    std::unique_ptr<PrinterLine> m_linea;
    QTimer m_timer;
};

} // namespace bn::test
