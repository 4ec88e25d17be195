/*
 * Runs till records one by one through the fixture against the model 999 driver, with a PDF file
 * name set as its printer, so a finished receipt can be inspected on disk and through the driver's
 * last document. Records gather until record 0 closes the receipt; only then is the job printed,
 * the receipt number taken and the day changed. The day totals are those of the demo register and
 * carry over from one receipt to the next, so the tests compare them before and after.
 */
#include "register/drivers/lineprinter/LINEPRINTER.h"

#include "base/Clock.h"
#include "register/drivers/demo/TotaliDemo.h"
#include "tests/register/RegisterFixture.h"
#include "tests/support/TestClock.h"

#include <QProcess>
#include <QStandardPaths>
#include <array>

namespace bn::test {
namespace {

class LinePrinterTest : public RegisterFixture {
protected:
    // Stores the printer setting first, so it is in place when model 999 is selected. The cast is
    // dereferenced at once, so that model must be bound to LINEPRINTER.
    LINEPRINTER& stampante() {
        tillbox(QStringLiteral("999"), QStringLiteral("PRINTER"), QStringLiteral("scontrino.pdf"));
        reg().setModelloRegistratore(999);
        return *dynamic_cast<LINEPRINTER*>(reg().driver());
    }
    // Must name the same file as the setting in stampante(); the driver puts a bare file name in
    // the program folder.
    QString pdf() const { return programFolder() + QStringLiteral("scontrino.pdf"); }
    // The text of the PDF, when the tool that extracts it is there.
    static QString testoPdf(const QString& path) {
        const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
        if (tool.isEmpty()) return {};
        QProcess p;
        // The last "-" sends the text to standard output, where it is read back as UTF-8; -layout
        // keeps label and amount on one line.
        p.start(tool, {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), path,
                       QStringLiteral("-")});
        p.waitForFinished(20000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }
};

TEST_F(LinePrinterTest, ReceiptIsPrintedAsOneJobWhenItCloses) {
    ClockGuard clock(QDateTime(QDate(2024, 5, 6), QTime(10, 30)));
    modo(1);
    LINEPRINTER& printer = stampante();
    // The stored percentage is a surcharge when above 0: 2 x 1.50 = 3.00, plus 10% = 3.30, plus
    // 3.00 of milk gives the 6.30 checked below.
    const std::vector<Record> receipt = {
        {1},
        {4, 2, 1.5, 10, QStringLiteral("R3"), QStringLiteral("PANE")},
        {4, 1, 3, 0, QStringLiteral("R1"), QStringLiteral("LATTE")},
        {5, 0, 10, 0, QStringLiteral("CONTANTE")},
    };
    for (const Record& r : receipt)
        ASSERT_TRUE(invia(r)) << r.codice;
    EXPECT_FALSE(QFile::exists(pdf())); // nothing printed before the end
    // Record 0 closes the receipt and starts the print, so the file may exist only from here on.
    ASSERT_TRUE(invia({0}));
    ASSERT_TRUE(QFile::exists(pdf()));
    EXPECT_TRUE(readBytes(pdf()).startsWith("%PDF"));
    const QStringList lines = printer.UltimoDocumento();
    EXPECT_TRUE(
        lines.contains(LINEPRINTER::rigaImporto(QStringLiteral("TOTALE"), Currency::fromDouble(6.3))));
    EXPECT_TRUE(lines.contains(LINEPRINTER::rigaImporto(QStringLiteral("CONTANTI"), Currency::fromInt(10))));
    EXPECT_TRUE(lines.contains(QStringLiteral("06/05/2024 10:30   SCONTRINO N. 1")));
    EXPECT_EQ(gNumeroUltimoScontrino, 1);
    const QString text = testoPdf(pdf());
    // An empty text means the extraction tool is not installed, and the content checks are skipped
    // rather than failed.
    if (!text.isEmpty()) {
        EXPECT_TRUE(text.contains(QStringLiteral("PANE")));
        EXPECT_TRUE(text.contains(QStringLiteral("6,30")));
    }
}

// The printer computes what the till stored, as the simulated register does,
// and shares its day totals: a row's percentage comes with the drivers' sign
// (above 0 a discount), a subtotal discount lowers the departments of its
// rows, the day's cash is net of the change, a payment of 0 pays what is
// still due, and a non-fiscal document is not in the day.
TEST_F(LinePrinterTest, TheReceiptAndTheDayTotalsAreWhatTheTillStored) {
    ClockGuard clock(QDateTime(QDate(2024, 5, 6), QTime(10, 30)));
    modo(1);
    LINEPRINTER& printer = stampante();
    const auto apertura = Record{1, 0};
    // An amount of 0 means "pay what is still due", so most cases need not repeat their total.
    const auto contanti = [](double importo) { return Record{5, 0, importo, 0, QStringLiteral("CONTANTE")}; };
    // Amounts round to the cent: 3.29 plus 10% is 3.619, so 3.62, and less 10% is 2.961, so 2.96.
    // The subtotal discount of 4 on 40 is split by share: 3 off the 30 of department 1 and 1 off
    // the 10 of department 2, leaving 27 and 9. Cash of 50 less 14 of change adds 36.
    const struct {
        const char* nome;
        std::vector<Record> records;
        QStringList stampate;               // lines of the document, blanks squeezed
        std::array<const char*, 2> reparti; // the day's change in departments 1 and 2
        const char* contante;
        const char* bancomat;
    } casi[] = {
        {"a row with a surcharge of 10%",
         {apertura, {4, 1, 3.29, 10, QStringLiteral("R1"), QStringLiteral("PANE")}, contanti(0), {0}},
         {"1 x 3,29 3,62", "MAGGIORAZIONE 10%", "TOTALE 3,62", "CONTANTI 3,62"},
         {"3.62", "0"},
         "3.62",
         "0"},
        {"a row with a discount of 10%",
         {apertura, {4, 1, 3.29, -10, QStringLiteral("R1"), QStringLiteral("PANE")}, contanti(0), {0}},
         {"1 x 3,29 2,96", "SCONTO 10%", "TOTALE 2,96"},
         {"2.96", "0"},
         "2.96",
         "0"},
        {"a void",
         {apertura,
          {4, 2, 1.29, 0, QStringLiteral("R1"), QStringLiteral("PASTA")},
          {4, -1, 1.29, 0, QStringLiteral("R1"), QStringLiteral("PASTA")},
          contanti(0),
          {0}},
         {"STORNO PASTA", "-1 x 1,29 -1,29", "TOTALE 1,29"},
         {"1.29", "0"},
         "1.29",
         "0"},
        {"a subtotal discount shared by the departments, change in cash",
         {apertura,
          {4, 1, 30, 0, QStringLiteral("R1"), QStringLiteral("A")},
          {4, 1, 10, 0, QStringLiteral("R2"), QStringLiteral("B")},
          {8, 0, 0, -4},
          contanti(50),
          {0}},
         {"SUBTOTALE 36,00", "TOTALE 36,00", "CONTANTI 50,00", "RESTO 14,00"},
         {"27", "9"},
         "36",
         "0"},
        {"a receipt of 0,00 paid 1,00 in cash gives it all back as change",
         {apertura,
          {4, 1, 1.29, 0, QStringLiteral("R1"), QStringLiteral("PASTA")},
          {4, -1, 1.29, 0, QStringLiteral("R1"), QStringLiteral("PASTA")},
          contanti(1),
          {0}},
         {"TOTALE 0,00", "CONTANTI 1,00", "RESTO 1,00"},
         {"0", "0"},
         "0",
         "0"},
        {"card, then 0 pays the rest in cash",
         {apertura,
          {4, 1, 9.58, 0, QStringLiteral("R1"), QStringLiteral("PASTA")},
          {5, 0, 3, 0, QStringLiteral("BANCOMAT")},
          contanti(0),
          {0}},
         {"BANCOMAT 3,00", "CONTANTI 6,58", "TOTALE 9,58"},
         {"9.58", "0"},
         "6.58",
         "3"},
        {"a pre-bill is not in the day",
         {{1, -1}, {4, 2, 5, 0, QStringLiteral("R1"), QStringLiteral("PIZZA")}, {5}, {0}},
         {"PIZZA", "DOCUMENTO NON FISCALE"},
         {"0", "0"},
         "0",
         "0"},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        // The cases run on one and the same day, so the totals are taken before each receipt and
        // only the difference is compared.
        const Currency reparti[] = {totali_demo::reparto(1), totali_demo::reparto(2)};
        const Currency contante = totali_demo::pagamento(QStringLiteral("CONTANTE"));
        const Currency bancomat = totali_demo::pagamento(QStringLiteral("BANCOMAT"));
        for (const Record& r : c.records)
            ASSERT_TRUE(invia(r)) << r.codice;
        QStringList stampate;
        // Runs of blanks become one, so the expected lines do not depend on the column widths.
        for (const QString& r : printer.UltimoDocumento())
            stampate << r.simplified();
        for (const QString& attesa : c.stampate)
            EXPECT_TRUE(stampate.contains(attesa)) << attesa.toStdString() << "\n"
                                                   << stampate.join('\n').toStdString();
        // Works both ways: a change line must be there when the case lists one, and must be
        // missing when it does not.
        EXPECT_EQ(stampate.filter(QStringLiteral("RESTO")).isEmpty(),
                  !c.stampate.join('|').contains("RESTO"));
        for (int r = 0; r < 2; ++r)
            EXPECT_EQ((totali_demo::reparto(r + 1) - reparti[r]).toDecimalText(),
                      QString::fromLatin1(c.reparti[r]))
                << "department " << r + 1;
        EXPECT_EQ((totali_demo::pagamento(QStringLiteral("CONTANTE")) - contante).toDecimalText(),
                  QString::fromLatin1(c.contante));
        EXPECT_EQ((totali_demo::pagamento(QStringLiteral("BANCOMAT")) - bancomat).toDecimalText(),
                  QString::fromLatin1(c.bancomat));
    }
}

TEST_F(LinePrinterTest, AmountLinesFillTheWidth) {
    const QString line = LINEPRINTER::rigaImporto(QStringLiteral("TOTALE"), Currency::fromDouble(1234.5));
    // The blanks between label and amount take up the slack, so the line has the full width
    // whatever the length of the two.
    EXPECT_EQ(line.size(), LINEPRINTER::kLarghezza);
    EXPECT_TRUE(line.startsWith(QStringLiteral("TOTALE ")));
    EXPECT_TRUE(line.endsWith(QStringLiteral(" 1.234,50")));
}

TEST_F(LinePrinterTest, OffersNeitherVoidsNorOptionalOperations) {
    modo(1);
    stampante();
    gModoRT = true;
    QDateTime d(QDate(2021, 3, 5), QTime(0, 0));
    int16_t num = 12, closure = 7;
    Currency amount;
    QString serial, lottery = QStringLiteral("LOTT");
    EXPECT_EQ(reg().AnnullaDocumento(d, num, closure, amount, serial, lottery), rdc::NonSupportato);
    EXPECT_EQ(reg().InviaAperturaPraticaReso(d, num, closure, serial), rdc::NonSupportato);
    int32_t number = 0;
    EXPECT_EQ(reg().InviaAperturaScontrino(number, lottery), 0); // the short form
    // The expected message is announced before the call, because the front shows it while the call
    // runs.
    msgs.expect(QStringLiteral("Buono Monouso: funzione non supportata!"), mb::OK);
    EXPECT_EQ(reg().BuonoMonouso(amount), rdc::NonSupportato);
}

// A receipt the printer did not print takes no number and stays out of the
// day totals.
TEST_F(LinePrinterTest, MissingPrinterIsAFailure) {
    modo(1);
    // Selects the model by hand instead of through stampante(), which would set the PDF name
    // again.
    tillbox(QStringLiteral("999"), QStringLiteral("PRINTER"),
            QStringLiteral("Nessuna stampante con questo nome"));
    reg().setModelloRegistratore(999);
    // Taken before the receipt, so the comparison holds whatever the day already contains.
    const QStringList giornata = totali_demo::righeRapporto();
    const int32_t ultimo = totali_demo::ultimoScontrino();
    EXPECT_TRUE(invia({1}));
    EXPECT_TRUE(invia({4, 1, 2.5, 0, QStringLiteral("R1"), QStringLiteral("PANE")}));
    EXPECT_TRUE(invia({5, 0, 5, 0, QStringLiteral("CONTANTE")}));
    // Opening, row and payment succeed because nothing is printed until the close; only there does
    // the missing printer show, and number and totals must then stay as they were.
    EXPECT_FALSE(invia({0}));
    EXPECT_EQ(UltimoEsitoRegistratore(), rdc::Fallito);
    EXPECT_EQ(gNumeroUltimoScontrino, 0);
    EXPECT_EQ(totali_demo::righeRapporto(), giornata);
    EXPECT_EQ(totali_demo::ultimoScontrino(), ultimo);
}

} // namespace
} // namespace bn::test
