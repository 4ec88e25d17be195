#pragma once

#include "sales/Vendita.h"

#include "core/services/RicercaAnagrafiche.h"

#include <QString>

namespace bn {

namespace db {
class Connection;
}

// The sale's customer fields for a key of the customer list ("store|code"):
// discount, fixed VAT, VAT chargeability, card and the points not yet used.
// Not chosen when the key is empty or names no CLIFOR row. `letto` becomes
// false when the customer could not be read (the query reported it).
ClienteVendita leggiClienteVendita(db::Connection& conn, const QString& chiave, bool* letto = nullptr);

// The points a customer has not used yet (open FIDPUNTICLI rows); nullopt
// when they could not be read.
std::optional<int64_t> puntiNonUsati(db::Connection& conn, const QString& codPV, const QString& cliente);

// The customers holding a loyalty card, as entries of the customer lists.
QList<VoceAnagrafica> titolariFidelity(db::Connection& conn, const QString& codiceCarta);

// The owner of a prepaid card as a customer-list key, empty for a gift card
// or an unknown card.
QString titolareCarta(db::Connection& conn, const QString& codiceCarta);

} // namespace bn
