// A multi-page invoice printed to PDF from the sample definition, and the
// preview window driven through its named controls.
#include "components/vistora/VantuPreview.h"
#include "components/vistora/frmReport.h"

#include "base/VbColor.h"
#include "base/VbFormat.h"
#include "widgets/stMultiButton.h"

#include "tests/components/vistora/VistoraFixture.h"
#include "tests/support/ScriptedMessages.h"
#include "tests/support/TestProcesses.h"

#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QScreen>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QRadioButton>
#include <QTest>

namespace bn::vistora {
namespace {

// The text of a PDF, pages separated by form feeds.
QStringList pdfPages(const QString& pdf) {
    QProcess p;
    // The final "-" sends the text to standard output, and -layout keeps the cells of a printed
    // row on one line.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // EXPECT rather than ASSERT, because ASSERT needs a function returning void. A run without
    // output ends as an empty list.
    EXPECT_TRUE(bn::test::waitForEnd(p, 30000));
    QStringList pages = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\f'));
    // pdftotext ends each page with a form feed, the last one too, so three pages split into four
    // parts and the empty fourth is dropped. One part at most goes, so a blank last page still
    // counts.
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty()) pages.removeLast();
    return pages;
}

// An invoice of `rows` rows; every seventh has a description that wraps.
class Invoice {
public:
    // The handlers capture this and are not disconnected, so an Invoice must stay alive, at the
    // same address, for as long as its control prints. Two Invoices on one control would both fill
    // its fields.
    Invoice(VantuPreview& control, int rows) : m_control(control), m_rows(rows) {
        QObject::connect(&control, &VantuPreview::BeforePrintStart,
                         [this](std::shared_ptr<Head>& h, std::shared_ptr<Tail>&) {
                             set("Mario Bianchi", "Cliente", h.get());
                             set("Via Verdi 3", "Indirizzo", h.get());
                             set("40121 Bologna (BO)", "Citta", h.get());
                             set("128/2026", "Numero", h.get());
                             set("13/12/2026", "Data", h.get());
                         });
        // Rows count from 1 and the quantity cycles 2, 3, 1: row 1 gives 2 x 12.50 = 25.00, row 2
        // gives 37.50, row 3 gives 12.50. The price text and the 12.5 in the total must change
        // together.
        QObject::connect(&control, &VantuPreview::BeforePrintBodyLine, [this](Body& b, bool& noMore) {
            ++m_row;
            QString desc = QStringLiteral("Articolo n. %1").arg(m_row);
            if (m_row % 7 == 0) desc += QStringLiteral(" confezione regalo con nastro, biglietto e consegna a domicilio");
            set(desc, "DESCRIZIONE", &b);
            set(QString::number(m_row % 3 + 1), "QUANTITA", &b);
            set("12,50", "PREZZO", &b);
            set("", "SCONTO", &b);
            set(Format((m_row % 3 + 1) * 12.5, "#,##0.00"), "TOTALE", &b);
            // The flag goes up in the same call that fills the last row. Since m_row is not reset
            // between runs, a second run of a 3-row Invoice starts at row 4; ">=" ends it there,
            // where "==" would let it run on.
            noMore = m_row >= m_rows;
        });
        // The subtotal is read from the control when the tail is printed, so what the tests
        // compare is the sum kept by the control, not one made here.
        QObject::connect(&control, &VantuPreview::BeforePrintTail, [this](Tail& t) {
            set(Format(m_control.Body()->SubTotals()->Item("Imponibile")->Value, "#,##0.00"), "Riporto", &t);
        });
        QObject::connect(&control, &VantuPreview::BeforePrintLastTail, [this](Tail& t) {
            const double net = m_control.Body()->SubTotals()->Item("Imponibile")->Value;
            set(Format(net, "#,##0.00"), "Imponibile", &t);
            set(Format(net * 0.22, "#,##0.00"), "Iva", &t);
            set(Format(net * 1.22, "#,##0.00"), "TotaleFattura", &t);
            set("Pagamento a 30 giorni data fattura mediante bonifico bancario sul conto indicato in "
                "intestazione. Merce viaggiante a rischio del committente.",
                "Note", &t);
        });
        // The handlers above use Item("Imponibile") without a check, so the subtotal has to exist
        // before the first run. The test on the key avoids adding it twice.
        if (!control.Body()->SubTotals()->containsKey(QStringLiteral("Imponibile")))
            control.Body()->SubTotals()->Add(QStringLiteral("Imponibile"), QStringLiteral("Imponibile"));
    }
    // Sums the rows again without the control, with the same formula as the body handler; the two
    // must stay in step. Three rows make 75.00, so 90 rows make 2250.00, and 2745.00 with the 22%
    // added.
    double expectedNet() const {
        double net = 0;
        for (int r = 1; r <= m_rows; ++r)
            net += (r % 3 + 1) * 12.5;
        return net;
    }

private:
    void set(const QString& value, const char* field, Section* s) {
        m_control.SetModuloStampa(value, QLatin1String(field), s);
    }
    VantuPreview& m_control;
    int m_rows;
    // Number of the last row handed out, 0 before the first run.
    int m_row = 0;
};

// Replaces the printer with a PDF file at a known path, so that a test can print through the
// control and then read the pages back as text.
class PrintOutputTest : public test::VistoraFixture {
protected:
    void SetUp() override {
        pdf = dir.path() + QStringLiteral("/fattura.pdf");
        setPrinters({"Ufficio", "Cassa"});
        control.setFile(QStringLiteral(BN_VISTORA_SAMPLES "/fattura.mod"));
        control.setDataPath(dataPath());
    }
    // The hooks, the printer name and the current window outlive a single test. The hooks hold a
    // pointer to this fixture, and the window is deleted here while control still exists, since
    // members are destroyed after TearDown.
    void TearDown() override {
        setPrinterHooks({});
        frmReport::PrinterDeviceName.clear();
        delete frmReport::current();
    }
    // The three hooks give the list of printers, the default one and the set-up of a QPrinter. The
    // last ignores the name it receives, so any chosen printer writes to the same file. The
    // default stays "Cassa" even with an empty list.
    void setPrinters(const QStringList& names) {
        setPrinterHooks({[names] { return names; }, [] { return QStringLiteral("Cassa"); },
                         [this](QPrinter& p, const QString&) {
                             // Removing the old file first means that a print which writes nothing
                             // cannot pass on the pages of the one before it.
                             QFile::remove(pdf);
                             p.setOutputFormat(QPrinter::PdfFormat);
                             p.setOutputFileName(pdf);
                         }});
    }
    QString pdf;
    VantuPreview control;
};

TEST_F(PrintOutputTest, AnInvoiceOfNinetyRowsPrintsOnThreePages) {
    Invoice invoice(control, 90);
    ASSERT_TRUE(control.PrintReport());
    const QStringList pages = pdfPages(pdf);
    // ASSERT stops the test here, because the checks below index pages 0 to 2 directly.
    ASSERT_EQ(pages.size(), 3);
    for (int p = 0; p < 3; ++p) {
        SCOPED_TRACE(p);
        EXPECT_TRUE(pages[p].contains("Bottega Rossi s.n.c."));
        EXPECT_TRUE(pages[p].contains("FATTURA N.") && pages[p].contains("128/2026"));
        EXPECT_TRUE(pages[p].contains("Mario Bianchi"));
        EXPECT_TRUE(pages[p].contains("Q.tà"));
        EXPECT_TRUE(pages[p].contains(QRegularExpression(QStringLiteral("pag\\.\\s+%1").arg(p + 1))));
        // Comparing two truth values checks absence as well: the carry-over text must be on pages
        // 1 and 2 and not on 3, the grand total on 3 alone.
        EXPECT_EQ(pages[p].contains("segue ..."), p < 2);
        EXPECT_EQ(pages[p].contains("TOTALE FATTURA"), p == 2);
    }
    // The space after the 1 keeps "Articolo n. 10" and its like from matching.
    EXPECT_TRUE(pages[0].contains("Articolo n. 1 "));
    EXPECT_TRUE(pages[2].contains("Articolo n. 90"));
    // The running total on the first page's tail is that page's rows.
    EXPECT_TRUE(pages[0].contains("Riporto €"));
    const QString net = Format(invoice.expectedNet(), "#,##0.00");
    EXPECT_TRUE(pages[2].contains(net)) << net.toStdString();
    EXPECT_TRUE(pages[2].contains(Format(invoice.expectedNet() * 1.22, "#,##0.00")));
    EXPECT_TRUE(pages[2].contains("Pagamento a 30 giorni"));

    // Pictures of the pages, to be looked at by a person.
    if (qEnvironmentVariableIsSet("BN_VISTORA_PNG")) {
        // The value of the variable is the prefix of the picture names, to which pdftoppm adds the
        // page number; -r 60 is the resolution in dots per inch.
        QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"),
                                                       QStringLiteral("60"), pdf,
                                                       qEnvironmentVariable("BN_VISTORA_PNG")});
    }
}

// The paper of the PDF in points, as pdfinfo gives it.
QSizeF pdfPageSize(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {pdf});
    EXPECT_TRUE(bn::test::waitForEnd(p, 30000));
    const QRegularExpression size(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+) pts"));
    const auto m = size.match(QString::fromUtf8(p.readAllStandardOutput()));
    // A default QSizeF is -1 x -1, so output without a page size fails the comparisons of the
    // caller.
    return m.hasMatch() ? QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()) : QSizeF();
}

TEST_F(PrintOutputTest, ThePaperAndItsOrientationReachThePrinter) {
    struct Case {
        QStringList lines;
        QSizeF points; // width x height, 72 a inch
    };
    // Points are millimetres / 25.4 x 72: the custom 100 x 150 sheet gives 283.5 x 425.2.
    // LANDSCAPE swaps the two sides, for a custom size as well.
    const std::vector<Case> cases = {
        {{"PAPERSIZE, A4"}, {595.3, 841.9}},
        {{"PAPERSIZE, A4", "ORIENTATION, LANDSCAPE"}, {841.9, 595.3}},
        {{"PAPERSIZE, A5"}, {419.5, 595.3}},
        {{"PAPERSIZE, CUSTOM, 100, 150"}, {283.5, 425.2}},
        {{"PAPERSIZE, CUSTOM, 100, 150", "ORIENTATION, LANDSCAPE"}, {425.2, 283.5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines.join(" / ").toStdString());
        // A new control for each case keeps the paper of one definition from carrying over to the
        // next.
        VantuPreview one;
        one.setFile(writeDefinition(c.lines + QStringList{"TESTO, 10, 10, carta"}));
        ASSERT_TRUE(one.PrintReport());
        const QSizeF size = pdfPageSize(pdf);
        EXPECT_NEAR(size.width(), c.points.width(), 1.0);
        EXPECT_NEAR(size.height(), c.points.height(), 1.0);
        // value(0) gives an empty string when there are no pages, so the check fails instead of
        // reading past the end.
        EXPECT_TRUE(pdfPages(pdf).value(0).contains("carta"));
    }
}

class PreviewWindowTest : public PrintOutputTest {
protected:
    void SetUp() override {
        PrintOutputTest::SetUp();
        control.setShowPreview(true);
    }
    // Some five sheets.
    frmReport* preview(int rows = 160) {
        // The Invoice is made once per test, because another one on the same control would connect
        // every handler a second time. The rows argument therefore counts on the first call and is
        // ignored afterwards.
        if (!invoice) invoice = std::make_unique<Invoice>(control, rows);
        EXPECT_TRUE(control.PrintReport());
        // The next run closes and deletes this window, so a pointer from an earlier call must not
        // be used after a new one.
        return frmReport::current();
    }
    // Declared in the derived class, so it is destroyed before the control its handlers refer to.
    std::unique_ptr<Invoice> invoice;
};

TEST_F(PreviewWindowTest, TheNavigationKeysMoveTheSheetCounter) {
    frmReport* w = preview();
    ASSERT_TRUE(w && w->isVisible());
    // The controls carry their names.
    for (const char* name : {"ViewPro1", "Frame1", "cmdFirst", "cmdRew", "cmdFwd", "cmdLast", "cbZoom", "lbPag",
                             "lbPagNum", "opSta_0", "opSta_1", "cmdPrint", "cbPrinters", "Label3_0", "Label3_1"})
        EXPECT_TRUE(w->findChild<QWidget*>(QLatin1String(name))) << name;
    EXPECT_EQ(w->findChild<stMultiButton*>("cmdFwd"), w->cmdFwd);
    EXPECT_EQ(w->windowTitle(), "Report");
    const int n = w->surface().sheetCount();
    // The steps below visit sheets 2 and 3 and then n and n - 1; with four sheets or more the jump
    // to the last one is a real move.
    ASSERT_GE(n, 4);
    EXPECT_EQ(w->lbPag->text(), "1");
    EXPECT_EQ(w->lbPagNum->text(), QString::number(n));
    EXPECT_EQ(w->ViewPro1->pageCount(), n);
    struct Step {
        stMultiButton* key;
        int sheet;
    };
    // The steps run in order, each from the sheet where the one before stopped. With n = 5 the
    // counter reads 1, 2, 3, 5, 5, 4, 1: the keys stop at both ends and do not wrap round.
    const std::vector<Step> steps = {
        {w->cmdRew, 1}, {w->cmdFwd, 2}, {w->cmdFwd, 3}, {w->cmdLast, n},
        {w->cmdFwd, n}, {w->cmdRew, n - 1}, {w->cmdFirst, 1},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.key->objectName().toStdString());
        s.key->click();
        EXPECT_EQ(w->lbPag->text(), QString::number(s.sheet));
        EXPECT_EQ(w->ViewPro1->currentPage(), s.sheet);
    }
    if (qEnvironmentVariableIsSet("BN_VISTORA_PNG")) {
        w->resize(900, 700);
        w->grab().save(qEnvironmentVariable("BN_VISTORA_PNG") + QStringLiteral("-preview.png"));
    }
}

TEST_F(PreviewWindowTest, AOneSheetDocumentStaysOnSheetOne) {
    frmReport* w = preview(3);
    EXPECT_EQ(w->lbPagNum->text(), "1");
    for (stMultiButton* key : {w->cmdRew, w->cmdFwd, w->cmdLast}) {
        key->click();
        EXPECT_EQ(w->lbPag->text(), "1");
    }
}

TEST_F(PreviewWindowTest, TheZoomTakesTheLeadingNumberOfItsText) {
    frmReport* w = preview(3);
    EXPECT_EQ(w->zoom(), 80);
    EXPECT_EQ(w->cbZoom->count(), 13);
    struct Case {
        QString typed;
        int32_t zoom;
    };
    for (const Case& c : {Case{"65", 65}, Case{"120 %", 120}, Case{"abc", 0}}) {
        SCOPED_TRACE(c.typed.toStdString());
        w->cbZoom->setEditText(c.typed);
        // Leaving the field applies it.
        QFocusEvent out(QEvent::FocusOut);
        // sendEvent delivers at once, so the zoom can be read on the next line and the window
        // needs no real keyboard focus. The event goes to the line edit, where the typing takes
        // place.
        QCoreApplication::sendEvent(w->cbZoom->lineEdit(), &out);
        EXPECT_EQ(w->zoom(), c.zoom);
    }
    // The last case, "abc", left the zoom at 0, and the view follows it as zoom / 100.
    EXPECT_NEAR(w->ViewPro1->zoomFactor(), 0.0, 1e-9);
    // Choosing an entry of the list.
    w->cbZoom->setCurrentIndex(w->cbZoom->findText("150"));
    // QComboBox emits activated for a choice by the user, not for setCurrentIndex, so the signal
    // is sent by hand.
    emit w->cbZoom->activated(w->cbZoom->currentIndex());
    EXPECT_EQ(w->zoom(), 150);
    EXPECT_NEAR(w->ViewPro1->zoomFactor(), 1.5, 1e-9);
}

TEST_F(PreviewWindowTest, ThePrintKeyPrintsTheSheetOnShowOrAll) {
    frmReport* w = preview();
    // Two steps forward from sheet 1 show sheet 3, which is index 2 in sheets().
    w->cmdFwd->click();
    w->cmdFwd->click();
    w->opSta[0]->setChecked(true);
    w->cmdPrint->click();
    QStringList pages = pdfPages(pdf);
    ASSERT_EQ(pages.size(), 1);
    QStringList rowsOfSheet3;
    for (const QString& t : test::textsOn(w->surface().sheets().at(2)))
        if (t.startsWith("Articolo n.")) rowsOfSheet3 << t.trimmed();
    ASSERT_FALSE(rowsOfSheet3.isEmpty());
    EXPECT_TRUE(pages[0].contains(rowsOfSheet3.first()));
    EXPECT_TRUE(pages[0].contains(rowsOfSheet3.last()));
    EXPECT_TRUE(pages[0].contains(QRegularExpression(QStringLiteral("pag\\.\\s+3"))));

    // The second button selects all the sheets. The file of the single-sheet print is replaced, so
    // the count below belongs to this print.
    w->opSta[1]->setChecked(true);
    w->cmdPrint->click();
    pages = pdfPages(pdf);
    EXPECT_EQ(pages.size(), w->surface().sheetCount());
    EXPECT_TRUE(w->isVisible()); // the window stays open
}

TEST_F(PreviewWindowTest, PrintersAreListedAndChosenByTheirExactName) {
    // Two names differing just in case show that the match is exact: a comparison ignoring case
    // could pick "Laser", the first in the list.
    setPrinters({"Laser", "laser", "Cassa"});
    frmReport::PrinterDeviceName = QStringLiteral("laser");
    frmReport* w = preview(3);
    EXPECT_EQ(w->cbPrinters->count(), 3);
    EXPECT_EQ(w->selectedPrinter(), "laser");
    EXPECT_TRUE(w->cmdPrint->isEnabled());

    setPrinters({});
    // The list changed after the first window was filled, so a new run is needed, and w has to be
    // taken again.
    w = preview(3);
    EXPECT_EQ(w->cbPrinters->count(), 0);
    EXPECT_FALSE(w->cmdPrint->isEnabled());
}

TEST_F(PreviewWindowTest, ASecondRunReplacesTheFirstRunsWindow) {
    // QPointer turns null when the window is deleted, which makes the check below possible without
    // touching a dead object.
    QPointer<frmReport> first = preview(3);
    ASSERT_TRUE(first);
    // The second run comes from another control: the current window is shared by all controls, not
    // kept one for each.
    VantuPreview other;
    other.setFile(QStringLiteral(BN_VISTORA_SAMPLES "/fattura.mod"));
    other.setShowPreview(true);
    Invoice second(other, 40);
    ASSERT_TRUE(other.PrintReport());
    EXPECT_FALSE(first); // closed and gone
    ASSERT_TRUE(frmReport::current());
    EXPECT_EQ(frmReport::current()->surface().sheetCount(), 2);
    EXPECT_EQ(frmReport::current()->lbPagNum->text(), "2");
}

TEST_F(PreviewWindowTest, TheWindowTakesTheControlsColours) {
    control.setButtonsColor(0x0000FF);
    control.setTextOnWindowColor(0x00FF00);
    frmReport* w = preview(3);
    EXPECT_EQ(w->cmdPrint->BackColor(), 0x0000FF);
    EXPECT_EQ(w->cmdPrint->ColorScheme(), 2);
    // The test sets no window colour, so this is the one the window has by itself. BackColor above
    // gives back the plain number, while palette colours have to pass through vbColor.
    EXPECT_EQ(w->palette().color(QPalette::Window), vbColor(0xBE956A));
    EXPECT_EQ(w->Label4->palette().color(QPalette::WindowText), vbColor(0x00FF00));
    // Bordered labels keep their own colours.
    EXPECT_NE(w->lbPag->palette().color(QPalette::WindowText), vbColor(0x00FF00));
}

// On a machine without a printer a print that would go straight to the
// printer shows the preview instead, from which the sheets are saved as a PDF.
TEST_F(PrintOutputTest, WithoutAPrinterTheRunShowsThePreviewWhichSavesAPdf) {
    setPrinters({});
    control.setShowPreview(false);
    Invoice invoice(control, 90);
    QStringList asked;
    QString answer;
    // Stands in for the question about the file name. It reads answer at the moment of the click,
    // so the loop below can change the reply without setting the hook again.
    setPdfFileNameHook([&](const QString& proposed) {
        asked << proposed;
        return answer;
    });
    bn::test::ScriptedMessages none; // no "Errore 482 ... bnvReport in PrintReport"
    ASSERT_TRUE(control.PrintReport());
    frmReport* w = frmReport::current();
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(w->cmdPrint->isEnabled());
    EXPECT_FALSE(QFile::exists(pdf)); // nothing went to a printer

    struct Case {
        QString answer;
        QString written; // empty: nothing
    };
    // A null name cancels, a name without the extension gets ".pdf", and an extension in capitals
    // is accepted as it stands, not doubled.
    const std::vector<Case> cases = {
        {QString(), QString()}, // cancelled
        {dir.path() + "/copia", dir.path() + "/copia.pdf"},
        {dir.path() + "/Fattura.PDF", dir.path() + "/Fattura.PDF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer.toStdString());
        answer = c.answer;
        w->cmdPdf->click();
        // The proposal is the same each time, whatever name was given before, and it is made even
        // when the answer will be a cancel.
        EXPECT_TRUE(asked.last().endsWith("/fattura.pdf")) << asked.last().toStdString();
        if (c.written.isEmpty()) continue;
        const QStringList pages = pdfPages(c.written);
        ASSERT_EQ(pages.size(), 3);
        EXPECT_TRUE(pages[0].contains("Mario Bianchi"));
        EXPECT_TRUE(pages[0].contains("FATTURA N.") && pages[0].contains("128/2026"));
        EXPECT_TRUE(pages[2].contains("Articolo n. 90"));
        EXPECT_TRUE(pages[2].contains(Format(invoice.expectedNet() * 1.22, "#,##0.00")));
    }
    // Only the files asked for: no part left behind.
    EXPECT_EQ(QDir(dir.path()).entryList({"*.pdf", "*.PDF", "*.pdf.*", "*.PDF.*"}, QDir::Files,
                                         QDir::Name | QDir::IgnoreCase),
              (QStringList{"copia.pdf", "Fattura.PDF"}));
    EXPECT_TRUE(w->isVisible());
    w->cmdChiudi->click();
    EXPECT_FALSE(w->isVisible());
}

TEST(PreviewPlacementTest, ThePreviewShowsASheetWithinTheScreenOverItsOwner) {
    const QSize least(660, 442);
    const QSize a4(794, 1100); // a sheet across at the zoom, with the bars
    struct Case {
        const char* name;
        QRect area, owner;
        QSize wanted;
        QRect expected;
    };
    // The expected sizes leave 8 pixels across and 32 down for the frame: 800x600 gives 792x568.
    // Over the owner at x 100 to 899 the centre is 499, and 499 - 397 = 102. The small owner near
    // the corner would push the window out, so it stops at 1920 - 794 - 8 = 1118 and 1200 - 1100 -
    // 32 = 68. The 400x300 sheet is raised to the least size.
    const std::vector<Case> cases = {
        {"800x600, no owner", QRect(0, 0, 800, 600), QRect(), a4, QRect(0, 0, 792, 568)},
        {"800x600 under a panel", QRect(0, 24, 800, 576), QRect(0, 24, 800, 576), a4, QRect(0, 24, 792, 544)},
        {"1280x1024 over the owner", QRect(0, 0, 1280, 1024), QRect(100, 100, 800, 600), a4,
         QRect(102, 0, 794, 992)},
        {"1920x1200 over a small owner", QRect(0, 0, 1920, 1200), QRect(1500, 900, 300, 200), a4,
         QRect(1118, 68, 794, 1100)},
        {"a sheet smaller than the design", QRect(0, 0, 1280, 1024), QRect(), QSize(400, 300),
         QRect(309, 274, 660, 442)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QRect r = previewGeometry(c.area, c.owner, least, c.wanted);
        EXPECT_EQ(r, c.expected);
        EXPECT_TRUE(c.area.contains(r)); // with its frame, too
        // The width may fall below the least one just where the screen itself is too narrow, and
        // then it takes all but the 8 pixels of the frame.
        EXPECT_TRUE(r.width() >= least.width() || r.width() == c.area.width() - 8);
    }
}

TEST_F(PreviewWindowTest, TheWindowFitsTheScreenShowsItsCaptionsWholeAndCloses) {
    frmReport* w = preview(3);
    ASSERT_TRUE(w && w->isVisible());
    const QRect screen = w->screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(w->frameGeometry())) << screen.width() << "x" << screen.height();
    // A sheet is shown across.
    EXPECT_GE(w->ViewPro1->width(), 600);
    for (QWidget* c : w->findChildren<QWidget*>()) {
        // Geometry is relative to the parent, so only direct children can be compared with the
        // rectangle of the window.
        if (!c->isVisibleTo(w) || c->parentWidget() != w) continue;
        EXPECT_TRUE(w->rect().contains(c->geometry())) << c->objectName().toStdString();
    }
    // extra is the room in pixels that the borders take from the caption: a key with a caption of
    // 70 needs a width of at least 78.
    auto fits = [](QWidget* c, const QString& caption, int extra) {
        return c->fontMetrics().horizontalAdvance(caption) + extra <= c->width();
    };
    for (QLabel* l : w->findChildren<QLabel*>())
        EXPECT_TRUE(fits(l, l->text(), 0)) << l->objectName().toStdString();
    // The size hint of a radio button includes its round mark, which the width of the text alone
    // would miss.
    for (QRadioButton* o : w->opSta)
        EXPECT_GE(o->width(), o->sizeHint().width()) << o->objectName().toStdString();
    for (stMultiButton* b : {w->cmdPrint, w->cmdPdf, w->cmdChiudi})
        EXPECT_TRUE(fits(b, b->Caption(), 8)) << b->objectName().toStdString();
    EXPECT_TRUE(fits(w->Frame1, w->Frame1->title(), 16));
    // Controls side by side do not cover one another.
    const std::vector<QWidget*> top = {w->Frame1, w->opSta[0], w->cmdPrint, w->cbPrinters};
    // The list must stay in order from left to right, since each control is compared with the one
    // before it. right() is the last pixel inside a rectangle, so controls that touch pass.
    for (size_t i = 1; i < top.size(); ++i)
        EXPECT_LE(top[i - 1]->geometry().right(), top[i]->x()) << top[i]->objectName().toStdString();
    if (qEnvironmentVariableIsSet("BN_VISTORA_PNG")) {
        // The wait lets the event loop paint the window before the whole screen is grabbed.
        QTest::qWait(300);
        w->screen()->grabWindow(0).save(qEnvironmentVariable("BN_VISTORA_PNG") + QStringLiteral("-screen.png"));
    }
    w->cmdChiudi->click();
    EXPECT_FALSE(w->isVisible());
}

} // namespace
} // namespace bn::vistora
