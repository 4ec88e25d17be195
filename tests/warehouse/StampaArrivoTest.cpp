// The arrival list printed to PDF after the registration, with its title,
// once the tables' locks are gone.
#include "warehouse/frmMagazzino.h"

#include "core/ProgramState.h"
#include "core/services/RicercaAnagrafiche.h"
#include "shell/PrintDocument.h"
#include "shell/frmPrintLV.h"
#include "tests/warehouse/RegistraArrivoFixture.h"
#include "widgets/stMultiButton.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

namespace bn::test {
namespace {

// Registers one arrival through the warehouse window and checks that the printed list comes out as
// a PDF once the tables are unlocked. SetUp sends the current printer to a file in a temporary
// folder and points the program at the test database; TearDown puts the shared settings back. The
// print dialog is modal and holds up the registering click, so a timer started beforehand counts
// the locks and presses print from inside the dialog's event loop. The PDF's text is then read
// back.
class StampaArrivoTest : public RegistraDocumentiTest {
protected:
    void SetUp() override {
        RegistraDocumentiTest::SetUp();
        // A skip or fatal assertion in the base SetUp leaves only that function, so it has to be
        // checked here before the test database is used.
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(cartella.isValid());
        m_connessione = gConnectionString;
        gConnectionString = tdb().connectionString();
        gFormatoValuta = "#,##0.00";
        setInstalledPrinterCountHook([] { return 1; });
        setPreviewHook([](PrintDocument&) {});
        QPrinter& printer = currentPrinter();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setPageSize(QPageSize(QPageSize::A4));
        pdf = cartella.filePath("arrivo.pdf");
        printer.setOutputFileName(pdf);
        art({.codice = "A1", .descrizione = "Maglia girocollo", .costo = 2, .codIva = 1});
    }
    void TearDown() override {
        // The window is destroyed while gConnectionString still names the test database.
        f.reset();
        frmPrintLV::scaricaIstanza();
        setInstalledPrinterCountHook({});
        setPreviewHook({});
        gConnectionString = m_connessione;
        RegistraDocumentiTest::TearDown();
    }
    QTemporaryDir cartella;
    QString pdf;
    std::unique_ptr<frmMagazzino> f;
    QString m_connessione;
};

TEST_P(StampaArrivoTest, TheListPrintsAfterTheLocksWithItsTitle) {
    f = std::make_unique<frmMagazzino>();
    f->show();
    CercaAnagrafica(conn(), *f->cbFornitore[0], *f->cbCodFor[0], "F", "");
    f->cbFornitore[0]->setCurrentIndex(0);
    f->cbCodFor[0]->setCurrentIndex(0);
    f->cbTipoDoc->setCurrentIndex(0);
    f->txNumDoc->setText("123");
    f->dpDataDoc->setDate(QDate(2024, 5, 2));
    new QTreeWidgetItem(f->LVArrivi, QStringList{"A1", "Maglia girocollo", "", "", "12", "2,50", "", ""});
    f->AggiornaTotaliArrivo();
    f->cmdRegistraArrivo->setEnabled(true);
    f->ckStampaArrivo->setChecked(true);
    // Stays at -1 if the dialog never appears, so the check for 0 also fails when nothing was
    // printed.
    int bloccate = -1;
    QTimer t;
    QObject::connect(&t, &QTimer::timeout, [&] {
        auto* d = qobject_cast<frmPrintLV*>(QApplication::activeModalWidget());
        if (!d || !d->isVisible()) return;
        // Stopped before the clicks, so that a tick during printing can't press the button twice.
        t.stop();
        bloccate = locks();
        // A click toggles the box, so it is pressed only when ticked.
        if (d->ckAnteprima->isChecked()) d->ckAnteprima->click();
        d->cmdStampa->click();
    });
    t.start(10);
    f->cmdRegistraArrivo->click();
    EXPECT_EQ(bloccate, 0) << "printed while the tables were locked";
    EXPECT_EQ(count("SELECT COUNT(*) FROM MOVIMENTI_TESTATE WHERE TV_CODPV=?", {kNegozio}), 1);
    QProcess p;
    p.start("pdftotext", {"-layout", "-enc", "UTF-8", pdf, "-"});
    p.waitForFinished(30000);
    const QString testo = QString::fromUtf8(p.readAllStandardOutput());
    // The title takes up the supplier picked above, the number 123 and the date 2024-05-02,
    // written day first.
    EXPECT_TRUE(testo.contains("Stampa arrivo da ROSSI SPA - DDT n.123 del 02/05/2024")) << testo;
    EXPECT_TRUE(testo.contains("Maglia girocollo"));
    // Kept for a look when asked.
    if (qEnvironmentVariableIsSet("BN_PDF_ARRIVO")) QFile::copy(pdf, qEnvironmentVariable("BN_PDF_ARRIVO"));
}

BN_ON_BOTH_ENGINES(StampaArrivoTest);

} // namespace
} // namespace bn::test
