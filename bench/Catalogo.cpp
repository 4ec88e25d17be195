/*
 * Builds and fills the catalogue database that the benchmarks share, and supplies the yardsticks
 * against which their times are read. costruisciCatalogo prepares the schema and then fills it by
 * a route that suits the engine, bound rows for SQLite and set statements for PostgreSQL, with
 * matching data. preparaNegozio has to run first, because the schema preparation reads the shop
 * code it sets. Measured times pass through riportaPercentili into a table of medians per engine,
 * which stampaRapporti prints as ratios once the benchmarks are over. The remaining helpers write
 * SQL fragments for either engine and read the memory use of the process.
 */
#include "bench/Catalogo.h"

#include "core/IniFile.h"
#include "core/ProgramState.h"
#include "core/StoreRecord.h"
#include "db/DbAccess.h"
#include "db/Recordset.h"
#include "db/schema/NewDatabase.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace bn::bench {

namespace {

void esegui(db::Connection& conn, const QString& sql) {
    conn.execute(sql);
}

// Inserts row by row through bound values. The formulas must stay in step with those in
// riempiPostgres, or the two engines would be measured on different data.
void riempiSqlite(db::Connection& conn, int ulteriori) {
    const int articoli = articoliCatalogo();
    // Without a surrounding transaction SQLite would commit each of the millions of inserts on its
    // own.
    db::Transaction tx(conn);
    inserisci(
        conn,
        "INSERT INTO CATMER1 (CM1_CODICE, CM1_DESCRIZIONE, CM1_FIDSCONTO, CM1_FIDPUNTI) VALUES (?,?,?,?)", 20,
        [](QSqlQuery& q, int i) {
            q.bindValue(0, QStringLiteral("C%1").arg(i));
            q.bindValue(1, QStringLiteral("Categoria %1").arg(i));
            q.bindValue(2, i % 5);
            q.bindValue(3, i % 3);
        });
    // Article 1234, for example, gets code A0001234, barcode 8000000001234, category C14, price 1
    // + 234 / 100 = 3.34 and cost 0.5 + 234 / 200 = 1.67.
    inserisci(
        conn,
        "INSERT INTO ARTICOLI (AR_CODICE, AR_BARCODE, AR_DESCRIZIONE, AR_DESBREVE, AR_CATMER1, AR_REPARTO, "
        "AR_CODIVA, AR_PREZZO, AR_COSTO, AR_UDM_VEN, AR_UDM_ACQ, AR_UDM_REL, AR_ISSERVICE, AR_HASDB) "
        "VALUES (?,?,?,?,?,1,22,?,?,'pz','pz',1,0,0)",
        articoli, [](QSqlQuery& q, int i) {
            q.bindValue(0, codiceArticolo(i));
            q.bindValue(1, barcodePrincipale(i));
            q.bindValue(2, QStringLiteral("Articolo di prova numero %1").arg(i));
            q.bindValue(3, QStringLiteral("Articolo %1").arg(i));
            q.bindValue(4, QStringLiteral("C%1").arg(i % 20));
            q.bindValue(5, 1.0 + (i % 1000) / 100.0);
            q.bindValue(6, 0.5 + (i % 1000) / 200.0);
        });
    // One article in ten has a row here: index 7 belongs to article 70.
    inserisci(conn, "INSERT INTO FIDVALORI (FI_ARTICOLO, FI_SCONTO, FI_PUNTI) VALUES (?,5,1)", articoli / 10,
              [](QSqlQuery& q, int i) { q.bindValue(0, codiceArticolo(i * 10)); });
    // Integer division gives each article two consecutive barcodes, so 4242 and 4243 both lead to
    // article 2121. A count above twice the number of articles would produce codes that ARTICOLI
    // does not contain.
    inserisci(
        conn,
        "INSERT INTO BARCODE (BC_BARCODE, BC_ARTICOLO, BC_SPEC1, BC_SPEC2, BC_QUANTITA) VALUES (?,?,'','',1)",
        ulteriori, [](QSqlQuery& q, int j) {
            q.bindValue(0, barcodeUlteriore(j));
            q.bindValue(1, codiceArticolo(j / 2));
        });
    tx.commit();
    // A table with one row, so that an update of it costs little more than the commit itself.
    esegui(conn, "CREATE TABLE BENCH_COMMIT (ID INTEGER PRIMARY KEY, N INTEGER)");
    esegui(conn, "INSERT INTO BENCH_COMMIT (ID, N) VALUES (1, 0)");
}

// The same data as riempiSqlite, computed by the server from number series. generate_series
// includes its upper bound, hence the - 1 in each limit. lpad cuts longer text down to its width,
// so the codes agree with codiceArticolo only up to ten million articles.
void riempiPostgres(db::Connection& conn, int ulteriori) {
    db::Transaction tx(conn);
    esegui(conn,
           "INSERT INTO CATMER1 (CM1_CODICE, CM1_DESCRIZIONE, CM1_FIDSCONTO, CM1_FIDPUNTI) SELECT 'C' || i, "
           "'Categoria ' || i, i % 5, i % 3 FROM generate_series(0, 19) i");
    esegui(conn, QStringLiteral(
                     "INSERT INTO ARTICOLI (AR_CODICE, AR_BARCODE, AR_DESCRIZIONE, AR_DESBREVE, AR_CATMER1, "
                     "AR_REPARTO, AR_CODIVA, AR_PREZZO, AR_COSTO, AR_UDM_VEN, AR_UDM_ACQ, AR_UDM_REL, "
                     "AR_ISSERVICE, AR_HASDB) SELECT 'A' || lpad(i::text, 7, '0'), '80' || lpad(i::text, "
                     "11, '0'), 'Articolo di prova numero ' || i, 'Articolo ' || i, 'C' || (i % 20), 1, 22, "
                     "1 + (i % 1000) / 100.0, 0.5 + (i % 1000) / 200.0, 'pz', 'pz', 1, 0, 0 FROM "
                     "generate_series(0, %1) i")
                     .arg(articoliCatalogo() - 1));
    esegui(conn, QStringLiteral("INSERT INTO FIDVALORI (FI_ARTICOLO, FI_SCONTO, FI_PUNTI) SELECT 'A' || "
                                "lpad((i * 10)::text, 7, '0'), 5, 1 FROM generate_series(0, %1) i")
                     .arg(articoliCatalogo() / 10 - 1));
    esegui(conn, QStringLiteral(
                     "INSERT INTO BARCODE (BC_BARCODE, BC_ARTICOLO, BC_SPEC1, BC_SPEC2, BC_QUANTITA) "
                     "SELECT '70' || lpad(j::text, 11, '0'), 'A' || lpad((j / 2)::text, 7, '0'), '', '', "
                     "1 FROM generate_series(0, %1) j")
                     .arg(ulteriori - 1));
    tx.commit();
    esegui(conn, "CREATE TABLE BENCH_COMMIT (ID INTEGER PRIMARY KEY, N INTEGER)");
    esegui(conn, "INSERT INTO BENCH_COMMIT (ID, N) VALUES (1, 0)");
    // What the server's own background analysis does after a bulk load.
    esegui(conn, "ANALYZE");
}

// The static object keeps the folder, and with it the ini file, until the process ends; its
// destructor then removes the folder.
QTemporaryDir& cartellaDati() {
    static QTemporaryDir dir;
    return dir;
}

} // namespace

// The environment is read at the first call only, so that the size cannot change between the fill
// and the measurements. A missing, non-numeric, zero or negative value gives one million.
int articoliCatalogo() {
    static const int n = [] {
        const int v = qEnvironmentVariableIntValue("BN_BENCH_ARTICLES");
        return v > 0 ? v : 1000000;
    }();
    return n;
}

int barcodeUlterioriCatalogo() {
    return 2 * articoliCatalogo();
}

// Seven is a minimum width: 42 gives A0000042, while a number of eight digits is written in full.
QString codiceArticolo(int i) {
    return QStringLiteral("A%1").arg(i, 7, 10, QLatin1Char('0'));
}
QString barcodePrincipale(int i) {
    return QStringLiteral("80%1").arg(i, 11, 10, QLatin1Char('0'));
}
// The prefix 70 keeps these apart from the main barcodes, which begin with 80.
QString barcodeUlteriore(int j) {
    return QStringLiteral("70%1").arg(j, 11, 10, QLatin1Char('0'));
}

// A negative count stands for the default of two barcodes per article. When the engine is not
// available the result is still an object, but its conn is null, and callers must test that. A
// failed schema preparation throws.
std::unique_ptr<Catalogo> costruisciCatalogo(test::Engine engine, int ulteriori) {
    if (ulteriori < 0) ulteriori = barcodeUlterioriCatalogo();
    auto c = std::make_unique<Catalogo>(engine);
    if (!c->tdb.problem().isEmpty()) return c;
    c->conn = c->tdb.connect();
    db::UpgradeContext ctx;
    ctx.codPV = gCodPV;
    const db::UpgradeResult r = db::schema::prepareDatabase(*c->conn, ctx);
    if (!r.ok) throw std::runtime_error(r.errorText.toStdString());
    // Started after the schema preparation, so the printed time covers the fill alone.
    QElapsedTimer t;
    t.start();
    if (engine == test::Engine::SQLite)
        riempiSqlite(*c->conn, ulteriori);
    else
        riempiPostgres(*c->conn, ulteriori);
    std::fprintf(stderr, "%s: catalogue of %d articles and %d barcodes built in %.1f s\n",
                 test::engineName(engine).c_str(), articoliCatalogo(), ulteriori,
                 t.elapsed() / 1000.0);
    return c;
}

// Points the global paths at the temporary folder, so a benchmark does not touch a real
// installation's settings. The paths must be set before the first write, which goes to gIniFile.
void preparaNegozio() {
    gDataPath = cartellaDati().path() + QLatin1Char('/');
    gIniFile = gDataPath + QStringLiteral("banconova.ini");
    writeProfileString("CONFIG", "SOSTITUZIONIBARCODE", QString::fromUtf8("219§-,?§_"), gIniFile);
    // Filler entries, so that reading the ini file has more than a single key to go through.
    for (int i = 0; i < 30; ++i)
        writeProfileString("CONFIG", QStringLiteral("CHIAVE%1").arg(i), QStringLiteral("valore %1").arg(i),
                           gIniFile);
    gCodPV = QStringLiteral("NEG1");
}

// Sorts the caller's vector in place, so the order of the calls is lost. With 500 times the median
// is index 250 and the 99th percentile index 495; with 100 or fewer the latter is simply the
// slowest call. An empty vector returns 0 and sets no counter.
double riportaPercentili(benchmark::State& state, std::vector<double>& us) {
    if (us.empty()) return 0;
    std::sort(us.begin(), us.end());
    state.counters["p50_us"] = us[us.size() / 2];
    state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
    return us[us.size() / 2];
}

namespace {

// Engine name first, then benchmark name. Both yardsticks and other benchmarks write here through
// annotaMediana, and a later value replaces an earlier one.
std::map<std::string, std::map<std::string, double>>& mediane() {
    static std::map<std::string, std::map<std::string, double>> m;
    return m;
}

// Translates the connection's engine into the name used by the test support, so that the
// yardsticks land under the same key as figures noted with engineName.
std::string motoreDi(const db::Connection& conn) {
    return test::engineName(conn.engine() == db::Engine::PostgreSQL ? test::Engine::PostgreSQL
                                                                    : test::Engine::SQLite);
}

} // namespace

void annotaMediana(const std::string& motore, const std::string& nome, double us) {
    mediane()[motore][nome] = us;
}

// Measures one lookup by primary code, including the check that a row arrived. Making the code
// text and reading the field stay outside the timed span.
void letturaNuda(benchmark::State& state, db::Connection& conn) {
    const int articoli = articoliCatalogo();
    std::vector<double> us;
    int i = 0;
    db::Recordset rs;
    for (auto _ : state) {
        // Strides through the catalogue instead of reading neighbouring rows. 7919 is prime, so
        // with a million articles each code is visited once before one repeats.
        i = (i + 7919) % articoli;
        const QString codice = codiceArticolo(i);
        QElapsedTimer t;
        t.start();
        const bool ok = db::ApriRecordset(rs, QStringLiteral("SELECT AR_CODICE, AR_DESCRIZIONE, AR_PREZZO FROM "
                                                             "ARTICOLI WHERE AR_CODICE = ?"),
                                          conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, true, {codice});
        const bool trovato = ok && !rs.eof();
        us.push_back(static_cast<double>(t.nsecsElapsed()) / 1000.0);
        // The benchmark is registered with manual time, which expects seconds, hence the division
        // of the microseconds by a million.
        state.SetIterationTime(us.back() / 1e6);
        if (!trovato) {
            state.SkipWithError("keyed read failed");
            break;
        }
        benchmark::DoNotOptimize(rs.text(QStringLiteral("AR_DESCRIZIONE")));
        rs.close();
    }
    annotaMediana(motoreDi(conn), "BareKeyedRead", riportaPercentili(state, us));
}

// Same manual timing as letturaNuda, around an update of the single row that the fill created.
void commitNudo(benchmark::State& state, db::Connection& conn) {
    std::vector<double> us;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        const bool ok = db::EseguiSQL(conn, QStringLiteral("UPDATE BENCH_COMMIT SET N = N + 1 WHERE ID = ?"), true, {1});
        us.push_back(static_cast<double>(t.nsecsElapsed()) / 1000.0);
        state.SetIterationTime(us.back() / 1e6);
        if (!ok) {
            state.SkipWithError("commit failed");
            break;
        }
    }
    annotaMediana(motoreDi(conn), "BareCommit", riportaPercentili(state, us));
}

void registraMetri(test::Engine engine, const ConnessioneBench& connessione) {
    const std::string n = "/" + test::engineName(engine);
    // The lambda copies connessione, because the benchmark runs long after registraMetri has
    // returned and a reference could dangle by then. A null connection ends the benchmark without
    // an iteration; connessione receives the state and can report the reason there.
    benchmark::RegisterBenchmark(
        ("BareKeyedRead" + n).c_str(),
        [connessione](benchmark::State& state, test::Engine e) {
            if (db::Connection* conn = connessione(state, e)) letturaNuda(state, *conn);
        },
        engine)
        ->UseManualTime()
        ->Iterations(2000)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(
        ("BareCommit" + n).c_str(),
        [connessione](benchmark::State& state, test::Engine e) {
            if (db::Connection* conn = connessione(state, e)) commitNudo(state, *conn);
        },
        engine)
        ->UseManualTime()
        ->Iterations(300)
        ->Unit(benchmark::kMicrosecond);
}

void stampaRapporti() {
    for (const auto& [motore, m] : mediane()) {
        const auto lettura = m.find("BareKeyedRead");
        const auto commit = m.find("BareCommit");
        std::fprintf(stderr, "%s: medians, as ratios to the bare keyed read and the bare commit of this run\n",
                     motore.c_str());
        for (const auto& [nome, us] : m) {
            std::fprintf(stderr, "  %-32s %12.1f us", nome.c_str(), us);
            if (lettura != m.end() && lettura->second > 0)
                std::fprintf(stderr, "  %10.1fx read", us / lettura->second);
            if (commit != m.end() && commit->second > 0)
                std::fprintf(stderr, "  %8.2fx commit", us / commit->second);
            std::fprintf(stderr, "\n");
        }
    }
}

// Gives a source for a FROM clause with one column i, running from 0 to ultimo inclusive: 4 yields
// five rows. SQLite gets a recursive query in place of generate_series.
QString serieNumeri(test::Engine engine, int ultimo) {
    const QString sorgente =
        engine == test::Engine::PostgreSQL
            ? QStringLiteral("generate_series(0, %1) i")
            : QStringLiteral("(WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM n WHERE i < %1) SELECT i FROM n)");
    return sorgente.arg(ultimo);
}

// secondi is an SQL expression, not a number, and is put in brackets so that its operators bind
// first. With i * 210 and i = 2 the result is 00:07:00 on 1 January. SQLite yields text,
// PostgreSQL a timestamp.
QString secondiDal2025(test::Engine engine, const QString& secondi) {
    return engine == test::Engine::PostgreSQL
               ? QStringLiteral("(TIMESTAMP '2025-01-01 00:00:00' + (%1) * INTERVAL '1 second')").arg(secondi)
               : QStringLiteral("datetime('2025-01-01 00:00:00', '+' || (%1) || ' seconds')").arg(secondi);
}

namespace {
// A memory line of the process's status ("VmRSS:", "VmHWM:") in KiB.
long voceStato(const char* voce) {
    QFile f(QStringLiteral("/proc/self/status"));
    // Where the system has no such file the result is 0, the same as for an entry that is not
    // found.
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray chiave(voce);
    // Read in one go, since files under /proc report a size of 0. From a line such as VmRSS:
    // 123456 kB the key is cut off, the blanks are trimmed and the first word gives 123456.
    for (const QByteArray& riga : f.readAll().split('\n'))
        if (riga.startsWith(chiave))
            return riga.mid(chiave.size()).trimmed().split(' ').value(0).toLong();
    return 0;
}
} // namespace

long memoriaResidente() { return voceStato("VmRSS:"); }

long piccoMemoria() { return voceStato("VmHWM:"); }

// Writing 5 makes Linux reset the peak to the current resident size, so a following piccoMemoria
// covers only what happens after this call. If the file cannot be opened nothing is reported and
// the old peak remains.
void azzeraPiccoMemoria() {
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

} // namespace bn::bench
