// The save of a sale, both engines (PostgreSQL runs when BN_TEST_PG names a
// server), offscreen. The sale: 20 article rows of 20 articles, a card
// customer (a points row), two payment lines (card and cash, with change),
// stock moved for every row.
//   BareCommit            one bound keyed UPDATE committed on its own: the
//                         yardstick of a durable commit;
//   BareKeyedRead         one article read by its key: the other yardstick;
//   Locks                 the five table locks taken and released, as the
//                         save takes them (their share of SaveDatabase);
//   SaveDatabase          SalvaVendita without a register: the checks, the
//                         five table locks, every write of the sale and its
//                         one commit, the locks released; between two
//                         sales, untimed, the till's rest, when the
//                         embedded engine's log is copied (as after a
//                         save in the program);
//   SaveSimulatedRegister the same with the simulated register in-process;
//   SaveRegisterAtPace    with the simulated register answering each record
//                         after 30 ms, as a real register prints: how long
//                         the sale's transaction stays open;
//   TenTills (PostgreSQL) ten tills, each a process of its own
//                         (bn_till_sim), saving 20-row sales at once: sales
//                         per second;
//   SaveWithStock/<rows>/NoStatistics, .../Analysed
//                         SaveDatabase in a store of its own whose 2,000
//                         articles have stock rows, 2,000 (one warehouse,
//                         one variant) or 100,000 (five warehouses, ten
//                         variants), first before the engine has any
//                         statistics of the database (a new shop's first
//                         day, a backup just restored, the hours after a
//                         bulk load), then after ANALYZE.
// Each reports the median and the 99th percentile of one save (p50_us,
// p99_us); at the end the medians as ratios to the bare keyed read and the
// bare commit. On the embedded engine SaveDatabase also gives its own commit
// (commit_p50_us), the rest of the save (rest_p50_us) and the pages its
// commit adds to the log (log_pages_p50: the pages the sale rewrote).
//
//   BN_BUILD_DIR=build-release BN_BUILD_TYPE=Release scripts/build --target bn_bench_save
//   BN_TEST_PG="host=127.0.0.1 port=... user=postgres" build-release/bench/bn_bench_save
// With BN_BENCH_KEEP=1 the PostgreSQL database stays on the server.
#include "components/avvisora/clsMSGs.h"
#include "core/IniFile.h"
#include "core/LogFile.h"
#include "core/ProgramState.h"
#include "core/SettingsStore.h"
#include "core/StoreRecord.h"
#include "core/services/CarteScalari.h"
#include "base/Clock.h"
#include "base/Globals.h"
#include "base/SystemMessageBox.h"
#include "bench/Catalogo.h"
#include "db/Connection.h"
#include "db/DbAccess.h"
#include "db/LogInPausa.h"
#include "db/TableLocks.h"
#include "db/schema/NewDatabase.h"
#include "register/RegCassa.h"
#include "register/RegisterConfig.h"
#include "register/RegisterHost.h"
#include "register/drivers/demo/DEMO.h"
#include "sales/Vendita.h"
#include "sales/salva/SalvaVendita.h"
#include "shell/frmLocked.h"
#include "tests/register/RegisterFakes.h"
#include "tests/support/TestDatabase.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>
#include <QSqlDriver>
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <vector>

using namespace bn;

namespace {

constexpr int kRighe = 20;
constexpr int kCasse = 10;
constexpr int kVenditeCassa = 200;

struct Negozio {
    explicit Negozio(test::Engine e) : tdb(e) {}
    test::TestDatabase tdb;
    std::unique_ptr<db::Connection> conn;
};

// The code of the shop's i-th article of 2,000: A1 and A2, then B00002 on.
QString codiceArticolo(int i) {
    return i < 2 ? QStringLiteral("A%1").arg(i + 1) : QStringLiteral("B%1").arg(i, 5, 10, QChar('0'));
}

// The shop's database. With `senzaStatistiche` the server gathers none of
// its own (autovacuum's analysis off for every table before any row goes
// in), until a case runs ANALYZE.
void prepara(db::Connection& conn, bool senzaStatistiche = false) {
    db::UpgradeContext ctx;
    ctx.codPV = QStringLiteral("NEG1");
    const db::UpgradeResult r = db::schema::prepareDatabase(conn, ctx);
    if (!r.ok) throw std::runtime_error(r.errorText.toStdString());
    if (senzaStatistiche && conn.engine() == db::Engine::PostgreSQL)
        conn.execute(
            "DO $$ DECLARE t text; BEGIN FOR t IN SELECT tablename FROM pg_tables WHERE schemaname = "
            "current_schema() LOOP EXECUTE format('ALTER TABLE %I SET (autovacuum_enabled = false)', t); "
            "END LOOP; END $$");
    db::Transaction tx(conn);
    conn.execute("CREATE TABLE BENCH_COMMIT (ID INTEGER PRIMARY KEY, N INTEGER)");
    conn.execute("INSERT INTO BENCH_COMMIT (ID, N) VALUES (1, 0)");
    conn.execute("DELETE FROM IVA");
    conn.execute("DELETE FROM RDC_REPARTI");
    conn.execute("DELETE FROM RDC_TOTALI");
    conn.execute("INSERT INTO IVA (IV_CODICE, IV_DESCRIZIONE, IV_ALIQUOTA) VALUES (1, 'Iva 22', 22), "
                 "(2, 'Iva 10', 10)");
    conn.execute("INSERT INTO RDC_REPARTI (RP_ID, RP_DESCRIZIONE, RP_CODIVA, RP_ALIVA, RP_REPRDC) VALUES "
                 "(0, 'ALIMENTARI', 2, 10, 1), (1, 'BEVANDE', 1, 22, 2)");
    conn.execute("INSERT INTO RDC_TOTALI (TOT_ID, TOT_DESCRIZIONE, TOT_TOTALE, TOT_GIORNI, TOT_PAGATO) VALUES "
                 "(0, 'CONTANTI', 'CONTANTE', 0, 1), (1, 'CARTA', 'CARTACREDITO', 0, 1), "
                 "(2, 'CREDITO', 'CREDITO', 30, 0)");
    conn.execute("INSERT INTO CLIFOR (CF_CODPV, CF_CODICE, CF_COGNOME, CF_NOME, CF_ISCLI) VALUES "
                 "('NEG1', 'C0001', 'Rossi', 'Maria', 1)");
    for (int i = 0; i < 2000; ++i) {
        const QString codice = codiceArticolo(i);
        conn.execute("INSERT INTO ARTICOLI (AR_CODICE, AR_DESCRIZIONE, AR_DESBREVE, AR_PREZZO, AR_REPARTO, "
                     "AR_CODIVA, AR_COSTO, AR_UDM_VEN) VALUES (?,?,?,?,?,?,?,'pz')",
                     {codice, QStringLiteral("Articolo ") + codice, codice, QVariant::fromValue(Currency::fromInt(2)),
                      i % 2, i % 2 ? 1 : 2, QVariant::fromValue(Currency::fromInt(1))});
    }
    tx.commit();
}

// The databases of the run, closed before the application ends.
std::map<test::Engine, std::unique_ptr<Negozio>>& negozi() {
    static std::map<test::Engine, std::unique_ptr<Negozio>> m;
    return m;
}

Negozio* negozio(benchmark::State& state, test::Engine engine) {
    auto& n = negozi()[engine];
    if (!n) {
        n = std::make_unique<Negozio>(engine);
        if (n->tdb.problem().isEmpty()) {
            n->conn = n->tdb.connect();
            prepara(*n->conn);
        }
    }
    if (!n->conn) {
        state.SkipWithError(n->tdb.problem().toStdString().c_str());
        return nullptr;
    }
    return n.get();
}

void percentili(benchmark::State& state, test::Engine engine, const std::string& nome,
                std::vector<double>& us) {
    if (!us.empty())
        bench::annotaMediana(test::engineName(engine), nome, bench::riportaPercentili(state, us));
}

// The sale of the benchmark, made before the clock starts.
// The prepaid card a sale of the card case pays with; loaded once with more
// than every run takes.
const QString kCartaPrepagata = QStringLiteral("9970000000012");

std::unique_ptr<Vendita> vendita(db::Connection& conn, bool conCarta = false) {
    auto v = std::make_unique<Vendita>(conn);
    v->caricaReparti();
    ClienteVendita c{.scelto = true, .chiave = QStringLiteral("NEG1|C0001")};
    c.conCard = true;
    v->impostaCliente(c);
    for (int r = 0; r < kRighe; ++r) {
        v->input = QStringLiteral("B%1").arg(10 + r * 7, 5, 10, QChar('0'));
        v->cmdEnter_Click();
    }
    if (conCarta) {
        // The card pays the whole sale: the save holds it and reads its
        // balance again before it charges it.
        v->inputCarta(kCartaPrepagata);
        v->aggiungiPagamento(Currency(), 0, 0, {});
        return v;
    }
    v->aggiungiPagamento(Currency::fromInt(20), 1, 0, {});
    v->aggiungiPagamento(v->totale(), 0, 0, {});
    return v;
}

void modo(int m) {
    SaveSetting(QStringLiteral("Banconova"), QStringLiteral("RDC"), QStringLiteral("Stato"), QString::number(m));
}

// The register host of the run: made in main, gone before the application.
test::FakeSerialControl* g_porta = nullptr;
RegisterHostSemplice* g_host = nullptr;

void BareCommit(benchmark::State& state, test::Engine engine) {
    Negozio* n = negozio(state, engine);
    if (!n) return;
    std::vector<double> us;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const bool ok = db::EseguiSQL(*n->conn, "UPDATE BENCH_COMMIT SET N = N + 1 WHERE ID = ?", true, {1});
        const auto t1 = std::chrono::steady_clock::now();
        if (!ok) {
            state.SkipWithError("commit failed");
            break;
        }
        us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    percentili(state, engine, "BareCommit", us);
}

// The other yardstick: one article's row read by its key, bound.
void BareKeyedRead(benchmark::State& state, test::Engine engine) {
    Negozio* n = negozio(state, engine);
    if (!n) return;
    std::vector<double> us;
    db::Recordset rs;
    int i = 0;
    for (auto _ : state) {
        i = (i + 7919) % 2000;
        const QString codice = codiceArticolo(i);
        const auto t0 = std::chrono::steady_clock::now();
        const bool ok = db::ApriRecordset(rs, "SELECT AR_CODICE, AR_DESCRIZIONE, AR_PREZZO FROM ARTICOLI WHERE AR_CODICE = ?",
                                          *n->conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, true, {codice}) &&
                        !rs.eof();
        const auto t1 = std::chrono::steady_clock::now();
        if (!ok) {
            state.SkipWithError("keyed read failed");
            break;
        }
        rs.close();
        us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    percentili(state, engine, "BareKeyedRead", us);
}

void Locks(benchmark::State& state, test::Engine engine) {
    Negozio* n = negozio(state, engine);
    if (!n) return;
    std::vector<double> us;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const bool ok = frmLocked::LockTables(
            *n->conn, QStringLiteral("CASSA|MOVIMENTI_TESTATE|MOVIMENTI_RIGHE|MAGAZZINO|FIDPUNTICLI"));
        db::SbloccaTabelle(*n->conn);
        const auto t1 = std::chrono::steady_clock::now();
        if (!ok) {
            state.SkipWithError("locks not taken");
            break;
        }
        us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    percentili(state, engine, "Locks", us);
}

// The embedded engine's commits, timed from their start to the log's frames
// being on the disk (the log hook runs once a commit's frames are synced).
// The hook takes the place of the program's own, so it calls that one.
struct TempiCommit {
    std::chrono::steady_clock::time_point inizio;
    double ultimo_us = 0;
    db::LogInPausa* log = nullptr;
};

int inizioCommit(void* p) {
    static_cast<TempiCommit*>(p)->inizio = std::chrono::steady_clock::now();
    return 0;
}

int commitScritto(void* p, sqlite3* db, const char* nome, int pagine) {
    auto* t = static_cast<TempiCommit*>(p);
    t->ultimo_us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t->inizio).count();
    return db::LogInPausa::dopoCommit(t->log, db, nome, pagine);
}

double cpuUs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e6 + t.tv_nsec / 1e3;
}

sqlite3* handleSqlite(db::Connection& conn) {
    const QVariant h = conn.database().driver()->handle();
    if (qstrcmp(h.typeName(), "sqlite3*") != 0) return nullptr;
    return *static_cast<sqlite3* const*>(h.constData());
}

// The saves of one case in the store `n`.
void salva(benchmark::State& state, Negozio* n, test::Engine engine, int registro, const std::string& nome,
           bool conCarta = false) {
    if (!n) return;
    TempiCommit commit;
    commit.log = n->conn->logInPausa();
    sqlite3* h = engine == test::Engine::SQLite ? handleSqlite(*n->conn) : nullptr;
    if (h) {
        sqlite3_commit_hook(h, inizioCommit, &commit);
        sqlite3_wal_hook(h, commitScritto, &commit);
    }
    std::vector<double> commitUs, restoUs, cpu, pagine;
    modo(registro);
    gRitardoRigaRDC = registro == 2 ? 3 : 0; // hundredths before each record
    if (registro > 0) g_host->reg()->setModelloRegistratore(0);
    if (registro == 2) modo(1);
    // A till's settings were written long before its sales. A settings file
    // changed in the last two seconds is read again at every look-up (its
    // stamp is not trusted yet), which would be counted in every save here.
    QThread::msleep(2100);
    std::vector<double> us;
    for (auto _ : state) {
        state.PauseTiming();
        // The till rests between two sales: what the save left for then.
        n->conn->checkpointInPausa();
        auto v = vendita(*n->conn, conCarta);
        const int logPrima = n->conn->pagineLog();
        state.ResumeTiming();
        const double c0 = cpuUs();
        const auto t0 = std::chrono::steady_clock::now();
        const EsitoSalvataggio e = SalvaVendita(*v, QStringLiteral("S"));
        const auto t1 = std::chrono::steady_clock::now();
        cpu.push_back(cpuUs() - c0);
        if (e != EsitoSalvataggio::Salvata) {
            state.SkipWithError("save failed");
            break;
        }
        us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        if (h) {
            // The pages the save's commit added to the log (it starts again
            // from nothing after a full copy).
            pagine.push_back(n->conn->pagineLog() - logPrima);
            commitUs.push_back(commit.ultimo_us);
            restoUs.push_back(us.back() - commit.ultimo_us);
        }
    }
    if (h) {
        sqlite3_commit_hook(h, nullptr, nullptr);
        sqlite3_wal_hook(h, db::LogInPausa::dopoCommit, commit.log);
    }
    gRitardoRigaRDC = 0;
    modo(0);
    percentili(state, engine, nome, us);
    if (!cpu.empty()) {
        // The processor time of this process's thread in a save (the engine
        // on the server works apart): steadier than the clock on a busy
        // machine.
        std::sort(cpu.begin(), cpu.end());
        state.counters["cpu_p50_us"] = cpu[cpu.size() / 2];
        bench::annotaMediana(test::engineName(engine), nome + " cpu", cpu[cpu.size() / 2]);
    }
    if (h && registro == 0 && !commitUs.empty()) {
        // The save's own durable commit, and the rest of the save beside it.
        std::sort(commitUs.begin(), commitUs.end());
        std::sort(restoUs.begin(), restoUs.end());
        std::sort(pagine.begin(), pagine.end());
        state.counters["log_pages_p50"] = pagine[pagine.size() / 2];
        state.counters["commit_p50_us"] = commitUs[commitUs.size() / 2];
        state.counters["rest_p50_us"] = restoUs[restoUs.size() / 2];
        bench::annotaMediana(test::engineName(engine), nome + " its commit", commitUs[commitUs.size() / 2]);
        bench::annotaMediana(test::engineName(engine), nome + " apart from it", restoUs[restoUs.size() / 2]);
    }
}

void Save(benchmark::State& state, test::Engine engine, int registro, const char* nome) {
    salva(state, negozio(state, engine), engine, registro, nome);
}

// The save of a sale paid with a prepaid card, beside SaveDatabase.
void SaveWithCard(benchmark::State& state, test::Engine engine) {
    Negozio* n = negozio(state, engine);
    if (!n) return;
    if (LeggiResiduoCard(*n->conn, kCartaPrepagata) < Currency::fromInt(100000) &&
        !MovimentaCard(*n->conn, kCartaPrepagata, Currency::fromInt(1000000), QString(), QStringLiteral("C"), 0,
                       QString())) {
        state.SkipWithError("the card could not be loaded");
        return;
    }
    salva(state, n, engine, 0, "SaveWithCard", true);
}

// The stock of a store of its own: each of the 2,000 articles in `magazzini`
// warehouses, in `varianti` variants (the first without variant codes, which
// the sale's rows move).
struct Scorte {
    int magazzini;
    int varianti;
    int righe() const { return 2000 * magazzini * varianti; }
};

// Their databases, by engine and stock rows, closed with the others.
std::map<std::pair<test::Engine, int>, std::unique_ptr<Negozio>>& negoziConScorte() {
    static std::map<std::pair<test::Engine, int>, std::unique_ptr<Negozio>> m;
    return m;
}

Negozio* negozioConScorte(benchmark::State& state, test::Engine engine, const Scorte& scorte) {
    auto& n = negoziConScorte()[{engine, scorte.righe()}];
    if (!n) {
        n = std::make_unique<Negozio>(engine);
        if (n->tdb.problem().isEmpty()) {
            n->conn = n->tdb.connect();
            prepara(*n->conn, true);
            const auto serie = [](const char* nome, int quanti) {
                return QStringLiteral("%1(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM %1 WHERE n < %2)")
                    .arg(QLatin1String(nome))
                    .arg(quanti - 1);
            };
            n->conn->execute(
                "INSERT INTO MAGAZZINO (MG_CODPV, MG_NUMMAG, MG_CODART, MG_SPECIF1, MG_SPECIF2, "
                "MG_Q_ESI, MG_C_MED) WITH RECURSIVE " +
                serie("m", scorte.magazzini) + ", " + serie("v", scorte.varianti) +
                " SELECT 'NEG1', m.n, AR_CODICE, CASE WHEN v.n = 0 THEN '' ELSE 'V' || v.n END, '', "
                "100, 1.5 FROM ARTICOLI, m, v");
        }
    }
    if (!n->conn) {
        state.SkipWithError(n->tdb.problem().toStdString().c_str());
        return nullptr;
    }
    return n.get();
}

// The save in the store with stock, before the engine has statistics of its
// database or after ANALYZE gathered them.
void SaveWithStock(benchmark::State& state, test::Engine engine, Scorte scorte, bool analizzato) {
    Negozio* n = negozioConScorte(state, engine, scorte);
    if (!n) return;
    const bool server = engine == test::Engine::PostgreSQL;
    if (analizzato) {
        n->conn->execute("ANALYZE");
    } else if (n->conn
                   ->scalar(
                       server ? "SELECT COUNT(*) FROM pg_class WHERE relname = 'magazzino' AND reltuples >= 0"
                              : "SELECT COUNT(*) FROM sqlite_master WHERE name = 'sqlite_stat1'")
                   .toInt() > 0) {
        state.SkipWithError("the engine has statistics already");
        return;
    }
    salva(state, n, engine, 0,
          "WithStock" + std::to_string(scorte.righe()) + (analizzato ? " analysed" : " unanalysed"));
}

void TenTills(benchmark::State& state, test::Engine engine) {
    Negozio* n = negozio(state, engine);
    if (!n) return;
    for (auto _ : state) {
        std::vector<std::unique_ptr<QProcess>> casse;
        std::vector<std::unique_ptr<QTemporaryDir>> cartelle;
        QElapsedTimer tempo;
        tempo.start();
        for (int i = 0; i < kCasse; ++i) {
            cartelle.push_back(std::make_unique<QTemporaryDir>());
            auto p = std::make_unique<QProcess>();
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("XDG_CONFIG_HOME"), cartelle.back()->path());
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
            p->setProcessEnvironment(env);
            p->start(QStringLiteral(BN_TILL_SIM),
                     {"--conn", n->tdb.connectionString(), "--computer", QStringLiteral("CASSA%1").arg(i), "--data",
                      cartelle.back()->path(), "--sales", QString::number(kVenditeCassa), "--rows",
                      QString::number(kRighe)});
            casse.push_back(std::move(p));
        }
        int salvate = 0;
        for (auto& p : casse) {
            p->waitForFinished(1800000);
            const QString out = QString::fromUtf8(p->readAllStandardOutput()).trimmed();
            salvate += out.section(QLatin1Char(' '), 1, 1).toInt();
        }
        const double secondi = tempo.elapsed() / 1000.0;
        state.counters["sales"] = salvate;
        state.counters["sales_per_s"] = salvate / secondi;
        std::fprintf(stderr, "%s: %d tills saved %d sales in %.1f s: %.1f sales/s\n",
                     test::engineName(engine).c_str(), kCasse, salvate, secondi, salvate / secondi);
    }
}

} // namespace

int main(int argc, char** argv) {
    // As the program does at its start.
    Clock::cacheLocalTimeZone();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir impostazioni;
    qputenv("XDG_CONFIG_HOME", impostazioni.path().toUtf8());
    QApplication app(argc, argv);
    CreaOggettiGlobali();
    gLog->setActive(false);
    if (!gMsg) gMsg = new clsMSGs();
    setSystemMessageHandler([](const SystemMessage&) { return mb::OK; });
    setLibraryBoxTestHook([](const SystemMessage&) { return mb::OK; });
    QTemporaryDir dati;
    gDataPath = dati.path() + QLatin1Char('/');
    gIniFile = gDataPath + QStringLiteral("banconova.ini");
    gCodPV = QStringLiteral("NEG1");
    gOperatore = QStringLiteral("MARIO");
    gFormatoValuta = QStringLiteral("#,##0.00");
    gNumeroRDC = 1;
    writeProfileString(QStringLiteral("CONFIG"), QStringLiteral("DISPLAYTOTALEFATTURE"), QStringLiteral("0"),
                       gIniFile);

    auto porta = std::make_unique<test::FakeSerialControl>();
    auto host = std::make_unique<RegisterHostSemplice>(porta.get());
    g_porta = porta.get();
    g_host = host.get();
    impostaRegisterHost(g_host);

    for (test::Engine e : {test::Engine::SQLite, test::Engine::PostgreSQL}) {
        const std::string motore = test::engineName(e);
        benchmark::RegisterBenchmark((motore + "/BareCommit").c_str(), BareCommit, e)
            ->Iterations(1000)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((motore + "/BareKeyedRead").c_str(), BareKeyedRead, e)
            ->Iterations(2000)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((motore + "/Locks").c_str(), Locks, e)
            ->Iterations(500)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((motore + "/SaveDatabase").c_str(), Save, e, 0, "SaveDatabase")
            ->Iterations(500)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((motore + "/SaveWithCard").c_str(), SaveWithCard, e)
            ->Iterations(500)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((motore + "/SaveSimulatedRegister").c_str(), Save, e, 1,
                                     "SaveSimulatedRegister")
            ->Iterations(200)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((motore + "/SaveRegisterAtPace").c_str(), Save, e, 2, "SaveRegisterAtPace")
            ->Iterations(3)
            ->Unit(benchmark::kMillisecond);
        if (e == test::Engine::PostgreSQL)
            benchmark::RegisterBenchmark((motore + "/TenTills").c_str(), TenTills, e)
                ->Iterations(1)
                ->Unit(benchmark::kSecond);
        // Before ANALYZE first: the case after it gathers the statistics.
        for (const Scorte scorte : {Scorte{1, 1}, Scorte{5, 10}})
            for (const bool analizzato : {false, true})
                benchmark::RegisterBenchmark((motore + "/SaveWithStock/" + std::to_string(scorte.righe()) +
                                              (analizzato ? "/Analysed" : "/NoStatistics"))
                                                 .c_str(),
                                             SaveWithStock, e, scorte, analizzato)
                    ->Iterations(30)
                    ->Unit(benchmark::kMicrosecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    bench::stampaRapporti();
    impostaRegisterHost(nullptr);
    host.reset();
    porta.reset();
    // BN_BENCH_KEEP leaves the server database behind, to replay the save's
    // statements on it.
    if (qEnvironmentVariableIsSet("BN_BENCH_KEEP")) {
        for (auto& [engine, n] : negozi()) {
            if (engine != test::Engine::PostgreSQL || !n || !n->conn) continue;
            std::fprintf(stderr, "kept: %s\n", qPrintable(n->conn->connectionString()));
            (void)n.release();
        }
    }
    negozi().clear();
    negoziConScorte().clear();
    return 0;
}
