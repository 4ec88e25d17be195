#pragma once

#include "base/Currency.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace bn::sfera {

// The SFERA register is driven by key emulation: a command is "K" with key
// codes, "!P" with one printed line, or "|" (serial number request), in a
// frame STX, length (35 + letters and data), letters, data, ETX, XOR check
// of every byte from STX to ETX.
namespace tasto {
inline constexpr char Separatore = 12;  // decimal separator
inline constexpr char Per = 13;         // between quantity and price
inline constexpr char FineRapporto = 14;
inline constexpr char Credito = 24;     // payment "N", number 5
inline constexpr char Contanti = 26;    // payment "C", number 1 and any other
inline constexpr char Subtotale = 29;
inline constexpr char Reso = 31;
inline constexpr char ScontoPerc = 33;
inline constexpr char MaggiorazionePerc = 34;
inline constexpr char ScontoValore = 35;
inline constexpr char Cassetto = 37;
inline constexpr char Assegni = 51;     // payment "A", number 2
inline constexpr char Carte = 54;       // payment "R", number 3
inline constexpr char Bancomat = 125;   // payment "B", number 4
inline constexpr int Reparto0 = 74;     // department n is 74 + n
} // namespace tasto

// The frame of a command; nothing when letters and data do not fit the
// length byte.
std::optional<QByteArray> frame(const QByteArray& lettere, const QByteArray& dati);

// The short invariant text of a number: point as separator, no trailing
// zeros, no zero before the point (".5", "12.5", "2").
QString testoNumero(Currency valore);
QString testoNumero(float valore);
// Number text to keys: digits to 0-9, "." and "," to 12, the rest dropped.
QByteArray tastiNumero(const QString& testo);

// The payment key of a kind ("C", "A", "R", "B", "N") or, for another kind,
// of a payment number.
char tastoPagamento(const QString& tipo, int numero);

// One printed line of "!P": the text cut to width - 1, NULs up to width,
// then the fixed suffix. Control characters never reach the line.
QByteArray rigaTesto(const QString& testo, int larghezza);
// The four lines of a customer's tax code or VAT number, 22 characters
// each plus 8 NULs.
QList<QByteArray> righeCodiceFiscale(const QString& codice);

} // namespace bn::sfera
