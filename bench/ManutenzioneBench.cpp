// The maintenance programs on a busy shop's database file: 300,000 documents
// of 10 rows (3 million rows) spread over three years.
// - PlainCopy: the consistent backup copy of the file (the yardstick);
// - CompattoreAutomatic: what "compattore /A" does at every exit (the
//   compaction pass); target within 3x PlainCopy;
// - ArchivoraOneYear: the oldest of the three years moved out; target within
//   5x PlainCopy. Its counter locked_s is how long the document tables stay
//   locked (from before the copy to the end of the run).
// BN_BENCH_SCALE (a divisor, default 1) makes the database smaller.
#include "base/Clock.h"
#include "core/DatabaseBackup.h"
#include "core/ProgramState.h"
#include "db/Connection.h"
#include "db/ConnectionString.h"
#include "db/schema/NewDatabase.h"
#include "tools/archivora/Storicizza.h"
#include "tools/compattore/Compattazione.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace bn {
namespace {

struct Dati {
    QTemporaryDir dir;
    QString file;
};

int scala() {
    const int s = qEnvironmentVariableIntValue("BN_BENCH_SCALE");
    return s > 0 ? s : 1;
}

Dati& dati() {
    static std::unique_ptr<Dati> d;
    if (d) return *d;
    d = std::make_unique<Dati>();
    d->file = d->dir.filePath("Banconova.db");
    const int documenti = 300000 / scala();
    db::Connection c;
    db::ConnectionString cs(db::sqliteConnectionString(d->file));
    cs.set("Create", "yes");
    c.open(cs.toString());
    db::UpgradeContext ctx;
    ctx.codPV = "01";
    if (!db::schema::prepareDatabase(c, ctx).ok) throw std::runtime_error("schema");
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
        c.execute("INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_TIPO, RV_CODART, RV_SPECIF1, RV_SPECIF2, "
                  "RV_DESCRIZIONE, RV_QUANTITA, RV_PREZZO, RV_UMOD) "
                  "SELECT '01', t.TV_ID, k.k * 100, 'A', printf('ART%05d', (t.TV_ID * 7 + k.k * 13) % 5000 + 1), '', "
                  "'', 'Articolo venduto', CASE WHEN t.TV_CAUSALE = 'AQ' THEN 20 ELSE 1 END, 1.5, t.TV_DATORA "
                  "FROM MOVIMENTI_TESTATE t CROSS JOIN (WITH RECURSIVE k(k) AS (SELECT 1 UNION ALL SELECT k + 1 "
                  "FROM k WHERE k < 10) SELECT k FROM k) k");
        t.commit();
    }
    c.close();
    return *d;
}

QString copiaDiLavoro(const QString& nome) {
    const QString file = dati().dir.filePath(nome);
    QFile::remove(file);
    QFile::copy(dati().file, file);
    return file;
}

void PlainCopy(benchmark::State& state) {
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
    io.chiedi = [](const QString& t, int) {
        std::fprintf(stderr, "%s\n", qPrintable(t));
        return 1;
    };
    for (auto _ : state) {
        state.PauseTiming();
        const QString file = copiaDiLavoro("compatta.db");
        state.ResumeTiming();
        if (compattore::passoCompattazione(file, true, io) != compattore::Esito::Fatto)
            state.SkipWithError("compaction");
    }
}

void ArchivoraOneYear(benchmark::State& state) {
    double bloccato = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString file = copiaDiLavoro("archivia.db");
        QDir(dati().dir.filePath("STORICI")).removeRecursively();
        {
            // The operator who may run it.
            db::Connection c;
            c.open(db::sqliteConnectionString(file));
            c.execute("DELETE FROM OPERATORI");
            c.execute("INSERT INTO OPERATORI (OP_USERNAME, OP_PASSWORD, OP_ADMIN) VALUES ('MARIO', 'X', 1)");
        }
        archivora::Parametri p;
        p.connectionString = db::sqliteConnectionString(file);
        p.cartellaStorici = dati().dir.filePath("STORICI");
        p.nome = "STORICO_AL_2023_01_01";
        p.giorno = QDate(2023, 1, 1);
        p.codPV = "01";
        p.operatore = "MARIO";
        QElapsedTimer dallaCopia;
        p.passo = [&](const QString& s) {
            if (s == "copia") dallaCopia.start();
        };
        state.ResumeTiming();
        if (archivora::storicizza(p) != archivora::Esito::Fatto) state.SkipWithError("archive");
        bloccato = dallaCopia.elapsed() / 1000.0;
    }
    state.counters["locked_s"] = bloccato;
}

BENCHMARK(PlainCopy)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(CompattoreAutomatic)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ArchivoraOneYear)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
} // namespace bn

int main(int argc, char** argv) {
    bn::Clock::cacheLocalTimeZone();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bn::CreaOggettiGlobali();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
