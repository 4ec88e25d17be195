#pragma once

#include "base/Currency.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace bn::fasy {

// The FASY register takes short ASCII commands ("%S!", "*2;+1;") in a frame:
// EOT, length (47 + command), sequence character (32..127), "!", command,
// STX, check (40 + the low seven bits of the XOR of EOT..STX), ETX.
inline constexpr char kEot = 0x04, kStx = 0x02, kEtx = 0x03, kAck = 0x06, kNak = 0x15, kCan = 0x18,
                      kSyn = 0x16, kBel = 0x07;
inline constexpr char kPrimaSequenza = 32;
// The longest command the length byte can carry.
inline constexpr int kComandoMassimo = 208;

// The frame of a command; nothing when the command is too long.
std::optional<QByteArray> frame(const QByteArray& comando, char sequenza);
// The sequence character after this one: 127 is followed by 32.
char sequenzaSeguente(char sequenza);

// Amounts with 2 decimals, quantities with 3, a decimal comma whatever the
// machine's locale ("12,50", "1,500"); 0 decimals a plain whole number.
QString numero(Currency valore, int decimali);
QString numero(float valore, int decimali);

// A text as it may enter a command: no control characters and no "$",
// which would end the field early.
QString testoCampo(const QString& testo);

// The row command; empty for a quantity of 0.
QString comandoRiga(float qta, Currency prezzo, int16_t reparto, const QString& descrizione,
                    Currency scontoValore, float sconto, int larghezza);
// The subtotal command; nothing for a negative discount (a surcharge).
std::optional<QString> comandoSubtotale(Currency scontoValore, float sconto);
// The payment command: amount (when not 0), totalizer and "C".
QString comandoTotale(Currency importo, const QString& tipo, int16_t numero);

// What the register sent so far, one byte at a time: the answer state of
// the running exchange, the busy flags and a message from EOT to ETX,
// which may come over several reads.
struct Ricezione {
    enum Stato { Accettato = 0, Rifiutato = 1, Ripeti = 2, Attesa = 4, MessaggioAperto = 5 };
    int stato = Accettato;
    bool inMessaggio = false;
    bool syn = false;
    bool bel = false;
    QByteArray risposta;

    // Takes one read; the number of ACKs owed to the register (one for
    // every message completed).
    int ricevi(const QByteArray& dati);
};

// The traffic dump of the log: a title line, then the bytes eight to a
// line as "004[ 4]  ".
QStringList dumpSeriale(const QString& etichetta, const QByteArray& dati);

} // namespace bn::fasy
