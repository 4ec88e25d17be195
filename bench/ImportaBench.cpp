// The article import on the till's catalogue (one million articles), both
// engines (PostgreSQL when BN_TEST_PG names a server): a separated price list
// of 100,000 lines, half of them updating articles and half new ones, in
// records a second; the preview of a 100 MB text file and of a 100,000-row
// .xlsx workbook (opening the source and reading its first 101 rows), with
// the memory each takes. BN_BENCH_ARTICLES makes the catalogue smaller.
//
//   BN_BUILD_DIR=build-release BN_BUILD_TYPE=Release scripts/build --target bn_bench_importa
//   BN_TEST_PG="host=127.0.0.1 port=... user=postgres" build-release/bench/bn_bench_importa
#include "bench/Catalogo.h"
#include "base/Clock.h"
#include "core/ProgramState.h"
#include "core/StoreRecord.h"
#include "import/articles/ImportazioneArticoli.h"
#include "import/sources/Origine.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <xlsxwriter.h>

#include <chrono>
#include <map>
#include <memory>

using namespace bn;
using namespace bn::importa;

namespace {

using Orologio = std::chrono::steady_clock;

// Times the article import on generated price lists and the opening of two large sources up to
// their first 101 rows. For the import, a fresh list is written for each run, opened as a source
// and handed to ImportazioneArticoli on a catalogue kept by engine in a shared map. The previews
// need no catalogue: they build their file once in a temporary folder and go through one template
// that receives the opening step as a callable. The catalogues are released before the application
// object is destroyed.
std::map<int, std::unique_ptr<bench::Catalogo>>& cataloghi() {
    static std::map<int, std::unique_ptr<bench::Catalogo>> c;
    return c;
}

// Returns null when the engine has no connection. The entry stays in the map either way, so the
// build is attempted once per engine.
bench::Catalogo* catalogo(test::Engine engine) {
    auto& c = cataloghi()[static_cast<int>(engine)];
    if (!c)
        c = bench::costruisciCatalogo(engine);
    return c->conn ? c.get() : nullptr;
}

// Created on first use and deleted with its files when the program ends, so the large sources last
// across iterations but not across runs.
QTemporaryDir& cartella() {
    static QTemporaryDir d;
    return d;
}

constexpr int kRighe = 100000;

// Lines of a run: even ones update catalogue articles, odd ones are new.
QString listino(int giro) {
    const QString p = cartella().filePath(QStringLiteral("listino%1.csv").arg(giro));
    QFile f(p);
    f.open(QIODevice::WriteOnly);
    QByteArray testo = "CODICE;DESCRIZIONE;PREZZO;COSTO\r\n";
    const int catalogo = bench::articoliCatalogo();
    for (int i = 0; i < kRighe; ++i) {
        const QString codice = i % 2 == 0 ? bench::codiceArticolo((i / 2 + giro * 7919) % catalogo)
                                          : QStringLiteral("N%1_%2").arg(giro).arg(i);
        testo += codice.toLatin1() + ";Articolo del listino " + QByteArray::number(i) + ";" +
                 QByteArray::number(1 + i % 500) + ",90;" + QByteArray::number(1 + i % 300) + ",10\r\n";
    }
    f.write(testo);
    return p;
}

void Listino100000(benchmark::State& state, test::Engine engine) {
    bench::Catalogo* c = catalogo(engine);
    if (!c) {
        state.SkipWithError("engine not available");
        return;
    }
    gCodPV = QStringLiteral("NEG1");
    int giro = 0;
    double secondi = 0;
    for (auto _ : state) {
        // Writing the list, opening it and filling in the settings are left out of the time; only
        // the import is to count.
        state.PauseTiming();
        const QString p = listino(giro++);
        FormatoTesto f;
        f.separatore = QLatin1Char(';');
        f.intestazioni = true;
        auto o = apriOrigine(p, TipoFile::Testo, f);
        auto t = o->apri(QString());
        ImpostazioniImportazione imp;
        imp.genere = GenereSorgente::Separato;
        imp.codPV = gCodPV;
        // The second number is the list's column counted from 1: code, description, price, cost.
        // Price goes to slot 14 and cost to slot 13, so the slots do not follow the column order.
        imp.origini[0] = origineDaLista(1, QString());
        imp.origini[4] = origineDaLista(2, QString());
        imp.origini[14] = origineDaLista(3, QString());
        imp.origini[13] = origineDaLista(4, QString());
        ImportazioneArticoli run(*c->conn, imp);
        state.ResumeTiming();
        // A separate clock around esegui() alone feeds the records counter; the library's own time
        // also takes in what is destroyed at the end of the iteration.
        const auto t0 = Orologio::now();
        const EsitoImportazione e = run.esegui(*t);
        secondi += std::chrono::duration<double>(Orologio::now() - t0).count();
        // A run that ends without an error but handles fewer or more than 100,000 records is
        // rejected too, since the rate below assumes that number.
        if (e.errore || e.record != kRighe) {
            state.SkipWithError(e.descrizione.toStdString().c_str());
            return;
        }
    }
    // Two runs handle 200,000 records, so 40 seconds in total would give 5,000 a second.
    state.counters["records_per_s"] = kRighe * static_cast<double>(state.iterations()) / secondi;
}

template <class Apri> void anteprima(benchmark::State& state, Apri apri) {
    const long prima = bench::memoriaResidente();
    for (auto _ : state) {
        // The callable stores the source here and returns its table. Being declared first, o is
        // destroyed after t, so the source outlives the table read from it.
        std::unique_ptr<Origine> o;
        std::unique_ptr<TabellaOrigine> t = apri(o);
        QVariantList riga;
        int n = 0;
        // The count is tested before reading, so a 102nd row is never fetched; a null table or an
        // early end leaves n below 101 and skips the benchmark.
        while (n < 101 && t && t->prossima(riga))
            ++n;
        if (n != 101) {
            state.SkipWithError("preview short");
            return;
        }
    }
    state.counters["rss_mb"] = static_cast<double>(bench::memoriaResidente() - prima) / 1024.0;
}

void AnteprimaTesto100MB(benchmark::State& state) {
    const QString p = cartella().filePath(QStringLiteral("grande.txt"));
    if (!QFile::exists(p)) {
        QFile f(p);
        f.open(QIODevice::WriteOnly);
        const QByteArray riga = "A0000001;Articolo di prova con una descrizione lunga;12,50;8,10;22;ALI\r\n";
        // Adds whole lines until 104,857,600 bytes are reached, so the file ends on a complete
        // line, at or just past that size.
        for (qint64 scritti = 0; scritti < 100LL << 20; scritti += riga.size())
            f.write(riga);
    }
    anteprima(state, [&](std::unique_ptr<Origine>& o) {
        FormatoTesto f;
        f.separatore = QLatin1Char(';');
        o = apriOrigine(p, TipoFile::Testo, f);
        return o->apri(QString());
    });
}

void AnteprimaXlsx100000(benchmark::State& state) {
    const QString p = cartella().filePath(QStringLiteral("grande.xlsx"));
    if (!QFile::exists(p)) {
        lxw_workbook_options opz{};
        // With this mode off libxlsxwriter keeps cell texts in the shared string table instead of
        // writing them inline, which shapes the workbook the preview must open.
        opz.constant_memory = LXW_FALSE;
        lxw_workbook* wb = workbook_new_opt(p.toUtf8().constData(), &opz);
        lxw_worksheet* ws = workbook_add_worksheet(wb, "Foglio1");
        const char* titoli[] = {"CODICE", "DESCRIZIONE", "PREZZO", "COSTO"};
        for (int c = 0; c < 4; ++c)
            worksheet_write_string(ws, 0, static_cast<lxw_col_t>(c), titoli[c], nullptr);
        // Row 0 holds the titles, so the data starts at row 1 and the sheet has 100,001 rows.
        for (int r = 1; r <= 100000; ++r) {
            worksheet_write_string(ws, static_cast<lxw_row_t>(r), 0, ("A" + std::to_string(r)).c_str(), nullptr);
            worksheet_write_string(ws, static_cast<lxw_row_t>(r), 1, "Articolo del listino", nullptr);
            worksheet_write_number(ws, static_cast<lxw_row_t>(r), 2, r % 500 + 0.9, nullptr);
            worksheet_write_number(ws, static_cast<lxw_row_t>(r), 3, r % 300 + 0.1, nullptr);
        }
        // The workbook is written to disk and freed only here; before this call there is nothing
        // to preview.
        workbook_close(wb);
    }
    anteprima(state, [&](std::unique_ptr<Origine>& o) {
        o = apriOrigine(p, TipoFile::Excel);
        return o->apri(QStringLiteral("Foglio1$"));
    });
}

} // namespace

int main(int argc, char** argv) {
    bn::Clock::cacheLocalTimeZone();
    QCoreApplication app(argc, argv);
    bench::preparaNegozio();
    // Benchmarks run in the order they are registered, so the previews take their memory readings
    // before any catalogue is built in this process.
    benchmark::RegisterBenchmark("PreviewText100MB", AnteprimaTesto100MB)->Unit(benchmark::kMillisecond)->Iterations(10);
    benchmark::RegisterBenchmark("PreviewXlsx100000Rows", AnteprimaXlsx100000)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
    for (test::Engine e : {test::Engine::SQLite, test::Engine::PostgreSQL})
        benchmark::RegisterBenchmark((test::engineName(e) + "/SeparatedPriceList100000").c_str(), Listino100000, e)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(2);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    cataloghi().clear();
    return 0;
}
