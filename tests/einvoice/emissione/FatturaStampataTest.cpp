// A saved invoice issued as the sales archive does, then printed: the file
// and the printed invoice agree on number, date, total and VAT lines.
#include "tests/documents/DocumentiFixture.h"
#include "tests/einvoice/emissione/SupportoEmissione.h"

#include "documents/frmStampaDocumento.h"

#include "components/vistora/frmReport.h"
#include "widgets/stMultiButton.h"
#include "einvoice/TabelleFE.h"
#include "tests/support/TestProcesses.h"

#include <QDir>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>

namespace bn::fe::test {
namespace {

// Prepares what the sales archive has around it when it issues and prints: the shop's fiscal data,
// the e-invoice tables, the print template and a printer. The printer is a set of hooks that send
// each print to a PDF file, so the test can read back as text what would have gone on paper.
class FatturaStampataTest : public bn::test::DocumentiTest {
protected:
    void SetUp() override {
        DocumentiTest::SetUp();
        // A skip or a fatal failure in the base SetUp returns only from that function, so without
        // this check the set-up would go on with a half-built fixture.
        if (IsSkipped() || HasFatalFailure()) return;
        ImpostaIniApp();
        InstallaTabelleFE(gDataPath);
        gAzFEAbil = true;
        gAzCF = gAzPartitaIva = QStringLiteral("01234567890");
        gRagioneSociale = QStringLiteral("Bottega Rossi s.n.c.");
        gAzRegimeFiscale = QStringLiteral("RF01");
        gAzProvinciaREA = QStringLiteral("BO");
        gAzNumeroREA = QStringLiteral("123456");
        gAzSedeIndirizzo = QStringLiteral("Via Roma 12");
        gAzSedeCAP = QStringLiteral("40121");
        gAzSedeComune = QStringLiteral("Bologna");
        gAzSedeProvincia = QStringLiteral("BO");
        QFile::copy(QStringLiteral(BN_DOCUMENTS_MODELLI "/fattsco.mod"), gDataPath + QStringLiteral("fattsco.mod"));
        // The name is simply appended to gDataPath, so gDataPath must already end with a
        // separator.
        pdf = gDataPath + QStringLiteral("stampa.pdf");
        // The first two hooks know one printer, "Ufficio"; the third turns whatever QPrinter it is
        // given into a PDF writer. It captures this, so the hooks must not outlive the fixture.
        vistora::setPrinterHooks({[] { return QStringList{QStringLiteral("Ufficio")}; },
                                  [] { return QStringLiteral("Ufficio"); },
                                  [this](QPrinter& p, const QString&) {
                                      // Removes an earlier PDF, so that a print that writes
                                      // nothing cannot be mistaken for a good one.
                                      QFile::remove(pdf);
                                      p.setOutputFormat(QPrinter::PdfFormat);
                                      p.setOutputFileName(pdf);
                                  }});
    }
    // The hooks go first because one of them holds a pointer to this fixture. The e-invoice
    // windows are released before the base class takes down its own part.
    void TearDown() override {
        vistora::setPrinterHooks({});
        delete vistora::frmReport::current();
        setFinestreFE(nullptr);
        DocumentiTest::TearDown();
    }
    // Built with the fixture, before SetUp overwrites the shop's globals, and destroyed after
    // TearDown, so the old values come back even when a test is skipped or fails.
    StoreGuard m_store;
    QString pdf;
};

// Returns the text of the first element with exactly this name at or after position da, or an
// empty string if there is none. An element with children never matches, because the pattern
// admits no "<" in the content, and XML entities are left undecoded.
QString elemento(const QString& xml, const QString& nome, int da = 0) {
    const QRegularExpression re(QStringLiteral("<%1>([^<]*)</%1>").arg(nome));
    return re.match(xml, da).captured(1);
}

TEST_P(FatturaStampataTest, TheFileAndThePrintAgree) {
    exec(QStringLiteral("UPDATE CLIFOR SET CF_FATELE=1, CF_IDUNI='ABCDEFG', CF_INDIRIZZO='Via dei Mille 45', "
                        "CF_CAP='40128', CF_CITTA='Bologna', CF_PROVINCIA='BO', CF_NAZIONE='IT'"));
    // The rows agree with the VAT summary, as a saved sale's do (a file whose
    // lines and summary disagree is refused): 120,78 at 22 % and 22,00 at
    // 10 %, no discount to share.
    exec(QStringLiteral("DELETE FROM MOVIMENTI_RIGHE WHERE RV_ID=? AND RV_TIPO='S'"), {fattura});
    // This row and the next come to 129.28. The rows left alone must therefore bring 13.50 to
    // reach 142.78: 107.28 + 13.50 = 120.78 at 22 %, and 22.00 at 10 %.
    exec(QStringLiteral("UPDATE MOVIMENTI_RIGHE SET RV_TOTSCO=22 WHERE RV_ID=? AND RV_CODART='CHIODI'"), {fattura});
    exec(QStringLiteral("UPDATE MOVIMENTI_RIGHE SET RV_TOTSCO=107.28 WHERE RV_ID=? AND RV_CODART='POSAINOPERA-SERR'"),
         {fattura});
    bool emetti = false;
    // The check comes before the issuing and has two results: the return value, and emetti, which
    // says whether to issue. Both must be true to go on.
    ASSERT_TRUE(CheckDatiFE(conn(), bn::test::kNegozio, QStringLiteral("C0001"), QStringLiteral("Fattura 12"), emetti,
                            fattura, false));
    ASSERT_TRUE(emetti);
    // Messages are queued before the call that shows them, each with the answer it gets.
    msgs.expect(QStringLiteral("Confermi generazione documento elettronico?"), 6);
    msgs.expect(QStringLiteral("Creato documento elettronico in "), 1);
    EmettiFatturaElettronica(conn(), fattura, true);
    const QString cartella = gDataPath + QStringLiteral("DOCUMENTIELETTRONICI/");
    const QStringList file = QDir(cartella).entryList({QStringLiteral("*.xml")});
    // Exactly one file must exist, otherwise file[0] could be missing or be another document's.
    ASSERT_EQ(file.size(), 1);
    QFile f(cartella + file[0]);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString xml = QString::fromUtf8(f.readAll());

    frmStampaFattura w;
    w.Conn = &conn();
    w.StampaFattura(fattura, false);
    w.cmdAnnulla->click();
    QProcess p;
    // The final "-" sends the text to standard output, and -layout keeps the columns of the page
    // together.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(bn::test::waitForEnd(p, 30000));
    const QString stampa = QString::fromUtf8(p.readAllStandardOutput());
    // Optional picture of the page for a person to look at; its outcome has no effect on the test.
    if (qEnvironmentVariableIsSet("BN_DOCUMENTS_PNG"))
        QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("80"),
                                                       pdf, qEnvironmentVariable("BN_DOCUMENTS_PNG") + "/fattura-fe"});

    // Number and series, date, total.
    EXPECT_EQ(elemento(xml, QStringLiteral("Numero")), QStringLiteral("12/B"));
    // The print puts the year between number and series, while the file has "12/B". Dates and
    // decimals differ in the same way: 2026-12-13 and 142.78 in the file, 13/12/2026 and 142,78 on
    // paper.
    EXPECT_TRUE(stampa.contains(QStringLiteral("12/2026/B")));
    EXPECT_EQ(elemento(xml, QStringLiteral("Data")), QStringLiteral("2026-12-13"));
    EXPECT_TRUE(stampa.contains(QStringLiteral("13/12/2026")));
    EXPECT_EQ(elemento(xml, QStringLiteral("ImportoTotaleDocumento")), QStringLiteral("142.78"));
    EXPECT_TRUE(stampa.contains(QStringLiteral("142,78")));
    // The VAT lines: taxable amount and tax of each rate, in both.
    const qsizetype riepilogo = xml.indexOf(QStringLiteral("<DatiRiepilogo>"));
    ASSERT_GT(riepilogo, 0);
    QStringList righe;
    // Each search starts at its own block, since the invoice lines further up have an AliquotaIVA
    // too. The step of da + 1 moves past the block just read, and indexOf gives -1 after the last
    // one.
    for (qsizetype da = riepilogo; da >= 0; da = xml.indexOf(QStringLiteral("<DatiRiepilogo>"), da + 1))
        righe << elemento(xml, QStringLiteral("AliquotaIVA"), static_cast<int>(da)) + QLatin1Char('|') +
                     elemento(xml, QStringLiteral("ImponibileImporto"), static_cast<int>(da)) + QLatin1Char('|') +
                     elemento(xml, QStringLiteral("Imposta"), static_cast<int>(da));
    // 22 % of 99.00 is 21.78 and 10 % of 20.00 is 2.00; the four amounts add up to the document
    // total, 142.78.
    EXPECT_EQ(righe, QStringList({"22.00|99.00|21.78", "10.00|20.00|2.00"}));
    for (const char* atteso : {"99,00", "21,78", "20,00", "2,00"})
        EXPECT_TRUE(stampa.contains(QString::fromLatin1(atteso))) << atteso << "\n" << stampa.toStdString();
}

BN_ON_BOTH_ENGINES(FatturaStampataTest);

} // namespace
} // namespace bn::fe::test
