// The cash book on a year of a busy shop: 200,000 cash rows of every kind
// through 2025 and 150,000 receipts, on both engines (PostgreSQL runs when
// BN_TEST_PG names a server):
//   CashBookMonth      one month of the cash book listed with its running
//                      balance (about 16,000 lines);
//   DeferredInvoiceDb  the deferred invoice of 30 receipts of 5 rows: the
//                      gathering, the lock, number, header, rows, receivable
//                      and marks, the release (the marks are cleared and the
//                      invoice removed between runs, untimed).
//
//   BN_BUILD_DIR=build-release BN_BUILD_TYPE=Release scripts/build --target bn_bench_cassa
//   BN_TEST_PG="host=127.0.0.1 port=... user=postgres" build-release/bench/bn_bench_cassa
#include "bench/Catalogo.h"
#include "base/Clock.h"
#include "base/Globals.h"
#include "base/SystemMessageBox.h"
#include "cash/FatturaDifferita.h"
#include "cash/RegistroCassa.h"
#include "core/ProgramState.h"
#include "core/StoreRecord.h"
#include "db/TableLocks.h"
#include "db/schema/NewDatabase.h"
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

// Receipts get the ids 1 to 150,000, one every 210 seconds, which stretches them to 31 December.
constexpr int kScontrini = 150000;
constexpr int kCassa = 200000;
// The last 30 receipts, ids 149,971 to 150,000, are given to customer C1. Fill, benchmark and
// reset all derive this range from the two constants.
constexpr int kDaFatturare = 30;

// Members are destroyed in reverse order, so conn closes before the test database it belongs to
// goes away. conn stays null when the engine is not available.
struct Anno {
    explicit Anno(test::Engine engine) : tdb(engine) {}
    test::TestDatabase tdb;
    std::unique_ptr<db::Connection> conn;
};

// Generates the year inside the database with INSERT ... SELECT over a number series, so that no
// row travels from the client. The series starts at 0, which is why the ids add 1 and the upper
// bounds subtract 1.
void riempi(db::Connection& conn, test::Engine engine) {
    const bool pg = engine == test::Engine::PostgreSQL;
    const auto serie = [engine](int ultimo) { return bench::serieNumeri(engine, ultimo); };
    const auto quando = [engine](const QString& secondi) { return bench::secondiDal2025(engine, secondi); };
    // One transaction around the whole load spares a durable commit per statement.
    db::Transaction tx(conn);
    conn.execute(QStringLiteral("INSERT INTO CLIFOR (CF_CODPV, CF_CODICE, CF_COGNOME, CF_NOME, CF_ISCLI) VALUES "
                                "('NEG1', 'C1', 'Rossi', 'Mario', 1), ('NEG1', 'C2', 'Bianchi', 'Ugo', 1)"));
    // Each receipt totals 30, made of 24.59 net and 5.41 VAT, which agrees with the five rows of 6
    // inserted below. One receipt in seven belongs to customer C2, the others have no customer.
    conn.execute(QStringLiteral("INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_ID, TV_DATORA, TV_DATDOC, TV_TIPODOC, "
                                "TV_CAUSALE, TV_NUMDOC, TV_TOTMERCE, TV_TOTALEDOCUMENTO, TV_CODIVA0, TV_DESIVA0, "
                                "TV_ALIVA0, TV_TOTAL0, TV_TOTIVA0, TV_CF_CODPV, TV_CLIENTE) SELECT 'NEG1', i + 1, %1, "
                                "%1, 'S', 'VE', i + 1, 24.59, 30, 22, 'IVA 22', 22, 30, 5.41, 'NEG1', "
                                "CASE WHEN i % 7 = 0 THEN 'C2' ELSE '' END FROM %2")
                     .arg(quando(QStringLiteral("i * 210")), serie(kScontrini - 1)));
    // The customer's 30 receipts of the month to invoice, five rows each.
    conn.execute(QStringLiteral("UPDATE MOVIMENTI_TESTATE SET TV_CLIENTE='C1' WHERE TV_ID > %1")
                     .arg(kScontrini - kDaFatturare));
    // Integer division spreads the series over the receipts: i = 0 to 4 are rows 1 to 5 of receipt
    // 1, and i = 7 is row 3 of receipt 2.
    conn.execute(QStringLiteral("INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_TIPO, RV_DESCBREVE, "
                                "RV_QUANTITA, RV_PREZZO, RV_TOTSCO, RV_REPARTO, RV_CODIVA) SELECT 'NEG1', i / 5 + 1, "
                                "i % 5 + 1, 'A', 'Articolo', 1, 6, 6, 1, 22 FROM %1")
                     .arg(serie(kScontrini * 5 - 1)));
    // The first matching CASE branch wins, so i = 48,500, divisible by both 500 and 97, becomes an
    // S row. At one row every 157 seconds the 30 days of June hold about 16,500 of them. CA_TOTALE
    // runs through 0, 1 and 2, the three ids put into RDC_TOTALI below.
    conn.execute(QStringLiteral("INSERT INTO CASSA (CA_CODPV, CA_DATA, CA_TIPO, CA_TOTALE, CA_IMPORTO, CA_PAGATO, "
                                "CA_DOCUM, CA_CF_CODPV, CA_CLIENTE, CA_SCADENZA) SELECT 'NEG1', %1, CASE WHEN i % 500 = 0 "
                                "THEN 'S' WHEN i % 97 = 0 THEN 'P' WHEN i % 89 = 0 THEN 'A' ELSE 'V' END, i % 3, "
                                "25, 1, 'Scontrino ' || i, 'NEG1', CASE WHEN i % 7 = 0 THEN 'C2' ELSE '' END, %1 "
                                "FROM %2")
                     .arg(quando(QStringLiteral("i * 157")), serie(kCassa - 1)));
    // Clears whatever the schema preparation placed there, so that the ids 0 to 2 are free and the
    // only ones.
    conn.execute(QStringLiteral("DELETE FROM RDC_TOTALI"));
    conn.execute(QStringLiteral("INSERT INTO RDC_TOTALI (TOT_ID, TOT_DESCRIZIONE, TOT_IN_CASSA) VALUES "
                                "(0, 'CONTANTI', 1), (1, 'CARTA', 0), (2, 'ASSEGNO', 1)"));
    tx.commit();
    // The receipts were inserted with explicit ids, which does not advance the PostgreSQL
    // sequence. Without this the next generated id could be one that a receipt already has; now it
    // is 150,002.
    if (pg) conn.execute(QStringLiteral("SELECT setval(pg_get_serial_sequence('movimenti_testate', 'tv_id'), %1)")
                             .arg(kScontrini + 1));
    db::schema::ensureLookupIndexes(conn);
    // Refreshes the planner's statistics after the bulk load. It stands after the commit because
    // PostgreSQL refuses VACUUM inside a transaction.
    conn.execute(pg ? QStringLiteral("VACUUM ANALYZE") : QStringLiteral("ANALYZE"));
}

// The databases, closed before the application ends.
std::map<int, std::unique_ptr<Anno>>& anni() {
    static std::map<int, std::unique_ptr<Anno>> a;
    return a;
}

// Builds the engine's database at first use and hands the same one to both benchmarks. An
// unavailable engine leaves an entry without a connection, so each later call skips with the
// stored problem text. A failed schema preparation throws instead and is not caught here.
Anno* anno(benchmark::State& state, test::Engine engine) {
    auto& a = anni()[static_cast<int>(engine)];
    if (!a) {
        a = std::make_unique<Anno>(engine);
        if (a->tdb.problem().isEmpty()) {
            a->conn = a->tdb.connect();
            db::UpgradeContext ctx;
            // Read at this moment, so main has to set gCodPV before the benchmarks run.
            ctx.codPV = gCodPV;
            const db::UpgradeResult r = db::schema::prepareDatabase(*a->conn, ctx);
            if (!r.ok) throw std::runtime_error(r.errorText.toStdString());
            QElapsedTimer t;
            t.start();
            riempi(*a->conn, engine);
            std::fprintf(stderr, "%s: a year of cash rows built in %.1f s\n", test::engineName(engine).c_str(),
                         t.elapsed() / 1000.0);
        }
    }
    if (!a->conn) {
        state.SkipWithError(a->tdb.problem().toStdString().c_str());
        return nullptr;
    }
    return a.get();
}

void BM_CashBookMonth(benchmark::State& state) {
    // The argument given at registration, 0 or 1, is the numeric value of the engine.
    const auto engine = static_cast<test::Engine>(state.range(0));
    Anno* a = anno(state, engine);
    if (!a) return;
    FiltroRegistroCassa f;
    f.dal = QDate(2025, 6, 1);
    f.al = QDate(2025, 6, 30);
    QList<QStringList> righe;
    for (auto _ : state) {
        if (!CaricaRegistroCassa(*a->conn, QStringLiteral("NEG1"), f, righe)) state.SkipWithError("list failed");
        benchmark::DoNotOptimize(righe.size());
    }
    // Taken after the loop, so it is the length of the last listing.
    state.counters["lines"] = static_cast<double>(righe.size());
    state.SetLabel(test::engineName(engine));
}

void BM_DeferredInvoiceDb(benchmark::State& state) {
    const auto engine = static_cast<test::Engine>(state.range(0));
    Anno* a = anno(state, engine);
    if (!a) return;
    QList<int64_t> ids;
    // Collects the ids 149,971 to 150,000, the receipts that riempi assigned to C1.
    for (int i = kScontrini - kDaFatturare + 1; i <= kScontrini; ++i) ids << i;
    for (auto _ : state) {
        const RisultatoFattura r = EmettiFatturaDifferita(*a->conn, QStringLiteral("NEG1"), ids);
        if (r.esito != EsitoFattura::Emessa) state.SkipWithError(r.messaggio.toStdString().c_str());
        state.PauseTiming();
        db::Connection& c = *a->conn;
        // Puts the receipts back to the state riempi left them in, so that the next iteration can
        // invoice the same ones. The upper bound keeps the update away from the new invoice, whose
        // id lies above the receipts.
        c.execute(QStringLiteral("UPDATE MOVIMENTI_TESTATE SET TV_STATO=NULL, TV_SC_ASS=NULL WHERE TV_ID > ? AND "
                                 "TV_ID <= ?"),
                  {kScontrini - kDaFatturare, kScontrini});
        c.execute(QStringLiteral("DELETE FROM MOVIMENTI_RIGHE WHERE RV_CODPV='NEG1' AND RV_ID=?"),
                  {static_cast<qlonglong>(r.id)});
        c.execute(QStringLiteral("DELETE FROM MOVIMENTI_TESTATE WHERE TV_CODPV='NEG1' AND TV_ID=?"),
                  {static_cast<qlonglong>(r.id)});
        // riempi gives CA_ID_VEN no value, so this reaches the cash row tied to the invoice and
        // not the generated ones.
        c.execute(QStringLiteral("DELETE FROM CASSA WHERE CA_ID_VEN=?"), {static_cast<qlonglong>(r.id)});
        state.ResumeTiming();
    }
    state.SetLabel(test::engineName(engine));
}

BENCHMARK(BM_CashBookMonth)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeferredInvoiceDb)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    Clock::cacheLocalTimeZone();
    // A fixed moment inside the generated year gives code that asks this clock the same date in
    // each run.
    Clock::setFixed(QDateTime(QDate(2025, 12, 20), QTime(10, 0)));
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Answers system messages at once; with the offscreen platform nobody could close a dialog and
    // the run would hang.
    setSystemMessageHandler([](const SystemMessage& m) { return giveUpAnswer(m.buttons); });
    // Must equal the shop code written into the generated rows.
    gCodPV = QStringLiteral("NEG1");
    gOperatore = QStringLiteral("BENCH");
    gOpAdmin = true;
    gFormatoValuta = QStringLiteral("#,##0.00");
    db::setComputerNameOverride(QStringLiteral("BENCH"));
    // Connects the lock hook to the real table locking, so that the invoice is measured with its
    // locks. The hook receives several tables as one text joined by bars: A|B becomes a list of A
    // and B.
    impostaBloccoTabelle([](db::Connection& c, const QString& t) { return db::BloccaTabelle(c, t.split('|')); });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Closes the connections while the QApplication still exists, instead of at static
    // destruction.
    anni().clear();
}
