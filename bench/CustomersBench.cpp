// Customers and loyalty on both engines (PostgreSQL when BN_TEST_PG names a
// server): the customer search dialog opening and a surname search among
// 200,000 customers of 20 stores, a customer save (as a ratio to a bare
// durable commit), a customer's points balance and a points use with 2,000
// ledger rows among 5,000,000, and a card balance among 5,000,000 card
// movements. Each benchmark reports the median and the 99th percentile of
// one call (p50_us, p99_us). BN_BENCH_SCALE (a divisor, default 1) makes
// the tables smaller for quick runs; the figures to report are those of 1.
//
//   BN_BUILD_DIR=$PWD/build-release BN_BUILD_TYPE=Release scripts/build --target bn_bench_customers
//   BN_TEST_PG="host=127.0.0.1 port=... user=postgres" build-release/bench/bn_bench_customers
#include "bench/Catalogo.h"
#include "base/Clock.h"
#include "base/RuntimeError.h"
#include "core/ProgramState.h"
#include "core/StoreRecord.h"
#include "core/services/CarteScalari.h"
#include "db/DbAccess.h"
#include "db/TableLocks.h"
#include "db/schema/NewDatabase.h"
#include "masterdata/customers/PuntiFidelity.h"
#include "masterdata/customers/RicercaClienti.h"
#include "masterdata/customers/SchedaCliente.h"
#include "masterdata/customers/frmCercaCli.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>

using namespace bn;

namespace {

// The Qt call returns 0 when the variable is unset or not a number, so those cases, like zero and
// negative values, fall back to 1 and the divisions below never meet a zero.
int scala() {
    const int s = qEnvironmentVariableIntValue("BN_BENCH_SCALE");
    return s > 0 ? s : 1;
}
// The sizes are fixed during static initialization, before main() runs, so the variable has to be
// in the environment when the process starts. The division drops the remainder: a scale of 7 gives
// 28,571 customers. The benchmarks that ask for particular rows limit the scale: the 101 ledger
// groups need 202,000 rows, which 24 still leaves (208,333) and 25 does not (200,000).
const int kClienti = 200000 / scala();
const int kRighePunti = 5000000 / scala();
const int kMovimenti = 5000000 / scala();
// The same digits are written out again in the SQL of costruisci(), so both must change together.
// The filler cards there start with 998 and cannot collide with it.
const QString kCarta = QStringLiteral("9970000000011");
// Customers with 2,000 ledger rows: the first for the balances, one for
// each points use.
constexpr int kUsi = 100;
// PointsUse starts from group 1, so group 0 keeps its rows open and the balance benchmarks always
// find the same figures.
constexpr int kClientiUso = kUsi + 1;

// Members are destroyed in reverse order, so the connection closes before the database it belongs
// to goes away. conn stays null when the engine is not available.
struct Dati {
    explicit Dati(test::Engine e) : tdb(e) {}
    test::TestDatabase tdb;
    std::unique_ptr<db::Connection> conn;
};

// Holds one data set for each engine, keyed by the enum value, so the long build runs once and the
// engine's benchmarks share it. What one benchmark writes is therefore still there for the next.
std::map<int, std::unique_ptr<Dati>>& basi() {
    static std::map<int, std::unique_ptr<Dati>> b;
    return b;
}

// A sequence 0 .. n-1 as each engine writes it fastest.
QString serie(const Dati& d, int n) {
    // The recursion adds 1 while i is below n - 1, so n = 3 gives 0, 1, 2. PostgreSQL needs
    // nothing in front of the SELECT because da() supplies the sequence in its FROM clause.
    return d.tdb.engine() == test::Engine::SQLite
               ? QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1) ")
                     .arg(n - 1)
               : QString();
}
// Closes the SELECT that serie() opens, and both must get the same n. generate_series includes its
// upper bound, hence n - 1. Both engines call the column i, which lets the statements share their
// expressions.
QString da(const Dati& d, int n) {
    return d.tdb.engine() == test::Engine::SQLite ? QStringLiteral(" FROM n")
                                                  : QStringLiteral(" FROM generate_series(0, %1) AS n(i)").arg(n - 1);
}
// Zero-padded text of an integer expression: "i / 20" at width 7 gives 0000123 for i = 2464. The
// width must hold the largest value, because lpad cuts longer text while printf lets it grow.
QString cifre(const Dati& d, const QString& espr, int larghezza) {
    if (d.tdb.engine() == test::Engine::SQLite)
        return QStringLiteral("printf('%0") + QString::number(larghezza) + QStringLiteral("d', ") + espr +
               QLatin1Char(')');
    // The inner parentheses matter: the cast binds tighter than the division, so without them only
    // the divisor would become text.
    return QStringLiteral("lpad((") + espr + QStringLiteral(")::text, ") + QString::number(larghezza) +
           QStringLiteral(", '0')");
}

// A statement of the build; a failure names it.
struct Costruzione {
    db::Connection& conn;
    void execute(const QString& sql, const QVariantList& valori = {}) {
        try {
            conn.execute(sql, valori);
        } catch (const RuntimeError& e) {
            // The SQL text goes into the message because the build runs many similar statements
            // and the engine's description alone may not tell which one failed.
            throw std::runtime_error((e.description() + QStringLiteral(" in ") + sql).toStdString());
        }
    }
};

// Fills an empty database in a fixed order: schema, rows, lookup indexes, statistics. Rows are
// generated inside the engine by INSERT ... SELECT over the sequence, so millions of them need no
// round trip each.
void costruisci(Dati& d) {
    const auto t0 = std::chrono::steady_clock::now();
    Costruzione c{*d.conn};
    db::UpgradeContext ctx;
    ctx.codPV = QStringLiteral("NEG01");
    if (!db::schema::prepareDatabase(c.conn, ctx).ok) throw std::runtime_error("schema");
    // A one-row table apart from the application's own, so that BareCommit measures little more
    // than the commit.
    c.execute("CREATE TABLE BENCH_COMMIT (ID INTEGER PRIMARY KEY, N INTEGER)");
    c.execute("INSERT INTO BENCH_COMMIT (ID, N) VALUES (1, 0)");
    // Store and code together identify a customer: i % 20 picks NEG01 to NEG20 and i / 20 the
    // code, so twenty consecutive rows share a code, one in each store. Row 2464 becomes NEG05
    // with C0000123, the customer CustomerSave reads.
    const QString negozio = QStringLiteral("'NEG' || ") + cifre(d, "(i % 20) + 1", 2);
    const QString codice = QStringLiteral("'C' || ") + cifre(d, "i / 20", 7);
    // One customer in eight is a Rossi, 25,000 at full scale, and i / 8 is appended to keep
    // surnames distinct: row 8 is Rossi000001. Since 8 and 20 share the factor 4, the Rossi rows
    // fall only in stores 01, 05, 09, 13 and 17.
    const char* cognomi = "CASE i % 8 WHEN 0 THEN 'Rossi' WHEN 1 THEN 'Bianchi' WHEN 2 THEN 'Verdi' WHEN 3 THEN "
                          "'Russo' WHEN 4 THEN 'Ferrari' WHEN 5 THEN 'Esposito' WHEN 6 THEN 'Romano' ELSE 'Colombo' END";
    c.execute(QStringLiteral("INSERT INTO CLIFOR (CF_CODPV, CF_CODICE, CF_COGNOME, CF_NOME, CF_INDIRIZZO, CF_CITTA, "
                             "CF_ISCLI, CF_NAZIONE, CF_PROVINCIA) ") +
              serie(d, kClienti) + QStringLiteral("SELECT ") + negozio + ", " + codice + ", " + cognomi + " || " +
              cifre(d, "i / 8", 6) + ", 'Nome', 'Via Roma 1', 'Milano', 1, 'IT', 'MI'" + da(d, kClienti));
    // The ledger: 2,000 open rows for each of the customers C9000000 to
    // C9000100 of NEG02 (one for the balances, one for each use), the rest
    // spread over every customer.
    const int usati = kClientiUso * 2000;
    // Rows below 202,000 form the groups, and i / 2000 gives the group number: row 4,001 belongs
    // to C9000002. Each row carries 3 points and is unused, so a group is worth 6,000. The other
    // codes stay at C0249999 or below and never run into the C9 range.
    const QString nelGruppo = QStringLiteral("i < %1").arg(usati);
    c.execute(QStringLiteral("INSERT INTO FIDPUNTICLI (FP_CODPV, FP_CF_CODPV, FP_CLIENTE, FP_DOC_ID, FP_DATA, "
                             "FP_PUNTI, FP_USED) ") +
              serie(d, kRighePunti) + QStringLiteral("SELECT CASE WHEN ") + nelGruppo + " THEN 'NEG02' ELSE " +
              negozio + " END, CASE WHEN " + nelGruppo + " THEN 'NEG02' ELSE " + negozio + " END, CASE WHEN " +
              nelGruppo + " THEN 'C9' || " + cifre(d, "i / 2000", 6) + " ELSE " + codice +
              " END, i + 1, '2026-01-01 10:00:00', 3, 0" + da(d, kRighePunti));
    // The stored balance is 0 while the movements add up to more, so the figure CardBalance
    // expects can only come from the movements.
    c.execute(QStringLiteral("INSERT INTO SCALARE_CARTE (SC_CODICE, SC_SALDO, SC_STATO) VALUES (?, 0, '')"), {kCarta});
    // Every 10,000th movement goes to the measured card, 500 rows of 5 at full scale. The others
    // are shared out three consecutive rows to a card: row 10 goes to 9980000000003.
    c.execute(QStringLiteral("INSERT INTO SCALARE_MOVIMENTI (SM_CODPV, SM_DATORA, SM_SC_CODICE, SM_TIPOMOV, "
                             "SM_VENDITA, SM_VALORE, SM_SALDO) ") +
              serie(d, kMovimenti) + QStringLiteral("SELECT 'NEG01', '2026-01-01 10:00:00', CASE WHEN i % 10000 = 0 "
                                                    "THEN '9970000000011' ELSE '998' || ") +
              cifre(d, "i / 3", 10) + " END, 'C', i, 5, 0" + da(d, kMovimenti));
    db::schema::ensureLookupIndexes(c.conn);
    // Comes after the load and the indexes, so that the planner's statistics describe the full
    // tables and not empty ones.
    c.execute("ANALYZE");
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::fprintf(stderr, "%s: %d customers, %d ledger rows, %d card movements built in %.1f s\n",
                 test::engineName(d.tdb.engine()).c_str(), kClienti, kRighePunti, kMovimenti, s);
}

// Returns the engine's data set, building it at the first request. Callers do this before their
// timed loop, so the build never enters a figure. An unavailable engine keeps its entry with a
// null connection: later benchmarks are skipped too, without another attempt, and the caller must
// return on null.
Dati* dati(benchmark::State& state, test::Engine e) {
    auto& d = basi()[static_cast<int>(e)];
    if (!d) {
        d = std::make_unique<Dati>(e);
        if (d->tdb.problem().isEmpty()) {
            d->conn = d->tdb.connect();
            costruisci(*d);
        }
    }
    if (!d->conn) {
        state.SkipWithError(d->tdb.problem().toUtf8().constData());
        return nullptr;
    }
    // These globals describe one database at a time, so each benchmark points them at its own
    // engine. The search dialog depends on this, as it is handed no connection.
    gConnectionString = d->tdb.connectionString();
    gCodPV = QStringLiteral("NEG01");
    return d.get();
}

// Median in microseconds by engine name, then benchmark name. misura() fills it and
// stampaRapporti() reads it once the runs are over.
std::map<std::string, std::map<std::string, double>>& mediane() {
    static std::map<std::string, std::map<std::string, double>> m;
    return m;
}

// Times each call of passo separately, since percentiles need the single durations and not the
// total the library keeps. passo returns whether its result was the expected one, and that check
// is part of the measured time.
template <typename F> void misura(benchmark::State& state, test::Engine e, const char* nome, F&& passo) {
    std::vector<double> us;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        if (!passo(state)) {
            state.SkipWithError("failed");
            // SkipWithError does not end a range-for over the state by itself. The failed call
            // leaves no sample.
            break;
        }
        us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    }
    // With a failure at the first call there is nothing to take a median of, and the benchmark
    // stays out of the final report.
    if (!us.empty()) mediane()[test::engineName(e)][nome] = bench::riportaPercentili(state, us);
}

// Its median is the divisor for the CustomerSave ratio on the same engine.
void BareCommit(benchmark::State& state, test::Engine e) {
    Dati* d = dati(state, e);
    if (!d) return;
    misura(state, e, "BareCommit", [&](benchmark::State&) {
        return db::EseguiSQL(*d->conn, "UPDATE BENCH_COMMIT SET N = N + 1 WHERE ID = ?", true, {1});
    });
}

// The dialog opens with its own connection and the first screenful of the
// whole list.
void SearchDialogOpening(benchmark::State& state, test::Engine e) {
    // Only the side effects are wanted here: the data exists and the globals point at it.
    if (!dati(state, e)) return;
    misura(state, e, "SearchDialogOpening", [&](benchmark::State&) {
        // Built inside the step and destroyed before the clock is read again, so opening and
        // closing both count.
        frmCercaCli dlg;
        return dlg.modello().rowCount() == clienti::ModelloRicercaClienti::kRigheBlocco;
    });
}

void SurnameSearch(benchmark::State& state, test::Engine e) {
    Dati* d = dati(state, e);
    if (!d) return;
    clienti::ModelloRicercaClienti m;
    clienti::FiltriRicerca f;
    // Lower case on purpose of the data: the surnames read Rossi, so the step succeeds only if the
    // search ignores case.
    f.cognome = QStringLiteral("ross");
    misura(state, e, "SurnameSearch", [&](benchmark::State&) { return m.cerca(*d->conn, f) && m.rowCount() > 0; });
}

void CustomerSave(benchmark::State& state, test::Engine e) {
    Dati* d = dati(state, e);
    if (!d) return;
    // Read once, outside the timing. The customer is row 2464 of the build, so a scale that leaves
    // fewer rows skips this benchmark.
    auto scheda = clienti::leggiCliente(*d->conn, QStringLiteral("NEG05"), QStringLiteral("C0000123"));
    if (!scheda) {
        state.SkipWithError("no customer");
        return;
    }
    clienti::ContestoSalvataggio ctx;
    // The province check is replaced by a constant answer and adds no query to the measured save,
    // while the table lock below is the real one.
    ctx.provinciaValida = [](const QString&) { return true; };
    ctx.bloccaTabelle = [](db::Connection& c, const QString& t) { return db::BloccaTabella(c, t); };
    int n = 0;
    misura(state, e, "CustomerSave", [&](benchmark::State&) {
        // A different note each time means no save writes back the values already stored.
        scheda->note = QString::number(++n);
        return clienti::salvaCliente(*d->conn, *scheda, false, ctx).salvato;
    });
}

// The balance as the sale reads it.
void PointsBalance(benchmark::State& state, test::Engine e) {
    Dati* d = dati(state, e);
    if (!d) return;
    misura(state, e, "PointsBalance", [&](benchmark::State&) {
        // 2,000 open rows of 3 points. PointsUse never touches this customer, so the figure holds
        // in any order of execution.
        return clienti::saldoPunti(*d->conn, QStringLiteral("NEG02"), QStringLiteral("C9000000")) == 6000;
    });
}

// The points tab: the 2,000 rows listed with their documents and summed.
void PointsList(benchmark::State& state, test::Engine e) {
    Dati* d = dati(state, e);
    if (!d) return;
    misura(state, e, "PointsList", [&](benchmark::State&) {
        const auto s = clienti::leggiPunti(*d->conn, QStringLiteral("NEG02"), QStringLiteral("C9000000"));
        return s && s->righe.size() == 2000;
    });
}

// Each use consumes the 2,000 open rows of another customer.
void PointsUse(benchmark::State& state, test::Engine e) {
    Dati* d = dati(state, e);
    if (!d) return;
    auto blocca = [](db::Connection& c, const QString& t) { return db::BloccaTabella(c, t); };
    // Incremented before use, so the calls go from C9000001 to C9000100 and skip the balance
    // customer. Used rows are not reopened, and a second run in the same process would start again
    // from the same customers.
    int n = 0;
    misura(state, e, "PointsUse", [&](benchmark::State&) {
        const QString cliente = QStringLiteral("C9%1").arg(++n, 6, 10, QLatin1Char('0'));
        return clienti::usaPunti(*d->conn, QStringLiteral("NEG02"), cliente, 1, blocca) ==
               clienti::EsitoPunti::Registrato;
    });
}

void CardBalance(benchmark::State& state, test::Engine e) {
    Dati* d = dati(state, e);
    if (!d) return;
    // Counts the multiples of 10,000 from 0 to kMovimenti - 1, rounding up because row 0 is one of
    // them: 5,000,000 rows give 500 and a balance of 2,500, while 1,666,666 rows give 167 and 835.
    const Currency atteso = Currency::fromInt(5LL * ((kMovimenti + 9999) / 10000));
    misura(state, e, "CardBalance", [&](benchmark::State&) { return LeggiResiduoCard(*d->conn, kCarta) == atteso; });
}

// The ratio is printed only when the same engine has a positive BareCommit median, which a
// benchmark filter can leave out. A save of 900 us against a commit of 300 us shows as 3.00x.
void stampaRapporti() {
    for (const auto& [motore, m] : mediane()) {
        const auto commit = m.find("BareCommit");
        std::fprintf(stderr, "%s: medians\n", motore.c_str());
        for (const auto& [nome, us] : m) {
            if (nome == "CustomerSave" && commit != m.end() && commit->second > 0)
                std::fprintf(stderr, "  %-22s %9.1f us  %5.2fx bare commit\n", nome.c_str(), us, us / commit->second);
            else
                std::fprintf(stderr, "  %-22s %9.1f us\n", nome.c_str(), us);
        }
    }
}

void registra() {
    for (test::Engine e : {test::Engine::SQLite, test::Engine::PostgreSQL}) {
        const std::string motore = test::engineName(e);
        auto r = [&](const char* nome, void (*f)(benchmark::State&, test::Engine), int volte) {
            // A fixed count stops the library from calling the function repeatedly to find one,
            // which would use up the customers of PointsUse.
            benchmark::RegisterBenchmark((motore + "/" + nome).c_str(), f, e)->Iterations(volte)->Unit(
                benchmark::kMicrosecond);
        };
        r("BareCommit", BareCommit, 500);
        r("SearchDialogOpening", SearchDialogOpening, 50);
        r("SurnameSearch", SurnameSearch, 200);
        r("CustomerSave", CustomerSave, 300);
        r("PointsBalance", PointsBalance, 300);
        r("PointsList", PointsList, 100);
        // Tied to the groups built in the ledger: a 101st use would ask for C9000101, which has no
        // rows.
        r("PointsUse", PointsUse, kUsi);
        r("CardBalance", CardBalance, 1000);
    }
}

} // namespace

int main(int argc, char** argv) {
    Clock::cacheLocalTimeZone();
    // Must precede the QApplication, which chooses its platform plugin when constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::preparaNegozio();
    gFormatoValuta = QStringLiteral("#,##0.00");
    registra();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    stampaRapporti();
    // The map is static and would outlive app, so the connections are closed here while the
    // application still exists.
    basi().clear();
    return 0;
}
