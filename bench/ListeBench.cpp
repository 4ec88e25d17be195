// The lists window's reports and labels on the till's catalogue (one million
// articles, here in 1,000 categories with one of 20,000 articles), a year of
// purchases and sales and an inventory of every article, both engines
// (PostgreSQL when BN_TEST_PG names a server):
//   BareKeyedRead, BareCommit  the yardsticks of the same run;
//   PriceList          the 20,000-article category's price list (/0) and the
//                      whole catalogue's (/1), with the peak memory each read
//                      takes and a digest of its rows;
//   StockAtDate        the stock at a date after the inventory;
//   InventoryDiffs     the inventory's differences;
//   LabelsEscPos       1,000 label printer labels built (module filled, bytes);
//   PageLabelsPdf      1,000 page labels from the sample definition to PDF;
//   GridXlsx           a 100,000-row grid written to .xlsx.
// BN_BENCH_ARTICLES makes the catalogue smaller for quick runs; with
// BN_BENCH_KEEP=1 the PostgreSQL database stays on the server.
//
//   BN_BUILD_DIR=build-release BN_BUILD_TYPE=Release scripts/build --target bn_bench_liste
//   BN_TEST_PG="host=127.0.0.1 port=... user=postgres" build-release/bench/bn_bench_liste
#include "base/Clock.h"
#include "base/SystemMessageBox.h"
#include "bench/Catalogo.h"
#include "components/vistora/VantuPreview.h"
#include "components/vistora/frmReport.h"
#include "core/ProgramState.h"
#include "core/StoreRecord.h"
#include "reports/lists/Etichette.h"
#include "reports/lists/EsportaXlsx.h"
#include "reports/lists/GrigliaReport.h"
#include "reports/lists/ReportListe.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QPrinter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <map>
#include <memory>

using namespace bn;

namespace {

// Articles numbered below this go into the single large category 'GRAN': 0 to 19,999.
constexpr int kCategoria = 20000;
constexpr int kDocumenti = 60000; // purchases and sales of 2025, five rows each
// The moment written on both inventory documents and asked for again by BM_InventoryDiffs, so the
// two must stay the same value. It lies halfway through the movements, leaving some on either side
// of the count.
const QDateTime kInventario(QDate(2025, 7, 1), QTime(10, 0));

// Holds the PDF and the spreadsheet; created on first use and removed with its contents when the
// program ends.
QTemporaryDir& cartella() {
    static QTemporaryDir d;
    return d;
}

// Builds the shop inside the database with INSERT ... SELECT, so that no row passes through this
// program. The two engines differ in number series, date arithmetic and zero padding, and the
// expressions prepared first hide that from the statements.
void riempi(db::Connection& conn, test::Engine engine) {
    const auto serie = [engine](int ultimo) { return bench::serieNumeri(engine, ultimo); };
    const auto quando = [engine](const QString& secondi) { return bench::secondiDal2025(engine, secondi); };
    const int articoli = bench::articoliCatalogo();
    // Turns a code back into its number: 'A0001234' gives 1234.
    const QString numero = QStringLiteral("CAST(SUBSTR(AR_CODICE, 2) AS INTEGER)");
    // Builds a code from a number, padded to seven digits: 42 gives 'A0000042' on both engines.
    // The %1 stays open here and is filled where the movement rows are written.
    const QString codice = engine == test::Engine::PostgreSQL
                               ? QStringLiteral("'A' || LPAD(CAST(%1 AS TEXT), 7, '0')")
                               : QStringLiteral("'A' || SUBSTR('0000000' || (%1), -7, 7)");
    // Each statement on its own: one transaction over millions of rows
    // needs a statement journal larger than the embedded engine's temporary
    // space here.
    conn.execute(QStringLiteral("UPDATE ARTICOLI SET AR_CATMER1 = CASE WHEN %1 < %2 THEN 'GRAN' ELSE "
                                "'K' || (%1 % 999) END")
                     .arg(numero)
                     .arg(kCategoria));
    // Five pieces of every article, the quantity that the first inventory document takes away
    // again.
    conn.execute(QStringLiteral("INSERT INTO MAGAZZINO (MG_CODPV, MG_NUMMAG, MG_CODART, MG_SPECIF1, MG_SPECIF2, "
                                "MG_Q_ESI, MG_C_MED) SELECT 'NEG1', 0, AR_CODICE, '', '', 5, 2 FROM ARTICOLI"));
    // Documents 1..kDocumenti: purchases (even) and sales (odd) through 2025.
    conn.execute(QStringLiteral("INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_ID, TV_DATORA, TV_DATDOC, TV_TIPODOC, "
                                "TV_CAUSALE, TV_NUMDOC) SELECT 'NEG1', i + 1, %1, %1, 'D', CASE WHEN i % 2 = 0 THEN "
                                "'AQ' ELSE 'VE' END, i + 1 FROM %2")
                     .arg(quando(QStringLiteral("i * 525")))
                     .arg(serie(kDocumenti - 1)));
    // The series is laid across the documents: i = 120,001 gives document 2, row 3. The sign
    // follows the parity of i, as the reason code of the headers does, so i = 0 is document 1, a
    // purchase of 3 pieces, and i = 1 is document 2, a sale of 1.
    conn.execute(QStringLiteral("INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_TIPO, RV_CODART, "
                                "RV_SPECIF1, RV_SPECIF2, RV_QUANTITA, RV_COSTO) SELECT 'NEG1', i % %1 + 1, i / %1 + 1, "
                                "'A', %2, '', '', CASE WHEN (i % %1) % 2 = 0 THEN 3 ELSE -1 END, 2 FROM %3")
                     .arg(kDocumenti)
                     .arg(codice.arg(QStringLiteral("CAST(i AS BIGINT) * 7919 % %1").arg(articoli)))
                     .arg(serie(kDocumenti * 5 - 1)));
    // The inventory of every article: the replaced stock and the count.
    for (const auto& [id, causale, quantita] :
         {std::tuple{kDocumenti + 1, "AI", "-5 + 0 * %1"}, std::tuple{kDocumenti + 2, "CI", "4 + %1 % 3"}}) {
        // The documents come right after the last movement, as 60,001 and 60,002. The first
        // removes 5 pieces of each article and the second loads 4, 5 or 6 by the article's number:
        // article 6 ends one short, 7 even and 8 one over. The "0 * %1" in the first formula gives
        // the later arg() call a place to fill.
        conn.execute(QStringLiteral("INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_ID, TV_DATORA, TV_DATDOC, "
                                    "TV_TIPODOC, TV_CAUSALE, TV_NUMDOC) VALUES ('NEG1', ?, ?, ?, 'D', ?, 1)"),
                     {id, kInventario, kInventario, QString::fromLatin1(causale)});
        // One row per article; the row number is the article's number plus one, which keeps it
        // unique within the document.
        conn.execute(QStringLiteral("INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_TIPO, RV_CODART, "
                                    "RV_SPECIF1, RV_SPECIF2, RV_QUANTITA, RV_COSTO) SELECT 'NEG1', %1, %2 + 1, 'A', "
                                    "AR_CODICE, '', '', %3, 2 FROM ARTICOLI")
                         .arg(id)
                         .arg(numero)
                         .arg(QString::fromLatin1(quantita).arg(numero)));
    }
    // The update of the categories left a dead version of each article row in PostgreSQL, so the
    // tables are vacuumed as well as analysed. VACUUM cannot run inside a transaction block, so no
    // transaction may be open here.
    conn.execute(engine == test::Engine::PostgreSQL ? QStringLiteral("VACUUM ANALYZE") : QStringLiteral("ANALYZE"));
}

// One shop per engine, built on demand by negozio() and shared by the benchmarks. It is a global,
// so main() empties it before the application object is destroyed.
std::map<int, std::unique_ptr<bench::Catalogo>> negozi;

// Gives the shop of the engine in argument 0, building it on the first request, before the
// caller's timed loop starts. An engine without a connection stays in the map too, so its
// benchmarks are skipped without trying again.
bench::Catalogo* negozio(benchmark::State& state) {
    const auto engine = static_cast<test::Engine>(state.range(0));
    auto& n = negozi[static_cast<int>(engine)];
    if (!n) {
        n = bench::costruisciCatalogo(engine);
        if (n->conn) {
            QElapsedTimer t;
            t.start();
            riempi(*n->conn, engine);
            std::fprintf(stderr, "%s: categories, stock, a year of movements and an inventory built in %.1f s\n",
                         test::engineName(engine).c_str(), t.elapsed() / 1000.0);
        }
    }
    state.SetLabel(test::engineName(engine));
    if (!n->conn) {
        state.SkipWithError(n->tdb.problem().toStdString().c_str());
        return nullptr;
    }
    // Must match the store code written by riempi(), or the reports would look for another store's
    // rows.
    gCodPV = QStringLiteral("NEG1");
    gFormatoValuta = QStringLiteral("#,##0.00");
    return n.get();
}

// The big category's (range 1 = 0) or the whole catalogue's price list; the
// rows' digest goes to stderr, to compare the list of two builds.
void BM_PriceList(benchmark::State& state) {
    bench::Catalogo* n = negozio(state);
    if (!n)
        return;
    const QString categoria = state.range(1) == 0 ? QStringLiteral("GRAN") : QString();
    // The peak is reset after the shop has been built and before the starting level is read, so
    // rss_mb is the growth caused by the reading and not by the building.
    bench::azzeraPiccoMemoria();
    const long prima = bench::memoriaResidente();
    QByteArray impronta;
    int64_t righe = 0;
    for (auto _ : state) {
        // Digest and row count start afresh in each pass; carried over, they would depend on the
        // number of passes.
        QCryptographicHash h(QCryptographicHash::Sha1);
        righe = 0;
        // The rows go into the digest one at a time and are not kept here, so the memory measured
        // is that of the reader itself.
        const bool letto = liste::CaricaListino(*n->conn, categoria, QString(), [&](liste::RigaListino&& r) {
            // The empty last field closes each row with a '|', so that the end of one row cannot
            // merge with the start of the next. The digest also changes with the order of the
            // rows.
            h.addData(QStringList{r.codice, r.descrizione, liste::TestoImporto(r.costo), liste::TestoImporto(r.costoMedio),
                                   liste::TestoImporto(r.prezzo), QString()}
                          .join(QLatin1Char('|'))
                          .toUtf8());
            ++righe;
        });
        if (!letto)
            state.SkipWithError("price list failed");
        impronta = h.result().toHex();
    }
    state.counters["rows"] = static_cast<double>(righe);
    state.counters["rss_mb"] = static_cast<double>(bench::piccoMemoria() - prima) / 1024.0;
    // Written to stderr to stay out of the results table, which the library prints on stdout.
    std::fprintf(stderr, "PriceList/%s/%d rows digest %s\n", test::engineName(n->tdb.engine()).c_str(),
                 static_cast<int>(state.range(1)), impronta.constData());
}

void BM_StockAtDate(benchmark::State& state) {
    bench::Catalogo* n = negozio(state);
    if (!n)
        return;
    liste::ReportMagazzino r;
    for (auto _ : state) {
        // Each pass starts from an empty report, so rows left by the previous one cannot add to
        // the count.
        r = {};
        // The date is three months after the inventory, so the answer has both a count to start
        // from and later movements to add.
        if (!liste::GiacenzeInData(*n->conn, QDate(2025, 9, 30), liste::Costo::Medio, r))
            state.SkipWithError("stock failed");
    }
    state.counters["rows"] = static_cast<double>(r.righe.size());
}

void BM_InventoryDiffs(benchmark::State& state) {
    bench::Catalogo* n = negozio(state);
    if (!n)
        return;
    liste::ReportMagazzino r;
    for (auto _ : state) {
        r = {};
        // Asks for the exact moment written on the two inventory documents.
        if (!liste::DifferenzeInventariali(*n->conn, kInventario, liste::Costo::Medio, r))
            state.SkipWithError("differences failed");
    }
    state.counters["rows"] = static_cast<double>(r.righe.size());
}

// The labels are computed from the index alone, so the label benchmarks need no database and run
// even where no engine is available.
std::vector<etichette::RigaEtichetta> etichette1000() {
    std::vector<etichette::RigaEtichetta> righe;
    for (int i = 0; i < 1000; ++i)
        righe.push_back({bench::codiceArticolo(i), QStringLiteral("Articolo di prova numero %1").arg(i), {}, {},
                         QStringLiteral("1"), QStringLiteral("12,50"), {}, {}, bench::barcodePrincipale(i)});
    return righe;
}

void BM_LabelsEscPos(benchmark::State& state) {
    const std::vector<etichette::RigaEtichetta> righe = etichette1000();
    const QString modulo = QStringLiteral(BN_LISTS_MODELLI "/label.esp");
    qint64 byte = 0;
    for (auto _ : state) {
        // Reset in each pass, so the counter is the size of one job of 1,000 labels.
        byte = 0;
        // Read once for the job, as the print does.
        const etichette::ModuloLetto m = etichette::LeggiModuloESCPOS(modulo);
        for (const etichette::RigaEtichetta& r : righe)
            byte += etichette::ByteModulo(etichette::RiempiModulo(m.modulo, r, false)).size();
    }
    state.counters["bytes"] = static_cast<double>(byte);
}

void BM_PageLabelsPdf(benchmark::State& state) {
    const std::vector<etichette::RigaEtichetta> righe = etichette1000();
    const QString pdf = cartella().filePath(QStringLiteral("etichette.pdf"));
    // Stands in for the system's printers: a single printer named PDF is offered, and its set-up
    // step turns the job into a file. The hooks are global, so they are cleared at the end of the
    // function.
    vistora::setPrinterHooks({[] { return QStringList{QStringLiteral("PDF")}; }, [] { return QStringLiteral("PDF"); },
                              [pdf](QPrinter& p, const QString&) {
                                  p.setOutputFormat(QPrinter::PdfFormat);
                                  p.setOutputFileName(pdf);
                              }});
    vistora::VantuPreview preview;
    preview.setFile(QStringLiteral(BN_LISTS_MODELLI "/barcode.mod"));
    preview.setShowPreview(false);
    etichette::ContatorePagina contatore;
    // Printing starts again from the first label in each pass; without this the second pass would
    // go on from where the first one ended.
    QObject::connect(&preview, &vistora::VantuPreview::BeforePrintStart, [&] { contatore = {}; });
    // Called for each body line: the counter says which label comes next, and fine tells the print
    // that it is the last one. The fields of that label are then written into the body; note that
    // SetModuloStampa takes the value before the field name.
    QObject::connect(&preview, &vistora::VantuPreview::BeforePrintBodyLine, [&](vistora::Body& corpo, bool& fine) {
        const etichette::EtichettaPagina e = contatore.prossima(righe);
        fine = e.ultima;
        for (const auto& [campo, valore] : etichette::CampiPagina(righe[static_cast<size_t>(e.riga)], false))
            preview.SetModuloStampa(valore, campo, &corpo);
    });
    for (auto _ : state)
        if (!preview.PrintReport())
            state.SkipWithError("the print failed");
    // The passes write to the same file, so this is the size of one job.
    state.counters["pdf_kb"] = static_cast<double>(QFile(pdf).size()) / 1024.0;
    vistora::setPrinterHooks({});
}

// A stock report's grid as the export reads it.
class Griglia final : public FonteRighe {
public:
    int righe() const override { return 100000; }
    // Computes each cell when asked, so no grid of 100,000 rows has to sit in memory beside the
    // export being measured. Row 1234 has 10 in stock (1234 % 17) and the value "234,50".
    QVariant valore(int riga, const QString& chiave) const override {
        if (chiave == QLatin1String("codice"))
            return bench::codiceArticolo(riga);
        if (chiave == QLatin1String("descrizione"))
            return QStringLiteral("Articolo di prova numero %1").arg(riga);
        if (chiave == QLatin1String("giacenza"))
            return riga % 17;
        // Reached by any key not tested above, which here is "valore".
        return QStringLiteral("%1,50").arg(riga % 1000);
    }
};

void BM_GridXlsx(benchmark::State& state) {
    const Griglia g;
    // The keys must match those compared in Griglia::valore(); a misspelt one would silently get
    // the value column's text.
    const ColonneExport colonne{{QStringLiteral("codice"), QStringLiteral("A")},
                                {QStringLiteral("descrizione"), QStringLiteral("A")},
                                {QStringLiteral("giacenza"), QStringLiteral("N")},
                                {QStringLiteral("valore"), QStringLiteral("N")}};
    const QString p = cartella().filePath(QStringLiteral("griglia.xlsx"));
    for (auto _ : state)
        ScriviXlsx(p, g, colonne);
    state.counters["xlsx_kb"] = static_cast<double>(QFile(p).size()) / 1024.0;
}

void BM_BareKeyedRead(benchmark::State& state) {
    if (bench::Catalogo* n = negozio(state))
        bench::letturaNuda(state, *n->conn);
}

void BM_BareCommit(benchmark::State& state) {
    if (bench::Catalogo* n = negozio(state))
        bench::commitNudo(state, *n->conn);
}

// Adds one run per engine, with the engine as argument 0, where negozio() reads it. A Unit()
// chained after Apply() replaces the milliseconds set here, as the two yardsticks do.
void motori(benchmark::internal::Benchmark* b) {
    b->Arg(static_cast<int>(test::Engine::SQLite))->Arg(static_cast<int>(test::Engine::PostgreSQL));
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_BareKeyedRead)->Apply(motori)->UseManualTime()->Iterations(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareCommit)->Apply(motori)->UseManualTime()->Iterations(300)->Unit(benchmark::kMicrosecond);
// Four runs: each engine with the large category (0) and with the whole catalogue (1).
BENCHMARK(BM_PriceList)
    ->ArgsProduct({{static_cast<int>(test::Engine::SQLite), static_cast<int>(test::Engine::PostgreSQL)}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_StockAtDate)->Apply(motori)->Iterations(3);
BENCHMARK(BM_InventoryDiffs)->Apply(motori)->Iterations(3);
// No fixed number of iterations: the job is short enough for the library to choose one.
BENCHMARK(BM_LabelsEscPos)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageLabelsPdf)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GridXlsx)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    Clock::cacheLocalTimeZone();
    // Has to come before the application object, which picks its platform while it is built.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Message boxes are answered from code, so no dialog can hold up an unattended run.
    setSystemMessageHandler([](const SystemMessage& m) { return giveUpAnswer(m.buttons); });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // BN_BENCH_KEEP leaves the server database behind, to read the plans.
    if (qEnvironmentVariableIsSet("BN_BENCH_KEEP")) {
        // Releasing the pointers keeps the destructors from running, so the databases stay as they
        // are; the clear() that follows then finds empty entries.
        for (auto& [engine, n] : negozi) {
            if (n && n->conn)
                std::fprintf(stderr, "kept: %s\n", qPrintable(n->conn->connectionString()));
            (void)n.release();
        }
    }
    // The databases close while the application still exists.
    negozi.clear();
    return 0;
}
