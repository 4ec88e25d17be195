// The article picker as start-up installs it for the other areas: which
// callers keep it with its last search and which drop it once read, and the
// discount vouchers' article cell, reached as the article window opens them.
#include "app/StartupServices.h"
#include "config/StrumentiConfig.h"
#include "core/ProgramState.h"
#include "documents/frmCercaDocumenti.h"
#include "masterdata/articles/FinestreArticoli.h"
#include "masterdata/customers/BuoniSconto.h"
#include "masterdata/customers/frmBuoniSconto.h"
#include "reports/lists/frmStampe.h"
#include "reports/statistics/frmStatistiche.h"
#include "tests/support/GuidaSelettore.h"
#include "tests/support/ServicesFixture.h"
#include "warehouse/SelettoreArticoli.h"

#include <QGuiApplication>
#include <QStyleHints>

namespace bn::test {
namespace {

using M = clienti::ModelloBuoniSconto;

class SceltaArticoloAvvioTest : public ServicesTest {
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

// The customer-order search, the lists, the statistics and the fast-key
// editor drop the picker once read; the others find it with their last search.
TEST_P(SceltaArticoloAvvioTest, SomeCallersKeepThePickerAndSomeDropIt) {
    registraAreeDelProgramma();
    const struct {
        const char* chi;
        std::function<QString()> scegli;
        bool tiene;
    } casi[] = {
        {"magazzino e ordini", [this] { return scegliArticolo(conn(), nullptr); }, true},
        {"buoni sconto", [] { return frmBuoniSconto::scegliArticolo(); }, true},
        {"tasti rapidi", [] { return finestreStrumenti().scegliArticolo(nullptr); }, false},
        {"ricerca ordini clienti", [] { return frmCercaOrdCli::selettoreArticoli()(nullptr); }, false},
        {"liste", [this] { return finestreListe().cercaArticolo(conn(), nullptr); }, false},
        {"statistiche", [] { return statistiche::serviziStatistiche().cercaArticolo(nullptr); }, false},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.chi);
        quandoSelettore([](frmCercaArticoli& p) { scegliNelSelettore(p, "bir", "B1"); });
        EXPECT_EQ(c.scegli(), "B1");
        QString ricerca;
        quandoSelettore([&ricerca](frmCercaArticoli& p) {
            ricerca = p.txDesc->text();
            QTest::mouseClick(p.cmdAnnulla, Qt::LeftButton);
        });
        EXPECT_EQ(c.scegli(), "");
        EXPECT_EQ(ricerca, c.tiene ? "bir" : "");
    }
}

TEST_P(SceltaArticoloAvvioTest, TheArticleCellOpensThePicker) {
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

BN_ON_BOTH_ENGINES(SceltaArticoloAvvioTest);

} // namespace
} // namespace bn::test
