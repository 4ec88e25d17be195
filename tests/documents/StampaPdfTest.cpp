// Invoices and credit notes printed through the report control into a PDF,
// read back with pdftotext.
#include "components/vistora/frmReport.h"
#include "core/StampeDocumenti.h"
#include "documents/InstallaStampe.h"
#include "documents/OperazioniArchivio.h"
#include "documents/frmStampaDocumento.h"
#include "tests/documents/DocumentiFixture.h"
#include "tests/support/ScriptedMessages.h"
#include "widgets/stMultiButton.h"
#include "tests/support/TestProcesses.h"

#include <QPrinter>
#include <QProcess>

namespace bn::test {
namespace {

// Prints invoices and credit notes through their real windows and definitions, with a printer hook
// that turns the output into a PDF. The text is then read back with pdftotext and searched for the
// expected values. The definitions are copied to the data folder, where a test can damage its own
// copy without touching the shipped one. stampe counts the prints, so a test can tell a second
// copy or a print that never started. The last test takes the way of the archive's reprint instead
// of opening the window itself.
class StampaPdfTest : public DocumentiTest {
protected:
    void SetUp() override {
        DocumentiTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        for (const char* modulo : {"fattsco.mod", "notacredito.mod"})
            QFile::copy(QStringLiteral(BN_DOCUMENTS_MODELLI "/") + QLatin1String(modulo),
                        gDataPath + QLatin1String(modulo));
        pdf = gDataPath + QStringLiteral("stampa.pdf");
        vistora::setPrinterHooks({[] { return QStringList{QStringLiteral("Ufficio")}; },
                                  [] { return QStringLiteral("Ufficio"); },
                                  [this](QPrinter& p, const QString&) {
                                      // Removing the old file first means that text read after a
                                      // second print can only come from that print.
                                      QFile::remove(pdf);
                                      ++stampe;
                                      p.setOutputFormat(QPrinter::PdfFormat);
                                      p.setOutputFileName(pdf);
                                  }});
    }
    void TearDown() override {
        // The hook holds this fixture's address, so it goes before the fixture does.
        vistora::setPrinterHooks({});
        delete vistora::frmReport::current();
        DocumentiTest::TearDown();
    }
    QString testoPdf() {
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        EXPECT_TRUE(waitForEnd(p, 30000));
        return QString::fromUtf8(p.readAllStandardOutput());
    }
    // Pictures of the page, for a person to look at.
    void immagine(const QString& nome) {
        // Pictures are made only when the variable names a folder; normal runs leave here.
        if (!qEnvironmentVariableIsSet("BN_DOCUMENTS_PNG")) return;
        QProcess::execute(QStringLiteral("pdftoppm"),
                          {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("80"), pdf,
                           qEnvironmentVariable("BN_DOCUMENTS_PNG") + QLatin1Char('/') + nome});
    }
    QString pdf;
    int stampe = 0;
};

TEST_P(StampaPdfTest, AnInvoicePrintsItsDocumentAndAnotherCopyOnYes) {
    frmStampaFattura w;
    w.Conn = &conn();
    w.StampaFattura(fattura, false);
    ASSERT_EQ(stampe, 1);
    const QString testo = testoPdf();
    immagine(QStringLiteral("fattura-") + QString::fromStdString(engineName(GetParam())));
    for (const char* atteso :
         {"Bottega Rossi s.n.c.", "FATTURA N.", "12/2026/B", "13/12/2026", "Verdi Costruzioni s.r.l.",
          "Viti 8 mm rosso taglia XL", "SCONTO SU SUBTOTALE", "Posa in opera serramenti", "riepilogativa",
          "Aliquota ordinaria", "€ 42,78", "bonifico", "12/01/2027", "142,78"})
        EXPECT_TRUE(testo.contains(QString::fromUtf8(atteso))) << atteso;
    // Text belonging to another shop must not find its way into this shop's invoice.
    EXPECT_FALSE(testo.contains(QStringLiteral("Altro negozio")));
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(w.frStampa->isVisible());
    // The confirming key prints another copy at once, and its text must match the first one
    // exactly.
    w.cmdConferma->click();
    EXPECT_EQ(stampe, 2);
    EXPECT_EQ(testoPdf(), testo);
    w.cmdAnnulla->click();
    EXPECT_FALSE(w.isVisible());
}

TEST_P(StampaPdfTest, ADefinitionCutByAFailedCopyIsReportedOnceAndPrintsNothing) {
    QFile modello(gDataPath + QStringLiteral("fattsco.mod"));
    ASSERT_TRUE(modello.open(QIODevice::ReadWrite));
    const QByteArray intero = modello.readAll();
    const int righe = static_cast<int>(intero.left(intero.size() / 2).count("\r\n"));
    ASSERT_TRUE(modello.resize(intero.size() / 2 + 3)); // into the middle of a line
    modello.close();
    ScriptedMessages boxes;
    // The single box expected is the error itself, which must name the definition; the check on
    // shown() below makes sure it comes once.
    boxes.expect(QStringLiteral("fattsco.mod"), mb::OK);
    frmStampaFattura w;
    w.Conn = &conn();
    w.StampaFattura(fattura, false);
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.shown()[0].text.contains(QStringLiteral("riga %1").arg(righe + 1)))
        << boxes.shown()[0].text.toStdString();
    EXPECT_EQ(stampe, 0);
    w.cmdAnnulla->click();
}

TEST_P(StampaPdfTest, ACreditNotePrintsItsAmountsWithTheSignReversed) {
    frmStampaNotaCredito w;
    w.Conn = &conn();
    w.StampaNotaCredito(notaCredito, false);
    ASSERT_EQ(stampe, 1);
    const QString testo = testoPdf();
    immagine(QStringLiteral("notacredito-") + QString::fromStdString(engineName(GetParam())));
    for (const char* atteso : {"NOTA DI CREDITO N.", "3/2026", "1,250", "142,78", "99,00"})
        EXPECT_TRUE(testo.contains(QString::fromUtf8(atteso))) << atteso;
    // The credit note shows its total without a minus. The search for "142,78" alone would also
    // accept "-142,78", so the signed form is excluded here.
    EXPECT_FALSE(testo.contains(QStringLiteral("-142,78")));
}

// The sales archive's reprint of an invoice goes through the installed print
// windows to the same PDF.
TEST_P(StampaPdfTest, AnInvoiceReprintedFromTheArchive) {
    const StampeDocumenti prima = stampeDocumenti();
    InstallaStampeDocumenti();
    ristampaDocumento(conn(), fattura, QStringLiteral("F"), {}, stampeDocumenti(), [] { return false; }, {});
    // Put back before the first assertion, as a failing ASSERT leaves the test at once and would
    // keep the installed table for later tests.
    stampeDocumenti() = prima;
    ASSERT_EQ(stampe, 1);
    const QString testo = testoPdf();
    immagine(QStringLiteral("ristampa-") + QString::fromStdString(engineName(GetParam())));
    for (const char* atteso : {"FATTURA N.", "12/2026/B", "Verdi Costruzioni s.r.l.", "142,78"})
        EXPECT_TRUE(testo.contains(QString::fromUtf8(atteso))) << atteso;
}

BN_ON_BOTH_ENGINES(StampaPdfTest);

} // namespace
} // namespace bn::test
