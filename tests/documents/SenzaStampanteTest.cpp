// The document prints on a machine with no printer installed: every one of
// them shows its pages in the preview, and the preview saves them as a PDF.
#include "tests/documents/DocumentiFixture.h"

#include "documents/InstallaStampe.h"
#include "documents/frmStampaBuono.h"
#include "documents/frmStampaDocumento.h"
#include "documents/frmVediVendite.h"

#include "components/vistora/frmReport.h"
#include "core/StampeDocumenti.h"
#include "widgets/stMultiButton.h"
#include "tests/support/ScriptedMessages.h"
#include "tests/support/TestProcesses.h"

#include <QApplication>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QTreeWidget>

namespace bn::test {
namespace {

// Prints an invoice, a credit note, a delivery note and a voucher while the printer hooks report
// no printer, and expects a visible preview whose PDF key writes a file with the right text. SetUp
// copies the definitions to the data folder, installs the print windows in the shared
// StampeDocumenti table and puts in hooks that record their calls in stampe and proposte. The
// second test drives the same preview and the invoice's question from the sales archive, with that
// window modal above them. Table, hooks and preview are process-wide, so TearDown has to put them
// back before the base fixture goes.
class SenzaStampanteTest : public DocumentiTest {
protected:
    void SetUp() override {
        DocumentiTest::SetUp();
        // A return in the base SetUp leaves just that function, so a skipped or failed base has to
        // be noticed again here before its database is used.
        if (IsSkipped() || HasFatalFailure()) return;
        for (const char* modulo : {"fattsco.mod", "notacredito.mod", "DDT.mod", "buonoreso.mod"})
            QFile::copy(QStringLiteral(BN_DOCUMENTS_MODELLI "/") + QLatin1String(modulo),
                        gDataPath + QLatin1String(modulo));
        ddt = documento("D", 45, "B", 0, 1);
        righeFattura(ddt);
        gStampaBuonoSuSF = false;
        // Taken before InstallaStampeDocumenti() fills the table, because TearDown puts this copy
        // back.
        m_stampe = stampeDocumenti();
        InstallaStampeDocumenti();
        // An empty list and an empty default name stand for a machine with no printer. The third
        // hook would be reached by a real print, so its counter has to stay at 0.
        vistora::setPrinterHooks({[] { return QStringList(); }, [] { return QString(); },
                                  [this](QPrinter&, const QString&) { ++stampe; }});
        // The answer carries no extension, yet the test reads salvato.pdf: saving has to add
        // ".pdf" by itself.
        vistora::setPdfFileNameHook([this](const QString& proposto) {
            proposte << proposto;
            return gDataPath + QStringLiteral("salvato");
        });
        // The voucher's window waits for its question: no further copy.
        m_risposta.setInterval(10);
        // The voucher's window is created inside s.buono(), where the test holds no pointer to it,
        // so the timer looks for it among the top-level widgets. It can fire only while an event
        // loop runs, which is the case while the modal window waits.
        QObject::connect(&m_risposta, &QTimer::timeout, [] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* b = qobject_cast<frmStampaBuono*>(w); b && b->isVisible() && b->isModal()) b->cmdAnnulla->click();
        });
        m_risposta.start();
    }
    void TearDown() override {
        // Stopped first, so that no click arrives while the rest is taken down.
        m_risposta.stop();
        // The hooks hold this fixture's address and must be gone before it is destroyed.
        vistora::setPrinterHooks({});
        vistora::setPdfFileNameHook({});
        delete vistora::frmReport::current();
        stampeDocumenti() = m_stampe;
        DocumentiTest::TearDown();
    }
    QString testoPdf(const QString& pdf) {
        QProcess p;
        // The last argument "-" sends the text to standard output, and -layout keeps columns side
        // by side as on the page.
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        EXPECT_TRUE(waitForEnd(p, 30000));
        return QString::fromUtf8(p.readAllStandardOutput());
    }
    int32_t ddt = 0;
    int stampe = 0;
    QStringList proposte;
    StampeDocumenti m_stampe;
    QTimer m_risposta;
};

TEST_P(SenzaStampanteTest, EveryDocumentPrintOpensThePreviewThatSavesItAsPdf) {
    struct Caso {
        const char* nome;
        std::function<void()> stampa;
        // Base name of the definition, which the preview must also propose for the PDF: "DDT"
        // gives a path ending in "/DDT.pdf".
        const char* modulo;
        QStringList attesi;
    };
    StampeDocumenti& s = stampeDocumenti();
    const std::vector<Caso> casi = {
        {"fattura", [&] { s.fattura(conn(), fattura, false); }, "fattsco",
         {"FATTURA N.", "12/2026/B", "Verdi Costruzioni s.r.l.", "142,78"}},
        {"nota di credito", [&] { s.notaCredito(conn(), notaCredito, false); }, "notacredito",
         {"NOTA DI CREDITO N.", "3/2026", "142,78"}},
        {"documento di trasporto", [&] { s.ddt(conn(), ddt); }, "DDT", {"DOCUMENTO DI TRASPORTO N.", "45/B"}},
        {"buono di reso", [&] { s.buono(conn(), buono); }, "buonoreso", {"BUONO DI RESO/SOSTITUZIONE N.", "123"}},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        ScriptedMessages nessuno; // no "Errore 482"
        // The preview of the previous case goes first, so the window found after the print belongs
        // to this one.
        delete vistora::frmReport::current();
        // All four cases save under one name; a file left from the case before could otherwise
        // supply the text.
        QFile::remove(gDataPath + QStringLiteral("salvato.pdf"));
        c.stampa();
        vistora::frmReport* w = vistora::frmReport::current();
        ASSERT_TRUE(w);
        EXPECT_TRUE(w->isVisible());
        EXPECT_FALSE(w->cmdPrint->isEnabled());
        ASSERT_TRUE(w->cmdPdf->isEnabled());
        // The screen with the preview, for a person to look at.
        if (qEnvironmentVariableIsSet("BN_DOCUMENTS_PNG")) {
            // Gives the preview time to be drawn before the screen is grabbed.
            QTest::qWait(300);
            w->screen()->grabWindow(0).save(qEnvironmentVariable("BN_DOCUMENTS_PNG") + QStringLiteral("/anteprima-") +
                                            QLatin1String(c.modulo) + QStringLiteral(".png"));
        }
        w->cmdPdf->click();
        EXPECT_TRUE(proposte.last().endsWith(QLatin1Char('/') + QLatin1String(c.modulo) + QStringLiteral(".pdf")))
            << proposte.last().toStdString();
        const QString testo = testoPdf(gDataPath + QStringLiteral("salvato.pdf"));
        for (const QString& atteso : c.attesi)
            EXPECT_TRUE(testo.contains(atteso)) << atteso.toStdString() << "\n" << testo.toStdString();
        EXPECT_TRUE(w->isVisible()); // saving keeps the window
    }
    EXPECT_EQ(stampe, 0); // nothing was sent to a printer
}

// A reprint from the sales archive, a modal window: the preview closes by
// its key, then the question "Stampa nuova copia ?" takes its keys (the
// clicks go through the window system, as a person's do), and nothing of it
// outlives the archive.
TEST_P(SenzaStampanteTest, TheReprintQuestionOverTheArchiveTakesItsKeys) {
    const QString connessione = gConnectionString;
    // The archive is handed no connection by the test, so the global string must point at the test
    // database before the window is built.
    gConnectionString = tdb().connectionString();
    exec("UPDATE MOVIMENTI_TESTATE SET TV_CAUSALE='VE' WHERE TV_ID=?", {fattura});
    {
        frmVediVendite archivio;
        archivio.show();
        ASSERT_EQ(QApplication::activeModalWidget(), &archivio);
        archivio.txNumVen->setText(QString::number(fattura));
        QTest::keyClick(archivio.txNumVen, Qt::Key_Return);
        ASSERT_EQ(archivio.LVVendite->topLevelItemCount(), 1);
        archivio.cmdRistampa->click();
        // The preview closes first, by its own key.
        vistora::frmReport* anteprima = vistora::frmReport::current();
        ASSERT_TRUE(anteprima && anteprima->isVisible());
        // Lets the window system finish showing the preview, as the click is sent to its native
        // window.
        QApplication::processEvents();
        // This overload takes a position inside the window, hence the mapping of the key's centre
        // from its own coordinates.
        QTest::mouseClick(anteprima->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          anteprima->cmdChiudi->mapTo(anteprima, anteprima->cmdChiudi->rect().center()));
        EXPECT_FALSE(anteprima->isVisible());
        frmStampaFattura* domanda = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<frmStampaFattura*>(w); f && f->isVisible()) domanda = f;
        ASSERT_TRUE(domanda);
        ASSERT_TRUE(domanda->Label1->isVisible());
        QApplication::processEvents();
        QTest::mouseClick(domanda->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          domanda->cmdAnnulla->mapTo(domanda, domanda->cmdAnnulla->rect().center()));
        EXPECT_FALSE(domanda->isVisible());
        EXPECT_EQ(QApplication::activeModalWidget(), &archivio);
        // Asked again and left unanswered, it goes with the archive.
        archivio.cmdRistampa->click();
        delete vistora::frmReport::current();
        // The pointer found at the first reprint is used again: the second reprint shows the same
        // window instead of making another.
        ASSERT_TRUE(domanda->isVisible());
    }
    // The archive is destroyed by now, and the question that was still open must have closed with
    // it.
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<frmStampaFattura*>(w) && w->isVisible());
    gConnectionString = connessione;
}

BN_ON_BOTH_ENGINES(SenzaStampanteTest);

} // namespace
} // namespace bn::test
