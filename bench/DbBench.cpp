// Throughput of the SQL rewriting and of a bound read and write round trip on
// both engines. PostgreSQL runs when BN_TEST_PG names a server (the test
// script's throw-away cluster, or one of your own).
#include "base/Clock.h"
#include "db/DbAccess.h"
#include "db/SqlDialect.h"
#include "tests/support/TestDatabase.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

using namespace bn;

namespace {

// Mixes the forms the rewriting has to handle: a bound parameter that must survive, a date alone,
// a date with a time, a boolean constant and a null test.
const QString kStatement = QStringLiteral(
    "SELECT TV_ID, TV_NUMDOC FROM MOVIMENTI_TESTATE WHERE TV_CODPV = ? AND @DATE(TV_DATDOC >= 31/01/2024) "
    "AND @DATE(TV_DATDOC < 01/02/2024 12.30.00) AND TV_ANNULLATO = @FALSE AND @ISNULL(TV_CLIENTE) "
    "ORDER BY TV_ID");

// The argument selects the target dialect. One item is one statement, so the items per second read
// as statements rewritten per second.
void ParseSqlBench(benchmark::State& state) {
    const int32_t tipo = static_cast<int32_t>(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(db::ParseSQL(kStatement, tipo));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ParseSqlBench)->Arg(db::tiposql::Jet)->Arg(db::tiposql::SqlServer)->Arg(db::tiposql::SQLite)->Arg(
    db::tiposql::PostgreSQL);

// The counterpart without any @ placeholder: it shows what a call costs when the text has none to
// replace.
void ParseSqlNoPlaceholder(benchmark::State& state) {
    const QString sql = QStringLiteral("SELECT * FROM ARTICOLI WHERE AR_CODICE = ?");
    for (auto _ : state)
        benchmark::DoNotOptimize(db::ParseSQL(sql, db::tiposql::SQLite));
}
BENCHMARK(ParseSqlNoPlaceholder);

// A table of 10,000 articles, A0 to A9999, built anew each time a benchmark function is entered
// and outside its timed loop. conn stays null when the engine is unavailable, which callers must
// test first. It is declared after tdb so that it closes before the database goes.
struct Fixture {
    explicit Fixture(test::Engine engine) : tdb(engine) {
        if (!tdb.problem().isEmpty())
            return;
        conn = tdb.connect();
        const bool lite = engine == test::Engine::SQLite;
        conn->execute(lite ? "CREATE TABLE ART (AR_CODICE VARCHAR(20) PRIMARY KEY COLLATE NOCASE, AR_DESCR "
                             "VARCHAR(50), AR_PREZZO DECIMAL(19,4))"
                           : "CREATE TABLE ART (AR_CODICE VARCHAR(20) PRIMARY KEY, AR_DESCR VARCHAR(50), AR_PREZZO "
                             "NUMERIC(19,4))");
        // One transaction for the whole fill, so it pays for a single commit and not for 10,000.
        db::Transaction tx(*conn);
        for (int i = 0; i < 10000; ++i)
            conn->execute("INSERT INTO ART VALUES (?, ?, ?)",
                          {QString("A%1").arg(i), QString("Articolo %1").arg(i),
                           QVariant::fromValue(Currency::fromTicks(i * 100))});
        tx.commit();
    }
    test::TestDatabase tdb;
    std::unique_ptr<db::Connection> conn;
};

// The keys cycle through the table and wrap at 10,000, so every lookup hits a row: pass 10,003
// reads A3 again.
void ReadByKey(benchmark::State& state) {
    Fixture f(static_cast<test::Engine>(state.range(0)));
    if (!f.conn) {
        state.SkipWithError(f.tdb.problem().toUtf8().constData());
        return;
    }
    int i = 0;
    for (auto _ : state) {
        db::Recordset rs;
        db::ApriRecordset(rs, "SELECT * FROM ART WHERE AR_CODICE = ?", *f.conn, 0, 1, false,
                          {QString("A%1").arg(i++ % 10000)});
        // Reading the column brings the conversion to a currency value into the measured time.
        benchmark::DoNotOptimize(rs.currency("AR_PREZZO"));
    }
}
BENCHMARK(ReadByKey)->Arg(int(test::Engine::SQLite))->Arg(int(test::Engine::PostgreSQL))->Unit(benchmark::kMicrosecond);

// Adds one tick at each visit, so no update leaves its row unchanged. The loop opens no
// transaction around the updates.
void WriteByKey(benchmark::State& state) {
    Fixture f(static_cast<test::Engine>(state.range(0)));
    if (!f.conn) {
        state.SkipWithError(f.tdb.problem().toUtf8().constData());
        return;
    }
    int i = 0;
    for (auto _ : state) {
        db::EseguiSQL(*f.conn, "UPDATE ART SET AR_PREZZO = AR_PREZZO + ? WHERE AR_CODICE = ?", false,
                      {QVariant::fromValue(Currency::fromTicks(1)), QString("A%1").arg(i++ % 10000)});
    }
}
BENCHMARK(WriteByKey)->Arg(int(test::Engine::SQLite))->Arg(int(test::Engine::PostgreSQL))->Unit(benchmark::kMicrosecond);

} // namespace

// No widgets are involved, so a QCoreApplication is enough. Each fixture is local to its
// benchmark, so its connection is closed before app is destroyed.
int main(int argc, char** argv) {
    bn::Clock::cacheLocalTimeZone();
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
