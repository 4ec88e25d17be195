#pragma once

#include "tests/support/printers/PrinterLine.h"

#include <QStringList>
#include <memory>

namespace bn::test {

// A Data Process fiscal printer as its serial protocol describes it: frames
// of "000", a four-digit command, data and check digits; ACK or NAK, then a
// reply "000" + its fields. It checks every frame and the fields it knows,
// keeps the receipt total and payments, records the commands ("1004 ...")
// and misbehaves on cue.
class DataProcessPrinterSim {
public:
    enum class Guasto { Silenzio, NakAlFrame, ErroreStampante, RispostaSenzaStx };
    struct Cue {
        Cue(Guasto g, QString c = {}, int v = 1, QString e = {})
            : guasto(g), comando(std::move(c)), volte(v), codice(std::move(e)) {}
        Guasto guasto;
        QString comando;
        int volte;
        QString codice;
        int dopo = 0; // frames of that command let through before it starts
    };

    explicit DataProcessPrinterSim(const QString& device);
    ~DataProcessPrinterSim();

    bool pronto() const;
    void guasta(const Cue& cue);
    QStringList comandi() const;
    QStringList stampato() const;
    QByteArray handshake() const;
    void azzera();
    // The operator cancels, from the printer's keys, a receipt left open.
    void annullaDaTastiera();

    class Modello;

private:
    std::shared_ptr<Modello> m_modello;
    std::unique_ptr<PrinterLine> m_linea;
};

} // namespace bn::test
