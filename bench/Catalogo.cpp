#include "bench/Catalogo.h"

#include "core/IniFile.h"
#include "core/ProgramState.h"
#include "core/StoreRecord.h"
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

void riempiSqlite(db::Connection& conn) {
    const int articoli = articoliCatalogo();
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
    inserisci(conn, "INSERT INTO FIDVALORI (FI_ARTICOLO, FI_SCONTO, FI_PUNTI) VALUES (?,5,1)", articoli / 10,
              [](QSqlQuery& q, int i) { q.bindValue(0, codiceArticolo(i * 10)); });
    inserisci(
        conn,
        "INSERT INTO BARCODE (BC_BARCODE, BC_ARTICOLO, BC_SPEC1, BC_SPEC2, BC_QUANTITA) VALUES (?,?,'','',1)",
        barcodeUlterioriCatalogo(), [](QSqlQuery& q, int j) {
            q.bindValue(0, barcodeUlteriore(j));
            q.bindValue(1, codiceArticolo(j / 2));
        });
    tx.commit();
    esegui(conn, "CREATE TABLE BENCH_COMMIT (ID INTEGER PRIMARY KEY, N INTEGER)");
    esegui(conn, "INSERT INTO BENCH_COMMIT (ID, N) VALUES (1, 0)");
}

void riempiPostgres(db::Connection& conn) {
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
                     .arg(barcodeUlterioriCatalogo() - 1));
    tx.commit();
    esegui(conn, "CREATE TABLE BENCH_COMMIT (ID INTEGER PRIMARY KEY, N INTEGER)");
    esegui(conn, "INSERT INTO BENCH_COMMIT (ID, N) VALUES (1, 0)");
    // What the server's own background analysis does after a bulk load.
    esegui(conn, "ANALYZE");
}

QTemporaryDir& cartellaDati() {
    static QTemporaryDir dir;
    return dir;
}

} // namespace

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

QString codiceArticolo(int i) {
    return QStringLiteral("A%1").arg(i, 7, 10, QLatin1Char('0'));
}
QString barcodePrincipale(int i) {
    return QStringLiteral("80%1").arg(i, 11, 10, QLatin1Char('0'));
}
QString barcodeUlteriore(int j) {
    return QStringLiteral("70%1").arg(j, 11, 10, QLatin1Char('0'));
}

std::unique_ptr<Catalogo> costruisciCatalogo(test::Engine engine) {
    auto c = std::make_unique<Catalogo>(engine);
    if (!c->tdb.problem().isEmpty()) return c;
    c->conn = c->tdb.connect();
    db::UpgradeContext ctx;
    ctx.codPV = gCodPV;
    const db::UpgradeResult r = db::schema::prepareDatabase(*c->conn, ctx);
    if (!r.ok) throw std::runtime_error(r.errorText.toStdString());
    QElapsedTimer t;
    t.start();
    if (engine == test::Engine::SQLite)
        riempiSqlite(*c->conn);
    else
        riempiPostgres(*c->conn);
    std::fprintf(stderr, "%s: catalogue of %d articles and %d barcodes built in %.1f s\n",
                 test::engineName(engine).c_str(), articoliCatalogo(), barcodeUlterioriCatalogo(),
                 t.elapsed() / 1000.0);
    return c;
}

void preparaNegozio() {
    gDataPath = cartellaDati().path() + QLatin1Char('/');
    gIniFile = gDataPath + QStringLiteral("banconova.ini");
    writeProfileString("CONFIG", "SOSTITUZIONIBARCODE", QString::fromUtf8("219§-,?§_"), gIniFile);
    for (int i = 0; i < 30; ++i)
        writeProfileString("CONFIG", QStringLiteral("CHIAVE%1").arg(i), QStringLiteral("valore %1").arg(i),
                           gIniFile);
    gCodPV = QStringLiteral("NEG1");
}

double riportaPercentili(benchmark::State& state, std::vector<double>& us) {
    if (us.empty()) return 0;
    std::sort(us.begin(), us.end());
    state.counters["p50_us"] = us[us.size() / 2];
    state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
    return us[us.size() / 2];
}

QString serieNumeri(test::Engine engine, int ultimo) {
    const QString sorgente =
        engine == test::Engine::PostgreSQL
            ? QStringLiteral("generate_series(0, %1) i")
            : QStringLiteral("(WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM n WHERE i < %1) SELECT i FROM n)");
    return sorgente.arg(ultimo);
}

QString secondiDal2025(test::Engine engine, const QString& secondi) {
    return engine == test::Engine::PostgreSQL
               ? QStringLiteral("(TIMESTAMP '2025-01-01 00:00:00' + (%1) * INTERVAL '1 second')").arg(secondi)
               : QStringLiteral("datetime('2025-01-01 00:00:00', '+' || (%1) || ' seconds')").arg(secondi);
}

long memoriaResidente() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& riga : f.readAll().split('\n'))
        if (riga.startsWith("VmRSS:"))
            return riga.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

} // namespace bn::bench
