// The statistics window offscreen on both engines through its named
// controls: what the load fills, the tabs and their recompute rules, the
// history databases, the chart, the customer and card lists, their prints
// and exports.
#include "reports/statistics/frmStatistiche.h"
#include "widgets/ModelloTesti.h"

#include "base/Clock.h"
#include "base/Cp1252.h"
#include "base/VbFormat.h"
#include "core/FileLookup.h"
#include "core/ProgramState.h"
#include "reports/lists/EsportaTesto.h"
#include "reports/lists/EsportaXlsx.h"
#include "reports/lists/GrigliaReport.h"
#include "shell/PrintDocument.h"
#include "shell/frmPrintBase.h"
#include "shell/frmPrintIGrid.h"
#include "shell/frmPrintLV.h"
#include "tests/support/ScriptedMessages.h"
#include "tests/reports/lists/LettoreXlsx.h"
#include "tests/support/ServicesFixture.h"
#include "widgets/ScreenFit.h"
#include "widgets/Stampanti.h"
#include "widgets/stMultiButton.h"

#include <QApplication>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPrinter>
#include <QProcess>
#include <QRadioButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>

namespace bn::test {
namespace {

using namespace statistiche;

// Runs the external pdftotext tool, with "-" sending its text to standard output, and waits up to
// 30 seconds. If the tool can't be started the result is an empty string, so a caller's contains()
// check fails instead of passing unnoticed.
QString testoPdf(const QString& pdf) {
    QProcess p;
    p.start("pdftotext", {"-layout", "-enc", "UTF-8", pdf, "-"});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The values of a chart's points, in order.
QList<double> punti(const QChartView* v) {
    // Bars are appended set after set, and series of other kinds are skipped. A view without a
    // chart gives the same empty list as a chart without bars, so callers can't tell the two
    // apart.
    QList<double> out;
    if (!v->chart()) return out;
    for (QAbstractSeries* s : v->chart()->series())
        if (auto* b = qobject_cast<QBarSeries*>(s))
            for (QBarSet* set : b->barSets())
                for (int i = 0; i < set->count(); ++i) out << set->at(i);
    return out;
}

// Only top-level items are read. Empty cells are kept, so a row always has one separator fewer
// than the list has columns.
QStringList righe(const QTreeWidget* l) {
    QStringList out;
    for (int i = 0; i < l->topLevelItemCount(); ++i) {
        QStringList c;
        for (int k = 0; k < l->columnCount(); ++k) c << l->topLevelItem(i)->text(k);
        out << c.join(QLatin1Char('|'));
    }
    return out;
}

// The sales list is a view on a text model, whose riga() already gives the row as one joined
// string. The const_cast is there only because modelloTesti takes a non-const view; nothing is
// changed through it.
QStringList righe(const QTreeView* l) {
    QStringList out;
    const ModelloTesti* m = modelloTesti(const_cast<QTreeView*>(l));
    for (int i = 0; i < m->rowCount(); ++i) out << m->riga(i);
    return out;
}

// Grid rows count from 1, unlike those of the two lists above. Cells are fetched by column key, so
// an expectation holds whatever order the columns are in.
QStringList righe(const GrigliaReport* g, const QStringList& chiavi) {
    QStringList out;
    for (int r = 1; r <= g->RowCount(); ++r) {
        QStringList c;
        for (const QString& k : chiavi) c << g->CellText(r, k);
        out << c.join(QLatin1Char('|'));
    }
    return out;
}

// Each test gets a fresh database with a few documents whose amounts are chosen to make the
// expected figures easy to work out by hand. The window is opened by the test itself through
// apri(), after any extra data has been written.
class frmStatisticheTest : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        // The base set-up can skip or fail without leaving this function, so the check must come
        // before anything that uses the test database.
        if (IsSkipped() || HasFatalFailure()) return;
        m_connessione = gConnectionString;
        gConnectionString = tdb().connectionString();
        impostaCartellaProgramma(tdb().folder());
        // The expected default period, 1 January to 5 March 2026, and the Thursday in the weekday
        // grouping depend on this fixed date.
        Clock::setFixed(QDateTime(QDate(2026, 3, 5), QTime(18, 0)));
        // At 25% the net value is the gross amount divided by 1.25: 125 becomes 100 and 12.5
        // becomes 10. Every row written by riga() uses this code, 91.
        exec("INSERT INTO IVA (IV_CODICE, IV_ALIQUOTA) VALUES (91, 25)");
        // One name fills the ten characters of the operator column exactly and the other needs
        // padding. Every document is ANNA's, so filtering on VERYLONGNA must find nothing.
        exec("INSERT INTO OPERATORI (OP_USERNAME, OP_DESCRIZIONE) VALUES ('VERYLONGNA', 'desc'), ('ANNA', 'desc')");
        // Code 12 has two digits on purpose: a filter that read only part of the code would miss
        // the LATTICINI rows.
        exec("INSERT INTO RDC_REPARTI (RP_ID, RP_DESCRIZIONE) VALUES (3, 'PANE'), (12, 'LATTICINI')");
        // CARD9 belongs to C8 here, while the CARDASSOC row below ties it to C1. Choosing C1 on
        // the connected cards tab must therefore bring up the documents of C8.
        exec("INSERT INTO CLIFOR (CF_CODPV, CF_CODICE, CF_COGNOME, CF_NOME, CF_CARD, CF_ISCLI) VALUES "
             "('NEG1', 'C1', 'Bianchi', 'Laura', NULL, 1), ('NEG1', 'C8', 'Figlio', 'Leo', 'CARD9', 1), "
             "('NEG1', 'C2', 'Rossi', 'Mario', NULL, 1)");
        exec("INSERT INTO CARDASSOC (CRA_CODPV, CRA_CODCLI, CRA_CARD) VALUES ('NEG1', 'C1', 'CARD9')");
        cassa({10, 15}, 10);
        // One minute before midnight on the period's last day: the end date has to take in the
        // whole day for the takings to reach 15.
        cassa({23, 59}, 5);
        // Three groups: value 100 at cost 80, value 0 and cost 0.
        doc(1, {{2026, 3, 5}, {10, 0}}, "C1");
        // Quantity 2 at unit cost 40 gives cost 80; 125 gross gives net value 100, so the margin
        // is 20%.
        riga(1, 1, "P01", "PANE", 2, 40, 125, 3);
        // Nothing was earned on this row, so a margin on its value would divide by zero; the list
        // shows "n.c." and the chart draws 0.
        riga(1, 2, "S01", "SALE", 1, 5, 0, 3);
        riga(1, 3, "P02", "LATTE", 1, 0, 12.5, 12);
        // The two 2025 documents lie outside the default period. They show up only when the
        // connected cards test moves its start date back, and they add up to 15.50.
        doc(2, {{2025, 6, 10}, {9, 0}}, "C8");
        riga(2, 1, "P01", "PANE", 1, 40, 10, 3);
        doc(3, {{2025, 7, 1}, {9, 0}}, "C8");
        riga(3, 1, "P02", "LATTE", 1, 0, 5.5, 12);
    }
    void TearDown() override {
        // The window goes first, while the database connection and the hooks it was opened with
        // are still in place. The hooks are global and capture locals of the test by reference, so
        // they are cleared here too, even for a test that stopped early.
        finestra.reset();
        serviziStatistiche() = {};
        frmExportExcel::setSceltaFileHook({});
        setPreviewHook({});
        setAnteprimaHook({});
        impostaElencoStampanti({});
        Clock::reset();
        impostaCartellaProgramma(QString());
        gConnectionString = m_connessione;
        ServicesTest::TearDown();
    }

    // All takings fall on 5 March 2026, the fixed today, and only the hour varies; that is what
    // the grouping by hour relies on.
    void cassa(QTime ora, double importo) {
        exec(QStringLiteral("INSERT INTO CASSA (CA_CODPV, CA_TIPO, CA_DATA, CA_IMPORTO, CA_TOTALE) VALUES "
                            "('NEG1', 'V', ?, ?, 0)"),
             {QDateTime(QDate(2026, 3, 5), ora), importo});
    }
    // The id doubles as the document number, and the same moment is stored as both timestamp and
    // document date. The name is chosen from the code: C8 is Figlio Leo, and any other code is
    // stored as Bianchi Laura.
    void doc(int id, QDateTime quando, const char* cliente) {
        const QString c = QString::fromLatin1(cliente);
        exec(QStringLiteral("INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_ID, TV_CAUSALE, TV_DATORA, TV_DATDOC, "
                            "TV_TIPODOC, TV_NUMDOC, TV_OPERATORE, TV_CF_CODPV, TV_CLIENTE, TV_COGNOME, TV_NOME) "
                            "VALUES ('NEG1',?,'VE',?,?,'S',?,'ANNA','NEG1',?,?,?)"),
             {id, quando, quando, id, c, c == "C8" ? "Figlio" : "Bianchi", c == "C8" ? "Leo" : "Laura"});
    }
    // totsco is the row total with VAT included, and the unit price is derived from it: 125 over
    // quantity 2 stores 62.5. The quantity must not be zero, and id must be that of a document
    // written with doc().
    void riga(int id, int n, const char* art, const char* desc, double qta, double costo, double totsco, int reparto) {
        exec(QStringLiteral("INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_TIPO, RV_CODART, "
                            "RV_DESCRIZIONE, RV_QUANTITA, RV_COSTO, RV_PREZZO, RV_TOTSCO, RV_REPARTO, RV_CODIVA) "
                            "VALUES ('NEG1',?,?,'A',?,?,?,?,?,?,?,91)"),
             {id, n, QString::fromLatin1(art), QString::fromLatin1(desc), qta, costo, totsco / qta, totsco, reparto});
    }

    // The window is really shown and the pending events run, because several checks depend on
    // visibility: a hidden window does not compute its sales.
    frmStatistiche& apri() {
        finestra = std::make_unique<frmStatistiche>();
        finestra->resize(800, 560);
        finestra->show();
        QApplication::processEvents();
        return *finestra;
    }

    std::unique_ptr<frmStatistiche> finestra;
    // The connection string found at set-up, put back at the end because the variable is global.
    QString m_connessione;
};

TEST_P(frmStatisticheTest, OpensOnTheTakingsOfTheYearWithItsListsFilled) {
    frmStatistiche& w = apri();
    EXPECT_EQ(w.TabStrip1->count(), 4);
    EXPECT_EQ(w.TabStrip1->tabData(3).toString(), "cardconn");
    EXPECT_TRUE(w.picIncassi->isVisible());
    EXPECT_EQ(w.dpDaDataInc->date(), QDate(2026, 1, 1));
    EXPECT_EQ(w.dpADataInc->date(), QDate(2026, 3, 5));
    EXPECT_EQ(righe(w.LVInc), QStringList{"2026/03|15,00"});
    EXPECT_EQ(punti(w.ChartInc), QList<double>{15});
    EXPECT_EQ(w.calcoliVendite(), 0); // the sales tab computes when shown
    // isHidden() reads the frame's own flag. isVisible() would also be false merely because a
    // parent is not shown, and so would prove less.
    EXPECT_TRUE(w.frFiltro->isHidden());

    EXPECT_EQ(w.cbOperatore->count(), 3);
    // The name is padded to ten characters before the dash, so ANNA is followed by six blanks and
    // the separator.
    EXPECT_EQ(w.cbOperatore->itemText(1), "ANNA       - desc");
    EXPECT_EQ(w.cbOperatore->itemText(2), "VERYLONGNA - desc");
    EXPECT_EQ(w.cbOperatore->currentIndex(), -1);
    EXPECT_EQ(w.cbReparto->count(), 3);
    EXPECT_EQ(w.cbCat1->currentText(), QString(6, ' '));
    // The customer lists hold their names once the operator opens them.
    for (QComboBox* lista : {w.cbCli, w.cbCliCC}) {
        // The click opens the list, which is what fills it; the popup is closed at once so that it
        // doesn't catch the input that follows.
        QTest::mouseClick(lista, Qt::LeftButton);
        lista->hidePopup();
    }
    EXPECT_EQ(w.cbCli->itemText(0), "- tutti i clienti -");
    // The code list runs parallel to the name list, index by index. The entry for all customers
    // has an empty code, while a real customer has shop and code joined by a bar.
    EXPECT_EQ(w.cbCliCod->itemText(0), QString());
    EXPECT_GT(w.cbCli->count(), 1);
    EXPECT_EQ(w.cbCliCC->count(), 1); // only the customer with a connected card
    EXPECT_EQ(w.cbCliCodCC->itemText(0), "NEG1|C1");

    // Variant columns only with a caption.
    for (GrigliaReport* g : {w.iGridVenCli, w.iGridCardConn})
        for (const char* k : {"DESCSPEC1", "DESCSPEC2"})
            EXPECT_FALSE(g->ColVisible(k)) << g->objectName().toStdString() << k;
    // The first window was built without a caption, so the change is checked on a second one built
    // afterwards. Only the first variant gets a caption, so the second column must stay hidden.
    gNomeSpec1 = QStringLiteral("Taglia");
    frmStatistiche con;
    EXPECT_TRUE(con.iGridVenCli->ColVisible("DESCSPEC1"));
    EXPECT_EQ(con.iGridVenCli->ColHeader("DESCSPEC1"), "Taglia");
    EXPECT_FALSE(con.iGridCardConn->ColVisible("DESCSPEC2"));

    // A period or a date reloads list and chart at once.
    w.opPeriodoIncassi[3]->click();
    EXPECT_EQ(righe(w.LVInc), QStringList{"giovedì|15,00"});
    EXPECT_EQ(w.LVInc->headerItem()->text(0), "giorno della settimana");
    w.opPeriodoIncassi[4]->click();
    // The two amounts fall at 10:15 and 23:59, hence the groups 10 and 23.
    EXPECT_EQ(righe(w.LVInc), (QStringList{"10|10,00", "23|5,00"}));
    // The start is now one day after the end, an empty period. Here the chart empties along with
    // the list, whereas the sales chart keeps its last points.
    w.dpDaDataInc->setDate(QDate(2026, 3, 6));
    EXPECT_EQ(righe(w.LVInc), QStringList());
    EXPECT_EQ(punti(w.ChartInc), QList<double>());
}

TEST_P(frmStatisticheTest, TheSalesTabRecomputesOnItsOwnRules) {
    frmStatistiche& w = apri();
    w.selezionaScheda("vendite");
    // Showing the tab runs exactly one computation. The later checks compare the counter before
    // and after an action, as it keeps growing.
    EXPECT_EQ(w.calcoliVendite(), 1);
    // Values are net of VAT and the rows come in order of description. The total's margin is
    // worked out on the sums, not averaged: (110 - 85) / 110 gives 22,73.
    EXPECT_EQ(righe(w.LVVen), (QStringList{"LATTE (P02)|1,000|10,00|0,00|100,00|P02|||",
                                           "PANE (P01)|2,000|100,00|80,00|20,00|P01|||",
                                           "SALE (S01)|1,000|0,00|5,00|n.c.|S01|||",
                                           "              TOTALE|4,000|110,00|85,00|22,73||||"}));
    // The total row is in the list but not in the chart.
    EXPECT_EQ(punti(w.ChartVen), (QList<double>{10, 100, 0}));

    struct Caso {
        const char* nome;
        std::function<void()> azione;
        int calcoli; // computations it runs
        QList<double> punti;
    };
    // The cases run in order on one window, and each starts from what the previous one left.
    // Grouping by department gives 3 and 1, since PANE (2) and SALE (1) share department 3. The
    // end date of 4 March then leaves no sales, so the points stay at 3 and 1 to the end, and only
    // the counter shows whether a computation ran.
    const QList<Caso> casi = {
        {"chart of the margin: no statement", [&] { w.opTipoGrafico[2]->click(); }, 0, {100, 20, 0}},
        {"chart of the quantity", [&] { w.opTipoGrafico[3]->click(); }, 0, {1, 2, 1}},
        {"markup", [&] { w.opRicMar[1]->click(); }, 1, {1, 2, 1}},
        {"order by value", [&] { w.opOrdina[2]->click(); }, 1, {2, 1, 1}},
        {"first 10", [&] { w.opQuanteVendite[1]->click(); }, 1, {2, 1, 1}},
        {"grouping by department", [&] { w.opGruppoVendite[6]->click(); }, 1, {3, 1}},
        {"a date", [&] { w.dpADataVendita->setDate(QDate(2026, 3, 4)); }, 1, {3, 1}},
        {"opening the filter", [&] { w.cmdFiltra->Click(); }, 0, {3, 1}},
        {"closing the filter", [&] { w.cmdTerminaFiltro->Click(); }, 1, {3, 1}},
        {"the customer tab", [&] { w.selezionaScheda("venditecli"); }, 0, {3, 1}},
        {"back on the sales tab", [&] { w.selezionaScheda("vendite"); }, 1, {3, 1}},
    };
    for (const Caso& c : casi) {
        const int prima = w.calcoliVendite();
        c.azione();
        EXPECT_EQ(w.calcoliVendite() - prima, c.calcoli) << c.nome;
        EXPECT_EQ(punti(w.ChartVen), c.punti) << c.nome;
    }
    EXPECT_EQ(modelloTesti(w.LVVen)->intestazione(0), "reparto");
    EXPECT_EQ(modelloTesti(w.LVVen)->intestazione(4), "ricarico");
    EXPECT_TRUE(w.frFiltro->isHidden());

    // Hidden, the window recolours but computes nothing.
    w.hide();
    const int prima = w.calcoliVendite();
    w.opGruppoVendite[0]->click();
    w.opOrdina[0]->click();
    EXPECT_EQ(w.calcoliVendite(), prima);
}

TEST_P(frmStatisticheTest, TheFilterTakesTheWholeDepartmentAndTheOperator) {
    frmStatistiche& w = apri();
    w.selezionaScheda("vendite");
    w.cmdFiltra->Click();
    // Only the start of the entry is matched, because the text goes on after the description.
    w.cbReparto->setCurrentIndex(w.cbReparto->findText("LATTICINI", Qt::MatchStartsWith));
    w.cmdTerminaFiltro->Click();
    EXPECT_EQ(w.richiestaVendite().reparto, 12);
    EXPECT_EQ(righe(w.LVVen).value(0), "LATTE (P02)|1,000|10,00|0,00|100,00|P02|||");
    // One article plus the total row.
    EXPECT_EQ(w.LVVen->model()->rowCount(), 2);
    w.cbReparto->setCurrentIndex(0);
    w.cbOperatore->setCurrentIndex(w.cbOperatore->findText("VERYLONGNA", Qt::MatchStartsWith));
    // The request is read before the filter is closed: it follows the controls directly, with no
    // computation needed.
    EXPECT_EQ(w.richiestaVendite().operatore, "VERYLONGNA");
    w.cmdTerminaFiltro->Click();
    // With no sales there isn't even a total row. The chart still shows the 10 of the LATTE row
    // from the previous filter.
    EXPECT_EQ(w.LVVen->model()->rowCount(), 0);
    EXPECT_EQ(punti(w.ChartVen), QList<double>{10}) << "an empty list keeps the chart";
}

TEST_P(frmStatisticheTest, TheDatabaseListOffersTheHistoryFilesOnTheEmbeddedEngine) {
    const QString programma = tdb().folder();
    if (isSqlite()) {
        // The subfolder and the x.db written below are decoys: neither may be offered as a history
        // database.
        ASSERT_TRUE(QDir(programma).mkpath("STORICI/cartella"));
        // Recent writes may still sit in the write-ahead log. The checkpoint moves them into the
        // main file, without which copying that file alone could lose the rows just inserted.
        exec("PRAGMA wal_checkpoint(TRUNCATE)");
        ASSERT_TRUE(QFile::copy(programma + "banconova.db", programma + "STORICI/STORICO_AL_20251231"));
        QFile altro(programma + "STORICI/x.db");
        ASSERT_TRUE(altro.open(QIODevice::WriteOnly));
    }
    // Deleted after the copy, so the two databases differ by exactly one article and the row count
    // tells which one was read.
    exec("DELETE FROM MOVIMENTI_RIGHE WHERE RV_CODART='S01'");
    frmStatistiche& w = apri();
    if (!isSqlite()) {
        EXPECT_TRUE(w.lsDB->isHidden());
        EXPECT_TRUE(w.label1[2]->isHidden());
        return;
    }
    ASSERT_EQ(w.lsDB->count(), 2);
    EXPECT_EQ(w.lsDB->item(0)->text(), "Banconova");
    EXPECT_EQ(w.lsDB->item(1)->text(), "STORICO_AL_20251231");
    auto spunte = [&] {
        QList<bool> s;
        for (int i = 0; i < w.lsDB->count(); ++i) s << (w.lsDB->item(i)->checkState() == Qt::Checked);
        return s;
    };
    EXPECT_EQ(spunte(), (QList<bool>{true, false}));
    // Ticking one entry unticks the other, and unticking the only ticked one puts it back: exactly
    // one database is selected at any time.
    w.lsDB->item(1)->setCheckState(Qt::Checked);
    EXPECT_EQ(spunte(), (QList<bool>{false, true}));
    w.lsDB->item(1)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(spunte(), (QList<bool>{false, true}));

    // The history file still holds the salt; the current database does not.
    w.selezionaScheda("vendite");
    // Three articles and the total; the current database, read next, gives one row fewer.
    EXPECT_EQ(w.LVVen->model()->rowCount(), 4);
    w.lsDB->item(0)->setCheckState(Qt::Checked);
    w.cmdTerminaFiltro->Click();
    EXPECT_EQ(w.LVVen->model()->rowCount(), 3);
}

TEST(RegoleStatistiche, OneTickedDatabaseAndOperatorEntries) {
    // The list passed in is the state after the click, and the index is the entry clicked. In the
    // second case the operator has just unticked the only one, so it is ticked again.
    EXPECT_EQ(unaSolaSpunta({true, true}, 1), (QList<bool>{false, true}));
    EXPECT_EQ(unaSolaSpunta({false, false}, 0), (QList<bool>{true, false}));
    EXPECT_EQ(unaSolaSpunta({true, false, true}, 2), (QList<bool>{false, false, true}));
    EXPECT_EQ(voceOperatore("VERYLONGNAME", "desc"), "VERYLONGNA - desc");
    EXPECT_EQ(voceOperatore("ANNA", "desc"), "ANNA       - desc");
}

TEST_P(frmStatisticheTest, TheSalesExportGetsACopyAndTheListKeepsItsColumns) {
    // The text export's dialog answered with a file name, each time it opens.
    const QString file = tdb().folder() + "statistica.txt";
    int esportazioni = 0;
    // Click() doesn't return until the modal dialog closes, so the answer has to come from a timer
    // firing inside the dialog's own event loop. Other modal windows are ignored, and a dialog not
    // yet visible is left for the next tick.
    QTimer risposta;
    risposta.setInterval(10);
    QObject::connect(&risposta, &QTimer::timeout, [&] {
        auto* d = qobject_cast<frmExportDati*>(QApplication::activeModalWidget());
        if (!d || !d->isVisible()) return;
        ++esportazioni;
        d->txFileName->setText(file);
        d->cmdEsporta->Click();
    });
    risposta.start();
    ScriptedMessages msg;
    msg.answerAll(6);
    // Reads only the first line of the file, decodes it from code page 1252 and splits it at the
    // tabs. The file is read anew at each call, so it reflects the latest export.
    auto intestazioni = [&] {
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return fromCp1252(f.readLine()).trimmed().split('\t');
    };
    frmStatistiche& w = apri();
    w.selezionaScheda("vendite");
    w.cmdEsportaVendite->Click();
    EXPECT_EQ(intestazioni().size(), 9);
    w.opGruppoVendite[3]->click();
    // Exported twice: were the column removed from the list itself instead of a copy, the second
    // file or the list's nine columns would come out different. The margin is missing from the
    // file but is still column 4 of the list.
    for (int volta = 0; volta < 2; ++volta) {
        w.cmdEsportaVendite->Click();
        EXPECT_EQ(intestazioni(), (QStringList{"cliente", "quantità", "fatturato", "costo", "codice", "giac.fin.",
                                               "acquisti", "altri mov."}));
        EXPECT_EQ(w.LVVen->model()->columnCount(), 9);
        EXPECT_EQ(modelloTesti(w.LVVen)->intestazione(4), "margine");
    }
    w.selezionaScheda("incassi");
    w.cmdEsportaIncassi->Click();
    EXPECT_EQ(intestazioni(), (QStringList{"mese", "importo"}));
    // One export by article, two by customer and one of the takings: each dialog was answered
    // exactly once.
    EXPECT_EQ(esportazioni, 4);
}

TEST_P(frmStatisticheTest, CustomerSalesListPrintTitleAndExport) {
    frmStatistiche& w = apri();
    w.selezionaScheda("venditecli");
    EXPECT_TRUE(w.picVenditeCli->isVisible());
    EXPECT_FALSE(w.txArticolo->isEnabled());

    // The three row filters exclude one another.
    struct Caso {
        QCheckBox* box;
        bool articolo, gift, scalare;
    };
    // The sequence ends on the first box again, so the exclusion is also tried going back from the
    // last one.
    for (const Caso& c : {Caso{w.ckArticolo, true, false, false}, Caso{w.ckGift, false, true, false},
                          Caso{w.ckScalare, false, false, true}, Caso{w.ckArticolo, true, false, false}}) {
        c.box->click();
        EXPECT_EQ(w.ckArticolo->isChecked(), c.articolo) << c.box->objectName().toStdString();
        EXPECT_EQ(w.ckGift->isChecked(), c.gift) << c.box->objectName().toStdString();
        EXPECT_EQ(w.ckScalare->isChecked(), c.scalare) << c.box->objectName().toStdString();
        EXPECT_EQ(w.txArticolo->isEnabled(), c.articolo) << c.box->objectName().toStdString();
    }
    w.ckArticolo->click();

    w.cbCli->setCurrentIndex(0);
    // Qt emits activated() only for a choice made by the user, not for setCurrentIndex(), so the
    // test sends it itself.
    emit w.cbCli->activated(0);
    w.cmdAggiornaLista->Click();
    const QStringList chiavi{"DATDOC", "RV_DESCRIZIONE", "QUANTITA", "TOTSCO"};
    // Quantity 4 is 2 + 1 + 1, and 137,50 is 125 + 0 + 12,50, VAT included, unlike on the sales
    // tab. Rossi bought nothing and still gets a row, with date and quantity blank.
    EXPECT_EQ(righe(w.iGridVenCli, chiavi), (QStringList{"05/03/2026|Bianchi Laura|4|137,50", "|Rossi Mario||0,00"}));
    EXPECT_TRUE(w.iGridVenCli->ColVisible("CF_EMAIL"));
    EXPECT_FALSE(w.iGridVenCli->ColVisible("RAGSOC"));
    w.dpAData_cli->impostaData(QDate(2026, 3, 5));
    EXPECT_EQ(w.titoloStampaVenditeClienti(), "- tutti i clienti - dal 01/01/2026 al 05/03/2026");
    // With the start date unticked the period is open at that end, and the title drops its "dal"
    // part.
    w.dpDaData_cli->spunta->setChecked(false);
    EXPECT_EQ(w.titoloStampaVenditeClienti(), "- tutti i clienti - al 05/03/2026");

    QString proposto;
    const QString file = tdb().folder() + "clienti.xlsx";
    // Stands in for the file chooser, recording the name proposed and returning the test's own
    // path. It captures locals by reference, so it is removed as soon as the export is done.
    frmExportExcel::setSceltaFileHook([&](const QString&, const QString& p) {
        proposto = p;
        return file;
    });
    {
        ScriptedMessages msg;
        msg.answerAll(1);
        w.cmdEsporta->Click();
    }
    frmExportExcel::setSceltaFileHook({});
    EXPECT_EQ(QFileInfo(proposto).fileName(), "esportazione.xlsx");
    const LetturaXlsx x = leggiXlsx(file);
    ASSERT_TRUE(x.errore.isEmpty()) << x.errore.toStdString();
    QStringList intestazione;
    // H1 is read as well, to show that no eighth column was written.
    for (const char* c : {"A1", "B1", "C1", "D1", "E1", "F1", "G1", "H1"}) intestazione << x.celle.value(c).testo;
    EXPECT_EQ(intestazione, (QStringList{"DATDOC", "CF_EMAIL", "CF_CELLULARE", "RV_CODART", "RV_DESCRIZIONE",
                                         "QUANTITA", "TOTSCO", ""}));
    EXPECT_EQ(x.celle.value("F2").tipo, "n");
    EXPECT_EQ(x.celle.value("G2").tipo, "n");
    // The amount must be stored as a number a spreadsheet can add up, not as the text "137,50" the
    // grid displays.
    EXPECT_EQ(x.celle.value("G2").testo.toDouble(), 137.5);

    // The list stays when another tab is shown and the window comes back.
    w.selezionaScheda("cardconn");
    w.selezionaScheda("venditecli");
    EXPECT_EQ(w.iGridVenCli->rowCount(), 2);
}

TEST_P(frmStatisticheTest, ConnectedCardsNeedACustomerAndSumTheAmountsRead) {
    frmStatistiche& w = apri();
    w.selezionaScheda("cardconn");
    w.dpDaDataCC->impostaData(QDate(2025, 1, 1));
    w.cbCliCC->setCurrentIndex(-1);
    w.cbCliCodCC->setCurrentIndex(-1);
    {
        ScriptedMessages msg;
        msg.expect("Selezionare il cliente", 1);
        w.cmdAggiornaListaCC->Click();
    }
    EXPECT_EQ(w.iGridCardConn->rowCount(), 0);
    EXPECT_EQ(w.lbTot->text(), QString());
    QTest::mouseClick(w.cbCliCC, Qt::LeftButton);
    w.cbCliCC->hidePopup();
    w.cbCliCC->setCurrentIndex(0);
    emit w.cbCliCC->activated(0);
    const QStringList chiavi{"TV_RAGSOC", "TV_DATDOC", "RV_CODART", "RV_TOTSCO"};
    // Pressed twice to show that rows and total start afresh: a total carried over would read
    // 31,00.
    for (int volta = 0; volta < 2; ++volta) {
        w.cmdAggiornaListaCC->Click();
        EXPECT_EQ(righe(w.iGridCardConn, chiavi),
                  (QStringList{"Figlio Leo|10/06/2025|P01|10,00", "Figlio Leo|01/07/2025|P02|5,50"}));
        EXPECT_EQ(w.lbTot->text(), "15,50");
    }
    EXPECT_EQ(w.titoloStampaCardConnesse(), "Vendite connesse a Bianchi Laura dal 01/01/2025 al 05/03/2026");
}

TEST_P(frmStatisticheTest, TheChartAndTheTakingsListPrintToPdf) {
    frmStatistiche& w = apri();
    const QString pdf = tdb().folder() + "grafico.pdf";
    {
        // The printer lives in its own block, so it is gone before the PDF is read back.
        QPrinter stampante(QPrinter::HighResolution);
        stampante.setOutputFormat(QPrinter::PdfFormat);
        stampante.setOutputFileName(pdf);
        w.opPeriodoIncassi[2]->click();
        stampaGrafico(*w.ChartInc, stampante);
        EXPECT_EQ(stampante.pageLayout().orientation(), QPageLayout::Landscape);
    }
    EXPECT_TRUE(testoPdf(pdf).contains("2026/03/05")) << testoPdf(pdf).toStdString();

    // The window's key: without a printer the chart goes to the preview,
    // whatever printers the machine running the test has.
    impostaElencoStampanti({[] { return QStringList{}; }, [] { return QString(); }});
    // The hook captures uscita by reference, so assigning it a new path later sends the second
    // preview to another file.
    QString titolo, uscita = tdb().folder() + "anteprima.pdf";
    setAnteprimaHook([&](const QString& t, const std::function<void(QPrinter&)>& disegna) {
        titolo = t;
        QPrinter p;
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(uscita);
        disegna(p);
    });
    // Printing the chart must leave the one on screen with the size and position it had.
    const QRect prima = w.ChartInc->geometry();
    w.cmdStampaGraficoIncassi->Click();
    EXPECT_FALSE(titolo.isEmpty());
    EXPECT_EQ(w.ChartInc->geometry(), prima);
    EXPECT_TRUE(testoPdf(tdb().folder() + "anteprima.pdf").contains("2026/03/05"));

    // The takings list through the list print, to the preview too.
    const QString lista = tdb().folder() + "lista.pdf";
    uscita = lista;
    bool stampato = false;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* d = qobject_cast<frmPrintLV*>(QApplication::activeModalWidget());
        if (!d || !d->isVisible()) return;
        // Stopped before the print button is pressed, since printing may run events and a further
        // tick would press it again.
        timer.stop();
        stampato = true;
        if (d->ckAnteprima->isChecked()) d->ckAnteprima->click();
        d->cmdStampa->click();
    });
    timer.start();
    w.cmdStampaIncassi->Click();
    frmPrintLV::scaricaIstanza();
    // Without this, a dialog that never appeared would show up only as missing text in the PDF.
    EXPECT_TRUE(stampato);
    const QString testo = testoPdf(lista);
    for (const char* atteso : {"Stampa dati incassi", "giorno", "importo", "2026/03/05", "15,00"})
        EXPECT_TRUE(testo.contains(QString::fromUtf8(atteso))) << atteso << "\n" << testo.toStdString();
    // Set this variable to a folder to keep the PDFs for viewing. QFile::copy does not overwrite,
    // so files from an earlier run stay as they are.
    if (qEnvironmentVariableIsSet("BN_PNG_STATISTICHE"))
        for (const QString& f : {pdf, lista}) QFile::copy(f, qEnvironmentVariable("BN_PNG_STATISTICHE") + "/" + QFileInfo(f).fileName());
}

TEST_P(frmStatisticheTest, FitsASmallScreenOnEveryTab) {
    // The program's colours, as start-up sets them, for the pictures.
    const auto colori = std::tuple{gColWindow, gColTextOnWindow, gColButtons};
    std::tie(gColWindow, gColTextOnWindow, gColButtons) = std::tuple{0xBE956A, 0xFFFFFF, 0xAE855A};
    frmStatistiche& w = apri();
    w.resize(790, 540);
    // "filtro" is not a tab but the panel opened from the sales tab, so it has to come right after
    // "vendite".
    for (const QString scheda : {"incassi", "vendite", "filtro", "venditecli", "cardconn"}) {
        if (scheda == "filtro")
            w.cmdFiltra->Click();
        else
            w.selezionaScheda(scheda);
        QApplication::processEvents();
        EXPECT_EQ(screenFitProblems(w, QRect(0, 0, 800, 560)), QStringList()) << scheda.toStdString();
        if (qEnvironmentVariableIsSet("BN_PNG_STATISTICHE"))
            w.grab().save(qEnvironmentVariable("BN_PNG_STATISTICHE") + "/" + scheda + ".png");
    }
    // The fixture doesn't restore these globals. The loop uses EXPECT, not ASSERT, so a tab that
    // doesn't fit still lets the test get here.
    std::tie(gColWindow, gColTextOnWindow, gColButtons) = colori;
}

// TEST_P bodies run only through an instantiation like this one. The RegoleStatistiche test is a
// plain TEST of pure functions, so it needs no database and runs once.
BN_ON_BOTH_ENGINES(frmStatisticheTest);

} // namespace
} // namespace bn::test
