#pragma once

#include "tests/support/printers/PrinterLine.h"

#include <QDate>
#include <QStringList>
#include <memory>

namespace bn::test {

// An Olivetti RT register (ELA GEST 1.6 / ELA 2.5) on the far end of a
// pseudo-terminal, or on a TCP port of 127.0.0.1. It reads commands of
// length-prefixed fields (on the serial line with the four-digit check,
// refusing a wrong one with NAK; on the network STX, text, ETX), answers
// ACK and a frame that repeats the command with its four answer fields,
// keeps its counters (closures, documents of the open closure), the
// documents it printed (for voids and returns), what it printed and what
// its displays show, and misbehaves on cue.
class OlivettiRtPrinterSim {
public:
    enum class Guasto {
        Nak,            // NAK instead of the answer
        Silenzio,       // nothing at all
        XoffTenuto,     // XOFF every ritardoMs, for ever, never the answer
        Xon,            // XON before the answer
        Xoff,           // XOFF, then the answer after ritardoMs
        Lenta,          // the command is carried out, the answer comes after ritardoMs
        AckSolo,        // ACK at once, the answer after ritardoMs
        Diviso,         // the answer in two writes, the second after ritardoMs
        EcoSbagliata,   // the answer repeats another command
        ByteIniziali,   // a stray byte before the answer's STX
        CampoLungo,     // a field whose length runs past the frame
        LunghezzaBassa, // a length character below 32
        SommaErrata,    // a wrong check (serial): to be accepted
        Stato,          // not carried out: field 1 `campo1`, field 4 `campo4`
        Dopo,           // carried out, but field 1 `campo1`, field 4 `campo4`
        CampiExtra,     // the answer carries two fields more
    };
    struct Cue {
        Guasto guasto;
        QString comando; // the command code it applies to; empty: any
        int volte = 1;   // -1: always
        QString campo1, campo4;
        int ritardoMs = 50;
    };

    // `device` empty: a TCP port of 127.0.0.1.
    explicit OlivettiRtPrinterSim(const QString& device);
    ~OlivettiRtPrinterSim();

    bool pronto() const;
    quint16 porta() const;
    void guasta(const Cue& cue);

    // Every command read, as "code|field1|field2..." ("1033" without fields).
    QStringList comandi() const;
    QStringList testi() const; // the command texts as they came, length characters included
    QStringList stampato() const;
    QStringList rifiutati() const; // frames refused, with the reason
    QStringList display() const;   // "312/1 text", in order
    int scontrini() const;         // documents closed by their payment
    int chiusura() const;          // the last closure made
    int documento() const;         // the last document of the open closure
    QString matricola() const;
    void setRt(bool rt); // "5300" answers state 4 (RT) or 3
    void setContatori(int chiusura, int documento);
    void setOggi(const QDate& oggi); // the register's date for the documents it prints
    // The operator completes, from the register's own keys, a receipt left
    // open: the rest in cash, and the document takes its number.
    void chiudiDaTastiera();
    // ... or cancels it: no document number is taken.
    void annullaDaTastiera();
    // The TCP connection drops, as a register switched off would.
    void cadiConnessione();
    void azzera(); // forgets the commands, the paper, the displays and the cues

    class Modello;

private:
    std::shared_ptr<Modello> m_modello;
    std::unique_ptr<PrinterLine> m_linea;
};

} // namespace bn::test
