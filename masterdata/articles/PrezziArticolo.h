#pragma once

#include "base/Currency.h"

#include <QString>
#include <optional>

namespace bn::articoli {

// The arithmetic that ties cost, price, markup or margin and the unit ratio
// of the article card together. C is the cost of one purchase unit without
// VAT, P the price of one sale unit with VAT, R the sale units in one
// purchase unit, r the VAT rate in percent, K the percentage.

// What the percentage box shows: K with two decimals ("#.00"), or "n.c."
// when it cannot be computed (a markup on no cost, a margin on a price whose
// net value is 0).
QString testoPercentuale(double costo, double prezzo, double rapporto, double aliquota, bool margine);

// The price from cost and percentage, as four-decimal currency; empty when
// it cannot be computed (a margin of 100 % or more, a ratio of 0), and the
// price then stays as it was.
std::optional<Currency> prezzoDaPercentuale(double costo, double rapporto, double percentuale, double aliquota,
                                            bool margine);

// The cost from price and percentage with the percentage kept fixed; empty
// when it cannot be computed (a markup of -100 %).
std::optional<Currency> costoDaPrezzo(double prezzo, double rapporto, double percentuale, double aliquota,
                                      bool margine);

// The ratio a pair of units proposes, as the ratio box shows it (decimal
// comma); empty when the pair proposes nothing. Units compare as written.
std::optional<QString> rapportoProposto(const QString& udmAcquisto, const QString& udmVendita);

} // namespace bn::articoli
