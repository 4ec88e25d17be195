// The registrations of the warehouse window on the catalogue of one million
// articles with a year of movements (100,000 documents of five rows), both
// engines (PostgreSQL runs when BN_TEST_PG names a server):
//   ArrivalClosingOrder   a 100-row arrival that fulfils a 100-row order of
//                         this store (its rows, its state, stock and costs);
//   DeliveryNote          a 20-row customer delivery note numbered from the
//                         counter.
// Each reports the median and 99th percentile of the whole call (p50_us,
// p99_us) and of the time the four tables stay locked (lock_p50_us,
// lock_p99_us). BN_BENCH_ARTICLES makes the catalogue smaller for quick runs.
//
//   BN_BUILD_DIR=build-release BN_BUILD_TYPE=Release scripts/build --target bn_bench_arrivi
//   BN_TEST_PG="host=127.0.0.1 port=... user=postgres" build-release/bench/bn_bench_arrivi
#include "bench/Catalogo.h"
#include "base/Clock.h"
#include "base/SystemMessageBox.h"
#include "core/ProgramState.h"
#include "core/StoreRecord.h"
#include "core/services/AttributiArticolo.h"
#include "db/TableLocks.h"
#include "warehouse/RegistraMovimento.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <chrono>
#include <map>
#include <memory>

using namespace bn;

namespace {

using Orologio = std::chrono::steady_clock;
// Also the last TV_ID of the bulk load; the sequence value set in prepara must stay above it.
constexpr int kTestate = 100000;

// Adds to a finished catalogue what the two registrations need: a supplier, a customer, a movement
// reason and a year of earlier documents. The codes F1, C1 and DC are used again in the benchmarks
// below and must match.
void prepara(db::Connection& conn, test::Engine engine) {
    const bool pg = engine == test::Engine::PostgreSQL;
    db::Transaction tx(conn);
    conn.execute("INSERT INTO CLIFOR (CF_CODPV, CF_CODICE, CF_COGNOME, CF_NOME, CF_ISCLI, CF_ISFOR) VALUES "
                 "(?, 'F1', 'ROSSI SPA', '', 0, 1), (?, 'C1', 'BIANCHI', 'ANNA', 1, 0)",
                 {gCodPV, gCodPV});
    // The delivery note names this reason by its code and repeats its description.
    conn.execute("INSERT INTO CAUSALIMAGAZZINO (CA_CODICE, CA_DESCRIZIONE, CA_M_Q_ESI, CA_SISTEMA, CA_CLIFOR, "
                 "CA_DOCUMENTO, CA_TIPODOC) VALUES ('DC', 'Vendita con DDT', -1, 0, 'C', 1, 'D')",
                 {});
    // A year of documents of five rows each.
    conn.execute((pg ? QStringLiteral("INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_ID, TV_CAUSALE, TV_TIPODOC, TV_NUMDOC, "
                                     "TV_DATORA, TV_DATDOC) SELECT ?, i, 'VE', 'D', i, TIMESTAMP '2026-01-01' + (i % 365) "
                                     "* INTERVAL '1 day', TIMESTAMP '2026-01-01' FROM generate_series(1, %1) i")
                    : QStringLiteral("WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM s WHERE i<%1) INSERT "
                                     "INTO MOVIMENTI_TESTATE (TV_CODPV, TV_ID, TV_CAUSALE, TV_TIPODOC, TV_NUMDOC, "
                                     "TV_DATORA, TV_DATDOC) SELECT ?, i, 'VE', 'D', i, datetime('2026-01-01', '+' || "
                                     "(i % 365) || ' days'), datetime('2026-01-01') FROM s"))
                     .arg(kTestate),
                 {gCodPV});
    // The join with the numbers 1 to 5 gives each header five rows, 500,000 for the bulk load, all
    // on the same article. It reads the headers back from the table, so it has to follow their
    // INSERT.
    conn.execute("INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_CODART, RV_SPECIF1, RV_SPECIF2, "
                 "RV_QUANTITA, RV_COSTO, RV_PREZZO, RV_TIPO) SELECT TV_CODPV, TV_ID, r, 'A0000007', '', '', 1, 2, 3, 'A' "
                 "FROM MOVIMENTI_TESTATE CROSS JOIN (SELECT 1 AS r UNION ALL SELECT 2 UNION ALL SELECT 3 UNION ALL "
                 "SELECT 4 UNION ALL SELECT 5) c");
    // Explicit ids do not advance a PostgreSQL sequence. Without this step the first order
    // inserted by ArrivalClosingOrder would be given an id already taken; with it the next one is
    // 200001. The column name is in lower case because the function takes it literally, whereas it
    // folds the table name.
    if (pg) conn.execute("SELECT setval(pg_get_serial_sequence('MOVIMENTI_TESTATE', 'tv_id'), 200000)");
    tx.commit();
    // Comes after the commit, since VACUUM cannot run in a transaction block, and gives the
    // planner figures for the new rows.
    conn.execute(pg ? QStringLiteral("VACUUM ANALYZE") : QStringLiteral("ANALYZE"));
    // The load's checkpoint is written now, not during the timed arrivals:
    // a shop's database is not a minute old.
    if (pg) conn.execute(QStringLiteral("CHECKPOINT"));
}

// One catalogue per engine, kept for the whole run because building it takes far longer than the
// calls being timed.
std::map<int, std::unique_ptr<bench::Catalogo>>& cataloghi() {
    static std::map<int, std::unique_ptr<bench::Catalogo>> c;
    return c;
}

// Builds the catalogue and its movements at the first request and returns the same object later.
// The data written by one benchmark therefore stay for the next. Without a connection the
// benchmark is skipped and the result is null, which callers must test.
bench::Catalogo* catalogo(benchmark::State& state, test::Engine engine) {
    auto& c = cataloghi()[static_cast<int>(engine)];
    if (!c) {
        // The object is kept even when it has no connection, so a missing server is not tried
        // again by each benchmark.
        c = bench::costruisciCatalogo(engine);
        if (c->conn) {
            const auto t0 = Orologio::now();
            prepara(*c->conn, engine);
            std::fprintf(stderr, "arrivals data on %s: %.1f s\n", test::engineName(engine).c_str(),
                         std::chrono::duration<double>(Orologio::now() - t0).count());
        }
    }
    if (!c->conn) {
        state.SkipWithError(c->tdb.problem().toUtf8().constData());
        return nullptr;
    }
    return c.get();
}

// Different values of i give different articles, 37 numbers apart: i = 0 takes number 11 and i =
// 99 number 3674, so the rows of a document do not share an article. Quantity and amount are texts
// in the Italian form, "2,50" for two and a half.
RigaDocumento riga(int i, const char* quantita, const char* importo) {
    const QString codice = bench::codiceArticolo(i * 37 + 11);
    return {codice, QStringLiteral("Articolo"), {}, {}, QString::fromLatin1(quantita), QString::fromLatin1(importo), {}, {}};
}

// Times the call and the locks it holds: from the lock to the return, which
// releases them last.
template <typename F> void misura(benchmark::State& state, std::vector<double>& us, std::vector<double>& lock, F passo) {
    Orologio::time_point preso;
    const BloccaTabelle blocca = [&](db::Connection& c, const QString& t) {
        const bool ok = db::BloccaTabelle(c, t.split(QLatin1Char('|')));
        // Read after the lock call returns, so time spent waiting for the tables counts in the
        // whole call but not in the time they are held.
        preso = Orologio::now();
        return ok;
    };
    const auto t0 = Orologio::now();
    if (!passo(blocca)) state.SkipWithError("registration refused");
    const auto t1 = Orologio::now();
    us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    lock.push_back(std::chrono::duration<double, std::micro>(t1 - preso).count());
    // The library wants seconds, hence the division. The value is used because the benchmarks are
    // registered with UseManualTime.
    state.SetIterationTime(us.back() / 1e6);
}

// Called once after the loop, with one sample per run in each vector. Both percentiles of the lock
// time are read by position, so the vector is sorted in place first.
void riporta(benchmark::State& state, std::vector<double>& us, std::vector<double>& lock, test::Engine engine,
             const char* nome) {
    bench::annotaMediana(test::engineName(engine), nome, bench::riportaPercentili(state, us));
    std::sort(lock.begin(), lock.end());
    // No samples means there is no element to read, and size() - 1 would wrap round to a huge
    // index.
    if (lock.empty()) return;
    state.counters["lock_p50_us"] = lock[lock.size() / 2];
    // With few samples this is simply the slowest run: 30 samples give index 29 and 50 give index
    // 49, the last in both cases.
    state.counters["lock_p99_us"] = lock[std::min(lock.size() - 1, lock.size() * 99 / 100)];
}

// Each run needs an order of its own, because the arrival fulfils it. Writing the order and
// working out the totals stay outside the measured call.
void ArrivalClosingOrder(benchmark::State& state, test::Engine engine) {
    bench::Catalogo* c = catalogo(state, engine);
    if (!c) return;
    db::Connection& conn = *c->conn;
    std::vector<double> us, lock;
    for (auto _ : state) {
        // The reported time is the one set by misura; the pause keeps the preparation out of the
        // CPU time, which the library measures by itself.
        state.PauseTiming();
        // A new order of 100 rows, as the order loader leaves it.
        const int64_t id = conn.insertReturningId(
            "INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_TIPODOC, TV_CAUSALE, TV_NUMDOC, TV_DATDOC) VALUES (?, 'O', "
            "'OR', 1, ?)",
            "TV_ID", {gCodPV, QDateTime(QDate(2026, 6, 1), QTime())});
        Arrivo a;
        // The same row goes to the order in the database and to the arrival in memory, 10 pieces
        // at 2.5 in both, so the arrival covers the order completely. Row numbers start at 1.
        for (int i = 0; i < 100; ++i) {
            const RigaDocumento r = riga(i, "10", "2,50");
            conn.execute("INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_CODART, RV_SPECIF1, RV_SPECIF2, "
                         "RV_QUANTITA, RV_COSTO, RV_TIPO) VALUES (?, ?, ?, ?, '', '', 10, 2.5, 'A')",
                         {gCodPV, qlonglong(id), i + 1, r.codice});
            a.righe.push_back(r);
        }
        // Store code and supplier code joined by "|", for the supplier inserted by prepara.
        a.chiaveFornitore = gCodPV + "|F1";
        a.tipoDoc = QStringLiteral("DDT");
        a.numDoc = QStringLiteral("123");
        a.dataDoc = QDate(2026, 6, 2);
        // The arrival holds the order id in 32 bits, while the database call returns 64.
        a.idOrdine = static_cast<int32_t>(id);
        a.dataOrdine = QDate(2026, 6, 1);
        // The lambda looks up the VAT of an article in the database, so these queries would weigh
        // on the result if they were made inside misura. Amounts here are net of VAT; the delivery
        // note uses amounts that include it.
        calcolaTotali(a.righe, [&](const QString& k, double& al, QString& d) { return CodIvaArticolo(conn, k, al, d); },
                      Importi::Netti, a.totali);
        state.ResumeTiming();
        // Any outcome other than Registrata makes passo false and marks the benchmark as failed,
        // so a refused arrival does not pass for a fast one.
        misura(state, us, lock, [&](const BloccaTabelle& b) {
            return registraArrivo(conn, a, {}, b).esito == EsitoRegistrazione::Registrata;
        });
    }
    riporta(state, us, lock, engine, "ArrivalClosingOrder");
}

// The movement is built once and registered again at each run, with nothing to prepare in between,
// so the loop needs no pause. Each run adds another document to the tables.
void DeliveryNote(benchmark::State& state, test::Engine engine) {
    bench::Catalogo* c = catalogo(state, engine);
    if (!c) return;
    db::Connection& conn = *c->conn;
    Movimento m;
    m.causale = QStringLiteral("DC");
    m.desCausale = QStringLiteral("Vendita con DDT");
    m.conControparte = true;
    // Same form of key as the supplier's, for the customer C1 from prepara.
    m.chiaveCliFor = gCodPV + "|C1";
    m.conDocumento = true;
    m.tipoDoc = QStringLiteral("DDT");
    m.numDoc = QStringLiteral("1");
    m.dataDoc = QDate(2026, 6, 2);
    m.numeraDDT = true;
    // Twenty different articles, numbers 11 to 714.
    for (int i = 0; i < 20; ++i) m.righe.push_back(riga(i, "2", "12,20"));
    calcolaTotali(m.righe, [&](const QString& k, double& al, QString& d) { return CodIvaArticolo(conn, k, al, d); },
                  Importi::IvaInclusa, m.totali);
    std::vector<double> us, lock;
    for (auto _ : state)
        misura(state, us, lock, [&](const BloccaTabelle& b) {
            return registraMovimento(conn, m, b).esito == EsitoRegistrazione::Registrata;
        });
    riporta(state, us, lock, engine, "DeliveryNote");
}

} // namespace

int main(int argc, char** argv) {
    bn::Clock::cacheLocalTimeZone();
    QCoreApplication app(argc, argv);
    bench::preparaNegozio();
    gFormatoValuta = QStringLiteral("#,##0.00");
    setSystemMessageHandler([](const SystemMessage& m) { return giveUpAnswer(m.buttons); });
    // The benchmarks are registered at run time, one set per engine with the engine's name after
    // the slash, which lets a filter on the command line choose an engine. Nothing is built here:
    // the catalogue is made when a benchmark first asks for it.
    for (const test::Engine e : {test::Engine::SQLite, test::Engine::PostgreSQL}) {
        const std::string n = "/" + test::engineName(e);
        // The callback passes on the null of an engine that is not available, already marked as
        // skipped by catalogo.
        bench::registraMetri(e, [](benchmark::State& s, test::Engine m) -> db::Connection* {
            bench::Catalogo* c = catalogo(s, m);
            return c ? c->conn.get() : nullptr;
        });
        // UseManualTime is required by the time misura sets. The fixed count gives the percentiles
        // a known number of samples and limits how many documents are added to the shared
        // catalogue.
        benchmark::RegisterBenchmark(("ArrivalClosingOrder" + n).c_str(), ArrivalClosingOrder, e)
            ->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("DeliveryNote" + n).c_str(), DeliveryNote, e)
            ->UseManualTime()->Iterations(50)->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Comes after the runs, as the medians are noted by riporta while the benchmarks execute.
    bench::stampaRapporti();
    // Closes the connections while the QCoreApplication is still alive, not during static
    // destruction.
    cataloghi().clear();
    return 0;
}
