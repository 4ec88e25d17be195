#pragma once

#include "base/Currency.h"

#include <QString>

#include <cstdint>

namespace bn {

namespace db {
class Connection;
}

namespace articoli {

// The outcome of checking a typed return-voucher number against a payment.
struct EsitoBuono {
    int32_t numero = 0;  // the accepted voucher's TV_NUMDOC; 0 when refused
    QString messaggio;   // the refusal's notice; empty when accepted or when the read failed
    bool letturaFallita = false; // the database read failed and has been reported
};

// Checks the voucher the text names for a payment of `importo` in store
// `codPV` (the store whose vouchers the sale marks used). An unused voucher
// with that number wins over used ones, the latest issue first; its value
// (the document total with the sign changed) must equal the amount exactly.
// Changes nothing.
EsitoBuono controllaBuono(db::Connection& conn, const QString& testo, Currency importo, const QString& codPV);

} // namespace articoli
} // namespace bn
