#pragma once

// The catalogue the till's benchmarks run on: one million articles (twenty
// categories, a loyalty value on every tenth) with two million further
// barcodes, in a database with the whole schema, on either engine.
// BN_BENCH_ARTICLES makes it smaller for quick runs (the figures to report
// are those of the default million).
#include "db/Connection.h"
#include "tests/support/TestDatabase.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <benchmark/benchmark.h>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace bn::bench {

int articoliCatalogo();         // articles: A0000000 ... with main barcode 80...
int barcodeUlterioriCatalogo(); // further barcodes, two an article: 70...

QString codiceArticolo(int i);
QString barcodePrincipale(int i);
QString barcodeUlteriore(int j); // belongs to article j / 2

struct Catalogo {
    explicit Catalogo(test::Engine engine) : tdb(engine) {}
    test::TestDatabase tdb;
    std::unique_ptr<db::Connection> conn; // null when the engine is not there (tdb.problem())
};

// The schema for the store gCodPV and the catalogue, its build time printed.
// Beside it, BENCH_COMMIT (ID 1) for the yardstick of a bare commit.
// `ulteriori` further barcodes instead of the usual two an article, when
// given (still two an article, from the first).
std::unique_ptr<Catalogo> costruisciCatalogo(test::Engine engine, int ulteriori = -1);

// Row sources for building a bench's data on either engine: the numbers 0 to
// `ultimo` as rows of one column i, and the moment `secondi` (an expression
// of i) seconds after the start of 2025.
QString serieNumeri(test::Engine engine, int ultimo);
QString secondiDal2025(test::Engine engine, const QString& secondi);

// A data folder of the run with a main INI file as a shop has one (the
// lookup reads its barcode substitutions at every scan), and the store NEG1.
void preparaNegozio();

// One prepared statement run once per row, each row bound by fill(q, i).
template <typename Fill> void inserisci(db::Connection& conn, const QString& sql, int righe, Fill fill) {
    QSqlQuery q(conn.database());
    if (!q.prepare(sql)) throw std::runtime_error(sql.toStdString());
    for (int i = 0; i < righe; ++i) {
        fill(q, i);
        if (!q.exec()) throw std::runtime_error(q.lastError().text().toStdString());
    }
}

// The process's resident memory in KiB (VmRSS), 0 when it cannot be read.
long memoriaResidente();
// Its peak since the start or the last azzeraPiccoMemoria (VmHWM), in KiB:
// a read's own peak, not only what is left when it ends.
long piccoMemoria();
void azzeraPiccoMemoria();

// Sets the median and the 99th percentile of one call in microseconds
// (counters p50_us and p99_us) and returns the median; 0 without samples.
double riportaPercentili(benchmark::State& state, std::vector<double>& us);

// The yardsticks every figure of a run is read against, on the same data
// and connection: a bound read of one narrow article row by its key
// (BareKeyedRead), and a keyed update of one row committed on its own
// (BareCommit, durable on a durable server). Each notes its median.
void letturaNuda(benchmark::State& state, db::Connection& conn);
void commitNudo(benchmark::State& state, db::Connection& conn);

// Registers both yardsticks of one engine ("BareKeyedRead/<engine>",
// "BareCommit/<engine>") on the connection the bench's own data gives, or
// skips them when it gives none.
using ConnessioneBench = std::function<db::Connection*(benchmark::State&, test::Engine)>;
void registraMetri(test::Engine engine, const ConnessioneBench& connessione);

// Notes the median of a figure (microseconds) under its engine's name, for
// the summary; the yardsticks note theirs as "BareKeyedRead" and
// "BareCommit".
void annotaMediana(const std::string& motore, const std::string& nome, double us);

// Every noted median as a ratio to its engine's bare keyed read and bare
// commit of the same run, on stderr.
void stampaRapporti();

} // namespace bn::bench
