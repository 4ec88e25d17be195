#pragma once

#include "base/Currency.h"
#include "base/Rounding.h"

#include <QString>
#include <cstdint>

namespace bn {

namespace db {
class Connection;
}

// Readers of table IVA: the description, rate and FatturaPA nature of a VAT
// code; "", 0 and "" when it is null, missing or the query failed (which
// ApriRecordset has reported).
QString DescrizioneIva(db::Connection& conn, int32_t codice);
double AliquotaIva(db::Connection& conn, int32_t codice);
QString NaturaIva(db::Connection& conn, int32_t codice);

// ScorporaIva: the net amount of a VAT-inclusive gross amount at a rate in
// percent, rounded to the cent (to the ten-thousandth with altaPrecisione)
// with ArrotondaPasso in mode 0, one step less when adding the VAT back to
// the rounded net would exceed the gross. The VAT is the gross minus the
// result. Computed on exact decimals: the rate is taken as the decimal it is
// written as (22, 10, 4.5), and every conversion to an amount rounds exact
// halves to the even ten-thousandth. A rate of -100 raises run-time error 11,
// an amount beyond the currency range error 6.
Currency ScorporaIva(Currency lordo, double aliquota, bool altaPrecisione);

} // namespace bn
