/*
 * Checks printing from the small text rules up to the finished PDF. A grid or list is turned by
 * its dialog into a job of fields and rows; the layout chooses font, scale and paper for the job;
 * the pages are composed into a document that is previewed, exported or printed. The layout tests
 * build jobs directly and read the document's items, while the dialog tests drive the real dialogs
 * and read the PDF back with outside tools. Dialogs, hooks and the current printer are shared by
 * the program, so the fixture sets them up and clears the dialogs and hooks after each test.
 */
#include "core/CommonHelpers.h"
#include "core/ProgramState.h"
#include "base/RuntimeError.h"
#include "shell/PrintDialogRules.h"
#include "shell/PrintDocument.h"
#include "shell/PrintLayout.h"
#include "shell/PrintSources.h"
#include "widgets/stMultiButton.h"
#include "shell/frmPrintIGrid.h"
#include "shell/frmPrintLV.h"
#include "tests/shell/ShellTestSupport.h"
#include "tests/support/ScriptedMessages.h"
#include "tests/support/TestClock.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace bn {
namespace {

using test::ScriptedMessages;

// ------------------------------------------------------------ small rules

TEST(PrintDialogRules, MarginTexts) {
    // The typed number counts tenths of a centimetre: "7" is 0.7 cm. Blanks are skipped, so " 1 2"
    // reads as 12 and gives 1.2 cm; reading stops at the first character that does not fit, so
    // "5x" gives 5 and "x" gives 0. A decimal point is kept, and ".5" becomes 0.05 cm.
    const struct {
        const char* typed;
        const char* shown;
        float cm;
    } cases[] = {{"7", "7", 0.7f}, {"07", "7", 0.7f},    {"5x", "5", 0.5f},  {"x", "0", 0},
                 {"", "0", 0},     {" 1 2", "12", 1.2f}, {".5", ".5", 0.05f}};
    for (const auto& c : cases) {
        EXPECT_EQ(normalizzaMargine(c.typed), c.shown) << c.typed;
        EXPECT_FLOAT_EQ(margineCm(c.typed), c.cm) << c.typed;
    }
}

TEST(PrintDialogRules, ExportNamesGetTheirFormatsExtension) {
    // Formats 3, 4 and 7 ask for .csv, .htm and .txt; format 0 leaves the name alone. An ending
    // that already matches in either case is kept, and another one is added to rather than
    // replaced: "lista.html" becomes "lista.html.htm".
    const struct {
        const char* name;
        int32_t format;
        const char* result;
    } cases[] = {
        {"lista.CSV", 3, "lista.CSV"}, {"lista.txt", 3, "lista.txt.csv"},   {"lista", 4, "lista.htm"},
        {"lista.HTM", 4, "lista.HTM"}, {"lista.html", 4, "lista.html.htm"}, {"lista", 7, "lista.txt"},
        {"lista.txt", 0, "lista.txt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(nomeEsportazione(c.name, c.format), c.result) << c.name;
}

// ------------------------------------------------------------ layout

PrintJob jobOfColumns(const QList<float>& twips, int rows = 0) {
    // A job with fixed title and date, whose cells name their own place. Rows are counted from 1
    // and fields from 0, so the first cell asks for (1, 0) and reads "r1c1". The first column has
    // alignment 2 and the others 4, so a mix-up between columns shows.
    PrintJob job;
    job.title = "Prova";
    job.today = QDate(2024, 5, 6);
    for (int i = 0; i < twips.size(); ++i)
        job.fields << PrintField{QStringLiteral("C%1").arg(i + 1), twips[i], i == 0 ? 2 : 4};
    job.rows = rows;
    job.cell = [](int r, int f) { return QStringLiteral("r%1c%2").arg(r).arg(f + 1); };
    return job;
}

TEST(PrintLayout, TheTableChoosesFontScaleAndPaper) {
    // Width is 1.4 cm for the margins plus, per column, its twips / 428 at 10 points or / 535 at 8
    // points, and a 0.2 gap. Two columns of 3000 make 15.8 cm at 10 points and fit the 21 cm
    // sheet. Two of 5000 make 25.2 at 10 points but 20.5 at 8, so the smaller font is taken before
    // the paper is turned. The offset is half the room left over.
    const struct {
        const char* what;
        QList<float> twips;
        bool landscape;
        int font;
        float scale, offset;
    } cases[] = {
        {"10 points, portrait",
         {3000, 3000},
         false,
         10,
         1.25f,
         (21 - (1.4f + 2 * (3000 / 428.0f + 0.2f))) / 2},
        {"8 points, portrait", {5000, 5000}, false, 8, 1, (21 - (1.4f + 2 * (5000 / 535.0f + 0.2f))) / 2},
        {"landscape, 8 points",
         {3000, 3000, 3000, 3000},
         true,
         8,
         1,
         (29.7f - (1.4f + 4 * (3000 / 535.0f + 0.2f))) / 2},
        {"landscape, 10 points",
         {2675, 2675, 2675, 2675},
         true,
         10,
         1.25f,
         (29.7f - (1.4f + 4 * (2675 / 428.0f + 0.2f))) / 2},
        {"too wide even so: the columns fill the room between the margins and the gaps",
         {3000, 3000, 3000, 3000, 3000, 3000},
         true,
         8,
         (29.7f - 1.4f - 6 * 0.2f) / (6 * 3000 / 535.0f),
         0},
    };
    for (const auto& c : cases) {
        PrintDocument doc;
        const PrintLayoutChoice l = preparaDocumento(doc, jobOfColumns(c.twips));
        EXPECT_EQ(l.landscape, c.landscape) << c.what;
        EXPECT_EQ(l.bodyFont, c.font) << c.what;
        EXPECT_NEAR(l.scale, c.scale, 1e-4) << c.what;
        EXPECT_NEAR(l.offset, c.offset, 1e-3) << c.what;
        // The document tells landscape as -1 and portrait as 0.
        EXPECT_EQ(doc.Orientation(), c.landscape ? -1 : 0) << c.what;
        EXPECT_FLOAT_EQ(doc.PageWidth(), c.landscape ? 29.7f : 21.0f) << c.what;
        EXPECT_EQ(doc.DocName(), "Banconova");
    }
}

// However wide its columns, a table ends inside the paper's right margin:
// its last column is printed whole.
TEST(PrintLayout, AFarTooWideTableEndsAtTheRightMargin) {
    // Even the narrowest case is too wide: 5 * 3000 / 535 = 28.0 cm, plus 1.0 of gaps and 1.4 of
    // margins, is more than the 29.7 of the turned sheet.
    for (const float largo : {3000.0f, 12000.0f, 60000.0f}) {
        PrintDocument doc;
        const PrintJob job = jobOfColumns({largo, largo, largo, largo, largo}, 1);
        componiPagine(doc, job, preparaDocumento(doc, job));
        ASSERT_EQ(doc.pageCount(), 1);
        float destra = 0;
        for (const auto& item : doc.page(0).items)
            if (!item.isLine && item.text.startsWith(QLatin1String("r1c"))) destra = std::max(destra, float(item.box.right()));
        // The pair of checks holds the right edge between two limits: not past the margin, with a
        // little room for rounding, and not more than half a centimetre short of it, so shrinking
        // too much fails as well.
        EXPECT_LE(destra, 29.7f - job.margH + 1e-4f) << largo;
        EXPECT_GT(destra, 29.7f - job.margH - 0.5f) << largo;
    }
}

TEST(PrintLayout, PagesHoldFiftyThreeRowsOnA4AndRepeatTheirHead) {
    // An empty list prints its head alone, not a blank sheet.
    const struct { int rows, pages; } cases[] = {{0, 1}, {1, 1}, {53, 1}, {54, 2}, {106, 2}, {107, 3}};
    // Rows start at 2.4 cm and take 0.5 each. On a 29.7 cm sheet with a 0.7 margin at the bottom,
    // (29.0 - 2.4) / 0.5 = 53.2, so 53 fit. The cases stand on both sides of a full page: 53 and
    // 54, 106 and 107.
    for (const auto& c : cases) {
        PrintDocument doc;
        const PrintJob job = jobOfColumns({1500, 2000}, c.rows);
        componiPagine(doc, job, preparaDocumento(doc, job));
        EXPECT_EQ(doc.pageCount(), c.pages) << c.rows;
        if (c.rows == 0) {
            const QList<QStringList> testa = doc.righe(0);
            // Three lines and no more: title with date, page number, column heads.
            ASSERT_EQ(testa.size(), 3);
            EXPECT_EQ(testa[0], (QStringList{"Prova", "06/05/2024"}));
            EXPECT_EQ(testa[2], (QStringList{"C1", "C2"}));
        }
    }

    PrintDocument doc;
    // 60 rows split into 53 and 7, so the second page must begin with row 54.
    const PrintJob job = jobOfColumns({1500, 2000}, 60);
    const PrintLayoutChoice l = preparaDocumento(doc, job);
    componiPagine(doc, job, l);
    ASSERT_EQ(doc.pageCount(), 2);
    const QList<QStringList> first = doc.righe(0);
    EXPECT_EQ(first[0], (QStringList{"Prova", "06/05/2024"}));
    EXPECT_EQ(first[1], (QStringList{"pag. 1"}));
    EXPECT_EQ(first[2], (QStringList{"C1", "C2"}));
    EXPECT_EQ(first[3], (QStringList{"r1c1", "r1c2"}));
    EXPECT_EQ(first.last(), (QStringList{"r53c1", "r53c2"}));
    const QList<QStringList> second = doc.righe(1);
    EXPECT_EQ(second[1], (QStringList{"pag. 2"}));
    EXPECT_EQ(second[3], (QStringList{"r54c1", "r54c2"}));

    // Where things are: the first row at 2.4 cm, boxes 0.5 high, the first
    // column right-aligned in head and rows, widths scaled by 1.25.
    const PrintDocument::Page& p = doc.page(0);
    // Finds the first text item that reads exactly so. If there is none it gives an empty item,
    // and the check on its place fails instead of reading past the list.
    const auto box = [&](const QString& text) {
        for (const auto& item : p.items)
            if (!item.isLine && item.text == text) return item;
        return PrintDocument::Item{};
    };
    EXPECT_NEAR(box("r1c1").box.top(), 2.4, 1e-5);
    EXPECT_NEAR(box("r1c1").box.height(), 0.5, 1e-6);
    EXPECT_NEAR(box("r1c1").box.width(), 1.25 * 1500 / 535, 1e-5);
    EXPECT_NEAR(box("r1c2").box.left(), box("r1c1").box.right() + 0.2, 1e-5);
    EXPECT_EQ(box("r1c1").align, 2);
    EXPECT_EQ(box("C1").align, 2);
    EXPECT_EQ(box("C2").align, 4);
    EXPECT_EQ(box("C1").font.bold(), true);
    EXPECT_EQ(box("r1c1").font.pointSizeF(), 10);
    EXPECT_EQ(box("Prova").font.pointSizeF(), 12);
    // The title's box starts 10 cm left of the middle of the paper, at 10.5 - 10 = 0.5 cm.
    EXPECT_NEAR(box("Prova").box.left(), 21 / 2.0 - 10, 1e-5);
    int lines = 0;
    for (const auto& item : p.items)
        lines += item.isLine ? 1 : 0;
    EXPECT_EQ(lines, 2);
}

TEST(PrintLayout, WithNoFieldTickedRowsStillAdvance) {
    PrintDocument doc;
    // With no columns the width is just the 1.4 cm of margins. The 54 rows must still move down
    // the page although they print nothing, so they need a second sheet like any other 54.
    const PrintJob job = jobOfColumns({}, 54);
    float w8 = 0, w10 = 0;
    misuraTabella(job, w8, w10);
    EXPECT_FLOAT_EQ(w8, 1.4f);
    componiPagine(doc, job, preparaDocumento(doc, job));
    EXPECT_EQ(doc.pageCount(), 2);
}

// ------------------------------------------------------------ the dialogs

QString pdfText(const QString& pdf) {
    // The last "-" sends the text to standard output, and -layout keeps columns side by side,
    // which the checks on their order rely on. If the tool cannot start the result is empty and
    // the searches for expected text fail.
    QProcess p;
    p.start("pdftotext", {"-layout", "-enc", "UTF-8", pdf, "-"});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// -1 when the tool gives no page count, so it cannot pass for a real number of pages.
int pdfPages(const QString& pdf) {
    QProcess p;
    p.start("pdfinfo", {pdf});
    p.waitForFinished(30000);
    const auto m = QRegularExpression("Pages:\\s+(\\d+)").match(QString::fromUtf8(p.readAllStandardOutput()));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// Renders the pages to PNG files to look at (kept in BN_SHELL_PRINT_DIR
// when it is set).
QStringList pdfPictures(const QString& pdf, const QString& name) {
    // Returns the names of the pictures made, one per page, so the callers compare the list's size
    // with the number of pages.
    const QString dir = qEnvironmentVariableIsSet("BN_SHELL_PRINT_DIR")
                            ? qEnvironmentVariable("BN_SHELL_PRINT_DIR")
                            : QFileInfo(pdf).absolutePath();
    QDir().mkpath(dir);
    QFile::copy(pdf, dir + "/" + name + ".pdf");
    QProcess p;
    p.start("pdftoppm", {"-r", "50", "-png", pdf, dir + "/" + name});
    p.waitForFinished(30000);
    return QDir(dir).entryList({name + "*.png"}, QDir::Files, QDir::Name);
}

// Stands in for printer and preview: the current printer writes to a PDF in a temporary folder,
// and the preview is a hook that counts its calls. Whether something was printed is therefore seen
// from whether that file exists.
class PrintDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        CreaOggettiGlobali();
        // One printer is reported whatever the machine has, so the dialogs do not take the way
        // without printers unless a test asks for it.
        setInstalledPrinterCountHook([] { return 1; });
        setPreviewHook([this](PrintDocument& doc) {
            ++previews;
            // The busy cursor can be seen only while the preview is open, so it is noted here for
            // the test to read later.
            busyDuringPreview = QApplication::overrideCursor() != nullptr;
            if (onPreview) onPreview(doc);
        });
        QPrinter& printer = currentPrinter();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setPageOrientation(QPageLayout::Portrait);
        // 10 mm on each side leaves 190 x 277 mm of the A4 sheet. The rows per page in the PDF
        // follow from this area and not from the full sheet.
        printer.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
        printer.setFullPage(false);
        pdf = dir.filePath("stampa.pdf");
        printer.setOutputFileName(pdf);
    }
    void TearDown() override {
        // A dialog that has printed stays loaded with its margins and choices, so it is unloaded
        // here or the next test would start with them.
        frmPrintIGrid::scaricaIstanza();
        frmPrintLV::scaricaIstanza();
        setInstalledPrinterCountHook({});
        // The preview hook holds this fixture's pointer and must not outlive it.
        setPreviewHook({});
        frmPrintBase::setSaveFileNameHook({});
        // Objects given to deleteLater wait for the event loop, which is not running between
        // tests. This deletes them now.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A price list: Codice (key COD), Descrizione (no key), Costo (hidden),
    // Prezzo (right-aligned), Q.tà.
    void fillGrid(QTableWidget& t, int rows) {
        t.setColumnCount(5);
        t.setRowCount(rows);
        const QStringList heads = {"Codice", "Descrizione", "Costo", "Prezzo", "Q.tà"};
        for (int c = 0; c < 5; ++c)
            t.setHorizontalHeaderItem(c, new QTableWidgetItem(heads[c]));
        // Column 1 gets no key on purpose: the dialog has to supply one.
        t.horizontalHeaderItem(0)->setData(TableWidgetGrid::kKeyRole, "COD");
        t.horizontalHeaderItem(2)->setData(TableWidgetGrid::kKeyRole, "COSTO");
        t.horizontalHeaderItem(3)->setData(TableWidgetGrid::kKeyRole, "PREZZO");
        t.horizontalHeaderItem(4)->setData(TableWidgetGrid::kKeyRole, "QTA");
        t.horizontalHeaderItem(3)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        t.setColumnHidden(2, true);
        const int widths[] = {80, 200, 80, 80, 60};
        for (int c = 0; c < 5; ++c)
            t.setColumnWidth(c, widths[c]);
        for (int r = 0; r < rows; ++r) {
            // Three digits with leading zeros keep the names apart in a text search: "Articolo
            // 005" cannot be found inside another row's name.
            const QString n = QStringLiteral("%1").arg(r + 1, 3, 10, QLatin1Char('0'));
            t.setItem(r, 0, new QTableWidgetItem("A" + n));
            t.setItem(r, 1, new QTableWidgetItem("Articolo " + n));
            // The hidden column has text of its own, so its absence from the print can be checked.
            t.setItem(r, 2, new QTableWidgetItem("COSTO" + n));
            t.setItem(r, 3, new QTableWidgetItem(QStringLiteral("%1,50").arg(r + 1)));
            t.setItem(r, 4, new QTableWidgetItem(QString::number((r % 7) + 1)));
        }
    }

    QTemporaryDir dir;
    QString pdf;
    int previews = 0;
    // Starts as true, so the test that wants false also fails when the preview never ran.
    bool busyDuringPreview = true;
    std::function<void(PrintDocument&)> onPreview;
};

TEST_F(PrintDialogTest, TheGridsVisibleColumnsBecomeFieldsAndKeylessOnesGetKeys) {
    ScriptedMessages none;
    QTableWidget grid;
    fillGrid(grid, 3);
    // Set up before ShowPrint, because its callback works on the dialog while ShowPrint is still
    // waiting for it to close. driver.ran afterwards shows that the checks inside really took
    // place.
    test::ModalDriver<frmPrintIGrid> driver([](frmPrintIGrid* d) {
        EXPECT_EQ(d->windowTitle(), "Stampa lista");
        EXPECT_EQ(d->titolo(), "Listino");
        QStringList fields;
        for (int i = 0; i < d->lsFields->count(); ++i) {
            fields << d->lsFields->item(i)->text();
            EXPECT_EQ(d->lsFields->item(i)->checkState(), Qt::Checked);
        }
        EXPECT_EQ(fields, (QStringList{"Codice", "Descrizione", "Prezzo", "Q.tà"}));
        EXPECT_EQ(d->chiavi(), (QStringList{"COD", "Descrizione", "PREZZO", "QTA"}));
        // With no row chosen neither arrow has anything to move. At the top row just "down" works,
        // at the bottom row just "up".
        EXPECT_EQ(d->lsFields->currentRow(), -1);
        EXPECT_FALSE(d->cmdUp->isEnabled());
        EXPECT_FALSE(d->cmdDown->isEnabled());
        EXPECT_EQ(d->txMargHor->text(), "7");
        EXPECT_TRUE(d->ckAnteprima->isChecked());

        d->lsFields->setCurrentRow(0);
        EXPECT_FALSE(d->cmdUp->isEnabled());
        EXPECT_TRUE(d->cmdDown->isEnabled());
        d->lsFields->item(0)->setCheckState(Qt::Unchecked); // cleared fields still move
        d->cmdDown->click();
        EXPECT_EQ(d->lsFields->currentRow(), 1);
        EXPECT_EQ(d->lsFields->item(1)->text(), "Codice");
        EXPECT_EQ(d->lsFields->item(1)->checkState(), Qt::Unchecked);
        // The keys move together with the texts. If they did not, a moved field would print
        // another column's values.
        EXPECT_EQ(d->chiavi(), (QStringList{"Descrizione", "COD", "PREZZO", "QTA"}));
        d->lsFields->setCurrentRow(3);
        EXPECT_TRUE(d->cmdUp->isEnabled());
        EXPECT_FALSE(d->cmdDown->isEnabled());
        d->cmdUp->click();
        EXPECT_EQ(d->chiavi(), (QStringList{"Descrizione", "COD", "QTA", "PREZZO"}));
        d->cmdAnnulla->click();
    });
    frmPrintIGrid::ShowPrint(grid, "Listino", false);
    EXPECT_TRUE(driver.ran);
    // The key given to the column without one is written into the caller's grid, and remains there
    // after the dialog has gone.
    EXPECT_EQ(grid.horizontalHeaderItem(1)->data(TableWidgetGrid::kKeyRole).toString(), "Descrizione");
    EXPECT_EQ(frmPrintIGrid::caricato(), nullptr);
    EXPECT_EQ(previews, 0);
}

TEST_F(PrintDialogTest, AGridWithoutVisibleColumnsGivesAnEmptyList) {
    ScriptedMessages none;
    QTableWidget grid;
    fillGrid(grid, 1);
    for (int c = 0; c < 5; ++c)
        grid.setColumnHidden(c, true);
    test::ModalDriver<frmPrintIGrid> driver([](frmPrintIGrid* d) {
        EXPECT_EQ(d->lsFields->count(), 0);
        EXPECT_FALSE(d->cmdUp->isEnabled());
        EXPECT_FALSE(d->cmdDown->isEnabled());
        d->close();
    });
    frmPrintIGrid::ShowPrint(grid, "Vuota", false);
    EXPECT_TRUE(driver.ran);
    EXPECT_EQ(frmPrintIGrid::caricato(), nullptr); // closing unloads like annulla
}

TEST_F(PrintDialogTest, ADirectPrintGoesToThePrinterWithoutPreviewAndUnloads) {
    ScriptedMessages none;
    // Fixes today's date, which the page head prints.
    test::ClockGuard clock(QDateTime(QDate(2024, 5, 6), QTime(10, 0)));
    QTableWidget grid;
    fillGrid(grid, 120);
    // A use with the preview ticked comes first: the direct print ignores it.
    test::ModalDriver<frmPrintIGrid> driver([](frmPrintIGrid* d) {
        EXPECT_TRUE(d->ckAnteprima->isChecked());
        // Hidden, not closed: the dialog stays loaded with the preview ticked, which is the state
        // the direct print has to ignore.
        d->hide();
    });
    frmPrintIGrid::ShowPrint(grid, "Articoli in ordine al 06/05/2024", false);
    ASSERT_NE(frmPrintIGrid::caricato(), nullptr);

    frmPrintIGrid::ShowPrint(grid, "Articoli in ordine al 06/05/2024", true);
    EXPECT_EQ(previews, 0);
    EXPECT_EQ(frmPrintIGrid::caricato(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // 19 x 27.7 cm printable: 49 rows a page at 10 points.
    EXPECT_EQ(pdfPages(pdf), 3);
    // The 120 rows fall into 49 + 49 + 22. With the first row at 2.4 cm and a 0.7 margin, 27.7 cm
    // of printable height holds (27.0 - 2.4) / 0.5 = 49.2 rows.
    const QString text = pdfText(pdf);
    for (const char* s :
         {"Articoli in ordine al 06/05/2024", "06/05/2024", "pag. 1", "pag. 2", "pag. 3", "Codice",
          "Descrizione", "Prezzo", "Q.tà", "A001", "Articolo 049", "Articolo 050", "Articolo 120", "120,50"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(s))) << s;
    // Two searches, as the match regards case: "Costo" is the hidden column's head and "COSTO"
    // begins its cells.
    EXPECT_FALSE(text.contains("Costo"));
    EXPECT_FALSE(text.contains("COSTO"));
    EXPECT_EQ(text.count("Codice"), 3); // the head on every page
    // Page 2 starts with row 50.
    const QStringList pages = text.split(QChar('\f'));
    // At least 3 and not exactly 3, because a form feed after the last page leaves an empty piece
    // at the end of the split.
    ASSERT_GE(pages.size(), 3);
    EXPECT_TRUE(pages[0].contains("Articolo 049"));
    EXPECT_FALSE(pages[0].contains("Articolo 050"));
    EXPECT_TRUE(pages[1].contains("Articolo 050"));
    EXPECT_EQ(pdfPictures(pdf, "griglia").size(), 3);
}

TEST_F(PrintDialogTest, WithoutPrintersThePagesGoToThePreviewAndSaveAsPdf) {
    // Replaces the fixture's answer of one printer, before the dialog is opened.
    setInstalledPrinterCountHook([] { return 0; });
    const QString saved = dir.filePath("listino.pdf");
    // Saves from inside the preview, through a printer of its own, so the file of the current
    // printer stays unwritten and its absence can be checked.
    onPreview = [&](PrintDocument& doc) {
        QPrinter file(QPrinter::HighResolution);
        file.setOutputFormat(QPrinter::PdfFormat);
        file.setOutputFileName(saved);
        EXPECT_TRUE(doc.printOn(file));
    };
    QTableWidget grid;
    fillGrid(grid, 5);
    ScriptedMessages none; // no "Non risulta installata alcuna stampante"
    // Also with the preview switched off: there is nothing to print on.
    test::ModalDriver<frmPrintIGrid> driver([](frmPrintIGrid* d) {
        d->ckAnteprima->setChecked(false);
        d->cmdStampa->click();
    });
    frmPrintIGrid::ShowPrint(grid, "Listino", false);
    EXPECT_TRUE(driver.ran);
    EXPECT_EQ(previews, 1);
    EXPECT_FALSE(QFile::exists(pdf)); // nothing went to the printer
    const QString text = pdfText(saved);
    EXPECT_TRUE(text.contains("Listino"));
    EXPECT_TRUE(text.contains("Articolo 005")) << text.toStdString();
}

// A list: Codice, an untitled column, Descrizione, a column of no width,
// Importo (right-aligned), Note (centred).
void fillList(QTreeWidget& t, int items) {
    // The untitled column and the hidden one of no width should not become fields: six columns
    // give four. Both hold text, so a slip would reach the print.
    t.setColumnCount(6);
    t.setHeaderLabels({"Codice", "  ", "Descrizione", "Nascosta", "Importo", "Note"});
    t.headerItem()->setTextAlignment(4, Qt::AlignRight);
    t.headerItem()->setTextAlignment(5, Qt::AlignHCenter);
    const int widths[] = {80, 60, 200, 0, 90, 120};
    for (int c = 0; c < 6; ++c)
        t.header()->resizeSection(c, widths[c]);
    t.setColumnHidden(3, true);
    for (int i = 0; i < items; ++i) {
        auto* it = new QTreeWidgetItem(&t);
        it->setText(0, QStringLiteral("C%1").arg(i + 1));
        it->setText(1, "x");
        it->setText(2, QStringLiteral("Cliente numero %1").arg(i + 1));
        it->setText(3, "segreto");
        it->setText(4, QStringLiteral("%1,00").arg((i + 1) * 10));
        it->setText(5, "nota");
    }
}

TEST_F(PrintDialogTest, TheListPrintsTheTickedFieldsInTheirOrderAndKeepsTheDialog) {
    ScriptedMessages none;
    QTreeWidget list;
    fillList(list, 30);
    // Moves a position on screen, not the column's number: the view now reads Codice, Importo, the
    // untitled one, Descrizione, Nascosta, Note, and the fields must follow that order.
    list.header()->moveSection(4, 1); // the user dragged Importo next to Codice
    test::ModalDriver<frmPrintLV> first([](frmPrintLV* d) {
        QStringList fields;
        for (int i = 0; i < d->lsFields->count(); ++i)
            fields << d->lsFields->item(i)->text();
        EXPECT_EQ(fields, (QStringList{"Codice", "Importo", "Descrizione", "Note"}));
        d->lsFields->item(3)->setCheckState(Qt::Unchecked); // no notes
        // Row 2 is Descrizione in the order just checked, and one step up puts it before Importo.
        d->lsFields->setCurrentRow(2);
        d->cmdUp->click(); // Descrizione before Importo
        d->txMargHor->setText("15x");
        // setText does not send editingFinished, so the signal that a person leaving the box would
        // cause is sent by hand.
        emit d->txMargHor->editingFinished();
        EXPECT_EQ(d->txMargHor->text(), "15");
        d->ckAnteprima->click();
        EXPECT_FALSE(d->ckAnteprima->isChecked());
        d->cmdStampa->click();
    });
    frmPrintLV::ShowPrint(list, "Elenco clienti");
    EXPECT_TRUE(first.ran);
    EXPECT_EQ(previews, 0);
    // Printing hides the dialog and keeps it, while annulla unloads it. The second and third
    // openings below show the difference.
    ASSERT_NE(frmPrintLV::caricato(), nullptr); // printed: hidden but still loaded

    EXPECT_EQ(pdfPages(pdf), 1);
    const QString text = pdfText(pdf);
    // The first line with "Codice" is the table head. If there is none the text is empty, both
    // positions are -1 and the comparison fails.
    const QString head = text.split('\n').filter("Codice").value(0);
    EXPECT_LT(head.indexOf("Codice"), head.indexOf("Descrizione"));
    EXPECT_LT(head.indexOf("Descrizione"), head.indexOf("Importo"));
    EXPECT_FALSE(text.contains("Note"));
    EXPECT_FALSE(text.contains("segreto"));
    EXPECT_TRUE(text.contains("Cliente numero 30"));
    EXPECT_TRUE(text.contains("300,00"));
    EXPECT_EQ(pdfPictures(pdf, "lista").size(), 1);

    // The next opening offers the last margins and preview choice; after
    // annulla the one after starts again from the design.
    test::ModalDriver<frmPrintLV> second([](frmPrintLV* d) {
        EXPECT_EQ(d->txMargHor->text(), "15");
        EXPECT_FALSE(d->ckAnteprima->isChecked());
        d->cmdAnnulla->click();
    });
    frmPrintLV::ShowPrint(list, "Elenco clienti");
    EXPECT_TRUE(second.ran);
    test::ModalDriver<frmPrintLV> third([](frmPrintLV* d) {
        EXPECT_EQ(d->txMargHor->text(), "7");
        EXPECT_EQ(d->txMargVert->text(), "7");
        EXPECT_TRUE(d->ckAnteprima->isChecked());
        d->cmdAnnulla->click();
    });
    frmPrintLV::ShowPrint(list, "Elenco clienti");
    EXPECT_TRUE(third.ran);
}

TEST_F(PrintDialogTest, ThePreviewExportsUnderANameItInsistsOn) {
    ScriptedMessages none;
    QTreeWidget list;
    fillList(list, 3);
    QStringList asked;
    int calls = 0;
    const QString target = dir.filePath("lista.CSV");
    frmPrintBase::setSaveFileNameHook([&](const QString& title, const QString& ext) {
        asked << title + " " + ext;
        // No name for the first two calls, as if the person had cancelled, and the file on the
        // third. The three entries in asked show that the question was repeated until a name came.
        return ++calls < 3 ? QString() : target;
    });
    bool exported = false;
    onPreview = [&](PrintDocument& doc) {
        EXPECT_EQ(doc.pageCount(), 1);
        // Format 3 is the CSV export, matching the ".csv" in the titles asked.
        exported = doc.esporta(3);
    };
    test::ModalDriver<frmPrintLV> driver([](frmPrintLV* d) { d->cmdStampa->click(); });
    frmPrintLV::ShowPrint(list, "Elenco");
    EXPECT_EQ(previews, 1);
    // The busy cursor is taken away before the preview opens, since the person has to work in it.
    EXPECT_FALSE(busyDuringPreview);
    EXPECT_TRUE(exported);
    EXPECT_EQ(asked,
              (QStringList{"Esportazione file .csv", "Esportazione file .csv", "Esportazione file .csv"}));
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString csv = QString::fromLatin1(f.readAll());
    // The fields are parted by semicolons and the lines end in CR LF. The amount keeps its decimal
    // comma, which the semicolon leaves unambiguous.
    EXPECT_TRUE(csv.contains("Codice;Descrizione;Importo;Note\r\n")) << csv.toStdString();
    EXPECT_TRUE(csv.contains("C3;Cliente numero 3;30,00;nota\r\n")) << csv.toStdString();
    EXPECT_FALSE(QFile::exists(pdf)); // previewed, not printed
}

// A list whose column keys are not its header texts: a caller's mistake.
class BadKeysList : public PrintableList {
public:
    int columnCount() const override { return 1; }
    int columnAtPosition(int) const override { return 1; }
    // 0 says that no column has this key, though columnAtPosition gives column 1 with a title and
    // a width. The field is therefore offered in the dialog, and the look-up fails only when the
    // pages are made.
    int columnByKey(const QString&) const override { return 0; }
    int columnWidthTwips(int) const override { return 1500; }
    QString columnHeader(int) const override { return "Codice"; }
    int columnAlignment(int) const override { return 0; }
    int itemCount() const override { return 2; }
    QString itemText(int) const override { return "x"; }
    QString subItemText(int, int) const override { return {}; }
};

TEST_F(PrintDialogTest, AFailureWhileMakingPagesIsShownAndPrintsNothing) {
    BadKeysList list;
    ScriptedMessages boxes;
    boxes.expect("Errore 35601: Elemento non trovato, in Procedura cmdStampa_Click di Form frmPrintLV", 1);
    test::ModalDriver<frmPrintLV> driver([](frmPrintLV* d) {
        d->ckAnteprima->setChecked(false);
        d->cmdStampa->click();
        // After the failure the dialog may still be open, and ShowPrint would go on waiting. It is
        // closed here if so.
        if (d->isVisible()) d->cmdAnnulla->click();
    });
    frmPrintLV::ShowPrint(list, "Elenco");
    EXPECT_TRUE(driver.ran);
    // The error must not leave the busy cursor behind, which would otherwise stay over the whole
    // program.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(QFile::exists(pdf));
}

TEST_F(PrintDialogTest, TheDialogsLookAsDesigned) {
    ScriptedMessages none;
    QTableWidget grid;
    fillGrid(grid, 1);
    test::ModalDriver<frmPrintIGrid> driver([](frmPrintIGrid* d) {
        EXPECT_EQ(d->size(), QSize(349, 258));
        EXPECT_EQ(d->cmdStampa->geometry(), QRect(198, 142, 145, 73));
        EXPECT_EQ(d->cmdImpostaStampante->geometry().topLeft(), QPoint(200, 60));
        EXPECT_EQ(d->txMargHor->maxLength(), 2);
        EXPECT_EQ(d->cmdStampa->Caption(), "stampa");
        EXPECT_EQ(d->cmdImpostaStampante->Caption(), "imposta stampante");
        EXPECT_EQ(d->cmdAnnulla->Caption(), "annulla");
        EXPECT_EQ(d->ckAnteprima->text(), "mostra anteprima prima della stampa");
        EXPECT_EQ(d->cmdStampa->ButtonType(), 7);
        EXPECT_EQ(d->cmdStampa->font().pointSizeF(), 9);
        // The preview switch: red while ticked, the button colour when not.
        EXPECT_EQ(QColor(d->ckAnteprima->grab().toImage().pixel(2, 20)), QColor(255, 0, 0));
        // One click, then the same pixel is read again, so the change of colour can be put down to
        // the tick alone.
        d->ckAnteprima->click();
        EXPECT_EQ(QColor(d->ckAnteprima->grab().toImage().pixel(2, 20)), QColor(90, 133, 174));
        d->cmdAnnulla->click();
    });
    frmPrintIGrid::ShowPrint(grid, "Listino", false);
    EXPECT_TRUE(driver.ran);
}

} // namespace
} // namespace bn
