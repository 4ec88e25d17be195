// The order prints: a supplier and a customer order through the shipped
// definitions to PDF with this store's data, the distributor's form laid out
// and printed over its picture, and the setting that chooses it.
#include "warehouse/orders/StampaOrdine.h"

#include "components/vistora/VantuPreview.h"
#include "core/ModelliStampa.h"
#include "components/vistora/frmReport.h"
#include "tests/warehouse/orders/OrdiniFixture.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>

namespace bn::test {
namespace {

using ordini::TipoOrdine;

// Runs pdftotext with "-" as its output file, so the text arrives on standard output and is read
// back as UTF-8. If the tool cannot start or prints nothing the result is empty, and the checks
// for expected text fail. The default -layout keeps table cells of one row on one line; the
// position test passes -bbox instead.
QString testoPdf(const QString& pdf, const QStringList& opzioni = {QStringLiteral("-layout")}) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"),
            opzioni + QStringList{QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The value of the variable is the output prefix for pdftoppm, which writes one 60 dpi PNG per
// page. With the variable unset nothing runs, and no check depends on it.
void guarda(const QString& pdf, const char* variabile) {
    if (qEnvironmentVariableIsSet(variabile))
        QProcess::execute(QStringLiteral("pdftoppm"),
                          {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"), pdf,
                           qEnvironmentVariable(variabile)});
}

class StampaOrdineTest : public OrdiniTest {
protected:
    void SetUp() override {
        OrdiniTest::SetUp();
        // A skip or fatal failure inside the base SetUp only leaves that function, so it has to be
        // tested here before the database is used.
        if (IsSkipped() || HasFatalFailure()) return;
        exec("INSERT INTO NEGOZI (CODPV, RAGIONESOCIALE, RIGAMARCHIO, Indirizzo, CAP, CITTA, Telefono, FAX, "
             "PARTITAIVA, "
             "Email, SITOWEB, RIGALIBERA) VALUES (?, 'Merceria Rossi', 'Filati dal 1950', 'Via Po 3', "
             "'10100', "
             "'Torino', '011 555', '011 556', '01234567890', 'info@rossi.it', 'rossi.it', 'Grazie')",
             {kNegozio});
        // A second store, so that the header can be seen to come from the row of kNegozio and not
        // from just any row of NEGOZI.
        exec("INSERT INTO NEGOZI (CODPV, RAGIONESOCIALE) VALUES ('NEG0', 'Altro negozio')");
        pdf = gDataPath + QStringLiteral("ordine.pdf");
        // Offers one printer, also the default, and turns each print into a PDF at the path in
        // pdf. The last hook captures this, so it must not outlive the fixture.
        vistora::setPrinterHooks({[] { return QStringList{QStringLiteral("Ufficio")}; },
                                  [] { return QStringLiteral("Ufficio"); },
                                  [this](QPrinter& p, const QString&) {
                                      // Both orders print to the same path; removing the old file
                                      // keeps a failed print from being judged on the previous
                                      // order's text.
                                      QFile::remove(pdf);
                                      p.setOutputFormat(QPrinter::PdfFormat);
                                      p.setOutputFileName(pdf);
                                  }});
    }
    void TearDown() override {
        // Drops the hook that points at this fixture. TearDown also runs after a skipped SetUp,
        // when no hooks were set.
        vistora::setPrinterHooks({});
        // Deleting a null pointer does nothing, so a test that opened no report passes through
        // here as well.
        delete vistora::frmReport::current();
        OrdiniTest::TearDown();
    }
    QString pdf;
};

TEST_P(StampaOrdineTest, BothOrdersPrintFromTheShippedDefinitionsWithThisStoresData) {
    InstallaModelliStampa(gDataPath);
    struct Caso {
        TipoOrdine tipo;
        const char* titolo;
        const char* variabile;
    };
    for (const Caso& c : {Caso{TipoOrdine::Fornitore, "ORDINE A FORNITORE N.", "BN_PNG_ORDINE"},
                          Caso{TipoOrdine::Cliente, "ORDINE CLIENTE N.", "BN_PNG_ORDCLI"}}) {
        SCOPED_TRACE(c.titolo);
        // 10 x 2,00 = 20,00 and 5 x 1,50 = 7,50, together 27,50: the three amounts looked for in
        // the PDF.
        auto o = ordine(c.tipo, {riga("A1", "10", "2,00"), riga("B2", "5", "1,50")});
        // Expected in print right after the row's description, as "A1 desc rosso".
        o.righe[0].desSpec1 = "rosso";
        // Saving comes first because the print is asked for by the saved id, and the number
        // checked below is the one returned here.
        const auto r = ordini::salvaOrdine(conn(), o);
        ASSERT_EQ(r.esito, ordini::EsitoOrdine::Fatto);
        vistora::VantuPreview preview;
        ASSERT_TRUE(
            ordini::stampaOrdine(conn(), preview, c.tipo, QString::number(r.id), o.righe, o.totaleMostrato));
        const QString t = testoPdf(pdf);
        for (const QString& atteso :
             {QString::fromLatin1(c.titolo), QStringLiteral("Merceria Rossi"),
              QStringLiteral("Filati dal 1950"), QStringLiteral("Via Po 3 10100 Torino"),
              QStringLiteral("011 555 011 556"), QStringLiteral("01234567890"),
              QStringLiteral("info@rossi.it rossi.it"), QStringLiteral("Grazie"),
              QStringLiteral("02/05/2024"), QStringLiteral("A1 desc rosso"), QStringLiteral("20,00"),
              QStringLiteral("7,50"), QStringLiteral("27,50")})
            EXPECT_TRUE(t.contains(atteso)) << atteso << "\n" << t;
        EXPECT_FALSE(t.contains("Altro negozio"));
        EXPECT_TRUE(t.contains(c.tipo == TipoOrdine::Fornitore ? "ROSSI SPA" : "BIANCHI ANNA")) << t;
        EXPECT_TRUE(t.contains(c.tipo == TipoOrdine::Fornitore ? "Via Roma 1" : "")) << t;
        // The gap between title and number depends on the page layout, hence a pattern that takes
        // any run of white space.
        EXPECT_TRUE(t.contains(
            QRegularExpression(QString::fromLatin1(c.titolo) + "\\s+" + QString::number(r.numero))))
            << t;
        guarda(pdf, c.variabile);
    }
    vistora::VantuPreview preview;
    EXPECT_FALSE(ordini::stampaOrdine(conn(), preview, TipoOrdine::Fornitore, "", {}, "0,00"));
}

// The layout of the distributor's form, row by row, from its table.
TEST_P(StampaOrdineTest, TheDistributorsFormLaysOutRowsPagesAndTotal) {
    EXPECT_EQ(ordini::yRigaLogista(1), 60);
    EXPECT_EQ(ordini::yRigaLogista(24), 247);
    // Steps are 8 except for three of 9, at rows 2, 11 and 22, so a constant step would drift from
    // the form: 20 x 8 + 3 x 9 = 187 = 247 - 60.
    const std::vector<int> attese = {60,  69,  77,  85,  93,  101, 109, 117, 125, 133, 142, 150,
                                     158, 166, 174, 182, 190, 198, 206, 214, 222, 231, 239, 247};
    for (int r = 1; r <= 24; ++r)
        EXPECT_EQ(ordini::yRigaLogista(r), attese[static_cast<size_t>(r - 1)]) << r;

    std::vector<ordini::RigaOrdine> righe;
    // 49 rows are two columns of 24 plus one, the smallest count that needs a second page.
    for (int i = 1; i <= 49; ++i)
        righe.push_back(riga(i == 2 ? "AB" : i == 3 ? "ABCDEF" : "1234", "1", "1"));
    righe[0].quantita = "12,5";
    // Rows 2 to 48 add 47 and row 1 adds 12,5, which leaves 1175 for the last row.
    righe[48].quantita = QString::number(1234.5 - 12.5 - 47).replace('.', ','); // the total is 1234,5
    righe[47].quantita = "1";
    const ordini::ModuloLogista m = ordini::layoutLogista(righe);
    EXPECT_EQ(m.pagine, 2);
    // Joins every text placed at exactly this page and point, so an empty result means an empty
    // box and a doubled digit would show. Pages count from 0, and coordinates are tenths of a
    // millimetre: row 1 at 60 is y 600.
    auto a = [&](int pagina, int x, int y) {
        QString s;
        for (const auto& t : m.testi)
            if (t.pagina == pagina && t.x == x && t.y == y) s += t.testo;
        return s;
    };
    // Row 1: quantity 12,5 as " 12" and "500".
    EXPECT_EQ(a(0, 530, 600), "");
    EXPECT_EQ(a(0, 595, 600), "1");
    EXPECT_EQ(a(0, 660, 600), "2");
    EXPECT_EQ(a(0, 790, 600), "5");
    EXPECT_EQ(a(0, 920, 600), "0");
    // Codes: right-aligned in four boxes; a longer one cut to its first four.
    EXPECT_EQ(a(0, 230, 690) + a(0, 295, 690), "");
    EXPECT_EQ(a(0, 360, 690) + a(0, 425, 690), "AB");
    EXPECT_EQ(a(0, 230, 770) + a(0, 425, 770), "AD");
    // Row 24 at the bottom of the left column, row 25 at the top of the right.
    EXPECT_EQ(a(0, 230, 2470), "1");
    // The right column repeats the left one 94 mm further on, 230 + 940 = 1170, and starts again
    // from the first row's height.
    EXPECT_EQ(a(0, 1170, 600), "1");
    EXPECT_EQ(a(0, 1170, 2470), "1"); // row 48
    // Row 49 on the second page, at the top of the left column, quantity 1175:
    // the leading digit is lost.
    EXPECT_EQ(a(1, 230, 600), "1");
    EXPECT_EQ(a(1, 530, 600) + a(1, 595, 600) + a(1, 660, 600), "175");
    EXPECT_EQ(a(1, 1170, 600), "");
    // Page number and count on both pages.
    EXPECT_EQ(a(0, 1870, 290), " 1");
    EXPECT_EQ(a(1, 1870, 290), " 2");
    EXPECT_EQ(a(1, 1970, 290), " 2");
    // The total 1234,5 on the last page only: "  1.234,500" without separators.
    QString totale;
    // Nine boxes in three groups, 65 apart within a group and 130 between groups. An empty box is
    // read as a space so the right alignment shows: "  1", "234", "500".
    for (int x : {1250, 1315, 1380, 1510, 1575, 1640, 1770, 1835, 1900})
        totale += a(1, x, 2560).isEmpty() ? " " : a(1, x, 2560);
    EXPECT_EQ(totale, "  1234500");
    for (const auto& t : m.testi)
        EXPECT_FALSE(t.pagina == 0 && t.y == 2560);
}

TEST_P(StampaOrdineTest, TheDistributorsFormPrintsWhereItsLayoutSays) {
    // A picture of the form: a frame, so the pages can be looked at.
    QImage figura(210, 297, QImage::Format_RGB32);
    figura.fill(Qt::white);
    QPainter p(&figura);
    p.drawRect(5, 5, 200, 287);
    p.end();
    // Qt ships no GIF writer, so PNG data is stored under the .gif name; the second save, which
    // goes by the suffix, is tried only if the first fails.
    ASSERT_TRUE(figura.save(gDataPath + "u88_new.gif", "PNG") || figura.save(gDataPath + "u88_new.gif"));
    std::vector<ordini::RigaOrdine> righe;
    // Codes run from 1001 to 1049, so the 9 in the last code box identifies row 49 on the second
    // page.
    for (int i = 1; i <= 49; ++i)
        righe.push_back(riga(QString::number(1000 + i), "1", "1"));
    righe[0].quantita = "12,5";
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    ordini::stampaLogista(printer, ordini::layoutLogista(righe), gDataPath + "u88_new.gif");
    // The boxes in points (1 mm = 72 / 25.4): row 1's first code digit at
    // X 23, Y 60, row 25's at X 117, row 49 on page 2 at Y 60.
    const QString bbox = testoPdf(pdf, {QStringLiteral("-bbox")});
    // Looks for a whole word whose top left corner lies within 2.5 points, about 0.9 mm, of the
    // given place. Boxes are 6.5 mm apart, so a neighbour cannot match. Example: X 23 mm is 65.2
    // points.
    auto parola = [&](const QString& testo, double xMm, double yMm, int pagina) {
        const QRegularExpression re(QStringLiteral("<page[^>]*>"));
        QStringList pagine = bbox.split(re);
        // Splitting at the page tags leaves the text before the first page at index 0, so page n
        // is piece n + 1. A missing page counts as not found.
        if (pagina + 1 >= pagine.size()) return false;
        const QRegularExpression w(
            QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\"[^>]*>([^<]*)</word>"));
        for (auto it = w.globalMatch(pagine[pagina + 1]); it.hasNext();) {
            const auto m = it.next();
            if (m.captured(3) == testo && std::abs(m.captured(1).toDouble() - xMm * 72 / 25.4) < 2.5 &&
                std::abs(m.captured(2).toDouble() - yMm * 72 / 25.4) < 2.5)
                return true;
        }
        return false;
    };
    EXPECT_TRUE(parola("1", 23, 60, 0)) << bbox.left(3000).toStdString();
    EXPECT_TRUE(parola("1", 59.5, 60, 0)); // 12,5: " 12" "500"
    EXPECT_TRUE(parola("5", 79, 60, 0));
    EXPECT_TRUE(parola("1", 23, 247, 0));  // row 24
    EXPECT_TRUE(parola("1", 117, 60, 0));  // row 25
    EXPECT_TRUE(parola("9", 42.5, 60, 1)); // row 49: code 1049
    // The page number is laid out as " 2" from X 187; the leading space moves the visible digit to
    // the right, so either place is accepted.
    EXPECT_TRUE(parola("2", 187, 29, 1) || parola("2", 188, 29, 1));
    guarda(pdf, "BN_PNG_LOGISTA");
}

// The form needs both the setting at 1 and the right code after the bar: the third and fourth
// cases differ only in that code.
TEST_P(StampaOrdineTest, TheFormIsChosenOnlyBySettingAndSupplierCode) {
    struct Caso {
        const char* impostazione;
        const char* chiave;
        bool modulo;
    };
    for (const Caso& c :
         {Caso{nullptr, "NEG1|U88LOGISTA", false}, Caso{"0", "NEG1|U88LOGISTA", false},
          Caso{"1", "NEG1|U88LOGISTA", true}, Caso{"1", "NEG1|LOGISTA2", false}, Caso{"1", "", false}}) {
        // A null setting is not written, so that case has to come first, before this test has
        // stored any value.
        if (c.impostazione) ini("CONFIG", "MODULOLOGISTA", c.impostazione);
        EXPECT_EQ(ordini::moduloLogista(c.chiave), c.modulo)
            << (c.impostazione ? c.impostazione : "-") << c.chiave;
    }
}

BN_ON_BOTH_ENGINES(StampaOrdineTest);

} // namespace
} // namespace bn::test
