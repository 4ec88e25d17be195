// The takings of a busy shop's year: 150,000 receipts with 500,000 rows (one
// in ten of monopoly goods) and 200,000 cash rows, on both engines
// (PostgreSQL runs when BN_TEST_PG names a server):
//   ViewDay      the takings view of one business day (all cash rows);
//   ViewMonth    the same over one month;
//   ClosureDb    the closure's database part: its seven table locks, the
//                monopoly totals of the day, the recording, the release.
// Each with and without a balance row before the day (without one the
// opening balance sums every earlier cash row), and with and without the
// date indexes (the figures before and after them).
//
//   BN_BUILD_DIR=build-release BN_BUILD_TYPE=Release scripts/build --target bn_bench_incassi
//   BN_TEST_PG="host=127.0.0.1 port=... user=postgres" build-release/bench/bn_bench_incassi
// (with BN_BENCH_KEEP=1 the PostgreSQL database stays on the server).
#include "bench/Catalogo.h"
#include "base/Clock.h"
#include "base/SystemMessageBox.h"
#include "cash/AggiornaChiusure.h"
#include "cash/ChiusuraCassa.h"
#include "core/ProgramState.h"
#include "core/StoreRecord.h"
#include "db/TableLocks.h"
#include "db/schema/NewDatabase.h"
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

constexpr int kScontrini = 150000;
constexpr int kRighe = 500000;
constexpr int kCassa = 200000;

struct Anno {
    explicit Anno(test::Engine engine) : tdb(engine) {}
    test::TestDatabase tdb;
    std::unique_ptr<db::Connection> conn;
};

// Receipts every 210 seconds through 2025; a row's document is its number
// modulo the receipts; the first 150,000 cash rows pay each receipt in cash,
// the others a card part of every third one.
void riempi(db::Connection& conn, test::Engine engine) {
    const auto serie = [engine](int ultimo) { return bench::serieNumeri(engine, ultimo); };
    const auto quando = [engine](const QString& secondi) { return bench::secondiDal2025(engine, secondi); };
    db::Transaction tx(conn);
    conn.execute(QStringLiteral("INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_ID, TV_DATORA, TV_TIPODOC, TV_CAUSALE, "
                                "TV_NUMDOC, TV_TOTALEDOCUMENTO, TV_CODIVA0, TV_DESIVA0, TV_TOTAL0, TV_TOTIVA0, "
                                "TV_CLIENTE) SELECT 'NEG1', i + 1, %1, 'S', 'VE', i + 1, 30, 22, 'IVA 22', 30, 5.41, "
                                "CASE WHEN i % 7 = 0 THEN 'C1' ELSE '' END FROM %2")
                     .arg(quando(QStringLiteral("i * 210")), serie(kScontrini - 1)));
    conn.execute(QStringLiteral("INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_TIPO, RV_TOTSCO, "
                                "RV_REPARTO) SELECT 'NEG1', i % %1 + 1, i / %1 + 1, CASE WHEN i % 10 = 0 THEN 'M' "
                                "ELSE 'A' END, 9 + i % 3, (i / 10) % 5 FROM %2")
                     .arg(kScontrini)
                     .arg(serie(kRighe - 1)));
    conn.execute(QStringLiteral("INSERT INTO CASSA (CA_CODPV, CA_DATA, CA_TIPO, CA_TOTALE, CA_IMPORTO, CA_PAGATO, "
                                "CA_DOCUM, CA_ID_VEN) SELECT 'NEG1', %1, 'V', CASE WHEN i < %2 THEN 0 ELSE 1 END, "
                                "CASE WHEN i < %2 THEN 25 ELSE 5 END, 1, 'Scontrino ' || (i % %2 + 1), i % %2 + 1 "
                                "FROM %3")
                     .arg(quando(QStringLiteral("(i % %1) * 210").arg(kScontrini)))
                     .arg(kScontrini)
                     .arg(serie(kCassa - 1)));
    conn.execute(QStringLiteral("DELETE FROM RDC_TOTALI"));
    conn.execute(QStringLiteral("INSERT INTO RDC_TOTALI (TOT_ID, TOT_DESCRIZIONE, TOT_IN_CASSA) VALUES "
                                "(0, 'CONTANTI', 1), (1, 'CARTA', 0)"));
    conn.execute(QStringLiteral("DELETE FROM RDC_REPARTI"));
    conn.execute(QStringLiteral("INSERT INTO RDC_REPARTI (RP_ID, RP_DESCRIZIONE) VALUES (0, 'ALIMENTARI'), "
                                "(1, 'TABACCHI'), (2, 'VALORI BOLLATI'), (3, 'GRATTA E VINCI'), (4, 'LOTTO')"));
    conn.execute(QStringLiteral("INSERT INTO NEGOZI (CODPV, RAGIONESOCIALE, N_CHIUSURA) VALUES ('NEG1', 'Bottega', 1)"));
    tx.commit();
    conn.execute(QStringLiteral("ANALYZE"));
}

const QStringList kIndici{QStringLiteral("CASSA_CA_CODPV_CA_TIPO_CA_DATA"), QStringLiteral("CASSA_CA_CODPV_CA_TIPO_CA_SCADENZA"),
                          QStringLiteral("CASSA_CA_CODPV_CA_ID_VEN"), QStringLiteral("MOVIMENTI_TESTATE_TV_CODPV_TV_DATORA"),
                          QStringLiteral("CASSA_SALDO")};

// Dropped before the application object goes: the server's database can
// only be dropped while the SQL drivers are still there.
std::map<int, std::unique_ptr<Anno>> anni;

Anno* anno(benchmark::State& state, test::Engine engine) {
    auto& a = anni[static_cast<int>(engine)];
    if (!a) {
        a = std::make_unique<Anno>(engine);
        if (a->tdb.problem().isEmpty()) {
            a->conn = a->tdb.connect();
            db::UpgradeContext ctx;
            ctx.codPV = gCodPV;
            const db::UpgradeResult r = db::schema::prepareDatabase(*a->conn, ctx);
            if (!r.ok) throw std::runtime_error(r.errorText.toStdString());
            QElapsedTimer t;
            t.start();
            riempi(*a->conn, engine);
            std::fprintf(stderr, "%s: a year of takings built in %.1f s\n", test::engineName(engine).c_str(),
                         t.elapsed() / 1000.0);
        }
    }
    if (!a->conn) {
        state.SkipWithError(a->tdb.problem().toStdString().c_str());
        return nullptr;
    }
    return a.get();
}

// The fixture's variants: the balance row before the day, and the indexes.
void prepara(Anno& a, bool saldo, bool indici) {
    db::Connection& c = *a.conn;
    c.execute(QStringLiteral("DELETE FROM CASSA WHERE CA_TIPO='S'"));
    if (saldo)
        c.execute(QStringLiteral("INSERT INTO CASSA (CA_CODPV, CA_DATA, CA_TIPO, CA_TOTALE, CA_IMPORTO, CA_PAGATO, "
                                 "CA_SCADENZA) VALUES ('NEG1', ?, 'S', 0, 150, 1, ?)"),
                  {QDateTime(QDate(2025, 6, 14), QTime(0, 0)), QDateTime(QDate(2025, 6, 14), QTime(0, 0))});
    if (indici) {
        db::schema::ensureLookupIndexes(c);
    } else {
        for (const QString& i : kIndici)
            c.execute(QStringLiteral("DROP INDEX IF EXISTS %1").arg(i));
    }
    // What the server's background work does after a bulk load.
    c.execute(a.tdb.engine() == test::Engine::PostgreSQL ? QStringLiteral("VACUUM ANALYZE") : QStringLiteral("ANALYZE"));
}

void BM_Vista(benchmark::State& state, const QDateTime& dal, const QDateTime& al) {
    const auto engine = static_cast<test::Engine>(state.range(0));
    Anno* a = anno(state, engine);
    if (!a) return;
    prepara(*a, state.range(1) != 0, state.range(2) != 0);
    AggiornaChiusure vista;
    for (auto _ : state) {
        if (!vista.esegui(*a->conn, dal, al, AggiornaChiusure::Tutti)) state.SkipWithError("view failed");
        benchmark::DoNotOptimize(vista.LVIncassi.size());
    }
    state.counters["movements"] = static_cast<double>(vista.LVIncassi.size());
    state.SetLabel(test::engineName(engine) + (state.range(1) ? " balance" : " no-balance") +
                   (state.range(2) ? " indexes" : " no-indexes"));
}

void BM_ViewDay(benchmark::State& state) {
    BM_Vista(state, QDateTime(QDate(2025, 6, 15), QTime(7, 0)), QDateTime(QDate(2025, 6, 16), QTime(7, 0)));
}
void BM_ViewMonth(benchmark::State& state) {
    BM_Vista(state, QDateTime(QDate(2025, 6, 1), QTime(7, 0)), QDateTime(QDate(2025, 7, 1), QTime(7, 0)));
}

void BM_ClosureDb(benchmark::State& state) {
    const auto engine = static_cast<test::Engine>(state.range(0));
    Anno* a = anno(state, engine);
    if (!a) return;
    prepara(*a, state.range(1) != 0, state.range(2) != 0);
    ChiusuraCassa chiusura(*a->conn);
    const QDateTime dal(QDate(2025, 6, 15), QTime(7, 0)), al(QDate(2025, 6, 16), QTime(7, 0));
    QList<std::pair<QString, QString>> reparti;
    for (auto _ : state) {
        for (const QString& t : ChiusuraCassa::elencoTabelle().split(QLatin1Char('|')))
            db::BloccaTabella(*a->conn, t);
        chiusura.totaliMonopoli(dal, al, reparti);
        QString errore;
        if (!chiusura.registraChiusura(errore)) state.SkipWithError(errore.toStdString().c_str());
        db::SbloccaTabelle(*a->conn);
    }
    state.counters["departments"] = static_cast<double>(reparti.size());
    state.SetLabel(test::engineName(engine) + (state.range(1) ? " balance" : " no-balance") +
                   (state.range(2) ? " indexes" : " no-indexes"));
}

void varianti(benchmark::internal::Benchmark* b) {
    for (int engine : {0, 1})
        for (int indici : {0, 1})
            for (int saldo : {0, 1})
                b->Args({engine, saldo, indici});
}

BENCHMARK(BM_ViewDay)->Apply(varianti)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewMonth)->Apply(varianti)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClosureDb)->Apply(varianti)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    Clock::cacheLocalTimeZone();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    setSystemMessageHandler([](const SystemMessage& m) { return giveUpAnswer(m.buttons); });
    gCodPV = QStringLiteral("NEG1");
    gNumeroRDC = 1;
    gFormatoValuta = QStringLiteral("#,##0.00");
    db::setComputerNameOverride(QStringLiteral("BENCH"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // BN_BENCH_KEEP leaves the year's databases behind to look at the
    // statements' plans afterwards.
    if (qEnvironmentVariableIsSet("BN_BENCH_KEEP")) {
        for (auto& [engine, a] : anni) {
            if (a && a->conn) std::fprintf(stderr, "kept: %s\n", qPrintable(a->conn->connectionString()));
            (void)a.release();
        }
    }
    anni.clear();
    return 0;
}
