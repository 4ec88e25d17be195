// The deferred invoice printed through the document printing into a PDF,
// read back with pdftotext.
#include "tests/documents/DocumentiFixture.h"

#include "cash/FatturaDifferita.h"
#include "cash/RegistroCassa.h"

#include "base/Clock.h"
#include "components/vistora/frmReport.h"
#include "core/StampeDocumenti.h"
#include "db/TableLocks.h"
#include "documents/InstallaStampe.h"
#include "shell/AreaRights.h"
#include "tests/support/TestProcesses.h"

#include <QPrinter>
#include <QProcess>

namespace bn::test {
namespace {

// Emits one deferred invoice from two receipts and checks the text of the PDF that the document
// printing produces. SetUp pins the clock, makes the operator an administrator, copies the print
// template into the data folder and redirects the printer to a file. The test then installs the
// document prints, emits the invoice and reads the file back. Much of this state is shared by the
// whole process, so TearDown hands back the saved values and removes the hooks.
class StampaFatturaDifferitaTest : public DocumentiTest {
protected:
    void SetUp() override {
        DocumentiTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        m_admin = gOpAdmin;
        gOpAdmin = true;
        gNumeratoreFattDiff = 0;
        Clock::setFixed(QDateTime(QDate(2026, 12, 14), QTime(9, 0)));
        m_stampe = stampeDocumenti();
        QFile::copy(QStringLiteral(BN_DOCUMENTS_MODELLI "/fattsco.mod"), gDataPath + QStringLiteral("fattsco.mod"));
        pdf = gDataPath + QStringLiteral("fattura.pdf");
        vistora::setPrinterHooks({[] { return QStringList{QStringLiteral("Ufficio")}; },
                                  [] { return QStringLiteral("Ufficio"); },
                                  [this](QPrinter& p, const QString&) {
                                      // A PDF left by an earlier print would otherwise be read as
                                      // if it were the new one.
                                      QFile::remove(pdf);
                                      ++stampe;
                                      p.setOutputFormat(QPrinter::PdfFormat);
                                      p.setOutputFileName(pdf);
                                  }});
        // The table names arrive in one string joined with '|', so "A|B" is locked as the two
        // tables A and B.
        impostaBloccoTabelle([](db::Connection& c, const QString& t) {
            return db::BloccaTabelle(c, t.split(QLatin1Char('|')));
        });
    }
    void TearDown() override {
        impostaBloccoTabelle({});
        // The print hook captured this fixture and writes to its members, so it must be gone
        // before the fixture is destroyed.
        vistora::setPrinterHooks({});
        delete vistora::frmReport::current();
        stampeDocumenti() = m_stampe;
        gOpAdmin = m_admin;
        Clock::reset();
        DocumentiTest::TearDown();
    }
    QString pdf;
    int stampe = 0;
    bool m_admin = false;
    StampeDocumenti m_stampe;
};

TEST_P(StampaFatturaDifferitaTest, TheInvoicePrintsItsReferencesAndRows) {
    const int32_t a = documento("S", 41, "", 0, 1);
    const int32_t b = documento("S", 42, "", 0, 1);
    // Each receipt has one row of 2 pieces at 60.39 with VAT, 120.78 in all. The two make 241.56,
    // which at 22% splits into the 198.00 and 43.56 sought below. The row text says "scontrino"
    // with the id, so it cannot pass for the reference "Scontrino n. 41".
    for (int32_t id : {a, b}) {
        exec("UPDATE MOVIMENTI_TESTATE SET TV_STATO=NULL WHERE TV_ID=?", {id});
        riga(id, 1, "A", "VITE8", QStringLiteral("Viti 8 mm scontrino %1").arg(id), "ROS", "XL", 2, "pz", 60.39, 0,
             120.78, 22);
    }
    InstallaStampeDocumenti();
    const RisultatoFattura r = EmettiFatturaDifferita(conn(), kNegozio, {a, b});
    ASSERT_EQ(r.esito, EsitoFattura::Emessa) << r.messaggio;
    ASSERT_EQ(stampe, 1);
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(waitForEnd(p, 30000));
    const QString testo = QString::fromUtf8(p.readAllStandardOutput());
    for (const char* atteso : {"Bottega Rossi s.n.c.", "FATTURA N.", "Verdi Costruzioni s.r.l.", "14/12/2026",
                               "Scontrino n. 41 del 13/12/2026", "Scontrino n. 42 del 13/12/2026",
                               "285,56", "198,00", "43,56"})
        EXPECT_TRUE(testo.contains(QString::fromUtf8(atteso))) << atteso << "\n" << testo;
    if (qEnvironmentVariableIsSet("BN_CASH_PNG"))
        QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"),
                                                       QStringLiteral("70"), pdf,
                                                       qEnvironmentVariable("BN_CASH_PNG") + QStringLiteral("-fattura")});
}

BN_ON_BOTH_ENGINES(StampaFatturaDifferitaTest);

} // namespace
} // namespace bn::test
