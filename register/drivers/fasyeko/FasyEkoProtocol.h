#pragma once

#include "base/Currency.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace bn::fasyeko {

// The polled protocol of the FASY EKO and ER400 SMART registers. The host
// writes ENQ; the register answers with a poll frame ending in EOT whose
// third byte is the message number and fourth the status ("R" ready); the
// host answers that poll with its frame: 0x03, length (38 + text), the
// message number, the command text, two check characters (32 + sum / 64,
// 32 + sum % 64 of every byte up to the text's end, sum modulo 4096), EOT.
inline constexpr char kEot = 0x04, kEnq = 0x05, kBel = 0x07, kSyn = 0x16;
// The longest command text the length byte can carry.
inline constexpr int kTestoMassimo = 217;

// The host frame of a command text for a message number; nothing when the
// text is too long for the length byte.
std::optional<QByteArray> frame(const QByteArray& comando, char numero);

struct Poll {
    char numero = 0;
    char stato = ' '; // blank when the message has no fourth byte
};
// Leading SYN and BEL bytes taken off the buffer; how many.
int togliSynBel(QByteArray& buffer);
// A poll frame is complete when the buffer ends with EOT.
bool completo(const QByteArray& buffer);
// The message number and status of a complete poll frame; nothing for one
// shorter than three bytes, which carries no message number.
std::optional<Poll> leggiPoll(const QByteArray& buffer);

// Command texts. Numbers are in the Italian form ("2,000", "1,50");
// descriptions and texts lose control characters and the "$" field mark.
// The description field: upper-cased, cut to `larghezza`, blanks up to 14.
QString campoDescrizione(const QString& descrizione, int larghezza);
QString percentuale(float valore, bool decimali);
QString comandoRiga(float qta, Currency prezzo, int16_t reparto, const QString& descrizione,
                    Currency scontoValore, float sconto, bool decimali, int larghezza);
QString comandoSubtotale(Currency scontoValore, float sconto, bool decimali);
// The key of a payment: by kind C, A, R/B, N; otherwise by number 1-6 the
// keys K to P, and cash "K" for any other number (0 included: "J" would be
// the value discount).
QChar tastoPagamento(const QString& tipo, int16_t numero);
QString comandoPagamento(Currency importo, const QString& tipo, int16_t numero);
// "*T " and the text cleaned, cut to the width and upper-cased.
QString comandoTesto(const QString& testo, int larghezza);
// "*U " and the first line of the display, exactly 14 characters.
QString comandoDisplay(const QString& riga);
// The ER400 SMART text line: "*T ", the text cleaned at the level, cut to
// the width and upper-cased, "~" (which would end the line early, so it
// never comes from the text).
QString comandoTestoEr400(const QString& testo, int16_t livello, int larghezza);
// The ER400 SMART tax-code field: "*So$", the code upper-cased and trimmed, "$Q".
QString comandoCodiceFiscale(const QString& codice);
// The tax code centred in the width (halves to even), unchanged when it
// does not fit.
QString codiceCentrato(const QString& codice, int larghezza);

} // namespace bn::fasyeko
