// The warehouse on the catalogue of one million articles, each with a stock
// row of this store (100,000 of them not zero), 20,000 customers and
// suppliers and a year of movements (500,000 document rows), both engines
// (PostgreSQL runs when BN_TEST_PG names a server), offscreen:
//   OpenWindow            frmMagazzino built, loaded and shown;
//   StockByDescription    the stock list narrowed by a description fragment;
//   StockUnfiltered       the stock lines other than zero (100,000) to a
//                         filled model;
//   HistoryOfOneArticle   one article's movements over the year (fifty
//                         lines on the million articles);
//   History2500Lines      the same for an article of 2,500 lines;
//   StockByStore          frmGiacenze of a two-level article in ten stores.
// Each reports the median and the 99th percentile of one call (p50_us,
// p99_us), and at the end as ratios to a bare keyed read and a bare commit
// of the same run. BN_BENCH_ARTICLES makes the catalogue smaller for quick
// runs.
//
//   BN_BUILD_DIR=build-release BN_BUILD_TYPE=Release scripts/build --target bn_bench_warehouse
//   BN_TEST_PG="host=127.0.0.1 port=... user=postgres" build-release/bench/bn_bench_warehouse
#include "bench/Catalogo.h"
#include "base/Clock.h"
#include "base/SystemMessageBox.h"
#include "core/ProgramState.h"
#include "core/StoreRecord.h"
#include "shell/AreaRights.h"
#include "warehouse/ListaGiacenze.h"
#include "warehouse/ModelloGiacenze.h"
#include "warehouse/StoricoMovimenti.h"
#include "warehouse/frmGiacenze.h"
#include "warehouse/frmMagazzino.h"

#include <QApplication>
#include <QDateTime>
#include <benchmark/benchmark.h>
#include <chrono>
#include <map>
#include <memory>

using namespace bn;

namespace {

constexpr int kAnagrafiche = 20000;
constexpr int kTestate = 100000; // five rows each
constexpr int kNegozi = 10;
// The article with sizes and colours. The general stock fill skips it, because it gets one row per
// store, size and colour further down.
const QString kTaglie = QStringLiteral("A0000002");

// Picks the statement text by engine, for the places where making a series of numbers, date
// arithmetic or padding is written differently in the two.
QString bareSql(test::Engine e, const QString& sqlite, const QString& pg) {
    return e == test::Engine::PostgreSQL ? pg : sqlite;
}

// Expects the articles to be in place already, since the stock rows are selected from ARTICOLI.
// The order inside matters too: document rows are selected from MOVIMENTI_TESTATE, so the headers
// go in first.
void preparaMagazzino(db::Connection& conn, test::Engine engine) {
    const int articoli = bench::articoliCatalogo();
    // One transaction holds the whole load, so the rows are not committed statement by statement.
    // In a code of A and seven digits the eighth character is the last digit: A0000010 gets a
    // quantity of 3, A0000017 gets 0.
    db::Transaction tx(conn);
    // A stock row for every article; every tenth holds something.
    conn.execute(QStringLiteral("INSERT INTO MAGAZZINO (MG_CODPV, MG_NUMMAG, MG_CODART, MG_SPECIF1, MG_SPECIF2, "
                                "MG_Q_ESI, MG_Q_ORD, MG_C_MED, MG_C_ULTIMO) SELECT ?, 0, AR_CODICE, '', '', CASE WHEN "
                                "substr(AR_CODICE, 8, 1)='0' THEN 3 ELSE 0 END, 0, AR_COSTO, 0 FROM ARTICOLI "
                                "WHERE AR_CODICE<>?"),
                 {gCodPV, kTaglie});
    // Customers and suppliers.
    conn.execute(bareSql(engine,
                         QStringLiteral("WITH RECURSIVE s(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM s WHERE i<%1) "
                                        "INSERT INTO CLIFOR (CF_CODPV, CF_CODICE, CF_COGNOME, CF_NOME, CF_ISCLI, CF_ISFOR) "
                                        "SELECT ?, 'CF' || i, 'Cognome' || (i % 997), 'Nome' || i, 1, i % 2 FROM s"),
                         QStringLiteral("INSERT INTO CLIFOR (CF_CODPV, CF_CODICE, CF_COGNOME, CF_NOME, CF_ISCLI, CF_ISFOR) "
                                        "SELECT ?, 'CF' || i, 'Cognome' || (i % 997), 'Nome' || i, 1, i % 2 FROM "
                                        "generate_series(0, %1) i"))
                     .arg(kAnagrafiche - 1),
                 {gCodPV});
    // The two reasons given to the document headers below: XV takes stock away, XA adds it.
    conn.execute("INSERT INTO CAUSALIMAGAZZINO (CA_CODICE, CA_DESCRIZIONE, CA_M_Q_ESI, CA_CLIFOR) VALUES "
                 "('XV', 'Vendita banco', -1, 'C'), ('XA', 'Arrivo fornitore', 1, 'F')");
    // A year of documents, five rows each, on the articles whose number ends in 07.
    const int k = std::max(1, articoli / 100);
    // Every third document is an arrival, the others are sales. The day is i modulo 365 and the
    // time i modulo 86400 seconds, so document 366 falls on 2 January 2026 at 00:06:06. Offsets
    // stop at 364 days, so all documents lie within 2026, and TV_DATDOC keeps the day without the
    // time.
    conn.execute(bareSql(engine,
                         QStringLiteral("WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM s WHERE i<%1) "
                                        "INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_ID, TV_CAUSALE, TV_TIPODOC, "
                                        "TV_NUMDOC, TV_DATORA, TV_DATDOC) SELECT ?, i, CASE WHEN i % 3 = 0 THEN 'XA' "
                                        "ELSE 'XV' END, 'D', i, datetime('2026-01-01', '+' || (i % 365) || ' days', "
                                        "'+' || (i % 86400) || ' seconds'), datetime(date('2026-01-01', '+' || (i % 365) || "
                                        "' days')) FROM s"),
                         QStringLiteral("INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_ID, TV_CAUSALE, TV_TIPODOC, "
                                        "TV_NUMDOC, TV_DATORA, TV_DATDOC) SELECT ?, i, CASE WHEN i % 3 = 0 THEN 'XA' "
                                        "ELSE 'XV' END, 'D', i, TIMESTAMP '2026-01-01' + (i % 365) * INTERVAL '1 day' "
                                        "+ (i % 86400) * INTERVAL '1 second', TIMESTAMP '2026-01-01' + (i % 365) * "
                                        "INTERVAL '1 day' FROM generate_series(1, %1) i"))
                     .arg(kTestate),
                 {gCodPV});
    // Spreads the rows evenly over k articles. TV_ID * 5 + r runs without gaps from 6 to 500005,
    // so with a million articles (k = 10000) each gets fifty rows. Document 1, row 2 gives 7 * 100
    // + 7 = 707. A smaller catalogue gives more rows per article: with 10,000 articles k is 100
    // and each has 5,000. The floor of 1 on k keeps the modulo valid below 100 articles.
    const QString numero = QStringLiteral("((TV_ID * 5 + r) % %1) * 100 + 7").arg(k);
    // Pads the number to seven digits behind the letter, so 707 becomes A0000707. SQLite takes the
    // last seven characters of a zero-filled text, PostgreSQL has lpad.
    const QString codice = bareSql(engine, QStringLiteral("'A' || substr('0000000' || (%1), -7, 7)").arg(numero),
                                   QStringLiteral("'A' || lpad((%1)::text, 7, '0')").arg(numero));
    // Crossing the headers with the numbers 1 to 5 gives each document five rows, with quantities
    // from 2 to 6. The statement after this one uses row number 6, so the two never give the same
    // number within a document, and article 17, whose number does not end in 07, gets no rows
    // here.
    conn.execute(QStringLiteral("INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_CODART, RV_SPECIF1, "
                                "RV_SPECIF2, RV_DESCRIZIONE, RV_QUANTITA, RV_COSTO, RV_PREZZO) SELECT TV_CODPV, TV_ID, "
                                "r, %1, '', '', 'Articolo', 1 + r, 2, 3 FROM MOVIMENTI_TESTATE CROSS JOIN (SELECT 1 AS r "
                                "UNION ALL SELECT 2 UNION ALL SELECT 3 UNION ALL SELECT 4 UNION ALL SELECT 5) c")
                     .arg(codice));
    // One article moved in every fortieth document: 2,500 lines in the year,
    // beside the fifty of each article above.
    conn.execute(QStringLiteral("INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_CODART, RV_SPECIF1, "
                                "RV_SPECIF2, RV_DESCRIZIONE, RV_QUANTITA, RV_COSTO, RV_PREZZO) SELECT TV_CODPV, TV_ID, "
                                "6, ?, '', '', 'Articolo', 1, 2, 3 FROM MOVIMENTI_TESTATE WHERE TV_ID % 40 = 0"),
                 {bench::codiceArticolo(17)});
    // Ten stores holding a two-level article, five sizes by four colours.
    for (int n = 2; n <= kNegozi; ++n)
        conn.execute("INSERT INTO NEGOZI (CODPV, RAGIONESOCIALE) VALUES (?, ?)",
                     {QStringLiteral("NEG%1").arg(n), QStringLiteral("Negozio %1").arg(n)});
    // Sizes T0 to T4 are both defined and attached to the article; the colours C0 to C3 follow in
    // the same way. The stock rows below use these same codes.
    for (int t = 0; t < 5; ++t) {
        conn.execute("INSERT INTO SPEC1 (SP1_ID, SP1_DESCRIZIONE) VALUES (?, ?)",
                     {QStringLiteral("T%1").arg(t), QStringLiteral("Taglia %1").arg(t)});
        conn.execute("INSERT INTO ARTSPEC1 (AS1_CODART, AS1_SPEC1) VALUES (?, ?)", {kTaglie, QStringLiteral("T%1").arg(t)});
    }
    for (int c = 0; c < 4; ++c) {
        conn.execute("INSERT INTO SPEC2 (SP2_ID, SP2_DESCRIZIONE) VALUES (?, ?)",
                     {QStringLiteral("C%1").arg(c), QStringLiteral("Colore %1").arg(c)});
        conn.execute("INSERT INTO ARTSPEC2 (AS2_CODART, AS2_SPEC2) VALUES (?, ?)", {kTaglie, QStringLiteral("C%1").arg(c)});
    }
    // 10 stores by 5 sizes by 4 colours make 200 rows. The first store is the current one, the
    // others are NEG2 to NEG10. The quantity is n + t + c, from 1 to 17, so none is zero: NEG3,
    // T2, C1 holds 6.
    for (int n = 1; n <= kNegozi; ++n)
        for (int t = 0; t < 5; ++t)
            for (int c = 0; c < 4; ++c)
                conn.execute("INSERT INTO MAGAZZINO (MG_CODPV, MG_NUMMAG, MG_CODART, MG_SPECIF1, MG_SPECIF2, MG_Q_ESI, "
                             "MG_Q_ORD) VALUES (?, 0, ?, ?, ?, ?, 0)",
                             {n == 1 ? gCodPV : QStringLiteral("NEG%1").arg(n), kTaglie, QStringLiteral("T%1").arg(t),
                              QStringLiteral("C%1").arg(c), n + t + c});
    tx.commit();
    // Gathers the planner's statistics once the load is committed. Without them the engines could
    // choose their plans as if the tables were still empty.
    conn.execute(bareSql(engine, QStringLiteral("ANALYZE"), QStringLiteral("ANALYZE")));
}

// Keyed by the engine's number and kept for the whole run, because building a catalogue costs far
// more than the calls measured on it. The end of main empties it.
std::map<int, std::unique_ptr<bench::Catalogo>>& cataloghi() {
    static std::map<int, std::unique_ptr<bench::Catalogo>> c;
    return c;
}

// Filled by the message handler set in main, emptied by catalogo and read by misura.
QStringList& messaggi() {
    static QStringList m;
    return m;
}

// The first benchmark of an engine builds the data and the later ones reuse it; this happens ahead
// of the timed loop, so it does not enter the figures. A null return means the benchmark has
// already been marked as skipped and the caller must leave.
bench::Catalogo* catalogo(benchmark::State& state, test::Engine engine) {
    auto& c = cataloghi()[static_cast<int>(engine)];
    if (!c) {
        c = bench::costruisciCatalogo(engine);
        if (c->conn) {
            const auto t0 = std::chrono::steady_clock::now();
            preparaMagazzino(*c->conn, engine);
            std::fprintf(stderr, "warehouse data on %s: %.1f s\n", test::engineName(engine).c_str(),
                         std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        }
    }
    // The entry stays in the map even without a connection, so every later benchmark of that
    // engine reports the same problem without trying to build again.
    if (!c->conn) {
        state.SkipWithError(c->tdb.problem().toUtf8().constData());
        return nullptr;
    }
    // Set at each call, since one process runs both engines and frmMagazzino is handed no
    // connection of its own.
    gConnectionString = c->tdb.connectionString();
    // Messages left by an earlier benchmark would otherwise fail this one.
    messaggi().clear();
    return c.get();
}

// Times each pass by hand and gives the library the seconds, so 2500 microseconds are passed on as
// 0.0025. The benchmarks that use it must therefore be registered with UseManualTime. Single times
// are kept because percentiles cannot be had from the library's average.
template <typename F> void misura(benchmark::State& state, test::Engine engine, const char* nome, F passo) {
    std::vector<double> us;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        passo();
        const auto t1 = std::chrono::steady_clock::now();
        us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        state.SetIterationTime(us.back() / 1e6);
    }
    bench::annotaMediana(test::engineName(engine), nome, bench::riportaPercentili(state, us));
    // The handler answers messages without showing them, so a pass that broke off with an error
    // could look fast. Any message collected marks the benchmark as failed.
    if (!messaggi().isEmpty()) state.SkipWithError(messaggi().join("; ").toUtf8().constData());
}

void OpenWindow(benchmark::State& state, test::Engine engine) {
    if (!catalogo(state, engine)) return;
    misura(state, engine, "OpenWindow", [] {
        // The window is local to the step, so its destruction is timed along with building,
        // showing and the first round of events.
        frmMagazzino f;
        f.show();
        QApplication::processEvents();
    });
}

void StockByDescription(benchmark::State& state, test::Engine engine) {
    bench::Catalogo* c = catalogo(state, engine);
    if (!c) return;
    FiltriGiacenze f;
    f.descrizione = QStringLiteral("numero 12345");
    size_t righe = 0;
    misura(state, engine, "StockByDescription", [&] { righe = leggiGiacenze(*c->conn, f, CostoValore::Medio, gCodPV, gFormatoValuta).size(); });
    // The number of lines from the last pass is reported beside the time, which shows whether the
    // fragment found anything in the catalogue at hand.
    state.counters["lines"] = static_cast<double>(righe);
}

void StockUnfiltered(benchmark::State& state, test::Engine engine) {
    bench::Catalogo* c = catalogo(state, engine);
    if (!c) return;
    // One model serves all passes: the first fills it empty, the later ones also replace the rows
    // of the pass before.
    ModelloGiacenze modello;
    FiltriGiacenze f;
    misura(state, engine, "StockUnfiltered", [&] {
        modello.setRighe(leggiGiacenze(*c->conn, f, CostoValore::Medio, gCodPV, gFormatoValuta));
    });
    state.counters["lines"] = modello.rowCount();
}

// Serves both history benchmarks, which differ in the article number and in the name the median is
// stored under.
void History(benchmark::State& state, test::Engine engine, int articolo, const char* nome) {
    bench::Catalogo* c = catalogo(state, engine);
    if (!c) return;
    FiltriMovimenti f;
    // The range covers every document made by preparaMagazzino, so the line count depends on the
    // article alone.
    f.daData = QDate(2026, 1, 1);
    f.aData = QDate(2026, 12, 31);
    f.perArticolo = true;
    f.articolo = bench::codiceArticolo(articolo);
    size_t righe = 0;
    misura(state, engine, nome, [&] { righe = leggiMovimenti(*c->conn, f, gFormatoValuta).righe.size(); });
    state.counters["lines"] = static_cast<double>(righe);
}

void StockByStore(benchmark::State& state, test::Engine engine) {
    bench::Catalogo* c = catalogo(state, engine);
    if (!c) return;
    // The level names are in place before the window is built and cleared at the end, so
    // benchmarks that run later find them empty.
    gNomeSpec1 = QStringLiteral("taglia");
    gNomeSpec2 = QStringLiteral("colore");
    // Built once outside the timed step: the figure is that of carica on an existing window.
    frmGiacenze w;
    misura(state, engine, "StockByStore", [&] { w.carica(*c->conn, kTaglie, 0); });
    gNomeSpec1.clear();
    gNomeSpec2.clear();
}

// The two bare benchmarks give the yardstick for the ratios printed at the end, so they run on the
// same connection and data as the others.
void BareKeyedRead(benchmark::State& state, test::Engine engine) {
    if (bench::Catalogo* c = catalogo(state, engine)) bench::letturaNuda(state, *c->conn);
}

void BareCommit(benchmark::State& state, test::Engine engine) {
    if (bench::Catalogo* c = catalogo(state, engine)) bench::commitNudo(state, *c->conn);
}

void registra() {
    // Both engines are registered in any case; one that cannot be reached is skipped at run time
    // by catalogo.
    for (const test::Engine e : {test::Engine::SQLite, test::Engine::PostgreSQL}) {
        const std::string n = "/" + test::engineName(e);
        // Iteration counts are fixed by hand, many for the cheap calls and few for the heavy ones.
        // With 5 or 10 passes the 99th percentile lies close to the slowest pass.
        benchmark::RegisterBenchmark(("BareKeyedRead" + n).c_str(), BareKeyedRead, e)->UseManualTime()->Iterations(2000)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("BareCommit" + n).c_str(), BareCommit, e)->UseManualTime()->Iterations(300)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("OpenWindow" + n).c_str(), OpenWindow, e)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("StockByDescription" + n).c_str(), StockByDescription, e)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("StockUnfiltered" + n).c_str(), StockUnfiltered, e)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
        // Article 7 is among those ending in 07 and gets fifty lines on the million articles;
        // article 17 has just the 2,500 rows numbered 6.
        benchmark::RegisterBenchmark(("HistoryOfOneArticle" + n).c_str(), History, e, 7, "HistoryOfOneArticle")->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("History2500Lines" + n).c_str(), History, e, 17, "History2500Lines")->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("StockByStore" + n).c_str(), StockByStore, e)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);
    }
}

} // namespace

int main(int argc, char** argv) {
    bn::Clock::cacheLocalTimeZone();
    // Must come before QApplication, which reads the platform when it is built.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::preparaNegozio();
    gFormatoValuta = QStringLiteral("#,##0.00");
    gOpAdmin = true;
    // Keeps the text for misura and answers from the buttons, so no dialog waits for a user.
    setSystemMessageHandler([](const SystemMessage& m) {
        messaggi() << m.text;
        return giveUpAnswer(m.buttons);
    });
    // Registration has to come before the run, since these benchmarks are added by call and not by
    // the BENCHMARK macro.
    registra();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    bench::stampaRapporti();
    // Releases the catalogues and their connections while the QApplication still exists. Left to
    // the static map, they would be destroyed after it.
    cataloghi().clear();
    return 0;
}
