#pragma once

// A chain's shop on the till's catalogue, as the back office meets it: one
// million articles, 10,000 of them in four sizes by three colours, 220,000
// further barcodes, 2,000 suppliers and 200,000 customers, a year (2025) of
// 100,000 receipts with 500,000 rows over the whole catalogue and 2,000
// deliveries, the count of the inventory that opened the year, and the
// stock of two warehouses, warehouse 0 rebuilt from those movements (1.1
// million rows) and warehouse 1 beside it (1.4 million in all), with an
// inventory count of every stock row on hand. BN_BENCH_ARTICLES makes it
// smaller for quick runs (the figures to report are those of the million).
#include "bench/Catalogo.h"

namespace bn::bench {

struct Catena {
    std::unique_ptr<Catalogo> catalogo;
    db::Connection* conn() const { return catalogo ? catalogo->conn.get() : nullptr; }
};

// Built once per engine and process; the build time is printed.
Catena& catena(test::Engine engine);
// Closes and drops them (before the application goes).
void chiudiCatene();

// An article with variants (sizes and colours) and a plain one.
QString articoloConVarianti();
QString articoloSemplice();

// The shop's last day of the year of sales.
QDate ultimoGiornoCatena();

} // namespace bn::bench
