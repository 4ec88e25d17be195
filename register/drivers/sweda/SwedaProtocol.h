#pragma once

#include "base/Currency.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

// The keyboard-command protocol of the Sweda registers: command lines made
// of "K", a mode letter, the keys and CR; answers made of lines ended by CR.
// Plain functions over texts and bytes; the driver owns the port and waits.
namespace bn::sweda {

inline constexpr char CR = 0x0D, EOT = 0x04;

// Outcomes of an answer, beyond 0 (done).
inline constexpr int32_t kRichiestaData = -2;   // "A" + "EDATA": the register asks for the date
inline constexpr int32_t kRipetiPagamento = -1; // error 3: subtotal, then the payment again
inline constexpr int32_t kSilenzio = 2;         // no line within the answer time
inline constexpr int32_t kAttenzione = 10;      // another attention line
inline constexpr int32_t kErrore6 = 20;
inline constexpr int32_t kErrore2 = 30;
inline constexpr int32_t kErrore = 1;

// The amount in cents without separators, rounded to the cent: 12.5 gives
// "1250", 0.5 "050", -3 "-300".
QString formattaImporto(Currency importo);
// A single-precision value as the register's keyboard takes it: general form,
// "." as decimal point, at most seven significant digits, "0" before a
// leading point (2.5 gives "2.5", 0.125 "0.125", 3 "3").
QString testoNumero(float valore);
// The payment key of a payment kind: "T1" cash, "T2" cheque, "T3" credit card,
// "T4" debit card, "T8" on credit; another kind "T" + its number 1-8, else "T8".
QString tastoPagamento(const QString& tipo, int16_t numero);

// What one answer says. `erroreRiga`: an error line was among the lines, so
// the register waits for a Clear.
struct Lettura {
    int32_t esito = 0;
    bool erroreRiga = false;
};
// Takes the complete lines off `ricevuto` in order: a line beginning with EOT
// ends the answer (and drops the rest); "A" lines give -2 for the date
// request, else 10; a line beginning with `prefissoErrore` is an error whose
// code is the rest of the line (`codiceUnCarattere`: only the character after
// the prefix): "6" 20, "3" -1, "2" 30, any other 1. Other lines pass over.
Lettura leggiRisposta(QByteArray& ricevuto, const QByteArray& prefissoErrore, bool codiceUnCarattere);

// A text made safe for a command line: control characters (CR above all,
// which would end the line and make the rest another command) go whatever
// the level; then cleaned at the level, upper-cased when asked.
QString testoComando(const QString& testo, int16_t livello, bool maiuscolo);

} // namespace bn::sweda
