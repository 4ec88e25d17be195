#pragma once

#include "tests/support/printers/PrinterLine.h"

#include <QMutex>
#include <QStringList>
#include <memory>

namespace bn::test {

// An Epson FP fiscal printer as its serial protocol describes it, on the far
// end of a pseudo-terminal: numbered frames with check digits, ACK or NAK,
// then a numbered reply. It checks every frame and field, keeps the receipt
// total and payments, records the commands ("1080 01ACQUA...") and the
// printed lines, and misbehaves on cue.
class EpsonPrinterSim {
public:
    enum class Guasto { Silenzio, NakAlFrame, SoloAck, ErroreStampante, RispostaSenzaStx, RispostaLenta };
    struct Cue {
        Cue(Guasto g, QString c = {}, int v = 1, QString e = {}, int ms = 0)
            : guasto(g), comando(std::move(c)), volte(v), codice(std::move(e)), ritardoMs(ms) {}
        Guasto guasto;
        QString comando; // "1080"; empty: any
        int volte;       // -1: always
        QString codice;
        int ritardoMs;
        int dopo = 0; // frames of that command let through before it starts
    };

    explicit EpsonPrinterSim(const QString& device);
    ~EpsonPrinterSim();

    bool pronto() const;
    void guasta(const Cue& cue);
    void setFineCarta(bool on);

    QStringList comandi() const;    // "1085 01", refused frames as "NAK <body>"
    QList<QByteArray> frame() const; // every frame received, whole
    QStringList stampato() const;
    QByteArray handshake() const;
    int ricevute() const;
    void azzera();
    // The operator cancels, from the printer's keys, a receipt left open.
    void annullaDaTastiera();

    class Modello;

private:
    std::shared_ptr<Modello> m_modello;
    std::unique_ptr<PrinterLine> m_linea;
};

} // namespace bn::test
