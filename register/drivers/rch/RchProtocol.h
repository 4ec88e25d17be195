#pragma once

#include "base/Currency.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringView>
#include <array>
#include <cstdint>
#include <optional>

namespace bn::rch {

inline constexpr char STX = 0x02, ETX = 0x03, ACK = 0x06, NAK = 0x15;

// The characters that bound a text field of a printf command.
inline constexpr QStringView kDelimitatori = u"()";

// Exclusive OR of every byte, as two upper-case hexadecimal digits.
QByteArray controllo(const QByteArray& byte);
// One command in its frame: STX, "01", the data length (three digits at
// least), "N", the data, the sequence digit, the check, ETX.
QByteArray frame(const QString& dati, int sequenza);
// The Onda's frame: a blank after the data, counted in the length and the check.
QByteArray frameOnda(const QString& dati, int sequenza);

// Where a reply frame stands in what was received.
enum class Esito {
    Fatto,     // "O" with a complete reply
    Seguito,   // "O" announcing a further frame
    Rifiutato, // "E" with its reason
    Dato,      // the answer to a read-out command
};
struct Risposta {
    QByteArray dati; // the data part, as long as the frame's length says
    Esito esito = Esito::Dato;
    char motivo = 0; // second character of an "E" reply
};
// The data of the first frame in the buffer (after its first STX); the
// check and sequence of a reply are not examined.
Risposta decodifica(const QByteArray& buffer);

// Result and log line of a refused command: 30 for the paper, else 1.
struct Rifiuto {
    int32_t risultato;
    const char* log;
};
Rifiuto rifiuto(char motivo);

// Number forms inside commands.
QString importo(Currency c);   // 12.50 -> 1250
QString quantita(float q);     // 0.5 -> .5
QString percentuale(float p);  // 10 -> 10.00
QString data(const QDate& d);  // ddmmyy
// Trimmed, without delimiters and control characters, exactly 8 characters.
QString codiceLotteria(const QString& codice);

// The key-position command of a mode name, none for an unknown name.
std::optional<QString> comandoChiave(const QString& modo);

// The payment total of a payment kind. A named slot that is 0 takes, for
// the rest of the run, the value of the NONPAGATO slot. `buoni` is the
// code of the voucher payment, which goes to the TK slot.
int16_t numeroTotale(const QString& tipo, int16_t numero, int16_t extendTotal, std::array<int16_t, 11>& slot,
                     QStringView buoni = u"TR");

// The payment total of the Onda: the five kinds by their slots, every
// other code by its number.
int16_t numeroTotaleOnda(const QString& tipo, int16_t numero, int16_t extendTotal,
                         const std::array<int16_t, 11>& slot);

// The barcode kind of the printer, none for an unknown kind.
std::optional<QString> tipoBarcode(const QString& tipo);

// The fiscal reference of the last receipt: closure and receipt number,
// each on four digits at least ("01230045").
QString riferimento(int32_t chiusura, int32_t scontrino);
// The closure in progress from the answer of "</?7": the number from its
// second character, plus one. The receipt number from the answer of
// "</?s": its last four characters.
int32_t chiusuraInCorso(const QString& risposta);
int32_t numeroScontrino(const QString& risposta);

} // namespace bn::rch
