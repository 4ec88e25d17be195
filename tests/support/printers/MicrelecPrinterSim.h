#pragma once

#include "tests/support/printers/PrinterLine.h"

#include <QMap>
#include <QStringList>
#include <memory>

namespace bn::test {

// A Micrelec RT printer as its slash-field protocol describes it: on the far
// end of a pseudo-terminal (CAN, ENQ/ACK, framed commands with check digits,
// framed replies) or on a TCP port of 127.0.0.1 (bare packets, replies
// ending with ETX). It checks every command and field, keeps the receipt
// and its number, the closure number and the department VAT table, records
// the commands and the printed lines, and misbehaves on cue. Over the
// network it takes the refund of its own document only with its serial
// number (12MXY345678) after the reference.
class MicrelecPrinterSim {
public:
    enum class Guasto {
        Silenzio,        // no answer to the ENQ (serial) or to the packet (network)
        NakEnq,          // NAK to the ENQ
        NakFrame,        // NAK to the frame
        CarattereStrano, // a character that is neither ACK nor NAK after the frame
        Occupato,        // error code 1A
        OccupatoE,       // error code 0E
        Errore,          // error code 05
        Carta,           // device status 04, out of paper: the command is not carried out
        DeviceOccupato,  // device status 01
        Lenta,           // the reply comes after ritardoMs
        Parziale,        // only the first half of the reply, never the rest
    };
    struct Cue {
        Guasto guasto;
        QString comando; // the command's start, "3/S/"; empty: any
        int volte = 1;   // -1: always
        int ritardoMs = 0;
    };

    // `device` empty: a TCP port of 127.0.0.1.
    explicit MicrelecPrinterSim(const QString& device);
    ~MicrelecPrinterSim();

    bool pronto() const;
    quint16 porta() const;
    void guasta(const Cue& cue);
    // The VAT index of a department (0: none); the rates of indexes 1-5.
    void impostaReparto(int reparto, int indice);
    void impostaRT(bool rt);

    QStringList comandi() const;   // every command accepted, as text
    QStringList stampato() const;  // what the printer printed
    QStringList rifiutati() const; // commands refused, with the reason
    int ricevute() const;          // receipts closed
    int chiusura() const;          // the closure number of the day
    int connessioni() const;
    void azzera();

    class Modello;

private:
    std::shared_ptr<Modello> m_modello;
    std::unique_ptr<PrinterLine> m_linea;
};

} // namespace bn::test
