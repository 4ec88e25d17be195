// The sales archive on a year of a shop: 72,000 documents of 2025 with
// 360,000 rows, 100,000 cash rows and 20,000 customers, on both engines
// (PostgreSQL runs when BN_TEST_PG names a server):
//   ArchiveToday       the opening list, today's documents;
//   ArchiveMonth       a month listed;
//   ArchiveCustomer    a customer fragment over the whole year;
//   GiftLookup         a sale found by its gift-receipt code;
//   CancelSale         the cancellation of a 20-row sale, database part
//                      (locks, stock, deletes, one commit; the sale is
//                      written again between runs, untimed);
//   HeldSales          the held-sale search;
//   CustomerOrders     the customer-order search by a customer fragment.
//
//   BN_BUILD_DIR=build-release BN_BUILD_TYPE=Release scripts/build --target bn_bench_archivio
//   BN_TEST_PG="host=127.0.0.1 port=... user=postgres" build-release/bench/bn_bench_archivio
#include "base/Clock.h"
#include "base/Globals.h"
#include "base/SystemMessageBox.h"
#include "bench/Catalogo.h"
#include "core/ProgramState.h"
#include "core/StoreRecord.h"
#include "db/TableLocks.h"
#include "db/schema/NewDatabase.h"
#include "documents/AnnullaVendita.h"
#include "documents/ArchivioVendite.h"
#include "documents/CercaDocumenti.h"
#include "sales/salva/Annullamento.h"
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

// The sizes are tied to the steps used in riempi: 72,000 documents 438 seconds apart make
// 31,536,000 seconds, exactly the 365 days of 2025, and 100,000 cash rows 315 seconds apart end
// some ten hours before the year does. Raising a count without shortening its step pushes rows
// into 2026.
constexpr int kDocumenti = 72000;
constexpr int kCassa = 100000;
constexpr int kClienti = 20000;
// The bulk documents take the ids 1 to 72000, so 72001 is free: the sale can be deleted and
// inserted again without touching them or colliding with them.
constexpr int kDaAnnullare = kDocumenti + 1;

// Members are destroyed in reverse order, so conn closes before tdb goes away; keep it declared
// after tdb. conn stays null when the engine's database could not be set up, and anno tests for
// that.
struct Anno {
    explicit Anno(test::Engine engine) : tdb(engine) {}
    test::TestDatabase tdb;
    std::unique_ptr<db::Connection> conn;
};

// The sale cancelled at each run: 20 rows of stocked articles.
void venditaDaAnnullare(db::Connection& conn) {
    // Opens no transaction of its own: both callers hold one, so header, rows and cash row arrive
    // in a single commit. The time, 09:00, is one hour before the clock fixed in main.
    conn.execute(
        QStringLiteral("INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_ID, TV_DATORA, TV_DATDOC, TV_TIPODOC, "
                       "TV_CAUSALE, TV_NUMDOC) VALUES ('NEG1', ?, ?, ?, 'S', 'VE', 1)"),
        {kDaAnnullare, QDateTime(QDate(2025, 12, 20), QTime(9, 0)),
         QDateTime(QDate(2025, 12, 20), QTime(0, 0))});
    // Row r sells article B<r>, one piece each, so the cancellation meets twenty different
    // articles rather than one article twenty times. The codes must be among those riempi puts in
    // ARTICOLI.
    for (int r = 1; r <= 20; ++r)
        conn.execute(
            QStringLiteral("INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_TIPO, RV_CODART, "
                           "RV_SPECIF1, RV_SPECIF2, RV_QUANTITA, RV_REPARTO) VALUES ('NEG1', ?, ?, 'A', ?, "
                           "'', '', 1, 1)"),
            {kDaAnnullare, r, QStringLiteral("B%1").arg(r)});
    // CA_ID_VEN ties the cash row to the sale, as in the bulk load.
    conn.execute(
        QStringLiteral("INSERT INTO CASSA (CA_CODPV, CA_DATA, CA_TIPO, CA_TOTALE, CA_IMPORTO, CA_ID_VEN) "
                       "VALUES ('NEG1', ?, 'V', 0, 10, ?)"),
        {QDateTime(QDate(2025, 12, 20), QTime(9, 0)), kDaAnnullare});
}

// Loads the tables with one INSERT ... SELECT each over a number series i that starts at 0. The
// type of a document is the first CASE branch that fits its i: 1500 divides by both 500 and 300
// and becomes 'V', 300 becomes 'C', 10 becomes 'F' and 1 becomes 'S'. Changing the order of the
// branches changes how many of each there are.
void riempi(db::Connection& conn, test::Engine engine) {
    const bool pg = engine == test::Engine::PostgreSQL;
    const auto serie = [engine](int ultimo) { return bench::serieNumeri(engine, ultimo); };
    const auto quando = [engine](const QString& secondi) { return bench::secondiDal2025(engine, secondi); };
    db::Transaction tx(conn);
    conn.execute(
        QStringLiteral("INSERT INTO CLIFOR (CF_CODPV, CF_CODICE, CF_COGNOME, CF_NOME, CF_ISCLI) SELECT "
                       "'NEG1', 'C' || i, 'Cliente' || i, 'Nome', 1 FROM %1")
            .arg(serie(kClienti - 1)));
    // Documents every 438 seconds through 2025, one in five with a customer;
    // a few held sales and customer orders.
    conn.execute(
        QStringLiteral("INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_ID, TV_DATORA, TV_DATDOC, TV_TIPODOC, "
                       "TV_CAUSALE, TV_NUMDOC, TV_TOTALEDOCUMENTO, TV_CLIENTE, TV_COGNOME, TV_NOME) SELECT "
                       "'NEG1', i + 1, %1, %1, CASE WHEN i % 500 = 0 THEN 'V' WHEN i % 300 = 0 THEN 'C' "
                       "WHEN i % 10 = 0 THEN 'F' ELSE 'S' END, 'VE', i + 1, 30, CASE WHEN i % 5 = 0 THEN "
                       "'C' || (i % %3) ELSE NULL END, CASE WHEN i % 5 = 0 THEN 'Cliente' || (i % %3) ELSE "
                       "NULL END, 'Nome' FROM %2")
            .arg(quando(QStringLiteral("i * 438")), serie(kDocumenti - 1))
            .arg(kClienti));
    // Integer division puts five consecutive numbers in one document: i = 7 gives document 2, row
    // 3, article B8. Five rows at 6 make the 30 written as the document's total.
    conn.execute(QStringLiteral(
                     "INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_TIPO, RV_CODART, "
                     "RV_DESCRIZIONE, RV_QUANTITA, RV_PREZZO, RV_TOTSCO, RV_REPARTO) SELECT 'NEG1', i / 5 + "
                     "1, i % 5 + 1, 'A', 'B' || (i % 20 + 1), 'Articolo', 1, 6, 6, 1 FROM %1")
                     .arg(serie(kDocumenti * 5 - 1)));
    // Row i belongs to document i % 72000 + 1, so the numbers past 71,999 start again from
    // document 1 and the first 28,000 documents get a second cash row. The modulo sign is followed
    // by a space to keep QString::arg from reading it as a place marker; %3 is the marker, filled
    // by the second arg call.
    conn.execute(
        QStringLiteral("INSERT INTO CASSA (CA_CODPV, CA_DATA, CA_TIPO, CA_TOTALE, CA_IMPORTO, CA_ID_VEN) "
                       "SELECT 'NEG1', %1, 'V', 0, 30, i % %3 + 1 FROM %2")
            .arg(quando(QStringLiteral("i * 315")), serie(kCassa - 1))
            .arg(kDocumenti));
    // B1 to B20 are the codes that the rows of the bulk documents and of the sale to cancel refer
    // to.
    for (int r = 1; r <= 20; ++r)
        conn.execute(
            QStringLiteral("INSERT INTO ARTICOLI (AR_CODICE, AR_DESCRIZIONE, AR_UDM_REL) VALUES (?, 'B', 1)"),
            {QStringLiteral("B%1").arg(r)});
    // BM_CancelSale expects the sale to be there at its first run; after that it writes the sale
    // back itself.
    venditaDaAnnullare(conn);
    // The commit has to come before the last statement: PostgreSQL refuses VACUUM inside a
    // transaction block.
    tx.commit();
    db::schema::ensureLookupIndexes(conn);
    // Gives the query planner statistics on the loaded rows, so that the timed queries are not
    // planned as if the tables were still empty.
    conn.execute(pg ? QStringLiteral("VACUUM ANALYZE") : QStringLiteral("ANALYZE"));
}

// One database per engine, shared by the benchmarks. main empties the map itself, because a static
// would otherwise be destroyed only after the QApplication local to main.
std::map<int, std::unique_ptr<Anno>>& anni() {
    static std::map<int, std::unique_ptr<Anno>> a;
    return a;
}

// Builds the year at the first request for an engine and hands out the same one afterwards, since
// the library may call a benchmark function several times while it looks for an iteration count.
// Returns null, with the benchmark marked as skipped, when the engine has no database.
Anno* anno(benchmark::State& state, test::Engine engine) {
    auto& a = anni()[static_cast<int>(engine)];
    if (!a) {
        // Stored before the outcome is known, so an engine that is not available is tried once and
        // later calls go straight to the skip below.
        a = std::make_unique<Anno>(engine);
        if (a->tdb.problem().isEmpty()) {
            a->conn = a->tdb.connect();
            db::UpgradeContext ctx;
            // Must be the store code written in the INSERT statements, "NEG1"; main sets it before
            // the benchmarks run.
            ctx.codPV = gCodPV;
            const db::UpgradeResult r = db::schema::prepareDatabase(*a->conn, ctx);
            if (!r.ok) throw std::runtime_error(r.errorText.toStdString());
            QElapsedTimer t;
            t.start();
            riempi(*a->conn, engine);
            std::fprintf(stderr, "%s: a year of sales built in %.1f s\n", test::engineName(engine).c_str(),
                         t.elapsed() / 1000.0);
        }
    }
    if (!a->conn) {
        state.SkipWithError(a->tdb.problem().toStdString().c_str());
        return nullptr;
    }
    return a.get();
}

// Common body of the read benchmarks: f runs one search on the connection and returns the number
// of rows found. The "rows" counter shows the count of the last run, a quick check that a search
// still finds what it should.
template <typename F> void lista(benchmark::State& state, F&& f) {
    const auto engine = static_cast<test::Engine>(state.range(0));
    Anno* a = anno(state, engine);
    if (!a) return;
    size_t n = 0;
    for (auto _ : state) {
        n = f(*a->conn);
        benchmark::DoNotOptimize(n);
    }
    state.counters["rows"] = static_cast<double>(n);
    state.SetLabel(test::engineName(engine));
}

// One day holds about 197 bulk documents (86,400 / 438), plus the sale kept for BM_CancelSale.
void BM_ArchiveToday(benchmark::State& state) {
    lista(state, [](db::Connection& c) {
        return leggiVendite(c, {QDate(2025, 12, 20), QDate(2025, 12, 20)}).size();
    });
}
// The thirty days of June hold about 5,900 documents.
void BM_ArchiveMonth(benchmark::State& state) {
    lista(state, [](db::Connection& c) {
        return leggiVendite(c, {QDate(2025, 6, 1), QDate(2025, 6, 30)}).size();
    });
}
void BM_ArchiveCustomer(benchmark::State& state) {
    lista(state, [](db::Connection& c) {
        return leggiVendite(c, {QDate(2025, 1, 1), QDate(2025, 12, 31), TipiArchivio::Tutti,
                                QStringLiteral("Cliente123 ")})
            .size();
    });
}
// Encoding the id and reading it back are part of the timed work. Id 35002 comes from i = 35001,
// which divides by none of 500, 300 and 10, so it is an 'S' document; another id should be picked
// the same way.
void BM_GiftLookup(benchmark::State& state) {
    lista(state,
          [](db::Connection& c) { return leggiVenditaPerId(c, *idDaRicerca(barcodeRegalo(35002))).size(); });
}
// The load leaves 144 documents of type 'V' (72,000 / 500).
void BM_HeldSales(benchmark::State& state) {
    lista(state, [](db::Connection& c) { return venditeSospese(c).size(); });
}
// The load leaves 192 documents of type 'C': 240 multiples of 300, less the 48 that are also
// multiples of 500 and became 'V'. Each has a customer, as 300 is a multiple of 5.
void BM_CustomerOrders(benchmark::State& state) {
    lista(state, [](db::Connection& c) {
        FiltriOrdiniClienti f;
        f.tipoDoc = QStringLiteral("C");
        f.evasi = true;
        f.cliente = QStringLiteral("Cliente1");
        return cercaOrdiniClienti(c, f).size();
    });
}

void BM_CancelSale(benchmark::State& state) {
    const auto engine = static_cast<test::Engine>(state.range(0));
    Anno* a = anno(state, engine);
    if (!a) return;
    // The sale's undo, as start-up installs it.
    impostaEffettiVendita({&VerificaAnnulloVendita, &AnnullaEffettiVendita});
    ServiziAnnullo s;
    // The table names arrive in one string separated by "|", while db::BloccaTabelle takes a list.
    s.blocca = [](db::Connection& c, const QString& t) { return db::BloccaTabelle(c, t.split('|')); };
    VenditaDaAnnullare v{kDaAnnullare, QStringLiteral("S"), 1, QString(), QStringLiteral("20/12/2025"), 0};
    for (auto _ : state) {
        const RisultatoAnnullo r = annullaVendita(*a->conn, v, true, s);
        if (r.esito != EsitoAnnullo::Annullata) state.SkipWithError(r.messaggio.toStdString().c_str());
        // Only the header, rows and cash row come back; stock is not reset, so what the
        // cancellations do to it adds up over the runs. The commit falls within the pause as well,
        // or its disk write would count as cancellation time.
        state.PauseTiming();
        db::Transaction t(*a->conn);
        venditaDaAnnullare(*a->conn);
        t.commit();
        state.ResumeTiming();
    }
    state.SetLabel(test::engineName(engine));
}

// The argument is the number of a test::Engine, which the benchmark functions cast back; it must
// follow the order of that enumeration.
BENCHMARK(BM_ArchiveToday)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArchiveMonth)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArchiveCustomer)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GiftLookup)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CancelSale)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HeldSales)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CustomerOrders)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    Clock::cacheLocalTimeZone();
    // The same day that BM_ArchiveToday lists and that the sale to cancel carries; the three dates
    // have to move together.
    Clock::setFixed(QDateTime(QDate(2025, 12, 20), QTime(10, 0)));
    // Must precede the QApplication, which picks its platform plugin while it is being
    // constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Answers a message box at once; an unattended run would otherwise wait for someone to press a
    // button.
    setSystemMessageHandler([](const SystemMessage& m) { return giveUpAnswer(m.buttons); });
    gCodPV = QStringLiteral("NEG1");
    gOperatore = QStringLiteral("BENCH");
    gOpAdmin = true;
    gFormatoValuta = QStringLiteral("#,##0.00");
    db::setComputerNameOverride(QStringLiteral("BENCH"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Closes the connections and drops the databases while the QApplication still exists.
    anni().clear();
}
