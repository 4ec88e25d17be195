#pragma once

#include "base/Currency.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

namespace bn::custom {

// The Custom fiscal printers' link: a command is STX, "000", a group digit,
// a three-digit command, its data, two check digits and ETX; the printer
// acknowledges with ACK or refuses with NAK, and answers in a frame of the
// same shape. These are the pure parts of it, over bytes and texts.
inline constexpr char STX = 0x02;
inline constexpr char ETX = 0x03;
inline constexpr char ACK = 0x06;
inline constexpr char NAK = 0x15;

// The longest answer kept: more than this without an ETX is no answer.
inline constexpr int kRispostaMassima = 4096;

// The sum of the body's byte values, modulo 100.
int checksum(const QByteArray& corpo);
// The whole frame of one command; the texts travel in the Windows code page.
QByteArray frame(const QString& gruppo, const QString& comando, const QString& dati);
// The answer from its STX up to the byte before the next ETX; nothing when
// there is no STX or no ETX after it.
std::optional<QByteArray> estraiRisposta(const QByteArray& ricevuto);
// The printer's error code of an answer ("ERR" at positions 5 to 7, the
// code at 8 and 9, counted from the STX as 1); nothing for a data answer.
std::optional<QString> codiceErrore(const QByteArray& risposta);
// Characters of an answer by 1-based position; missing ones are empty.
QString campo(const QByteArray& risposta, int posizione, int lunghezza);

// An amount in whole cents, halves away from zero, at least nine digits.
// A negative amount travels as its size: the field has no room for a sign.
QString importo9(Currency importo);
// The text followed by blanks, cut to n characters.
QString tagliaPad(const QString& testo, int n);
// A printed text field: "1", the length in two digits and the text, which
// is cut to the 99 characters that two digits can announce.
QString campoTesto(const QString& testo);
// A text from outside (a description, a code, a reference) made safe for a
// frame: control characters become blanks.
QString senzaControlli(const QString& testo);
// Whole number with at least `cifre` digits, leading zeros.
QString zeri(int64_t numero, int cifre);

// A payment on a non-fiscal document against its running total: an amount
// above zero is taken off the total, any excess becoming the change; zero
// or less pays the whole total. Gives the amount paid.
Currency pagaNonFiscale(Currency importo, Currency& totale, Currency& resto);

// A payment code of the till and what the printer calls it.
struct Pagamento {
    int16_t numero;     // payment number of the printer, -1: the caller's
    const char* nome;   // name the network printer is given
    const char* nomeNF; // label on a non-fiscal document, nullptr: as an unknown code
};
// The entry of a code, compared exactly; nothing for a code outside the table.
std::optional<Pagamento> pagamento(const QString& tipo);

} // namespace bn::custom
