#pragma once

#include "tests/support/printers/PrinterLine.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QThread>
#include <memory>

namespace bn::test {

// A Custom RT fiscal printer as its protocol describes it, on the far end of
// a serial line (a pseudo-terminal) or on a loopback TCP port. It checks
// every frame (check digits, field lengths, digits where digits belong),
// acknowledges it, runs it on a small model of the printer (receipt total,
// payments, receipt and closure numbers, journal) and answers; it records
// the commands it took and the lines it printed. Misbehaviour is asked for
// with `guasta` before the call that should meet it.
class CustomPrinterSim {
public:
    enum class Guasto {
        Silenzio,         // no ACK, no answer
        NakAlFrame,       // NAK instead of ACK
        SoloAck,          // ACK, then no answer
        RispostaLenta,    // the answer after `ritardoMs`
        ErroreStampante,  // an "ERR" answer with `codice`; the command is not run
        ChecksumErrato,   // the answer with wrong check digits
        RispostaParziale, // the answer cut before its end
        RispostaSenzaStx, // the answer without its STX
        RispostaSenzaEtx, // the answer's start character missing and no end either
    };
    struct Cue {
        Cue(Guasto g, QString c = {}, int v = 1, QString e = {}, int ms = 0)
            : guasto(g), comando(std::move(c)), volte(v), codice(std::move(e)), ritardoMs(ms) {}
        Guasto guasto;
        QString comando; // group and command, "3101"; empty: any command
        int volte = 1;   // how many frames meet it; -1: all
        QString codice;  // ErroreStampante
        int ritardoMs = 0;
        int dopo = 0; // frames of that command let through before it starts
    };

    // On the pseudo-terminal device `device` (serial), or, with an empty
    // device, on a TCP port of 127.0.0.1 (see porta()).
    explicit CustomPrinterSim(const QString& device);
    ~CustomPrinterSim();
    CustomPrinterSim(const CustomPrinterSim&) = delete;
    CustomPrinterSim& operator=(const CustomPrinterSim&) = delete;

    bool pronto() const;
    quint16 porta() const;

    void guasta(const Cue& cue);
    // Paper out: status "01", printing commands answered with error "08".
    void setFineCarta(bool on);
    // After a void has been checked, the status query answers "not ready"
    // this many times (the printer is busy with it).
    void setOccupato(int volte);
    void setRt(bool rt);
    void setMatricola(const QString& matricola10);
    // The printer holds this receipt of today (closure, number) as one it can void or refund.
    void setUltimaChiusura(int chiusura);
    // After this many frames the connection is dropped (TCP only).
    void chiudiConnessione();

    // What happened, in order: each accepted command as "g ccc data"
    // (e.g. "3 101 10322ACQUA..."), and frames refused ("NAK <frame>").
    QStringList comandi() const;
    // Commands of one group and command, their data only.
    QStringList dati(const QString& gruppoComando) const;
    // Printed lines: fiscal receipts, non-fiscal documents, reports.
    QStringList stampato() const;
    // Bytes the host sent that were not part of a frame (ACK, NAK).
    QByteArray handshake() const;
    int ricevute() const;          // receipts closed
    int numeroScontrino() const;   // last receipt number
    int cassetto() const;          // drawer openings
    QString dataOra() const;       // last "ddmmyyhhnn" received
    QString display() const;       // last 40 characters shown
    int connessioni() const;       // TCP connections accepted
    void azzera();                 // forget commands, print-out and handshake
    // The operator cancels, from the printer's own keys, a receipt left
    // open: "ANNULLATO" ends it on the paper and no number is taken.
    void annullaDaTastiera();
    // The operator completes, from the printer's own keys, a sale receipt
    // left open: what is left to pay in cash, and the receipt takes its
    // number as any other.
    void chiudiDaTastiera();

    // The pure printer: bytes in, bytes out, for the transports.
    class Modello;

private:
    std::shared_ptr<Modello> m_modello;
    std::unique_ptr<PrinterLine> m_linea;
};

} // namespace bn::test
