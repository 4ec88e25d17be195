// The stock list and the movement history printed to PDF through the list
// print of the shell, their text read back.
#include "warehouse/frmMagazzino.h"

#include "core/ProgramState.h"
#include "shell/AreaRights.h"
#include "shell/PrintDocument.h"
#include "shell/frmPrintLV.h"
#include "tests/support/ScriptedMessages.h"
#include "tests/support/TestClock.h"
#include "widgets/Stampanti.h"
#include "widgets/stMultiButton.h"
#include "tests/warehouse/MagazzinoFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

namespace bn::test {
namespace {

// Prints from the warehouse window and checks the text of the resulting PDF. For the stock list
// and the movement history, a Stampatore is set up first, the window's print button opens the
// modal list dialog, and the Stampatore presses print inside it; the fixture has already sent the
// current printer to a file. The grid test instead reports no printers and draws through the
// preview hook into a file of its own. In each case the text is extracted by pdftotext, and if
// that yields nothing the expected words are missing and the test fails.
QString testoPdf(const QString& pdf) {
    QProcess p;
    p.start("pdftotext", {"-layout", "-enc", "UTF-8", pdf, "-"});
    p.waitForFinished(30000);
    // A font may print "ff" as one ligature glyph, which the extraction
    // gives back as U+FB00: compatibility forms are compared as letters.
    return QString::fromUtf8(p.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
}

// Presses "stampa" of the list print as soon as it is up, without preview.
class Stampatore {
public:
    // Must exist before the click that opens the dialog, because that click returns only after the
    // dialog closes. Ticks are ignored until the active modal widget is a visible frmPrintLV.
    Stampatore() {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto* d = qobject_cast<frmPrintLV*>(QApplication::activeModalWidget());
            if (!d || !d->isVisible()) return;
            // Stopped first, so that an event loop run while printing can't bring a second press.
            m_timer.stop();
            // The field names are copied before printing, so a test can still compare them after
            // the dialog has closed.
            for (int i = 0; i < d->lsFields->count(); ++i) campi << d->lsFields->item(i)->text();
            if (d->ckAnteprima->isChecked()) d->ckAnteprima->click();
            d->cmdStampa->click();
        });
        m_timer.start(10);
    }
    QStringList campi;

private:
    QTimer m_timer;
};

class StampeMagazzinoTest : public MagazzinoTest {
protected:
    void SetUp() override {
        MagazzinoTest::SetUp();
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
        pdf = cartella.filePath("stampa.pdf");
        printer.setOutputFileName(pdf);
        // Tests change these three flags freely; TearDown writes them back through std::tie, which
        // must list them in this same order.
        m_diritti = {gHideCosti, gOpAdmin, gUtenteFaMagazzino};
        udm("pz", 0);
        art({.codice = "C1", .descrizione = "Caffè", .costo = 2});
        stock(kNegozio, "C1", "", "", 1500, 3);
    }
    void TearDown() override {
        finestra.reset();
        frmPrintLV::scaricaIstanza();
        setInstalledPrinterCountHook({});
        setPreviewHook({});
        std::tie(gHideCosti, gOpAdmin, gUtenteFaMagazzino) = m_diritti;
        gConnectionString = m_connessione;
        MagazzinoTest::TearDown();
    }

    QTemporaryDir cartella;
    QString pdf;
    std::unique_ptr<frmMagazzino> finestra;
    QString m_connessione;
    std::tuple<bool, bool, bool> m_diritti;
};

TEST_P(StampeMagazzinoTest, TheStockListPrintsWithoutTheHiddenCosts) {
    // Fixes the clock, since the printed title carries the current date and time.
    ClockGuard orologio(QDateTime(QDate(2026, 3, 12), QTime(10, 35)));
    gHideCosti = true;
    gOpAdmin = false;
    gUtenteFaMagazzino = true;
    finestra = std::make_unique<frmMagazzino>();
    finestra->show();
    finestra->cmdAggiornaListaGiacenze->click();
    Stampatore s;
    finestra->cmdStampa->click();
    // The whole list is compared, so a cost field offered by mistake would fail here even if its
    // values were not printed.
    EXPECT_EQ(s.campi, (QStringList{"codice", "descrizione", "q.esist."}));
    const QString testo = testoPdf(pdf);
    EXPECT_TRUE(testo.contains("Stampa giacenze al 12/03/2026 10:35")) << testo.toStdString();
    EXPECT_TRUE(testo.contains("Caffè")) << testo.toStdString();
    EXPECT_TRUE(testo.contains("1.500"));
    // The stock value at cost would be 1500 x 2 = 3.000,00, so its absence shows that the cost
    // stayed off the paper.
    EXPECT_FALSE(testo.contains("3.000,00"));
}

TEST_P(StampeMagazzinoTest, TheMovementHistoryPrintsItsLines) {
    // The multiplier -1 makes this reason an unload: the quantity 4 stored below is listed as -4.
    exec("INSERT INTO CAUSALIMAGAZZINO (CA_CODICE, CA_DESCRIZIONE, CA_M_Q_ESI, CA_CLIFOR) VALUES "
         "('V1', 'Vendita prova', -1, 'C')");
    // Dated today because the test sets no period in the window before refreshing the list.
    exec("INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_ID, TV_CAUSALE, TV_TIPODOC, TV_NUMDOC, TV_DATORA) "
         "VALUES (?, 1, 'V1', 'D', 12, ?)",
         {kNegozio, QDateTime(Clock::today(), QTime(9, 0))});
    exec("INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_CODART, RV_DESCRIZIONE, RV_QUANTITA, RV_COSTO, "
         "RV_PREZZO) VALUES (?, 1, 1, 'C1', 'Caffè', 4, 2, 3)",
         {kNegozio});
    gOpAdmin = true;
    finestra = std::make_unique<frmMagazzino>();
    finestra->show();
    finestra->cmdAggiorna->click();
    ASSERT_EQ(finestra->LVMov->topLevelItemCount(), 1);
    EXPECT_EQ(finestra->lbQSca->text(), "4");
    // Loaded less unloaded at the sale price: nothing came in and 4 x 3 went out, so 0 - 12 =
    // -12,00. The unloaded quantity above is shown without a sign.
    EXPECT_EQ(finestra->lbDiffPre->text(), "-12,00");
    Stampatore s;
    finestra->cmdStampaLista->click();
    EXPECT_TRUE(s.campi.contains("causale"));
    const QString testo = testoPdf(pdf);
    EXPECT_TRUE(testo.contains("Movimenti di magazzino"));
    EXPECT_TRUE(testo.contains("Vendita prova"));
    EXPECT_TRUE(testo.contains("-4"));
}

TEST_P(StampeMagazzinoTest, WithoutAPrinterTheStockGridIsShownAndSavesAsPdf) {
    impostaElencoStampanti({[] { return QStringList(); }, {}});
    const QString salvato = cartella.filePath("griglia.pdf");
    QStringList titoli;
    // The hook receives the title and a function that draws on whichever printer it is given, here
    // a separate PDF file.
    setAnteprimaHook([&](const QString& titolo, const std::function<void(QPrinter&)>& disegna) {
        titoli << titolo;
        QPrinter file(QPrinter::HighResolution);
        file.setOutputFormat(QPrinter::PdfFormat);
        file.setOutputFileName(salvato);
        disegna(file);
    });
    gOpAdmin = true;
    finestra = std::make_unique<frmMagazzino>();
    finestra->show();
    finestra->cmdAggiornaListaGiacenze->click();
    ScriptedMessages nessuno; // no "Errore 482"
    finestra->cmdStampaGriglia->click();
    // The hook refers to local variables of this test, so it is removed before they go out of
    // scope.
    setAnteprimaHook({});
    // One title also means that the preview was opened exactly once.
    EXPECT_EQ(titoli, QStringList{"Giacenze in griglia"});
    EXPECT_FALSE(QFile::exists(pdf)); // nothing went to the printer
    const QString testo = testoPdf(salvato);
    EXPECT_TRUE(testo.contains("C1")) << testo.toStdString();
    EXPECT_TRUE(testo.contains("Caffè")) << testo.toStdString();
}

BN_ON_BOTH_ENGINES(StampeMagazzinoTest);

} // namespace
} // namespace bn::test
