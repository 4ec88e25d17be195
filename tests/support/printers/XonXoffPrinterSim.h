#pragma once

#include "tests/support/printers/PrinterLine.h"

#include <QByteArray>
#include <QList>
#include <memory>

namespace bn::test {

// A printer of the XON/XOFF ASCII protocol. It takes the bytes one at a time,
// keeps every line (up to its CR LF) and answers nothing but flow control:
// on cue, after a given byte, it sends hold (DC3, CR), release (DC1, VT) or
// any other bytes, at once or later. It sits on the far end of a
// pseudo-terminal, or in-process: a test's own port control hands it the
// bytes (ricevi) and lets its answers through on the test clock, so a hold
// of seconds is exact and quick.
class XonXoffPrinterSim {
public:
    struct Cue {
        int dopoByte;      // after this byte (1 = the first since the last azzera)
        QByteArray invio;  // what the printer sends
        int ritardoMs = 0; // that much later
    };

    explicit XonXoffPrinterSim(const QString& device);
    XonXoffPrinterSim(); // in-process: the bytes come through ricevi
    ~XonXoffPrinterSim();

    bool pronto() const;
    // The printer takes these bytes; what it sends back, with its delays.
    QList<UscitaStampante> ricevi(const QByteArray& bytes);
    void guasta(const Cue& cue);

    QList<QByteArray> righe() const; // the lines taken, without CR LF
    QByteArray ricevuti() const;     // every byte taken
    void azzera();                   // the record and the cues

    class Modello;

private:
    std::shared_ptr<Modello> m_modello;
    std::unique_ptr<PrinterLine> m_linea;
};

} // namespace bn::test
