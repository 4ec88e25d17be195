// The maintenance programs on a busy shop's database file: 300,000 documents
// of 10 rows (3 million rows) spread over three years.
// - PlainCopy: the consistent backup copy of the file (the yardstick);
// - CompattoreAutomatic: what "compattore /A" does at every exit (the
//   compaction pass); target within 3x PlainCopy;
// - ArchivoraOneYear: the oldest of the three years moved out; target within
//   5x PlainCopy. Meanwhile a second workstation sells one document after
//   another as a till does on the database file (its write transaction, given
//   up while another computer holds the document tables' LOCKS rows, tried
//   again every few milliseconds): till_wait_max_ms is the longest any of its
//   sales waited, till_sales how many went through during the run;
//   slice_hold_max_ms the longest the run held the document tables in one
//   slice (from its "origine" step to the "fetta" after its commit), slices
//   how many slices a run took.
// - BareKeyedRead, BareCommit: the yardsticks on the same file, a bound read
//   of one article by its key and a keyed update committed on its own.
// BN_BENCH_SCALE (a divisor, default 1) makes the database smaller.
#include "base/Clock.h"
#include "core/DatabaseBackup.h"
#include "core/ProgramState.h"
#include "db/Connection.h"
#include "db/ConnectionString.h"
#include "db/Recordset.h"
#include "db/schema/NewDatabase.h"
#include "tools/archivora/Storicizza.h"
#include "tools/compattore/Compattazione.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

namespace bn {
namespace {

// The directory owns the master file and the working copies made beside it; they are removed
// together when the program ends.
struct Dati {
    QTemporaryDir dir;
    QString file;
};

// An unset, unreadable, zero or negative value gives 1, which also keeps the division in dati()
// valid. A scale of 10 makes 30,000 documents.
int scala() {
    const int s = qEnvironmentVariableIntValue("BN_BENCH_SCALE");
    return s > 0 ? s : 1;
}

// Builds the master database on the first call and returns the same one afterwards. The callers
// reach it before their timed loop or while the timing is paused, so the building is not measured.
Dati& dati() {
    static std::unique_ptr<Dati> d;
    if (d) return *d;
    d = std::make_unique<Dati>();
    d->file = d->dir.filePath("Banconova.db");
    const int documenti = 300000 / scala();
    db::Connection c;
    db::ConnectionString cs(db::sqliteConnectionString(d->file));
    // Lets the open create the file, which does not exist yet in the new directory.
    cs.set("Create", "yes");
    c.open(cs.toString());
    db::UpgradeContext ctx;
    ctx.codPV = "01";
    if (!db::schema::prepareDatabase(c, ctx).ok) throw std::runtime_error("schema");
    // The two inventory reason codes are inserted where the prepared schema does not already have
    // them: 'CI' adds to the stock, 'AI' takes from it.
    c.execute("INSERT INTO CAUSALIMAGAZZINO (CA_CODICE, CA_DESCRIZIONE, CA_M_Q_ESI, CA_SISTEMA) "
              "SELECT 'CI', 'Carico da inventario', 1, 1 WHERE NOT EXISTS (SELECT 1 FROM CAUSALIMAGAZZINO WHERE "
              "CA_CODICE = 'CI')");
    c.execute("INSERT INTO CAUSALIMAGAZZINO (CA_CODICE, CA_DESCRIZIONE, CA_M_Q_ESI, CA_SISTEMA) "
              "SELECT 'AI', 'Azzeramento per inventario', -1, 1 WHERE NOT EXISTS (SELECT 1 FROM CAUSALIMAGAZZINO "
              "WHERE CA_CODICE = 'AI')");
    c.execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
              "INSERT INTO ARTICOLI (AR_CODICE, AR_DESCRIZIONE, AR_DESBREVE, AR_PREZZO, AR_REPARTO, AR_CODIVA, "
              "AR_UDM_VEN) SELECT printf('ART%05d', i), 'Articolo ' || i, 'Art ' || i, 1.5, 1, 22, 'PZ' FROM n");
    {
        db::Transaction t(c);
        // Three years from 1 January 2022, one document every few minutes.
        c.execute(QString("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                          "INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_ID, TV_DATORA, TV_TIPODOC, TV_CAUSALE, "
                          "TV_OPERATORE, TV_TOTALEDOCUMENTO) SELECT '01', i, "
                          "datetime('2022-01-01', '+' || (i * 1095 * 86400 / %1) || ' seconds'), 'S', "
                          "CASE WHEN i % 20 = 0 THEN 'AQ' ELSE 'VE' END, 'CASSA', 15.0 FROM n")
                      .arg(documenti));
        // Ten rows per document, numbered 100 to 1000. The formula scatters the articles: document
        // 1, row 100 has (7 + 13) % 5000 + 1 = 21, 'ART00021'. One document in twenty buys 20
        // pieces a row and the other nineteen sell 1, so purchases and sales nearly balance.
        c.execute("INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_TIPO, RV_CODART, RV_SPECIF1, RV_SPECIF2, "
                  "RV_DESCRIZIONE, RV_QUANTITA, RV_PREZZO, RV_UMOD) "
                  "SELECT '01', t.TV_ID, k.k * 100, 'A', printf('ART%05d', (t.TV_ID * 7 + k.k * 13) % 5000 + 1), '', "
                  "'', 'Articolo venduto', CASE WHEN t.TV_CAUSALE = 'AQ' THEN 20 ELSE 1 END, 1.5, t.TV_DATORA "
                  "FROM MOVIMENTI_TESTATE t CROSS JOIN (WITH RECURSIVE k(k) AS (SELECT 1 UNION ALL SELECT k + 1 "
                  "FROM k WHERE k < 10) SELECT k FROM k) k");
        t.commit();
    }
    // Closed before anyone copies it, since copiaDiLavoro() takes the single file and needs all
    // the data in it.
    c.close();
    return *d;
}

// Gives a run its own copy, so that what it changes does not reach the master and the next
// iteration starts from the same data.
QString copiaDiLavoro(const QString& nome) {
    const QString file = dati().dir.filePath(nome);
    // QFile::copy() does not overwrite, so the copy of the previous iteration must go first.
    QFile::remove(file);
    QFile::copy(dati().file, file);
    return file;
}

void PlainCopy(benchmark::State& state) {
    // Asking for the path builds the database here, before the loop is timed.
    const QString src = dati().file;
    const QString dst = dati().dir.filePath("copia.db");
    for (auto _ : state) {
        copiaDatabase(src, dst);
    }
    state.counters["MB"] = double(QFileInfo(src).size()) / 1e6;
}

void CompattoreAutomatic(benchmark::State& state) {
    compattore::Interazione io;
    io.mostra = [](const QString&, const QString&) {};
    io.cedi = [] { return true; };
    // Nobody is there to answer, so a question is printed to stderr and answered with 1; the run
    // goes on and the question remains visible.
    io.chiedi = [](const QString& t, int) {
        std::fprintf(stderr, "%s\n", qPrintable(t));
        return 1;
    };
    for (auto _ : state) {
        state.PauseTiming();
        // Compaction changes the file, so each iteration gets a fresh copy, made while the clock
        // is stopped.
        const QString file = copiaDiLavoro("compatta.db");
        state.ResumeTiming();
        if (compattore::passoCompattazione(file, true, io) != compattore::Esito::Fatto)
            state.SkipWithError("compaction");
    }
}

// A till selling on its own connection until told to stop.
class Cassa {
public:
    // Returns once the thread has its connection open and its first number read, so a run that
    // starts afterwards meets a till already at work. The thread starts in the body, when the
    // flags declared after it are already initialised.
    explicit Cassa(const QString& file) : m_file(file) {
        m_thread = std::thread([this] { vendi(); });
        while (!m_pronta) QThread::msleep(1);
    }
    // Destroying a std::thread that is still joinable ends the program, so the thread is stopped
    // here too.
    ~Cassa() { ferma(); }
    // May be called more than once: after the first join the thread is no longer joinable. The
    // figures are final once it has returned.
    void ferma() {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
    }
    double attesaMassimaMs() const { return m_attesaMassimaMs; }
    int vendite() const { return m_vendite; }

private:
    // Runs wholly on the till's thread, because a QSqlDatabase may be used only by the thread that
    // created it. The inner block destroys the query and the connection object before
    // removeDatabase(), which expects the connection to be out of use.
    void vendi() {
        {
            // The connection name is fixed, so two tills cannot run at once in this process.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("cassa2"));
            db.setDatabaseName(m_file);
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=2000"));
            db.open();
            QSqlQuery q(db);
            q.exec(QStringLiteral("SELECT COALESCE(MAX(TV_ID), 0) FROM MOVIMENTI_TESTATE"));
            // Numbers start a million above the highest document, clear of the existing ones: with
            // 300,000 documents the first sale is 1,300,001.
            qlonglong id = q.next() ? q.value(0).toLongLong() + 1000000 : 1000000;
            m_pronta = true;
            while (!m_stop) {
                // Started before the first attempt and kept through the repeats, so the wait
                // includes the busy waits, the rollbacks and the pauses between tries.
                QElapsedTimer attesa;
                attesa.start();
                bool fatta = false;
                while (!fatta && !m_stop) {
                    if (!q.exec(QStringLiteral("BEGIN IMMEDIATE"))) continue; // the engine's busy wait ran out
                    // Checked inside the write transaction: BEGIN IMMEDIATE already holds SQLite's
                    // write lock, so no other connection can add a LOCKS row between this check
                    // and the commit.
                    q.exec(QStringLiteral("SELECT COUNT(*) FROM LOCKS WHERE TABELLA IN ('MOVIMENTI_TESTATE', "
                                          "'MOVIMENTI_RIGHE')"));
                    if (q.next() && q.value(0).toInt() > 0) {
                        q.finish();
                        // The transaction is given up during the pause; kept open, it would block
                        // the very run whose locks it is waiting for.
                        q.exec(QStringLiteral("ROLLBACK"));
                        QThread::msleep(5);
                        continue;
                    }
                    q.finish();
                    // Taken anew on each attempt, so a sale whose commit failed leaves a gap in
                    // the numbers.
                    ++id;
                    q.exec(QStringLiteral("INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_ID, TV_DATORA, TV_TIPODOC, "
                                          "TV_CAUSALE, TV_OPERATORE, TV_TOTALEDOCUMENTO) VALUES ('01', %1, "
                                          "'2026-01-01 10:00:00', 'S', 'VE', 'CASSA2', 1.5)")
                               .arg(id));
                    q.exec(QStringLiteral("INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_TIPO, RV_CODART, "
                                          "RV_QUANTITA, RV_PREZZO) VALUES ('01', %1, 100, 'A', 'ART00001', 1, 1.5)")
                               .arg(id));
                    fatta = q.exec(QStringLiteral("COMMIT"));
                    if (!fatta) q.exec(QStringLiteral("ROLLBACK"));
                }
                // Told to stop in the middle of a sale: it is neither counted nor included in the
                // longest wait.
                if (!fatta) break;
                // Reading and then storing is enough here, since this thread is the only one that
                // writes the value; the atomic is for the benchmark's thread that reads it.
                m_attesaMassimaMs = std::max(m_attesaMassimaMs.load(), attesa.nsecsElapsed() / 1e6);
                ++m_vendite;
                // The pause between customers limits the till to fewer than 50 sales a second, so
                // it does not hold the file without a break.
                QThread::msleep(20);
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("cassa2"));
    }

    QString m_file;
    std::thread m_thread;
    std::atomic<bool> m_pronta{false};
    std::atomic<bool> m_stop{false};
    std::atomic<double> m_attesaMassimaMs{0};
    std::atomic<int> m_vendite{0};
};

void ArchivoraOneYear(benchmark::State& state) {
    double attesa = 0;
    double tenuta = 0;
    int vendite = 0;
    int fette = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString file = copiaDiLavoro("archivia.db");
        // The archive has the same name in every iteration, so the one left by the previous run is
        // removed first.
        QDir(dati().dir.filePath("STORICI")).removeRecursively();
        {
            // The operator who may run it.
            db::Connection c;
            c.open(db::sqliteConnectionString(file));
            // Leaves a single operator, an administrator, whose name must be the one put in
            // p.operatore below.
            c.execute("DELETE FROM OPERATORI");
            c.execute("INSERT INTO OPERATORI (OP_USERNAME, OP_PASSWORD, OP_ADMIN) VALUES ('MARIO', 'X', 1)");
        }
        archivora::Parametri p;
        p.connectionString = db::sqliteConnectionString(file);
        p.cartellaStorici = dati().dir.filePath("STORICI");
        p.nome = "STORICO_AL_2023_01_01";
        // The data start on 1 January 2022 and cover 1,095 days evenly, so at full scale document
        // 100,000 falls exactly on this date: a third of the documents lie before it.
        p.giorno = QDate(2023, 1, 1);
        p.codPV = "01";
        p.operatore = "MARIO";
        QElapsedTimer presa;
        // Called by the archive run at its steps: "origine" starts the clock and "fetta" reads it.
        // The isValid() test ignores a "fetta" that comes before any "origine".
        p.passo = [&](const QString& s) {
            if (s == "origine") presa.start();
            if (s == "fetta" && presa.isValid()) {
                tenuta = std::max(tenuta, presa.nsecsElapsed() / 1e6);
                ++fette;
            }
        };
        // Started while the timing is paused; the constructor returns with the till ready, so its
        // set-up is not part of the run.
        Cassa cassa(file);
        state.ResumeTiming();
        if (archivora::storicizza(p) != archivora::Esito::Fatto) state.SkipWithError("archive");
        state.PauseTiming();
        // The thread has to be joined before its figures are read. The longest wait is kept over
        // all iterations, the number of sales is that of the last one.
        cassa.ferma();
        attesa = std::max(attesa, cassa.attesaMassimaMs());
        vendite = cassa.vendite();
        // The library expects the clock to be running when an iteration ends, so the pause is
        // closed here.
        state.ResumeTiming();
    }
    state.counters["till_wait_max_ms"] = attesa;
    state.counters["till_sales"] = vendite;
    state.counters["slice_hold_max_ms"] = tenuta;
    // Slices are added up over the iterations and divided here: 80 slices in two runs give 40.
    state.counters["slices"] = fette / double(state.iterations());
}

// The yardsticks, on the document file itself.
void BareKeyedRead(benchmark::State& state) {
    db::Connection c;
    c.open(db::sqliteConnectionString(dati().file));
    int i = 0;
    db::Recordset rs;
    for (auto _ : state) {
        // Steps through the articles out of order. 7919 and 5000 share no factor, so all 5,000 are
        // read before one repeats; the first is i = 2919, 'ART02920'.
        i = (i + 7919) % 5000;
        rs.open(QStringLiteral("SELECT AR_CODICE, AR_DESCRIZIONE, AR_PREZZO FROM ARTICOLI WHERE AR_CODICE = ?"), c,
                db::cursortype::ForwardOnly, db::locktype::ReadOnly,
                {QStringLiteral("ART%1").arg(i + 1, 5, 10, QLatin1Char('0'))});
        // A miss would time an empty lookup, so it is reported as an error.
        if (rs.eof()) state.SkipWithError("keyed read");
        benchmark::DoNotOptimize(rs.value(1));
        rs.close();
    }
}

void BareCommit(benchmark::State& state) {
    db::Connection c;
    c.open(db::sqliteConnectionString(dati().file));
    // The table is added to the master file, so working copies made afterwards contain it. Both
    // statements can be repeated without effect if the benchmark runs again.
    c.execute("CREATE TABLE IF NOT EXISTS BENCH_COMMIT (ID INTEGER PRIMARY KEY, N INTEGER)");
    c.execute("INSERT OR IGNORE INTO BENCH_COMMIT (ID, N) VALUES (1, 0)");
    // No transaction is open, so each update is committed on its own, which is the cost being
    // measured.
    for (auto _ : state) c.execute("UPDATE BENCH_COMMIT SET N = N + 1 WHERE ID = ?", {1});
}

BENCHMARK(BareKeyedRead)->Unit(benchmark::kMicrosecond);
BENCHMARK(BareCommit)->Unit(benchmark::kMicrosecond);
BENCHMARK(PlainCopy)->Unit(benchmark::kMillisecond)->Iterations(3);
// The three long programs have a fixed, small number of iterations; the library would otherwise
// choose one from the running time.
BENCHMARK(CompattoreAutomatic)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ArchivoraOneYear)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
} // namespace bn

int main(int argc, char** argv) {
    bn::Clock::cacheLocalTimeZone();
    // Set before the application object, which chooses its platform while it is built.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bn::CreaOggettiGlobali();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
