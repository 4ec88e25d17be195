#pragma once

#include "tests/support/printers/PrinterLine.h"

#include <QStringList>
#include <memory>

namespace bn::test {

// An RCH printer speaking the printf command protocol, on the far end of a
// pseudo-terminal or on a TCP port of 127.0.0.1: framed commands with a
// length, a sequence digit and an XOR check, each acknowledged with ACK (NAK
// for a bad frame) and answered with a reply frame ("O" done, "E" refused,
// or the data asked for). ACKs from the driver are taken and ignored, twice
// in a row too. It keeps the receipt, records the commands and what it
// printed, and misbehaves on cue.
class RchPrinterSim {
public:
    enum class Guasto {
        Nak,      // NAK to the frame
        Silenzio, // nothing at all
        Rifiuto,  // "E" with the reason in `motivo`
        Seguito,  // the reply in two frames, the first announcing the second (sent at its ACK)
        SenzaAck, // the reply frame without the ACK before it
        Parziale, // the ACK and the first half of the reply, never the rest
        Lenta,    // the reply frame after ritardoMs
    };
    struct Cue {
        Guasto guasto;
        QString comando; // the command's start with its prefix, "=T"; empty: any
        int volte = 1;   // -1: always
        char motivo = 'N';
        int ritardoMs = 0;
    };

    // `device` empty: a TCP port of 127.0.0.1. The Onda takes its commands
    // with a blank before the sequence digit, closes a receipt when it is
    // paid, and answers its read-outs without a leading letter.
    explicit RchPrinterSim(const QString& device, bool onda = false);
    ~RchPrinterSim();

    bool pronto() const;
    quint16 porta() const;
    void guasta(const Cue& cue);

    QStringList comandi() const;   // every well-framed command, prefix included
    QStringList stampato() const;  // what the printer printed
    QStringList rifiutati() const; // frames or commands refused, with the reason
    QList<int> sequenze() const;   // the sequence digit of every frame
    int frame() const;             // frames received, resendings included
    int ricevute() const;          // fiscal receipts closed
    int chiusura() const;          // the last closure done
    int ultimoScontrino() const;   // number of the last receipt closed
    void azzera();
    // The line's far end, with what passed on it.
    const PrinterLine& linea() const { return *m_linea; }

    class Modello;

private:
    std::shared_ptr<Modello> m_modello;
    std::unique_ptr<PrinterLine> m_linea;
};

} // namespace bn::test
