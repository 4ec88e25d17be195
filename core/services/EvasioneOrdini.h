#pragma once

#include "base/Currency.h"

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <vector>

namespace bn {

namespace db {
class Connection;
}

namespace services {

// An order's rows fulfilled in whole or in part: a supplier order by a goods
// arrival, a customer order by the sale that takes it. A row fulfilled in
// part stays open for what is still due, and what came goes onto a fulfilled
// row of its own, so that the next arrival or sale, the quantity on order and
// the commitment count only what is still due.

// An open row of an order of this store (RV_STATO not "E").
struct RigaDovuta {
    int riga = 0;
    QString codice, spec1, spec2;
    double quantita = 0; // what is still due on it
    Currency importo;    // unit cost of a supplier order, unit price of a customer order
    QString stato = {};  // RV_STATO as read: empty, or "P" when fulfilled in part before
};

// The open rows of this store's order `id`, in row order.
std::vector<RigaDovuta> righeDovute(db::Connection& conn, int64_t id, bool fornitore);

// Takes `presa` of the open row `r` of order `id`: what is due or more closes
// the row ("E"); less leaves the row open ("P") for what is still due, and
// what was taken is written as a fulfilled row after the order's last row
// (`ultimaRiga`, 0 to have it read). Nothing is written, and the answer is
// false, when the row is no longer open with that quantity due: another
// workstation took it or changed the order meanwhile.
bool evadiRiga(db::Connection& conn, int64_t id, const RigaDovuta& r, double presa, const QDateTime& adesso,
               int& ultimaRiga);

// Writes the order's state after rows of it were fulfilled: "E" when nothing
// is due on it any more (a comment or a row of no quantity owes nothing),
// "P" otherwise; gives it.
QString statoDopoEvasione(db::Connection& conn, int64_t id);

} // namespace services
} // namespace bn
