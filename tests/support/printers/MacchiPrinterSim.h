#pragma once

#include "tests/support/printers/PrinterLine.h"

#include <QStringList>
#include <memory>

namespace bn::test {

// An Italiana Macchi S750 on the far end of a pseudo-terminal: it reads
// frames STX, sequence, text, XOR check in hex, ETX (a bad check gets NAK),
// checks that the sequence runs on and that "F" came first, prints what the
// commands say, answers ACK (and "G" with its serial number in a data
// frame) and misbehaves on cue.
class MacchiPrinterSim {
public:
    enum class Guasto {
        Silenzio,    // nothing, not carried out
        Nak,         // not carried out
        Cr,          // not carried out
        LfPoiByte,   // carried out; LF, then after ritardoMs a byte
        LfSolo,      // carried out; LF and nothing more
        Sconosciuto, // a byte the protocol does not know, not carried out
        SoloAck,     // carried out; ACK and no data frame
        DatiCorti,   // ACK and a data frame too short for its trailer
        DatiDopo,    // ACK at once, the data frame after ritardoMs
    };
    struct Cue {
        Guasto guasto;
        int volte = 1; // -1: always
        int ritardoMs = 50;
        QByteArray comando = {}; // only frames whose text starts so; empty: any
    };

    static constexpr const char* kMatricola = "IM0750";

    explicit MacchiPrinterSim(const QString& device);
    ~MacchiPrinterSim();

    bool pronto() const;
    void guasta(const Cue& cue);

    // The text of every well-formed frame, without its sequence: "F", "G",
    // "R04ACQUA          00000360" ...
    QStringList comandi() const;
    // What was printed: "VENDITA 04 ACQUA 3.60", "RESO 04 2.40",
    // "SCONTO 1.25", "PERC 00 10", "SUBTOTALE", "PAGAMENTO 00 12.50",
    // "CF RSSMRA80A01H501U", "TESTO ...", "APERTURA NF", "TESTO NF ...",
    // "CHIUSURA NF", "CHIUSURA Z 0".
    QStringList stampato() const;
    QStringList rifiutati() const; // frames refused or out of order, with the reason
    void azzera();

    class Modello;

private:
    std::shared_ptr<Modello> m_modello;
    std::unique_ptr<PrinterLine> m_linea;
};

} // namespace bn::test
