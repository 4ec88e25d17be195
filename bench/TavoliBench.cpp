// The restaurant's tables window on a year of a restaurant: 300,000 sales
// with 1,500,000 rows, 5,000 dishes in 25 categories, 20,000 customers and
// a dozen open tables, one of 40 rows, on both engines (PostgreSQL runs when
// BN_TEST_PG names a server):
//   LoadTables     the window made: its connection, the menu tree, the
//                  customer lists, the page marks and page 1 (offscreen);
//   PageSwitch     a page key pressed (the page read, its first table opened);
//   OpenTable      the 40-row table opened from its key;
//   SaveTable      that table saved, database part (locks, the header, the
//                  VAT slots, 40 rows, one commit);
//   BareKeyedRead  a yardstick: one dish read by its key;
//   BareCommit     the other: one keyed update in its own transaction.
//
//   BN_BUILD_DIR=build-release BN_BUILD_TYPE=Release scripts/build --target bn_bench_tavoli
//   BN_TEST_PG="host=127.0.0.1 port=... user=postgres" build-release/bench/bn_bench_tavoli
// (with BN_BENCH_KEEP=1 the PostgreSQL database stays on the server, to read
// the statements' plans).
#include "base/Clock.h"
#include "base/Globals.h"
#include "base/SystemMessageBox.h"
#include "bench/Catalogo.h"
#include "core/ProgramState.h"
#include "core/StoreRecord.h"
#include "db/DbAccess.h"
#include "db/TableLocks.h"
#include "db/schema/NewDatabase.h"
#include "sales/restaurant/DocumentoTavolo.h"
#include "sales/restaurant/frmKeys.h"
#include "shell/AreaRights.h"
#include "tests/support/TestDatabase.h"

#include <QApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>

using namespace bn;

namespace {

// Times the tables window and the table save against a generated restaurant database, one per
// engine. Each benchmark first calls anno(), which builds the database on first use, keeps it in
// the map held by anni() and points the global connection string at it. The window benchmarks
// reach the data through that global, while the save and the two yardsticks use the connection
// stored in Anno. Filling has to come before the open tables are saved, since their orders name
// generated dishes and departments. main() sets the clock, shop code and other globals before the
// first database is built, and empties the map at the end.
constexpr int kDocumenti = 300000;
constexpr int kRighe = 5;
constexpr int kPiatti = 5000;
constexpr int kClienti = 20000;
// Table numbers start at 1 and keys at 0, so BM_OpenTable presses key 6 of the first page to reach
// this table.
constexpr int kTavoloGrande = 7;

// One engine's database and the connection to it. Members are destroyed in reverse order, so conn
// closes before tdb goes; keep tdb declared first. conn stays null when the engine is not
// available, and anno() tests exactly that.
struct Anno {
    explicit Anno(test::Engine engine) : tdb(engine) {}
    test::TestDatabase tdb;
    std::unique_ptr<db::Connection> conn;
};

// Generates rows inside the database with INSERT ... SELECT over a number series, so no row
// travels from the program. The series starts at 0 and its argument is the last number, hence the
// "- 1" on the counts.
void riempi(db::Connection& conn, test::Engine engine) {
    const bool pg = engine == test::Engine::PostgreSQL;
    const auto serie = [engine](int ultimo) { return bench::serieNumeri(engine, ultimo); };
    const auto quando = [engine](const QString& secondi) { return bench::secondiDal2025(engine, secondi); };
    db::Transaction tx(conn);
    conn.execute(QStringLiteral("INSERT INTO IVA (IV_CODICE, IV_DESCRIZIONE, IV_ALIQUOTA) VALUES (10, 'IVA 10%', 10), "
                                "(22, 'IVA 22%', 22)"));
    conn.execute(QStringLiteral("INSERT INTO RDC_REPARTI (RP_ID, RP_DESCRIZIONE, RP_CODIVA) VALUES (0, 'CUCINA', 10), "
                                "(1, 'BAR', 22)"));
    conn.execute(QStringLiteral("INSERT INTO CATMER1 (CM1_CODICE, CM1_DESCRIZIONE, CM1_PR_NUM) SELECT 'K' || i, "
                                "'Categoria ' || i, 1 FROM %1")
                     .arg(serie(24)));
    // Department and category come from the dish number: P27 goes to department 1 (27 % 2) and
    // category K2 (27 % 25). The moduli must match the departments 0 and 1 and the categories K0
    // to K24 inserted above.
    conn.execute(QStringLiteral("INSERT INTO ARTICOLI (AR_CODICE, AR_DESCRIZIONE, AR_DESBREVE, AR_PREZZO, AR_REPARTO, "
                                "AR_CATMER1, AR_UDM_VEN, AR_UDM_REL) SELECT 'P' || i, 'Piatto ' || i, 'Piatto ' || i, "
                                "8, i % 2, 'K' || (i % 25), 'pz', 1 FROM %1")
                     .arg(serie(kPiatti - 1)));
    conn.execute(QStringLiteral("INSERT INTO CLIFOR (CF_CODPV, CF_CODICE, CF_COGNOME, CF_NOME, CF_ISCLI) SELECT "
                                "'NEG1', 'C' || i, 'Cliente' || i, 'Nome', 1 FROM %1")
                     .arg(serie(kClienti - 1)));
    // A sale every 105 seconds through 2025, each with five rows.
    conn.execute(QStringLiteral("INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_ID, TV_DATORA, TV_DATDOC, TV_TIPODOC, "
                                "TV_CAUSALE, TV_NUMDOC, TV_TOTALEDOCUMENTO, TV_TAVOLO) SELECT 'NEG1', i + 1, %1, %1, "
                                "'S', 'VE', i + 1, 40, CASE WHEN i % 3 = 0 THEN '' || (i % 288 + 1) ELSE '0' END FROM "
                                "%2")
                     .arg(quando(QStringLiteral("i * 105")), serie(kDocumenti - 1)));
    // The sale and the row are both worked out from one running number: i = 7 gives sale 7 / 5 + 1
    // = 2 and row (7 % 5 + 1) * 100 = 300, with dish P7. The sale numbers match the TV_ID values i
    // + 1 written above. The chained arg() calls fill %1, then both places of %2, then %3, so
    // their order matters.
    conn.execute(QStringLiteral("INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_TIPO, RV_CODART, "
                                "RV_DESCRIZIONE, RV_QUANTITA, RV_PREZZO, RV_TOTSCO, RV_REPARTO) SELECT 'NEG1', i / %2 + "
                                "1, (i % %2 + 1) * 100, 'A', 'P' || (i % %3), 'Piatto', 1, 8, 8, 0 FROM %1")
                     .arg(serie(kDocumenti * kRighe - 1))
                     .arg(kRighe)
                     .arg(kPiatti));
    // The commit must come before the VACUUM below, which PostgreSQL refuses inside a transaction
    // block.
    tx.commit();
    // The headers were numbered here: new ones follow them.
    if (pg)
        conn.scalar(QStringLiteral("SELECT setval(pg_get_serial_sequence('movimenti_testate', 'tv_id'), "
                                    "(SELECT MAX(TV_ID) FROM MOVIMENTI_TESTATE))"));
    // Made after the bulk load, so the inserts above do not have to maintain these indexes row by
    // row.
    db::schema::ensureLookupIndexes(conn);
    conn.execute(QStringLiteral("CREATE TABLE BENCH_COMMIT (ID INTEGER PRIMARY KEY, N INTEGER)"));
    // The single row that BM_BareCommit updates by its key.
    conn.execute(QStringLiteral("INSERT INTO BENCH_COMMIT (ID, N) VALUES (1, 0)"));
    // Gives the planner statistics on the loaded rows, so that the timed statements are planned
    // for the real table sizes.
    conn.execute(pg ? QStringLiteral("VACUUM ANALYZE") : QStringLiteral("ANALYZE"));
}

// Builds an order in which each tenth row, from row 0, is a course heading marked by "-1" in the
// first column. With 40 rows, the headings are rows 0, 10, 20 and 30 and the other 36 are dishes;
// row 20 reads PORTATA 3. A dish row's number gives its article and department, so row 13 is P13
// in department 1. Amounts are text with a decimal comma.
std::vector<ristorante::RigaOrdine> ordine(int righe) {
    std::vector<ristorante::RigaOrdine> out;
    for (int i = 0; i < righe; ++i) {
        ristorante::RigaOrdine r;
        if (i % 10 == 0) {
            r.col[0] = QStringLiteral("-1");
            r.col[3] = QStringLiteral("PORTATA %1").arg(i / 10 + 1);
        } else {
            r.col = {QString::number(i % 2), QStringLiteral("P%1").arg(i), QStringLiteral("1"),
                     QStringLiteral("Piatto %1").arg(i), QStringLiteral("8,00"), QStringLiteral("0"),
                     QStringLiteral("8,00"), QStringLiteral("0"), QStringLiteral("8,00"), QString(), QString()};
        }
        out.push_back(r);
    }
    return out;
}

// Passed to SalvaDocumentoTavolo as its locking step, both when the open tables are prepared and
// in the timed save, so the timing includes the locks. The table names arrive as one string
// separated by '|'.
bool blocchi(db::Connection& c) {
    return db::BloccaTabelle(c, ristorante::TabelleTavolo().split(QLatin1Char('|')));
}

// A dozen open tables, one on each of the first pages, and the big one.
void tavoliAperti(db::Connection& conn) {
    // The list must contain kTavoloGrande: BM_OpenTable and BM_SaveTable count on finding its
    // 40-row document.
    for (int t : {kTavoloGrande, 12, 33, 40, 70, 100, 130, 170, 200, 230, 260, 288}) {
        ristorante::Reparti reparti{};
        const auto righe = ordine(t == kTavoloGrande ? 40 : 6);
        // Totalled before saving because the total and the discount are part of what is saved.
        const ristorante::Conto c = ristorante::Totalizza(righe, QString(), false, reparti);
        // Id 0 and an empty impronta stand for a table with no document yet; BM_SaveTable passes
        // the stored document's own values instead.
        const ristorante::EsitoSalvataggio e = ristorante::SalvaDocumentoTavolo(
            conn, {t, 0, {}, QString(), righe, c.totale, c.sconto}, reparti, blocchi);
        // A failed save stops the program here, as the later figures would be taken on incomplete
        // data.
        if (e.esito != ristorante::Esito::Salvato) throw std::runtime_error("open table not saved");
    }
}

// A function-local static, so the databases outlive the single benchmark and are shared by those
// that follow. The key is the engine's number.
std::map<int, std::unique_ptr<Anno>>& anni() {
    static std::map<int, std::unique_ptr<Anno>> a;
    return a;
}

// Returns the engine's database, building it on the first call, or null after marking the
// benchmark as skipped. The library may call a benchmark function several times to settle its
// iteration count, so the build must happen once and outside the timed loop. An unavailable engine
// keeps its entry without a connection, so later calls skip at once without trying again.
Anno* anno(benchmark::State& state, test::Engine engine) {
    auto& a = anni()[static_cast<int>(engine)];
    if (!a) {
        a = std::make_unique<Anno>(engine);
        if (a->tdb.problem().isEmpty()) {
            a->conn = a->tdb.connect();
            db::UpgradeContext ctx;
            ctx.codPV = gCodPV;
            // The schema has to exist before riempi() inserts into it. It is prepared for the shop
            // code set in main(), the same 'NEG1' that the generated rows carry.
            const db::UpgradeResult r = db::schema::prepareDatabase(*a->conn, ctx);
            if (!r.ok) throw std::runtime_error(r.errorText.toStdString());
            QElapsedTimer t;
            t.start();
            riempi(*a->conn, engine);
            tavoliAperti(*a->conn);
            std::fprintf(stderr, "%s: a year of a restaurant built in %.1f s\n", test::engineName(engine).c_str(),
                         t.elapsed() / 1000.0);
        }
    }
    if (!a->conn) {
        state.SkipWithError(a->tdb.problem().toStdString().c_str());
        return nullptr;
    }
    // Set on each call, not just after a build, because benchmarks alternate between engines and
    // the windows must open the database of the current one.
    gConnectionString = a->tdb.connectionString();
    return a.get();
}

// The window is a local of the loop body, so each iteration times its destruction along with its
// construction.
void BM_LoadTables(benchmark::State& state) {
    const auto engine = static_cast<test::Engine>(state.range(0));
    if (!anno(state, engine)) return;
    for (auto _ : state) {
        ristorante::frmKeys w;
        benchmark::DoNotOptimize(w.CurPage);
    }
    state.SetLabel(test::engineName(engine));
}

void BM_PageSwitch(benchmark::State& state) {
    const auto engine = static_cast<test::Engine>(state.range(0));
    if (!anno(state, engine)) return;
    ristorante::frmKeys w;
    int p = 0;
    // Goes round page indexes 0 to 8, so the tenth press is back on page 0.
    for (auto _ : state) w.cmdPag_Click(p++ % 9);
    state.SetLabel(test::engineName(engine));
}

void BM_OpenTable(benchmark::State& state) {
    const auto engine = static_cast<test::Engine>(state.range(0));
    if (!anno(state, engine)) return;
    ristorante::frmKeys w;
    // Page 0 is selected first because a key's index counts within the page shown.
    w.cmdPag_Click(0);
    for (auto _ : state) w.cmdKey_Click(kTavoloGrande - 1);
    // Checked once after the loop, to keep the test out of the timing; a different row count turns
    // the result into an error.
    if (w.lista().righe.size() != 40) state.SkipWithError("the 40-row table did not open");
    state.SetLabel(test::engineName(engine));
}

// Times SalvaDocumentoTavolo alone: reading the stored document and totalling the order happen
// while the timer is paused. The document's id is looked up once, since the saves reuse it.
void BM_SaveTable(benchmark::State& state) {
    const auto engine = static_cast<test::Engine>(state.range(0));
    Anno* a = anno(state, engine);
    if (!a) return;
    const int32_t id = a->conn
                           ->scalar(QStringLiteral("SELECT TV_ID FROM MOVIMENTI_TESTATE WHERE TV_TIPODOC='V' AND "
                                                   "TV_LETDOC='T' AND TV_TAVOLO=?"),
                                    {ristorante::NumeroTavolo(kTavoloGrande)})
                           .toInt();
    // A waiter's save changes a dish or two of a long order: here the last
    // dish's quantity, turn by turn, so every save has a row to write.
    std::vector<ristorante::RigaOrdine> versioni[2] = {ordine(40), ordine(40)};
    // Quantity and amount change together, 2 at 8,00 making 16,00. back() is row 39, a dish; an
    // order ending on a heading, such as one of 41 rows, would break this.
    versioni[1].back().col[2] = QStringLiteral("2");
    versioni[1].back().col[6] = QStringLiteral("16,00");
    int turno = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Each save at its own moment, as a waiter's are: the header's time
        // and its indexes change every time.
        Clock::setFixed(Clock::now().addSecs(1));
        const auto& righe = versioni[turno++ % 2];
        // Read again before each save, so that the impronta handed over belongs to the document as
        // the previous save left it.
        const std::optional<ristorante::DocumentoTavolo> d = ristorante::LeggiDocumentoTavolo(*a->conn, id);
        ristorante::Reparti reparti{};
        const ristorante::Conto c = ristorante::Totalizza(righe, QString(), false, reparti);
        state.ResumeTiming();
        const ristorante::EsitoSalvataggio e = ristorante::SalvaDocumentoTavolo(
            *a->conn, {kTavoloGrande, id, d ? d->impronta : QByteArray(), QString(), righe, c.totale, c.sconto},
            reparti, blocchi);
        if (e.esito != ristorante::Esito::Salvato) state.SkipWithError("the table was not saved");
    }
    state.SetLabel(test::engineName(engine));
}

// The other yardstick: one dish's row read by its key.
void BM_BareKeyedRead(benchmark::State& state) {
    const auto engine = static_cast<test::Engine>(state.range(0));
    Anno* a = anno(state, engine);
    if (!a) return;
    int i = 0;
    db::Recordset rs;
    for (auto _ : state) {
        // 7919 shares no factor with 5000, so the steps reach each dish once before repeating:
        // 2919, 838, 3757 and so on. Neighbouring reads are therefore far apart in key order.
        i = (i + 7919) % kPiatti;
        if (!db::ApriRecordset(rs, QStringLiteral("SELECT AR_CODICE, AR_DESCRIZIONE, AR_PREZZO FROM ARTICOLI WHERE "
                                                  "AR_CODICE = ?"),
                               *a->conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, true,
                               {QStringLiteral("P%1").arg(i)}) ||
            rs.eof()) {
            state.SkipWithError("keyed read failed");
            break;
        }
        benchmark::DoNotOptimize(rs.text(QStringLiteral("AR_DESCRIZIONE")));
        rs.close();
    }
    state.SetLabel(test::engineName(engine));
}

// The transaction opens and commits inside the loop, so each iteration pays for a full commit of
// one small change.
void BM_BareCommit(benchmark::State& state) {
    const auto engine = static_cast<test::Engine>(state.range(0));
    Anno* a = anno(state, engine);
    if (!a) return;
    for (auto _ : state) {
        db::Transaction t(*a->conn);
        a->conn->execute(QStringLiteral("UPDATE BENCH_COMMIT SET N = N + 1 WHERE ID = ?"), {1});
        t.commit();
    }
    state.SetLabel(test::engineName(engine));
}

// The argument is the number of the test::Engine value, which each function casts back. These
// lines register the benchmarks before main() starts; they run at RunSpecifiedBenchmarks().
BENCHMARK(BM_LoadTables)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageSwitch)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenTable)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveTable)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareKeyedRead)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareCommit)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    Clock::cacheLocalTimeZone();
    // A fixed time makes the documents' dates independent of the day of the run. BM_SaveTable
    // moves it forward one second per save.
    Clock::setFixed(QDateTime(QDate(2025, 12, 20), QTime(10, 0)));
    // Must precede QApplication, which chooses its platform plugin when constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Answers message boxes by program; one waiting for a user would hang the run.
    setSystemMessageHandler([](const SystemMessage& m) { return giveUpAnswer(m.buttons); });
    gCodPV = QStringLiteral("NEG1");
    gOperatore = QStringLiteral("BENCH");
    gOpAdmin = true;
    gFormatoValuta = QStringLiteral("#,##0.00");
    db::setComputerNameOverride(QStringLiteral("BENCH"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (qEnvironmentVariableIsSet("BN_BENCH_KEEP")) {
        for (auto& [engine, a] : anni()) {
            // release() gives up ownership without destroying the Anno, so its destructors do not
            // run and the databases stay. This applies to both engines.
            if (a && a->conn) std::fprintf(stderr, "kept: %s\n", qPrintable(a->conn->connectionString()));
            (void)a.release();
        }
    }
    // Destroys the remaining databases while the QApplication still exists, instead of leaving
    // them to static destruction after main().
    anni().clear();
}
