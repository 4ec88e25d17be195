// The inventory count on the catalogue of one million articles with 100,000
// stock rows in the store, all of them counted, both engines (PostgreSQL
// runs when BN_TEST_PG names a server):
//   ListRebuild     the inventory list read whole;
//   FilterKeystroke the list under a description filter, as one keystroke;
//   Confirm         one row confirmed by adding to its count;
//   Replacement     100,000 stock rows replaced by 100,000 counted rows:
//                   us_per_row (per document row written) and lock_ms.
// BN_BENCH_ARTICLES makes the catalogue smaller for quick runs.
//
//   BN_BUILD_DIR=build-release BN_BUILD_TYPE=Release scripts/build --target bn_bench_inventario
//   BN_TEST_PG="host=127.0.0.1 port=... user=postgres" build-release/bench/bn_bench_inventario
#include "base/Clock.h"
#include "base/SystemMessageBox.h"
#include "bench/Catalogo.h"
#include "core/ProgramState.h"
#include "core/StoreRecord.h"
#include "db/TableLocks.h"
#include "warehouse/Inventario.h"
#include "warehouse/SostituisciInventario.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <chrono>
#include <map>
#include <memory>

using namespace bn;

namespace {

using Orologio = std::chrono::steady_clock;

int righeMagazzino() {
    return std::min(100000, bench::articoliCatalogo() / 10);
}

void prepara(db::Connection& conn) {
    db::Transaction tx(conn);
    bench::inserisci(
        conn,
        "INSERT INTO MAGAZZINO (MG_CODPV, MG_NUMMAG, MG_CODART, MG_SPECIF1, MG_SPECIF2, MG_Q_ESI, "
        "MG_C_MED) VALUES (?, 0, ?, '', '', ?, 2)",
        righeMagazzino(), [](QSqlQuery& q, int i) {
            q.bindValue(0, gCodPV);
            q.bindValue(1, bench::codiceArticolo(i * 10));
            q.bindValue(2, i % 7);
        });
    bench::inserisci(
        conn, "INSERT INTO INVENTARIO (IN_CODICE, IN_SPEC1, IN_SPEC2, IN_Q_CONT) VALUES (?, '', '', ?)",
        righeMagazzino(), [](QSqlQuery& q, int i) {
            q.bindValue(0, bench::codiceArticolo(i * 10));
            q.bindValue(1, i % 5);
        });
    tx.commit();
    conn.execute("ANALYZE");
}

std::map<int, std::unique_ptr<bench::Catalogo>>& cataloghi() {
    static std::map<int, std::unique_ptr<bench::Catalogo>> c;
    return c;
}

bench::Catalogo* catalogo(benchmark::State& state, test::Engine engine) {
    auto& c = cataloghi()[static_cast<int>(engine)];
    if (!c) {
        c = bench::costruisciCatalogo(engine);
        if (c->conn) {
            const auto t0 = Orologio::now();
            prepara(*c->conn);
            std::fprintf(stderr, "inventory data on %s: %.1f s\n", test::engineName(engine).c_str(),
                         std::chrono::duration<double>(Orologio::now() - t0).count());
        }
    }
    if (!c->conn) {
        state.SkipWithError(c->tdb.problem().toUtf8().constData());
        return nullptr;
    }
    return c.get();
}

template <typename F> void cronometra(benchmark::State& state, F passo) {
    std::vector<double> us;
    for (auto _ : state) {
        const auto t0 = Orologio::now();
        passo();
        us.push_back(std::chrono::duration<double, std::micro>(Orologio::now() - t0).count());
        state.SetIterationTime(us.back() / 1e6);
    }
    bench::riportaPercentili(state, us);
}

void ListRebuild(benchmark::State& state, test::Engine engine) {
    bench::Catalogo* c = catalogo(state, engine);
    if (!c) return;
    cronometra(state, [&] {
        benchmark::DoNotOptimize(leggiListaInventario(*c->conn, FiltroInventario::Tutti, {}));
    });
}

void FilterKeystroke(benchmark::State& state, test::Engine engine) {
    bench::Catalogo* c = catalogo(state, engine);
    if (!c) return;
    cronometra(state, [&] {
        benchmark::DoNotOptimize(leggiListaInventario(*c->conn, FiltroInventario::Descrizione, "numero 123"));
    });
}

void Confirm(benchmark::State& state, test::Engine engine) {
    bench::Catalogo* c = catalogo(state, engine);
    if (!c) return;
    std::vector<RigaListaInventario> lista(1);
    lista[0].codice = bench::codiceArticolo(10);
    cronometra(state, [&] {
        if (!confermaRigaInventario(*c->conn, lista, -1,
                                    {.codice = bench::codiceArticolo(10), .quantita = "1"})
                 .salvata)
            state.SkipWithError("confirm failed");
    });
}

void Replacement(benchmark::State& state, test::Engine engine) {
    bench::Catalogo* c = catalogo(state, engine);
    if (!c) return;
    double righe = 0, lock = 0;
    cronometra(state, [&] {
        Orologio::time_point preso;
        const RisultatoSostituzione r =
            sostituisciInventario(*c->conn, [&](db::Connection& conn, const QString& t) {
                const bool ok = db::BloccaTabelle(conn, t.split(QLatin1Char('|')));
                preso = Orologio::now();
                return ok;
            });
        if (r.esito != EsitoSostituzione::Sostituita) state.SkipWithError(r.errore.toUtf8().constData());
        lock = std::chrono::duration<double, std::milli>(Orologio::now() - preso).count();
        righe = static_cast<double>(r.righeAzzerate + r.righeCaricate);
    });
    state.counters["rows"] = righe;
    state.counters["lock_ms"] = lock;
    if (righe > 0) state.counters["us_per_row"] = lock * 1000 / righe;
}

} // namespace

int main(int argc, char** argv) {
    bn::Clock::cacheLocalTimeZone();
    QCoreApplication app(argc, argv);
    bench::preparaNegozio();
    setSystemMessageHandler([](const SystemMessage& m) { return giveUpAnswer(m.buttons); });
    for (const test::Engine e : {test::Engine::SQLite, test::Engine::PostgreSQL}) {
        const std::string n = "/" + test::engineName(e);
        benchmark::RegisterBenchmark(("ListRebuild" + n).c_str(), ListRebuild, e)
            ->UseManualTime()
            ->Iterations(5)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("FilterKeystroke" + n).c_str(), FilterKeystroke, e)
            ->UseManualTime()
            ->Iterations(10)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("Confirm" + n).c_str(), Confirm, e)
            ->UseManualTime()
            ->Iterations(100)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("Replacement" + n).c_str(), Replacement, e)
            ->UseManualTime()
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    cataloghi().clear();
    return 0;
}
