#pragma once

#include "base/Currency.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <cstdint>

namespace bn {

// The records of the exchange file SCONTR<n>.TXT read by the separate
// register program: one record per line, Windows-1252, CR LF after every
// record but the gift marker "O". Pure functions of their values.

// Number forms of the records.
// plain: "." decimal, no zero before the point, no trailing zeros (3, 12.5, .5, -1)
QString numeroSemplice(float value);
QString numeroSemplice(Currency value);
// signed: plain with one blank in front of a value that is not negative (" 10", "-5")
QString numeroConSegno(float value);
QString numeroConSegno(int32_t value);
// two decimals: "0.50", "12.00", "-3.25"
QString numeroDueDecimali(float value);
// printed: signed with the Italian decimal comma and a trailing blank (" 12,5 ")
QString numeroStampato(float value);
QString numeroStampato(Currency value);
// date: yyyy-mm-dd
QString dataScambio(const QDateTime& value);

// A text the caller gives, as the dispatcher hands it on: cut before its
// first carriage return, line feeds turned into blanks (so no text can add
// a record), and for every operation code but 7 double quotes removed and
// blanks trimmed.
QString preparaTesto(const QString& testo, int32_t codiceOperazione);

// A quoted field: the text between double quotes, a double quote inside it
// turned into an apostrophe (the format has no escape), line ends into blanks.
QString campoTraVirgolette(const QString& testo);

// A sale row with an amount off (the dispatcher's operation code beyond
// 0-18): quantity, price, department and text as a sale row (4), the
// discount argument the amount taken off the row (negative). The register
// front gives the driver the amount off the row; the exchange file, whose
// row record knows percentages only, the same amount as a percentage.
constexpr int32_t kRigaConSconto = 20;

// The record of one operation code (0 to 18, and kRigaConSconto) with the
// dispatcher's arguments, line end included; empty for any other code. Throws
// RuntimeError 13 when a barcode (code 12) is not all digits, or the date
// of a void or refund (13, 14) cannot be read.
QByteArray recordScontrino(int32_t codiceOperazione, float quantita, Currency prezzo, float sconto,
                           const QString& codice, const QString& testo);

// The fiscal-memory request "@": kind, then the first and last date when
// set (after the zero date-time), then the first and last closure number
// when above 0, each in signed form.
QByteArray recordMemoriaFiscale(int32_t tipo, const QDateTime& dataInizio, const QDateTime& dataFine,
                                int32_t numeroInizio, int32_t numeroFine);

// The total on the customer display: "§,3," and the two lines quoted.
QByteArray recordDisplay(const QString& riga1, const QString& riga2);

// The single-record commands.
QByteArray recordRistampa(); // "2"

} // namespace bn
