/*
 * Turns a sequence number and a text into a frame for the register, and received bytes into events
 * and decoded replies. On the way in, analizza cuts a frame out of the caller's buffer but leaves
 * its doubled DLEs alone; leggiRisposta undoes them and splits the fields. Nothing is remembered
 * between calls, so the buffer and the running sequence number belong to the caller.
 */
#include "register/drivers/ditron/DitronLink.h"

#include <QString>

namespace bn::ditron {

int prossimaSequenza(int sequenza) {
    return (sequenza + 1) & 255;
}

QByteArray creaFrame(int sequenza, const QByteArray& testo) {
    const char seq = static_cast<char>(sequenza & 255);
    QByteArray f;
    // Worst case: every text byte is a DLE and doubles, plus DLE STX, a doubled sequence byte,
    // three zeros, DLE ETX and the check byte, which add up to 10.
    f.reserve(testo.size() * 2 + 10);
    f.append(DLE).append(STX);
    if (seq == DLE) f.append(DLE);
    f.append(seq).append(3, '\0');
    // The check counts a doubled DLE once, and the three zeros would not change an XOR. Sequence 1
    // with text "A" gives 0x01 ^ 0x03 ^ 0x41 = 0x43.
    unsigned char check = static_cast<unsigned char>(seq) ^ static_cast<unsigned char>(ETX);
    for (const char c : testo) {
        if (c == DLE) f.append(DLE);
        f.append(c);
        check ^= static_cast<unsigned char>(c);
    }
    f.append(DLE).append(ETX).append(static_cast<char>(check));
    return f;
}

namespace {

// Index of the DLE of the DLE ETX that ends the frame starting at `inizio`
// (its DLE STX), skipping doubled DLEs; -1 when it has not arrived.
qsizetype fineFrame(const QByteArray& b, qsizetype inizio) {
    for (qsizetype i = inizio + 2; i + 1 < b.size(); ++i) {
        if (b[i] != DLE) continue;
        if (b[i + 1] == ETX) return i;
        ++i; // a doubled DLE, or a stray byte after a DLE: step over it
    }
    return -1;
}

} // namespace

Risposta leggiRisposta(const QByteArray& pacchetto) {
    QByteArray corpo;
    corpo.reserve(pacchetto.size());
    for (qsizetype i = 2; i < pacchetto.size(); ++i) {
        if (pacchetto[i] == DLE && i + 1 < pacchetto.size() && pacchetto[i + 1] == DLE) ++i;
        corpo.append(pacchetto[i]);
    }
    Risposta r;
    if (corpo.isEmpty()) return r;
    r.sequenza = static_cast<unsigned char>(corpo[0]);
    // A reply too short to hold a type keeps its sequence number, while tipo stays 0, so errore()
    // and matricola() report nothing.
    if (corpo.size() < 5) return r;
    r.tipo = corpo[4];
    r.dati = corpo.mid(5);
    if (r.dati.size() > 0) r.stato = static_cast<uint8_t>(r.dati[0]);
    if (r.dati.size() > 1) r.numero = static_cast<uint8_t>(r.dati[1]);
    return r;
}

QList<Evento> analizza(QByteArray& buffer, bool minimoSei, bool tieniSenzaInizio) {
    QList<Evento> eventi;
    while (!buffer.isEmpty()) {
        const char c = buffer[0];
        if (c == ACK || c == NAK || c == BEL || c == ESC) {
            eventi.append(Evento{c == ACK   ? Evento::Ack
                                 : c == NAK ? Evento::Nak
                                 : c == BEL ? Evento::Bel
                                            : Evento::Esc,
                                 {}});
            buffer.remove(0, 1);
            continue;
        }
        if (minimoSei && buffer.size() <= 6) break;
        const qsizetype inizio = buffer.indexOf(QByteArray("\x10\x02", 2));
        if (inizio < 0) {
            if (!tieniSenzaInizio) buffer.clear();
            break;
        }
        buffer.remove(0, inizio);
        const qsizetype fine = fineFrame(buffer, 0);
        if (fine < 0) break;
        eventi.append(Evento{Evento::Pacchetto, buffer.left(fine)});
        buffer.clear();
    }
    return eventi;
}

QString testoErroreStato(const Risposta& r) {
    // Tested first because errore() is true for a critical status too: 0x04 matches both masks,
    // 0x08 only the second.
    if (r.erroreCritico())
        return QStringLiteral("Errore critico registratore n. ") + QString::number(r.numero);
    if (r.errore()) return QStringLiteral("Errore registratore n. ") + QString::number(r.numero);
    return {};
}

QString testoRispostaE(uint8_t codice) {
    switch (codice) {
    case 0:
        return QStringLiteral("data-error generico (comando sconosciuto o errato sintatticamente");
    case 1:
        return QStringLiteral("comando non eseguibile");
    case 2:
        return QStringLiteral("errore di sequenza");
    case 3:
        return QStringLiteral("em. tastiera disabilitata");
    default:
        return {};
    }
}

} // namespace bn::ditron
