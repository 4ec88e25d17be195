// Creating a new database (the delivered tables, then the upgrade to the
// current version), the start-up check on a database that is already
// current, and the upgrade of a delivered database that holds sales. Both
// engines; PostgreSQL runs when BN_TEST_PG names a server.
#include "base/Clock.h"
#include "base/Currency.h"
#include "db/schema/AggiornaDatabase.h"
#include "db/schema/BaseSchema.h"
#include "db/schema/NewDatabase.h"
#include "tests/support/TestDatabase.h"

#include <QCoreApplication>
#include <QDateTime>
#include <benchmark/benchmark.h>
#include <memory>

using namespace bn;

namespace {

// The store code matches the 'NEG01' written into the sales and their rows by the
// delivered-database case, so the upgrade runs for the store that owns them.
db::UpgradeContext context() {
    db::UpgradeContext ctx;
    ctx.codPV = QStringLiteral("NEG01");
    return ctx;
}

// conn stays null when the test database reports a problem, so callers test it first and pass
// problem() on as the skip message. Members are destroyed in reverse order, which closes the
// connection before tdb goes; keep conn declared after tdb.
struct Database {
    explicit Database(test::Engine engine) : tdb(std::make_unique<test::TestDatabase>(engine)) {
        if (tdb->problem().isEmpty()) conn = tdb->connect();
    }
    std::unique_ptr<test::TestDatabase> tdb;
    std::unique_ptr<db::Connection> conn;
};

void CreateNewDatabase(benchmark::State& state) {
    const auto engine = static_cast<test::Engine>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto d = std::make_unique<Database>(engine);
        if (!d->conn) {
            state.SkipWithError(d->tdb->problem().toUtf8().constData());
            return;
        }
        state.ResumeTiming();
        const db::UpgradeResult r = db::schema::prepareDatabase(*d->conn, context());
        state.PauseTiming();
        if (!r.ok) state.SkipWithError(r.errorText.toUtf8().constData());
        // Dropped while the clock is stopped; left to the end of the loop body, the teardown would
        // run after ResumeTiming and be counted.
        d.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(CreateNewDatabase)
    ->Arg(int(test::Engine::SQLite))
    ->Arg(int(test::Engine::PostgreSQL))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

void StartOnCurrentDatabase(benchmark::State& state) {
    Database d(static_cast<test::Engine>(state.range(0)));
    if (!d.conn) {
        state.SkipWithError(d.tdb->problem().toUtf8().constData());
        return;
    }
    // Brings the one database shared by the iterations up to date before the clock starts, so the
    // loop times only the check that finds nothing to upgrade.
    db::schema::prepareDatabase(*d.conn, context());
    for (auto _ : state)
        benchmark::DoNotOptimize(db::AggiornaDatabase(*d.conn, context()).ran);
}
BENCHMARK(StartOnCurrentDatabase)
    ->Arg(int(test::Engine::SQLite))
    ->Arg(int(test::Engine::PostgreSQL))
    ->Unit(benchmark::kMicrosecond);

// A delivered database with state.range(1) sales, each with a row and a cash
// row: the upgrade links every cash row to its sale and rekeys the tables.
void UpgradeDeliveredDatabaseWithSales(benchmark::State& state) {
    const auto engine = static_cast<test::Engine>(state.range(0));
    const int sales = static_cast<int>(state.range(1));
    for (auto _ : state) {
        state.PauseTiming();
        auto d = std::make_unique<Database>(engine);
        if (!d->conn) {
            state.SkipWithError(d->tdb->problem().toUtf8().constData());
            return;
        }
        db::Connection& c = *d->conn;
        // Creates just the delivered tables, unlike prepareDatabase, so the upgrade is still to be
        // done when timing starts.
        db::schema::createBaseDatabase(c);
        {
            // One transaction for the whole fill: 1000 sales make 3000 inserts but a single
            // commit. The block ends it before the upgrade starts on the same connection.
            db::Transaction tx(c);
            const QDateTime day(QDate(2024, 1, 31), QTime(10, 0));
            for (int i = 1; i <= sales; ++i) {
                // Each sale has its own total, 10001 ticks for the first and 11000 for the
                // thousandth, repeated in its row and its cash row.
                const QVariant total = QVariant::fromValue(Currency::fromTicks(10000 + i));
                c.execute("INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_ID, TV_TIPODOC, TV_NUMDOC, TV_DATDOC, "
                          "TV_TOTALEDOCUMENTO) VALUES ('NEG01', ?, 'S', ?, ?, ?)",
                          {i, i, day, total});
                c.execute(
                    "INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_QUANTITA, RV_TOTSCO) VALUES "
                    "('NEG01', ?, 100, 1, ?)",
                    {i, total});
                // The cash row holds no sale id. Its document text joins the sale's type and
                // number, so sale 7 is "S 7", with the same date and amount.
                c.execute("INSERT INTO CASSA (CA_DATA, CA_DOCUM, CA_IMPORTO) VALUES (?, ?, ?)",
                          {day, QStringLiteral("S %1").arg(i), total});
            }
            tx.commit();
        }
        state.ResumeTiming();
        const db::UpgradeResult r = db::AggiornaDatabase(c, context());
        state.PauseTiming();
        if (!r.ok) state.SkipWithError(r.errorText.toUtf8().constData());
        d.reset();
        state.ResumeTiming();
    }
    // Three iterations of 1000 sales count as 3000 items, which gives a rate in sales.
    state.SetItemsProcessed(state.iterations() * sales);
}
BENCHMARK(UpgradeDeliveredDatabaseWithSales)
    ->Args({int(test::Engine::SQLite), 1000})
    ->Args({int(test::Engine::PostgreSQL), 1000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    bn::Clock::cacheLocalTimeZone();
    // Qt's SQL drivers need an application object, so it is created before a benchmark opens a
    // connection.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
