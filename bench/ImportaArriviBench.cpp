// The arrivals import on the catalogue of one million articles, both engines
// (PostgreSQL runs when BN_TEST_PG names a server), offscreen: a 2,000-row
// delivery file (a text file of the data folder) with 300 new articles,
// 200 new sizes and 2,000 new barcodes, the rest of its rows existing
// articles:
//   Grid    the file read by its preset into the window's grid;
//   Write   the run that writes its articles, sizes, links and barcodes
//           (one transaction a record), the file's new rows removed again
//           between the runs.
// Each reports the median and 99th percentile of the whole call (p50_us,
// p99_us). BN_BENCH_ARTICLES makes the catalogue smaller for quick runs.
//
//   BN_BUILD_DIR=build-release BN_BUILD_TYPE=Release scripts/build --target bn_bench_importa_arrivi
//   BN_TEST_PG="host=127.0.0.1 port=... user=postgres" build-release/bench/bn_bench_importa_arrivi
#include "base/Clock.h"
#include "base/SystemMessageBox.h"
#include "bench/Catalogo.h"
#include "core/ProgramState.h"
#include "import/arrivals/AssociazioniArrivi.h"
#include "import/arrivals/ScritturaArrivi.h"
#include "import/arrivals/SorgenteArrivi.h"
#include "widgets/KeyedGrid.h"

#include <QApplication>
#include <QFile>
#include <benchmark/benchmark.h>
#include <chrono>
#include <map>
#include <memory>

using namespace bn;

namespace {

using Orologio = std::chrono::steady_clock;
// Writes one delivery file to the data folder and reads it back through the same preset in two
// ways: into a grid on screen, or through the writing run into the database. Both ways take their
// catalogue from a map by engine, built on first request, and time each call by hand, so
// preparation stays out of the figures. Before each writing run the rows added by the previous one
// are deleted, or the new articles would already exist. The catalogues are released before the
// application object goes.
constexpr int kRighe = 2000;
// Each new article takes two rows, so these fill the first 600 rows of the file; twice this number
// must not exceed kRighe, or the final count in Write could not be met.
constexpr int kNuoviArticoli = 300;
constexpr int kNuoveTaglie = 200;

// Never asked: the preset maps no association column.
class NessunaDomanda : public Abbinatore {
public:
    Abbinamento abbina(TipoAssociazione, const QString&, const QVariant&) override { return {}; }
};

// Each entry holds type, field and value. For V the value is the file's column counted from 0,
// matching the heading in scriviFile(): AR_CODICE is 0 and QUANTITA is 6. For F it is a value such
// as pz used in place of a column.
PresetArrivi preset() {
    PresetArrivi p;
    p.fileType = QStringLiteral("TXT");
    p.fileSeparator = QStringLiteral(";");
    p.fileHasHeading = 1;
    const char* campi[][3] = {
        {"V", "AR_CODICE", "0"},      {"V", "AR_DESCRIZIONE", "1"}, {"V", "SP1_DESCRIZIONE", "2"},
        {"F", "SP2_DESCRIZIONE", ""}, {"V", "BC_BARCODE", "3"},     {"F", "AR_BARCODE", ""},
        {"V", "AR_COSTO", "4"},       {"V", "AR_PREZZO", "5"},      {"V", "QUANTITA", "6"},
        {"F", "AR_CODIVA", "1"},      {"F", "AR_REPARTO", "1"},     {"F", "AR_CATMER1", ""},
        {"F", "AR_CATMER2", ""},      {"F", "AR_UDM_VEN", "pz"},    {"F", "AR_UDM_ACQ", "pz"},
    };
    for (const auto& c : campi)
        p.fields.Add(QString::fromLatin1(c[1]), QString::fromLatin1(c[0]), QString::fromLatin1(c[2]), {}, {});
    // The table above gives 15 fields, so this adds NOTA16 to NOTA22 and brings the preset to 22.
    for (int i = p.fields.Count() + 1; i <= 22; ++i)
        p.fields.Add(QStringLiteral("NOTA%1").arg(i), QStringLiteral("F"), QStringLiteral("x"), {}, {});
    return p;
}

// Two rows for each new article, then existing ones.
QString scriviFile() {
    const QString percorso = gDataPath + QStringLiteral("consegna.txt");
    QFile f(percorso);
    if (!f.open(QIODevice::WriteOnly)) throw std::runtime_error("consegna.txt");
    f.write("codice;descrizione;taglia;barcode;costo;prezzo;quantita\r\n");
    for (int r = 0; r < kRighe; ++r) {
        // Integer division pairs the rows: 0 and 1 share N00000, 598 and 599 share N00299. From
        // row 600 on existing numbers are used, starting at 600 * 37 + 11 = 22211 and ending at
        // 73974.
        const QString codice = r < 2 * kNuoviArticoli
                                   ? QStringLiteral("N%1").arg(r / 2, 5, 10, QLatin1Char('0'))
                                   : bench::codiceArticolo(r * 37 + 11);
        // Row 600 gets size 0, barcode 9900000000600, cost 1,50, price 42,90 and quantity 6. The
        // barcode holds the row number, so no two rows share one, and its 99 prefix is what
        // togliNuovi() looks for.
        f.write(QStringLiteral("%1;Articolo %2;Taglia bench %3;99%4;%5,50;%6,90;%7\r\n")
                    .arg(codice)
                    .arg(r)
                    .arg(r % kNuoveTaglie)
                    .arg(r, 11, 10, QLatin1Char('0'))
                    .arg(r % 50 + 1)
                    .arg(r % 80 + 2)
                    .arg(r % 7 + 1)
                    .toLatin1());
    }
    return percorso;
}

// Recognises the file's rows only by their prefixes: sizes starting with Taglia bench, barcodes
// with 99, codes with N. Change a prefix in scriviFile() and it must change here too.
void togliNuovi(db::Connection& conn) {
    db::Transaction tx(conn);
    // The links go before the sizes, because the subquery finds them through SPEC1 rows that the
    // next statement removes.
    conn.execute(
        "DELETE FROM ARTSPEC1 WHERE AS1_SPEC1 IN (SELECT SP1_ID FROM SPEC1 WHERE SP1_DESCRIZIONE LIKE "
        "'Taglia bench%')");
    conn.execute("DELETE FROM SPEC1 WHERE SP1_DESCRIZIONE LIKE 'Taglia bench%'");
    conn.execute("DELETE FROM BARCODE WHERE BC_BARCODE LIKE '99%'");
    conn.execute("DELETE FROM ARTICOLI WHERE AR_CODICE LIKE 'N%'");
    tx.commit();
}

std::map<int, std::unique_ptr<bench::Catalogo>>& cataloghi() {
    static std::map<int, std::unique_ptr<bench::Catalogo>> c;
    return c;
}

// An engine that cannot be reached keeps its entry without a connection, so later benchmarks are
// skipped without trying to build it again.
bench::Catalogo* catalogo(benchmark::State& state, test::Engine engine) {
    auto& c = cataloghi()[static_cast<int>(engine)];
    if (!c) c = bench::costruisciCatalogo(engine);
    if (!c->conn) {
        state.SkipWithError(c->tdb.problem().toUtf8().constData());
        return nullptr;
    }
    return c.get();
}

void Grid(benchmark::State& state, test::Engine engine) {
    // Only decides whether to skip: the loop reads the file and passes no connection on.
    if (!catalogo(state, engine)) return;
    const QString percorso = scriviFile();
    std::vector<double> us;
    for (auto _ : state) {
        const auto t0 = Orologio::now();
        PresetArrivi p = preset();
        KeyedGrid griglia;
        // Twelve columns are created but seven are filled below; the others stay empty and still
        // count in the layout and resizing.
        for (const char* k : {"CODICE", "BARCODE", "DESCRIZIONE", "CODIVA", "REPARTO", "SP1", "SP2", "CM1",
                              "CM2", "COSTO", "PREZZO", "QUANTITA"})
            griglia.addColumn(QString::fromLatin1(k), QString::fromLatin1(k), 80, 0);
        griglia.setUpdatesEnabled(false);
        SorgenteArrivi s;
        if (!s.apri(percorso, p)) state.SkipWithError("file not opened");
        leggiRigheArrivo(s.lettore(), p, [&](const RigaArrivo& r) {
            const int n = griglia.appendRow();
            griglia.setCell(n, QStringLiteral("CODICE"), r.CODICE);
            griglia.setCell(n, QStringLiteral("BARCODE"), r.BARCODE);
            griglia.setCell(n, QStringLiteral("DESCRIZIONE"), r.DESCRIZIONE);
            griglia.setCell(n, QStringLiteral("SP1"), r.SP1);
            griglia.setCell(n, QStringLiteral("COSTO"), r.COSTO);
            griglia.setCell(n, QStringLiteral("PREZZO"), r.PREZZO);
            griglia.setCell(n, QStringLiteral("QUANTITA"), r.QUANTITA);
        });
        griglia.resizeColumnsToContents();
        griglia.setUpdatesEnabled(true);
        if (griglia.rowCount() != kRighe) state.SkipWithError("rows missing");
        us.push_back(std::chrono::duration<double, std::micro>(Orologio::now() - t0).count());
        // Manual time is given in seconds while the samples are in microseconds: 2500 becomes
        // 0.0025.
        state.SetIterationTime(us.back() / 1e6);
    }
    bench::riportaPercentili(state, us);
}

void Write(benchmark::State& state, test::Engine engine) {
    bench::Catalogo* c = catalogo(state, engine);
    if (!c) return;
    db::Connection& conn = *c->conn;
    const QString percorso = scriviFile();
    std::vector<double> us;
    for (auto _ : state) {
        // Runs before the clock starts, so the clean-up is not measured. It is not repeated after
        // the last run, whose articles are counted below.
        togliNuovi(conn);
        PresetArrivi p = preset();
        NessunaDomanda abbina;
        const auto t0 = Orologio::now();
        SorgenteArrivi s;
        if (!s.apri(percorso, p) || !scriviArrivi(conn, p, s.lettore(), abbina, [](const QString&) {}))
            state.SkipWithError("run stopped");
        us.push_back(std::chrono::duration<double, std::micro>(Orologio::now() - t0).count());
        state.SetIterationTime(us.back() / 1e6);
    }
    bench::annotaMediana(test::engineName(engine), "Write", bench::riportaPercentili(state, us));
    const QVariant nuovi = conn.scalar("SELECT COUNT(*) FROM ARTICOLI WHERE AR_CODICE LIKE 'N%'");
    // The 600 rows with N codes must end as exactly 300 articles; any other count means the second
    // row of a pair was not matched to the first, or a write was lost.
    if (nuovi.toInt() != kNuoviArticoli) state.SkipWithError("new articles missing");
}

} // namespace

int main(int argc, char** argv) {
    bn::Clock::cacheLocalTimeZone();
    // Must precede the QApplication, which picks its platform plugin while being constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::preparaNegozio();
    gFormatoValuta = QStringLiteral("#,##0.00");
    // Answers message boxes from code, as nobody is there to press a button and the run would
    // wait.
    setSystemMessageHandler([](const SystemMessage& m) { return giveUpAnswer(m.buttons); });
    for (const test::Engine e : {test::Engine::SQLite, test::Engine::PostgreSQL}) {
        const std::string n = "/" + test::engineName(e);
        bench::registraMetri(e, [](benchmark::State& s, test::Engine m) -> db::Connection* {
            bench::Catalogo* c = catalogo(s, m);
            return c ? c->conn.get() : nullptr;
        });
        // UseManualTime makes the library report the time passed to SetIterationTime rather than
        // that of the whole loop body, which in Write includes the deletions.
        benchmark::RegisterBenchmark(("Grid" + n).c_str(), Grid, e)
            ->UseManualTime()
            ->Iterations(10)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("Write" + n).c_str(), Write, e)
            ->UseManualTime()
            ->Iterations(5)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    bench::stampaRapporti();
    cataloghi().clear();
    return 0;
}
