// The inventory count on the catalogue of one million articles with 100,000
// stock rows in the store, all of them counted, both engines (PostgreSQL
// runs when BN_TEST_PG names a server):
//   ListRebuild     the inventory list read whole;
//   FilterKeystroke the list under a description filter, as one keystroke;
//   Confirm         one row confirmed by adding to its count;
//   Replacement     100,000 stock rows replaced by 100,000 counted rows,
//                   in slices: lock_ms, the longest a slice held the
//                   tables, lock_p50_ms the median, and slices (the time is
//                   without the window's pause between slices, for a
//                   waiting till);
//   ArticleListToTerminal  100,000 articles of the catalogue sent to the
//                   simulated handheld over loopback as the bridge sends them
//                   (statements of 50, a progress command every ten);
//   SerialArticleList Listino.pn of 30,000 articles (the stocked ones of a
//                   store of their own), its side database included.
// BN_BENCH_ARTICLES makes the catalogue smaller for quick runs; with
// BN_BENCH_KEEP=1 the PostgreSQL database stays on the server.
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
#include "warehouse/terminals/ListaTerminale.h"
#include "warehouse/terminals/ListinoPalmo.h"
#include "base/VbFormat.h"
#include "components/zurilink/ZuriConnGui.h"
#include "tests/support/ZuriListSim.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <map>
#include <memory>

using namespace bn;

namespace {

using Orologio = std::chrono::steady_clock;

// One article in ten has stock, up to 100,000 rows: a catalogue of 1,000,000 gives 100,000 and one
// of 50,000 gives 5,000. prepara() gives row i the article index i * 10, so the highest index,
// (rows - 1) * 10, stays below the catalogue size.
int righeMagazzino() {
    return std::min(100000, bench::articoliCatalogo() / 10);
}

// Fills stock and count for the same article codes, so that each stock row has a counted row to be
// replaced by. The stock rows carry the value gCodPV has at this moment, so the store must be set
// before the first benchmark asks for a catalogue.
void prepara(db::Connection& conn) {
    db::Transaction tx(conn);
    bench::inserisci(
        conn,
        "INSERT INTO MAGAZZINO (MG_CODPV, MG_NUMMAG, MG_CODART, MG_SPECIF1, MG_SPECIF2, MG_Q_ESI, "
        "MG_C_MED) VALUES (?, 0, ?, '', '', ?, 2)",
        righeMagazzino(), [](QSqlQuery& q, int i) {
            q.bindValue(0, gCodPV);
            q.bindValue(1, bench::codiceArticolo(i * 10));
            // Stock runs through 0 to 6 and the count further down through 0 to 4, so most pairs
            // differ: row 5 has 5 in stock and 0 counted, while row 36 has 1 and 1.
            q.bindValue(2, i % 7);
        });
    bench::inserisci(
        conn, "INSERT INTO INVENTARIO (IN_CODICE, IN_SPEC1, IN_SPEC2, IN_Q_CONT) VALUES (?, '', '', ?)",
        righeMagazzino(), [](QSqlQuery& q, int i) {
            q.bindValue(0, bench::codiceArticolo(i * 10));
            q.bindValue(1, i % 5);
        });
    tx.commit();
    // Statistics are gathered after the commit, when both tables are full; plans made from the
    // figures of empty tables would distort the timings.
    conn.execute("ANALYZE");
}

// One catalogue per engine, shared by the benchmarks of that engine, so what one of them writes is
// seen by those that run later. The map owns the databases, and main() empties it before the
// application object goes away.
std::map<int, std::unique_ptr<bench::Catalogo>>& cataloghi() {
    static std::map<int, std::unique_ptr<bench::Catalogo>> c;
    return c;
}

// Builds the engine's catalogue on first use, so a run filtered to one engine does not pay for the
// other. The callers ask for it before their timed loop, which keeps the building out of the
// results. The pointer returned is borrowed from the map.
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
    // A catalogue without a connection stays in the map, so an engine that is not available is
    // tried once and each of its benchmarks is then skipped with the same message.
    if (!c->conn) {
        state.SkipWithError(c->tdb.problem().toUtf8().constData());
        return nullptr;
    }
    return c.get();
}

// Times each pass by hand and hands the same samples to the percentile report. The benchmark must
// be registered with UseManualTime(), or the library would use its own clock instead of the time
// set here.
template <typename F> void cronometra(benchmark::State& state, F passo) {
    std::vector<double> us;
    for (auto _ : state) {
        const auto t0 = Orologio::now();
        passo();
        us.push_back(std::chrono::duration<double, std::micro>(Orologio::now() - t0).count());
        // The samples are in microseconds and the library wants seconds: 2,500 us is passed on as
        // 0.0025.
        state.SetIterationTime(us.back() / 1e6);
    }
    bench::riportaPercentili(state, us);
}

void ListRebuild(benchmark::State& state, test::Engine engine) {
    bench::Catalogo* c = catalogo(state, engine);
    if (!c) return;
    cronometra(state, [&] {
        // The list is built and dropped inside the timed pass; DoNotOptimize keeps the compiler
        // from discarding a result that nobody reads.
        benchmark::DoNotOptimize(leggiListaInventario(*c->conn, FiltroInventario::Tutti, {}));
    });
}

void FilterKeystroke(benchmark::State& state, test::Engine engine) {
    bench::Catalogo* c = catalogo(state, engine);
    if (!c) return;
    cronometra(state, [&] {
        // The same text is searched in each pass, so from the second pass on the engine's cache is
        // warm.
        benchmark::DoNotOptimize(leggiListaInventario(*c->conn, FiltroInventario::Descrizione, "numero 123"));
    });
}

void Confirm(benchmark::State& state, test::Engine engine) {
    bench::Catalogo* c = catalogo(state, engine);
    if (!c) return;
    ListaInventario lista;
    RigaListaInventario prima;
    // Index 10 is row 1 of prepara(), so the article has both a stock row and a counted row. The
    // list is made by hand with that one row, which keeps the reading of the whole list out of the
    // timing.
    prima.codice = bench::codiceArticolo(10);
    lista.push_back(prima);
    cronometra(state, [&] {
        if (!confermaRigaInventario(*c->conn, lista, -1,
                                    {.codice = bench::codiceArticolo(10), .quantita = "1"})
                 .salvata)
            state.SkipWithError("confirm failed");
    });
}

// Measures the whole replacement and, through two callbacks, how long each slice kept the tables.
// The lock callback stamps the start and the slice callback at the end adds the elapsed time to
// prese.
void Replacement(benchmark::State& state, test::Engine engine) {
    bench::Catalogo* c = catalogo(state, engine);
    if (!c) return;
    double righe = 0;
    std::vector<double> prese;
    cronometra(state, [&] {
        // Each slice's hold: from its locks taken to the boundary (or the end).
        Orologio::time_point preso;
        // The holds are cleared in each pass, so the counters describe the last one.
        prese.clear();
        const RisultatoSostituzione r = sostituisciInventario(
            *c->conn,
            [&](db::Connection& conn, const QString& t) {
                // The table names arrive in one string separated by '|'.
                const bool ok = db::BloccaTabelle(conn, t.split(QLatin1Char('|')));
                // Stamped after the lock call returns, so time spent waiting for the locks is not
                // counted as time holding them.
                preso = Orologio::now();
                return ok;
            },
            {}, {},
            [&](const RisultatoSostituzione&, bool) {
                prese.push_back(std::chrono::duration<double, std::milli>(Orologio::now() - preso).count());
            });
        if (r.esito != EsitoSostituzione::Sostituita) state.SkipWithError(r.errore.toUtf8().constData());
        // Rows zeroed and rows loaded are added together, so an article that had stock and was
        // also counted can weigh twice.
        righe = static_cast<double>(r.righeAzzerate + r.righeCaricate);
    });
    // Sorting puts the longest hold last and the median at size / 2. With five slices that is
    // index 2, the middle one; with four it is also index 2, the upper of the two middle ones.
    std::sort(prese.begin(), prese.end());
    state.counters["rows"] = righe;
    state.counters["slices"] = static_cast<double>(prese.size());
    // Without a slice there is no last element to read, so the two lock counters are left out.
    if (!prese.empty()) {
        state.counters["lock_ms"] = prese.back();
        state.counters["lock_p50_ms"] = prese[prese.size() / 2];
    }
}

void ArticleListToTerminal(benchmark::State& state, test::Engine engine) {
    bench::Catalogo* c = catalogo(state, engine);
    if (!c) return;
    // The articles are read before the timed part, which covers building the statements and
    // sending them.
    std::vector<ArticoloTerminale> articoli = articoliTerminale(*c->conn);
    // The min() lets resize() shorten the list but not lengthen it; a smaller catalogue would
    // otherwise be padded with blank articles.
    articoli.resize(std::min<size_t>(articoli.size(), 100000));
    // Declared before the link control, so the control is destroyed first, while its simulated
    // peer still exists.
    test::ZuriListSim sim;
    sim.setKeepReceived(false);
    zurilink::ZuriConnGui ctl;
    ctl.setRemoteHostIP(QStringLiteral("127.0.0.1"));
    ctl.setRemotePort(sim.port());
    if (!ctl.OpenConn()) {
        state.SkipWithError("no connection");
        return;
    }
    cronometra(state, [&] {
        // Emptying the table at the start of a pass makes the row count at the end that of a
        // single transfer. The deletion falls inside the measured time.
        sim.exec(QStringLiteral("DELETE FROM lista"));
        int blocchi = 10, inviati = 0;
        for (const QString& s : statementiListaTerminale(articoli)) {
            if (!ctl.SQLiteExecute(s)) state.SkipWithError("statement refused");
            // Progress is reckoned in full statements of 50 articles, and one command goes out
            // after ten of them: PROGRESS carries 500, then 1000, and so on. A full list of
            // 100,000 articles takes 2,000 statements and 200 progress commands.
            inviati += 50;
            if (--blocchi == 0) {
                ctl.SendCmd(QStringLiteral("PROGRESS:") + Str(static_cast<double>(inviati)));
                blocchi = 10;
            }
        }
        ctl.SendCmd(QStringLiteral("ENDSENDLISTA"));
    });
    state.counters["articles"] = sim.countRows();
}

void SerialArticleList(benchmark::State& state, test::Engine engine) {
    bench::Catalogo* c = catalogo(state, engine);
    if (!c) return;
    // The store code is a global that the list preparation works under, so it is put aside and
    // restored after the timing. The change comes after catalogo(), whose first call writes the
    // main stock under the current code; done earlier, that stock would land in this store.
    const QString negozio = gCodPV;
    gCodPV = QStringLiteral("PALM");
    const int n = std::min(30000, bench::articoliCatalogo());
    // The rows stay in the shared catalogue, so they are inserted once per database and found
    // again by a later call.
    if (c->conn->scalar("SELECT COUNT(*) FROM MAGAZZINO WHERE MG_CODPV='PALM'").toInt() == 0) {
        db::Transaction tx(*c->conn);
        bench::inserisci(*c->conn,
                         "INSERT INTO MAGAZZINO (MG_CODPV, MG_NUMMAG, MG_CODART, MG_SPECIF1, MG_SPECIF2, MG_Q_ESI) "
                         "VALUES ('PALM', 0, ?, '', '', 3)",
                         n, [](QSqlQuery& q, int i) { q.bindValue(0, bench::codiceArticolo(i * 7)); });
        tx.commit();
        c->conn->execute("ANALYZE");
    }
    // Both output files live here and are removed with the directory when the function returns.
    // The three passes write to the same paths.
    QTemporaryDir cartella;
    RichiestaListino r;
    r.percorsoListino = cartella.filePath(QStringLiteral("Listino.pn"));
    r.percorsoAppoggio = cartella.filePath(QStringLiteral("PALMO.db"));
    r.versione = QStringLiteral("1.10");
    r.scelta = SceltaListino::Movimentati;
    r.maxArticoli = kMaxArticoliListino;
    int32_t scritti = 0;
    cronometra(state, [&] { scritti = PreparaListino(*c->conn, r).articoli; });
    // Later benchmarks in this process read gCodPV too, so the store must be put back before
    // leaving.
    gCodPV = negozio;
    state.counters["articles"] = scritti;
}

} // namespace

int main(int argc, char** argv) {
    bn::Clock::cacheLocalTimeZone();
    // The link control is a widget.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::preparaNegozio();
    // Answers message boxes from code, so an unattended run does not stop at a dialog.
    setSystemMessageHandler([](const SystemMessage& m) { return giveUpAnswer(m.buttons); });
    // The library runs benchmarks in the order of registration: one engine is finished before the
    // next starts, and the list readings come before Replacement, which changes the stock they
    // share.
    for (const test::Engine e : {test::Engine::SQLite, test::Engine::PostgreSQL}) {
        const std::string n = "/" + test::engineName(e);
        bench::registraMetri(e, [](benchmark::State& s, test::Engine m) -> db::Connection* {
            bench::Catalogo* c = catalogo(s, m);
            return c ? c->conn.get() : nullptr;
        });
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
        // A single pass, since the replacement rewrites the stock it starts from and nothing puts
        // it back; a second pass would measure different work.
        benchmark::RegisterBenchmark(("Replacement" + n).c_str(), Replacement, e)
            ->UseManualTime()
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("ArticleListToTerminal" + n).c_str(), ArticleListToTerminal, e)
            ->UseManualTime()
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("SerialArticleList" + n).c_str(), SerialArticleList, e)
            ->UseManualTime()
            ->Iterations(3)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    bench::stampaRapporti();
    // BN_BENCH_KEEP leaves the databases behind to read the plans afterwards.
    if (qEnvironmentVariableIsSet("BN_BENCH_KEEP"))
        for (auto& [engine, c] : cataloghi()) {
            // The other engine's catalogue stays owned by the map and is destroyed by the clear()
            // below.
            if (engine != static_cast<int>(test::Engine::PostgreSQL)) continue;
            if (c && c->conn) std::fprintf(stderr, "kept: %s\n", qPrintable(c->conn->connectionString()));
            (void)c.release();
        }
    // Destroys what is still owned here, while the application object exists; left to static
    // destruction, the connections would close after it.
    cataloghi().clear();
    return 0;
}
