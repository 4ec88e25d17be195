#pragma once

#include "sales/RigaVendita.h"

#include "base/Currency.h"

#include <QString>
#include <vector>

namespace bn {

// What one sale may hold. The fiscal printers take an amount (a price, a row
// total, a payment, the receipt's total) as nine digits of cents and a
// quantity as seven digits of thousandths, so 9.999.999,99 and 9.999,999 are
// the most a receipt can carry, and a thousandth the least quantity; the
// total boxes of the sales screen show the twelve characters of
// "9.999.999,99" (and its minus sign) whole.
namespace limiti {
constexpr double kQuantitaMassima = 9999.999;
constexpr double kQuantitaMinima = 0.001;
constexpr Currency kImportoMassimo = Currency::fromTicks(99'999'999'900);
} // namespace limiti

// The notice refusing a row of `quantita` pieces at the unit price `prezzo`
// with the signed percentage `sconto`, all as typed; empty when the row may
// be sold. A discount takes at most the whole price (-100). Checked before
// any amount is made of them.
QString controllaRiga(double quantita, double prezzo, double sconto);
// Whether `testo` is a number as a cashier types it: digits with an optional
// sign in front and points or commas between them. "10%" or "3x" is no
// number, though LeggiNumero would read its digits.
bool testoNumerico(const QString& testo);

// The notice refusing a sale whose total would be `totale`; empty when fine.
QString controllaTotale(Currency totale);
// The notice refusing an amount typed at a payment key or as a discount.
QString controllaImporto(double importo);
// The first notice any row of a sale, or its total, gives: a sale loaded
// from a stored document is checked whole before it is paid.
QString controllaVendita(const std::vector<RigaVendita>& righe, Currency totale);

} // namespace bn
