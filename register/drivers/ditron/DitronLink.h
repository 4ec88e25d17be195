#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>

// The framed serial link of the Ditron registers: frames out, replies in.
// Pure functions over bytes; the drivers own the port and the waits.
namespace bn::ditron {

inline constexpr char STX = 0x02, ETX = 0x03, ENQ = 0x05, ACK = 0x06, BEL = 0x07, DLE = 0x10, NAK = 0x15,
                      ESC = 0x1B;

// The sequence number after `sequenza`: 1..255, then 0.
int prossimaSequenza(int sequenza);
// DLE STX, the sequence byte (with an extra DLE when it is 0x10), three
// zeros, the text with its DLEs doubled, DLE ETX, the XOR check byte.
QByteArray creaFrame(int sequenza, const QByteArray& testo);

// A reply frame, read after undoing the doubled DLEs and within its length.
struct Risposta {
    int sequenza = -1;
    char tipo = 0;      // 'S' status, 'E' error, 'T' identity
    uint8_t stato = 0;  // status byte; for 'E' the error code
    uint8_t numero = 0; // error number of a status reply
    QByteArray dati;    // every byte after the type
    bool erroreCritico() const { return tipo == 'S' && (stato & 0x04) != 0; }
    bool errore() const { return tipo == 'S' && (stato & 0x0C) != 0; }
    QByteArray matricola() const { return tipo == 'T' ? dati.left(10) : QByteArray(); }
};
// `pacchetto` runs from its DLE STX up to, not including, its DLE ETX.
Risposta leggiRisposta(const QByteArray& pacchetto);

// What the receive side finds at the head of its buffer.
struct Evento {
    enum Tipo { Ack, Nak, Bel, Esc, Pacchetto } tipo;
    QByteArray pacchetto; // for Pacchetto: DLE STX up to the DLE ETX
};
// Consumes the buffer as far as it can: control bytes one by one, then at
// most one reply frame, after which the rest of the buffer is dropped.
// An incomplete frame stays, without what precedes its DLE STX; a buffer
// without any DLE STX is emptied unless `tieniSenzaInizio` (the polled
// exchange keeps it). With `minimoSei` a buffer of six bytes or fewer is
// left alone until more arrive.
QList<Evento> analizza(QByteArray& buffer, bool minimoSei, bool tieniSenzaInizio = false);

// The texts of the register's error replies.
QString testoErroreStato(const Risposta& r);
QString testoRispostaE(uint8_t codice);

} // namespace bn::ditron
