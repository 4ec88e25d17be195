#include "register/drivers/lineprinter/LINEPRINTER.h"

#include "base/Clock.h"
#include "tests/register/RegisterFixture.h"
#include "tests/support/TestClock.h"

#include <QProcess>
#include <QStandardPaths>

namespace bn::test {
namespace {

class LinePrinterTest : public RegisterFixture {
protected:
    LINEPRINTER& stampante() {
        tillbox(QStringLiteral("999"), QStringLiteral("PRINTER"), QStringLiteral("scontrino.pdf"));
        reg().setModelloRegistratore(999);
        return *dynamic_cast<LINEPRINTER*>(reg().driver());
    }
    QString pdf() const { return programFolder() + QStringLiteral("scontrino.pdf"); }
    // The text of the PDF, when the tool that extracts it is there.
    static QString testoPdf(const QString& path) {
        const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
        if (tool.isEmpty()) return {};
        QProcess p;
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
    const std::vector<Record> receipt = {
        {1},
        {4, 2, 1.5, 10, QStringLiteral("R3"), QStringLiteral("PANE")},
        {4, 1, 3, 0, QStringLiteral("R1"), QStringLiteral("LATTE")},
        {5, 0, 10, 0, QStringLiteral("CONTANTE")},
    };
    for (const Record& r : receipt)
        ASSERT_TRUE(invia(r)) << r.codice;
    EXPECT_FALSE(QFile::exists(pdf())); // nothing printed before the end
    ASSERT_TRUE(invia({0}));
    ASSERT_TRUE(QFile::exists(pdf()));
    EXPECT_TRUE(readBytes(pdf()).startsWith("%PDF"));
    const QStringList lines = printer.UltimoDocumento();
    EXPECT_TRUE(
        lines.contains(LINEPRINTER::rigaImporto(QStringLiteral("TOTALE"), Currency::fromDouble(5.7))));
    EXPECT_TRUE(lines.contains(LINEPRINTER::rigaImporto(QStringLiteral("CONTANTI"), Currency::fromInt(10))));
    EXPECT_TRUE(lines.contains(QStringLiteral("06/05/2024 10:30   SCONTRINO N. 1")));
    EXPECT_EQ(gNumeroUltimoScontrino, 1);
    const QString text = testoPdf(pdf());
    if (!text.isEmpty()) {
        EXPECT_TRUE(text.contains(QStringLiteral("PANE")));
        EXPECT_TRUE(text.contains(QStringLiteral("5,70")));
    }
}

TEST_F(LinePrinterTest, AmountLinesFillTheWidth) {
    const QString line = LINEPRINTER::rigaImporto(QStringLiteral("TOTALE"), Currency::fromDouble(1234.5));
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
    msgs.expect(QStringLiteral("Buono Monouso: funzione non supportata!"), mb::OK);
    EXPECT_EQ(reg().BuonoMonouso(amount), rdc::NonSupportato);
}

TEST_F(LinePrinterTest, MissingPrinterIsAFailure) {
    modo(1);
    tillbox(QStringLiteral("999"), QStringLiteral("PRINTER"),
            QStringLiteral("Nessuna stampante con questo nome"));
    reg().setModelloRegistratore(999);
    EXPECT_TRUE(invia({1}));
    EXPECT_FALSE(invia({0}));
    EXPECT_EQ(UltimoEsitoRegistratore(), rdc::Fallito);
    EXPECT_EQ(gNumeroUltimoScontrino, 0);
}

} // namespace
} // namespace bn::test
