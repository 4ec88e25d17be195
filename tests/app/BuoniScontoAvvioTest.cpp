// The discount vouchers as the article window opens them once start-up has
// run: a double click on the article cell of the current row opens the
// picker, and the chosen code goes into the cell as if typed and confirmed,
// with its description beside it; the row is written when the window closes.
#include "app/StartupServices.h"
#include "core/ProgramState.h"
#include "masterdata/articles/FinestreArticoli.h"
#include "masterdata/customers/BuoniSconto.h"
#include "masterdata/customers/frmBuoniSconto.h"
#include "tests/support/GuidaSelettore.h"
#include "tests/support/ServicesFixture.h"

#include <QGuiApplication>
#include <QStyleHints>

namespace bn::test {
namespace {

using M = clienti::ModelloBuoniSconto;

class BuoniScontoAvvioTest : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        gConnectionString = tdb().connectionString();
        articolo({.codice = "A1", .barcode = "8000000000017", .descrizione = "Acqua minerale"});
        articolo({.codice = "B1", .descrizione = "Birra"});
        exec("INSERT INTO BUONISCONTO (BS_CODICE, BS_DESCRIZIONE, BS_SCONTO) VALUES ('9900000000017', 'Uno', 5)");
    }
    void TearDown() override {
        frmCercaArticoli::scarta();
        gConnectionString = m_connessione;
        ServicesTest::TearDown();
    }

    static frmCercaArticoli* scelta() {
        return qobject_cast<frmCercaArticoli*>(QApplication::activeModalWidget());
    }
    // A double click as the mouse makes it: a click, then the second press.
    static void doppioClic(QTableView& griglia, const QModelIndex& cella) {
        const QPoint punto = griglia.visualRect(cella).center();
        QTest::mouseClick(griglia.viewport(), Qt::LeftButton, {}, punto);
        QTest::mouseDClick(griglia.viewport(), Qt::LeftButton, {}, punto);
        QTest::mouseRelease(griglia.viewport(), Qt::LeftButton, {}, punto);
    }

private:
    QString m_connessione = gConnectionString;
};

TEST_P(BuoniScontoAvvioTest, TheArticleCellOpensThePicker) {
    registraAreeDelProgramma();
    // A short double-click time, so that the grid's delayed edit comes soon.
    const int intervallo = QGuiApplication::styleHints()->mouseDoubleClickInterval();
    QGuiApplication::styleHints()->setMouseDoubleClickInterval(1);
    QStringList visto;
    quandoAperta<frmBuoniSconto>([&visto](frmBuoniSconto& w) {
        const QModelIndex articolo = w.modello().index(0, M::Articolo);
        const QModelIndex descrizione = w.modello().index(0, M::DesArticolo);
        w.iGrid->setCurrentIndex(articolo);
        // The operator takes longer in the picker than a double click lasts:
        // the first click's delayed edit opens the cell's editor behind it.
        quando([&w, articolo] { return scelta() && w.iGrid->indexWidget(articolo); },
               [] { scegliNelSelettore(*scelta(), "acq", "A1"); }, "the cell's editor behind the picker");
        doppioClic(*w.iGrid, articolo);
        QCoreApplication::processEvents();
        // No editor is left over the cell with the old text to write back.
        EXPECT_EQ(w.iGrid->indexWidget(articolo), nullptr);
        visto << articolo.data().toString() << descrizione.data().toString();
        // Cancelled: the cell keeps its article.
        quandoSelettore([](frmCercaArticoli& p) { QTest::mouseClick(p.cmdAnnulla, Qt::LeftButton); });
        doppioClic(*w.iGrid, articolo);
        QCoreApplication::processEvents();
        visto << articolo.data().toString();
        QTest::mouseClick(w.cmdEsci, Qt::LeftButton);
    });
    ApriBuoniSconto(nullptr);
    QGuiApplication::styleHints()->setMouseDoubleClickInterval(intervallo);
    EXPECT_EQ(visto, (QStringList{"A1", "Acqua minerale", "A1"}));
    EXPECT_EQ(scalar("SELECT BS_AR_CODICE FROM BUONISCONTO WHERE BS_CODICE='9900000000017'").toString(), "A1");
}

BN_ON_BOTH_ENGINES(BuoniScontoAvvioTest);

} // namespace
} // namespace bn::test
