// The report control on a five-page document of 40 body lines a page: the
// layout alone on the recording surface, and the whole print run to a PDF
// file (offscreen). Documents print many times a day at the till.
#include "components/vistora/PageSurface.h"
#include "components/vistora/ReportEngine.h"
#include "components/vistora/VantuPreview.h"
#include "components/vistora/frmReport.h"

#include "base/Clock.h"
#include "base/Cp1252.h"
#include "base/SystemMessageBox.h"

#include <QApplication>
#include <QFile>
#include <QPrinter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace bn::vistora {
namespace {

constexpr int kLines = 200; // five pages of 40

// Created at the first call and shared by both benchmarks; the temporary directory deletes itself
// and its contents at normal program exit, so the definition and the PDF need no clean-up of their
// own.
QTemporaryDir& folder() {
    static QTemporaryDir dir;
    return dir;
}

// A head, a body of 40 lines of 5 mm (60 to 260 mm) and both tails.
QString definition() {
    // The name is fixed, so each benchmark that asks rewrites the same definition and gets the
    // same path back.
    const QString path = folder().path() + QStringLiteral("/bench.mod");
    const QStringList lines = {"MOD, 0, 0",
                               "FONT, Arial, 9",
                               "-TESTA",
                               "TESTO, 15, 15, Bottega Rossi s.n.c., 0, 1",
                               "CAMPO, 113, 15, Cliente",
                               "CAMPO, 48, 45, Numero",
                               "CAMPO, 195, 45, #PAGE, 1",
                               "FINCA, 15, 52, 195, 52, 1, 0, 0",
                               "-CORPO",
                               "RIGHE, 60, 265, 5",
                               "FIELD, 15, 0, 95, 0, DESCRIZIONE",
                               "CAMPO, 120, 0, QUANTITA, 1",
                               "CAMPO, 145, 0, PREZZO, 1",
                               "CAMPO, 165, 0, SCONTO, 1",
                               "CAMPO, 195, 0, TOTALE, 1, 0, 0, Imponibile, 1",
                               "-PIEDE",
                               "CAMPO, 195, 270, Riporto, 1",
                               "-PIEDEULTIMAPAGINA",
                               "CAMPO, 80, 270, Imponibile, 1"};
    QFile f(path);
    // The text is stored in Windows-1252 with CRLF after each line, the last one included.
    if (f.open(QIODevice::WriteOnly)) f.write(toCp1252(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
    return path;
}

// Both benchmarks fill their body lines here, so the two figures rest on the same rows. The row
// number counts from 1: row 199 leaves noMore false, row 200 raises it in the same call that fills
// the line.
void fillLine(Body& b, int row, bool& noMore) {
    ReportEngine::setFieldValue(QStringLiteral("Articolo n. %1 di prova").arg(row), QStringLiteral("DESCRIZIONE"), &b);
    ReportEngine::setFieldValue(QStringLiteral("2"), QStringLiteral("QUANTITA"), &b);
    ReportEngine::setFieldValue(QStringLiteral("12,50"), QStringLiteral("PREZZO"), &b);
    ReportEngine::setFieldValue(QString(), QStringLiteral("SCONTO"), &b);
    ReportEngine::setFieldValue(QStringLiteral("25,00"), QStringLiteral("TOTALE"), &b);
    noMore = row >= kLines;
}

class BenchEvents : public ReportEvents {
public:
    void BeforePrintStart(std::shared_ptr<Head>& h, std::shared_ptr<Tail>&) override {
        // The row count goes back to zero at each start. Without that the second layout would
        // begin at row 201, and noMore would be raised on its first line.
        ReportEngine::setFieldValue(QStringLiteral("Mario Bianchi"), QStringLiteral("Cliente"), h.get());
        ReportEngine::setFieldValue(QStringLiteral("128/2026"), QStringLiteral("Numero"), h.get());
        row = 0;
    }
    void BeforePrintHeader(Head&) override {}
    void BeforePrintTail(Tail&) override {}
    void BeforePrintLastTail(Tail&) override {}
    void BeforePrintBodyLine(Body& b, bool& noMore) override { fillLine(b, ++row, noMore); }
    int row = 0;
};

void BM_LayoutOnRecordingSurface(benchmark::State& state) {
    ReportEngine engine;
    engine.File = definition();
    // The subtotal is registered once, ahead of the loop. Its name must match the Imponibile named
    // in the TOTALE line of the definition and in the field of the last tail.
    engine.body()->SubTotals()->Add(QStringLiteral("Imponibile"), QStringLiteral("Imponibile"));
    BenchEvents events;
    RecordingSurface surface;
    for (auto _ : state) {
        // Paper size and definition are set again in every pass, so the time measured includes
        // reading the definition from disk.
        engine.PaperSize = 9;
        engine.ReadDefinitionFile();
        engine.layOut(surface, events);
        // 200 rows at 40 a page make five sheets. One surface serves all passes, so the sheets of
        // an earlier pass must not add to the count.
        if (surface.sheetCount() != 5) state.SkipWithError("not five sheets");
    }
}
BENCHMARK(BM_LayoutOnRecordingSurface)->Unit(benchmark::kMillisecond);

void BM_PrintRunToPdf(benchmark::State& state) {
    const QString pdf = folder().path() + QStringLiteral("/bench.pdf");
    // The first two hooks offer a single printer named PDF, and the third points the QPrinter at a
    // file. The path is captured by value, so the hook does not lean on the local variable.
    setPrinterHooks({[] { return QStringList{QStringLiteral("PDF")}; }, [] { return QStringLiteral("PDF"); },
                     [pdf](QPrinter& p, const QString&) {
                         p.setOutputFormat(QPrinter::PdfFormat);
                         p.setOutputFileName(pdf);
                     }});
    VantuPreview control;
    control.setFile(definition());
    control.Body()->SubTotals()->Add(QStringLiteral("Imponibile"), QStringLiteral("Imponibile"));
    // Here the rows are counted through the control's signals rather than BenchEvents. The start
    // signal resets the count but sets no head fields, so Cliente and Numero are not filled as
    // they are in the layout benchmark.
    int row = 0;
    QObject::connect(&control, &VantuPreview::BeforePrintStart, [&row] { row = 0; });
    QObject::connect(&control, &VantuPreview::BeforePrintBodyLine,
                     [&row](Body& b, bool& noMore) { fillLine(b, ++row, noMore); });
    for (auto _ : state) {
        if (!control.PrintReport()) state.SkipWithError("the run failed");
    }
    // Checked once, after the timed loop, and just when a current report window exists.
    if (frmReport::current() && frmReport::current()->surface().sheetCount() != 5)
        state.SkipWithError("not five sheets");
    // Empty hooks replace the PDF ones, which would otherwise stay in force for the rest of the
    // process.
    setPrinterHooks({});
}
BENCHMARK(BM_PrintRunToPdf)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace bn::vistora

int main(int argc, char** argv) {
    bn::Clock::cacheLocalTimeZone();
    // Qt reads the platform name while QApplication is built, so it has to be set before the next
    // line.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Messages get an answer worked out from their buttons, so an unattended run does not stop at
    // a dialog.
    bn::setSystemMessageHandler([](const bn::SystemMessage& m) { return bn::giveUpAnswer(m.buttons); });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
