/*
 * Checks how a cash window shows a shop's takings, and the date functions behind its business day,
 * which runs from closure hour to closure hour. The plain tests call those functions on tables of
 * moments and have the closure hour read again from a text file. The window tests share a fixture
 * that saves the global settings, fixes the clock, fills a test database and installs pages that
 * log each call. That must all be done before a window is built, because the window reads it while
 * loading. Tests then choose tabs, options and dates, and compare lists, panels and log with sums
 * worked out from the inserted movements.
 */
#include "cash/frmIncassi.h"

#include "base/Clock.h"
#include "cash/PagineIncassi.h"
#include "cash/PeriodoIncassi.h"
#include "core/FileLookup.h"
#include "core/SettingsCatalogue.h"
#include "core/SettingsStore.h"
#include "register/ReceiptDispatcher.h"
#include "tests/support/ServicesFixture.h"
#include "widgets/stMultiButton.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QFrame>
#include <QHeaderView>
#include <QRadioButton>
#include <QTabBar>
#include <QApplication>
#include <QTest>
#include <QTreeWidget>

namespace bn::test {
namespace {

// The text must match the pattern in full, zero-padded and without seconds, because fromString
// returns an invalid QDateTime for anything else.
QDateTime dt(const char* t) { return QDateTime::fromString(QString::fromLatin1(t), QStringLiteral("yyyy-MM-dd HH:mm")); }

// The closure value is read as a distance from 30/12/1899: its time is the closure hour and its
// date a number of days. With one day, 9 March 07:00 runs to 10 March 07:00. With zero days the
// end falls on the start itself, and at 10:00 the start is still the day before's, as the last row
// shows.
TEST(PeriodoIncassi, BusinessDayAroundTheClosureHour) {
    const QDateTime predefinita = dt("1899-12-31 07:00"); // one day and seven hours
    const QDateTime soloOra = dt("1899-12-30 06:30");    // a time of day alone
    const struct {
        const char* adesso;
        QDateTime chiusura;
        const char* inizio;
        // The end expected from the start just found, not from the current moment.
        const char* fineDaInizio;
    } casi[] = {
        {"2026-03-09 10:00", predefinita, "2026-03-09 07:00", "2026-03-10 07:00"},
        {"2026-03-09 02:00", predefinita, "2026-03-08 07:00", "2026-03-09 07:00"}, // before the hour: the day before's
        {"2026-03-09 07:00", predefinita, "2026-03-09 07:00", "2026-03-10 07:00"}, // at the hour: a new day
        {"2026-03-09 06:59", dt("1899-12-30 07:00"), "2026-03-08 07:00", "2026-03-08 07:00"},
        {"2026-03-01 10:00", predefinita, "2026-03-01 07:00", "2026-03-02 07:00"},
        {"2026-03-09 10:00", soloOra, "2026-03-08 06:30", "2026-03-08 06:30"},
    };
    for (const auto& c : casi) {
        const QDateTime inizio = inizioPeriodoIncassi(dt(c.adesso), c.chiusura);
        EXPECT_EQ(inizio, dt(c.inizio)) << c.adesso;
        // Works on the start returned above, so a wrong start makes this line fail as well.
        EXPECT_EQ(finePeriodoIncassi(inizio, c.chiusura), dt(c.fineDaInizio)) << c.adesso;
    }
}

// The days a printed takings list names: the business days its period
// covers, one or from the first to the last.
TEST(PeriodoIncassi, TheDaysAPeriodCovers) {
    const QDateTime predefinita = dt("1899-12-31 07:00");
    // The end does not belong to the period: 18/12 at 07:00 closes the business day of the 17th,
    // so the 17th is the last day named. One minute more, as in 02/12 at 07:01, and the day that
    // has just begun is named too. An empty period still names the day of its start.
    const struct {
        const char* dal;
        const char* al;
        const char* giorni;
    } casi[] = {
        {"2026-12-01 07:00", "2026-12-02 07:00", "01/12/2026"},            // one business day
        {"2026-12-17 07:00", "2026-12-17 21:16", "17/12/2026"},            // the day so far
        {"2026-12-01 07:00", "2026-12-18 07:00", "01/12/2026 al 17/12/2026"},
        {"2026-12-01 07:00", "2026-12-17 21:16", "01/12/2026 al 17/12/2026"},
        {"2026-12-01 07:00", "2026-12-02 07:01", "01/12/2026 al 02/12/2026"},
        {"2026-10-01 07:00", "2026-11-01 07:00", "01/10/2026 al 31/10/2026"}, // across the change of hour
        {"2026-12-01 07:00", "2026-12-01 07:00", "01/12/2026"},               // nothing
    };
    for (const auto& c : casi)
        EXPECT_EQ(giorniPeriodoIncassi(dt(c.dal), dt(c.al), predefinita, QStringLiteral("al")),
                  QString::fromLatin1(c.giorni))
            << c.dal << " " << c.al;
}

// The rows of the table depend on their order, because the global hour carries over from one to
// the next: the two bad lines expect 06:15, which the second row has set.
TEST(PeriodoIncassi, TheClosureFileIsReadAgainAndABadLineKeepsTheHour) {
    QTemporaryDir programma;
    impostaCartellaProgramma(programma.path());
    // The hour is global to the program, so it is kept here and put back at the end for the tests
    // that follow.
    const QDateTime prima = gOraChiusura;
    const QDateTime iniziale = dt("1899-12-31 07:00");
    gOraChiusura = iniziale;
    const QString file = programma.path() + QStringLiteral("/ORACHIUSURA.TXT");
    // Truncating matters because the lines differ in length and a shorter one must leave nothing
    // of the longer. The QFile is local, so it is flushed and closed before the hour is read
    // again. A failed ASSERT leaves only this lambda, not the test.
    const auto scrivi = [&](const QByteArray& testo) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(testo);
    };
    // A missing file counts as no change: the result is false and the hour stays.
    EXPECT_FALSE(rileggiOraChiusura()); // no file
    EXPECT_EQ(gOraChiusura, iniziale);
    // The field cambia is the result expected from the reading, valore the hour in force after it.
    // Only the first line of the file counts, so "altro" is passed over. A time alone takes the
    // date 30/12/1899, that is, zero days.
    const struct {
        QByteArray riga;
        bool cambia;
        QDateTime valore;
    } casi[] = {
        {"31/12/1899 05:30\r\naltro\r\n", true, dt("1899-12-31 05:30")},
        {"06:15\r\n", true, dt("1899-12-30 06:15")},
        {"non una data\r\n", false, dt("1899-12-30 06:15")},
        {"\r\n", false, dt("1899-12-30 06:15")},
    };
    for (const auto& c : casi) {
        scrivi(c.riga);
        EXPECT_EQ(rileggiOraChiusura(), c.cambia) << c.riga.constData();
        EXPECT_EQ(gOraChiusura, c.valore) << c.riga.constData();
    }
    gOraChiusura = prima;
    impostaCartellaProgramma(QString());
}

// Pages of the cash book that write down what the window asked of them.
class PagineRegistrate : public PagineIncassi {
public:
    // Keeps a reference, so the list must outlive the pages. The fixture owns the list and removes
    // the pages in TearDown, before its own members are destroyed.
    explicit PagineRegistrate(QStringList& log) : m_log(log) {}
    // The window passed in is not used; the index of the option goes into the text, so a test can
    // tell "opCliente 0" from "opCliente 1" and also see the order of the calls.
    void opCliente_Click(frmIncassi&, int i) override { m_log << QStringLiteral("opCliente %1").arg(i); }
    void opTipoSel_Click(frmIncassi&, int i) override { m_log << QStringLiteral("opTipoSel %1").arg(i); }
    void opPagati_Click(frmIncassi&, int i) override { m_log << QStringLiteral("opPagati %1").arg(i); }
    void opTipo_Click(frmIncassi&, int i) override { m_log << QStringLiteral("opTipo %1").arg(i); }
    void AggiornaRiepilogoClienti(frmIncassi&) override { m_log << QStringLiteral("riepilogo clienti"); }
    void AggiornaBuoniPasto(frmIncassi&) override { m_log << QStringLiteral("buoni pasto"); }
    void CaricaGrigliaBuoniReso(frmIncassi&) override { m_log << QStringLiteral("griglia buoni reso"); }

private:
    QStringList& m_log;
};

// The window offscreen on a shop whose clock stands at 9 March 2026, 10:00.
class frmIncassiTest : public ServicesTest {
protected:
    // Prepares all that the window reads while it loads, so each test builds its frmIncassi
    // itself, after changing whatever it needs to differ.
    void SetUp() override {
        ServicesTest::SetUp();
        // A skip or a fatal failure in the base leaves only the base's own SetUp, so it has to be
        // checked here before the database is used.
        if (IsSkipped() || HasFatalFailure()) return;
        // Settings saved by an earlier test would otherwise change how the window opens.
        QDir(settingsFolder()).removeRecursively();
        ASSERT_TRUE(m_programma.isValid());
        impostaCartellaProgramma(m_programma.path());
        // Saved before the assignments below overwrite them, and in the order in which TearDown
        // unpacks them.
        m_stato = {gConnectionString, gMonopoli, gSNFConCliente, gOraChiusura};
        gConnectionString = tdb().connectionString();
        gMonopoli = false;
        gSNFConCliente = false;
        gOraChiusura = dt("1899-12-31 07:00");
        gFormatoValuta = QStringLiteral("#,##0.00");
        // Every date expected by the window tests follows from this moment; a test that needs
        // another one sets the clock again before building its window.
        Clock::setFixed(dt("2026-03-09 10:00"));
        ImpostaPalette();
        impostaPagineIncassi(std::make_unique<PagineRegistrate>(log));
        exec(QStringLiteral("DELETE FROM RDC_TOTALI"));
        // Only type 0, the cash, has TOT_IN_CASSA set. This is why card payments count among the
        // takings but not in the drawer's balance.
        for (const auto& [id, nome] : QList<std::pair<int, const char*>>{{0, "CONTANTI"}, {1, "CARTA"}})
            exec(QStringLiteral("INSERT INTO RDC_TOTALI (TOT_ID, TOT_DESCRIZIONE, TOT_IN_CASSA) VALUES (?, ?, ?)"),
                 {id, QString::fromUtf8(nome), id == 0});
        // The last closure is number 5; the closure test expects to find 6 here.
        exec(QStringLiteral("INSERT INTO NEGOZI (CODPV, RAGIONESOCIALE, N_CHIUSURA) VALUES (?, 'Bottega', 5)"), {kNegozio});
        // The first movement belongs to the business day before and makes the opening balance of
        // 40,00. The second falls exactly on the closure hour and so opens the new day. With the
        // card's 20 the day takes 32,50, while the drawer ends at 40 + 12,50 = 52,50.
        const QList<std::tuple<const char*, int, double>> cassa{
            {"2026-03-08 18:00", 0, 40}, {"2026-03-09 07:00", 0, 12.5}, {"2026-03-09 09:30", 1, 20}};
        for (const auto& [quando, tipo, importo] : cassa)
            exec(QStringLiteral("INSERT INTO CASSA (CA_CODPV, CA_DATA, CA_TIPO, CA_TOTALE, CA_IMPORTO, CA_PAGATO, "
                                "CA_DOCUM) VALUES (?, ?, 'V', ?, ?, ?, 'Scontrino 1')"),
                 {kNegozio, dt(quando), tipo, importo, true});
    }
    // Undoes SetUp in roughly the reverse order. The pages go first because they hold a reference
    // to the log, and the base comes last because it owns the services.
    void TearDown() override {
        impostaPagineIncassi(nullptr);
        Clock::reset();
        std::tie(gConnectionString, gMonopoli, gSNFConCliente, gOraChiusura) = m_stato;
        impostaCartellaProgramma(QString());
        QDir(settingsFolder()).removeRecursively();
        ServicesTest::TearDown();
    }
    // Takes the rows in the order shown, so comparing with a list checks the sorting as well as
    // the contents.
    static QStringList colonna(const QTreeWidget* l, int c) {
        QStringList out;
        for (int i = 0; i < l->topLevelItemCount(); ++i)
            out << l->topLevelItem(i)->text(c);
        return out;
    }
    // Writes each entry as text=data. An entry without data ends at the sign, as in "S-Saldo=",
    // which keeps it distinct from one whose data is 0.
    static QStringList voci(const QComboBox* c) {
        QStringList out;
        for (int i = 0; i < c->count(); ++i)
            out << c->itemText(i) + QLatin1Char('=') + c->itemData(i).toString();
        return out;
    }
    // The visible panel's name.
    static QString pannello(const frmIncassi& w) {
        // isVisibleTo answers as if the window were shown, so most tests need not show it. The
        // names are joined, so two panels visible together give "a,b" and fail the comparison, and
        // no panel gives an empty text.
        QStringList visibili;
        for (QFrame* p : {w.picClienti, w.picRiepilogo, w.PicFatDif, w.picBuoniReso, w.picChiusure, w.picScadenze,
                          w.picFatBuo})
            if (p->isVisibleTo(&w)) visibili << p->objectName();
        return visibili.join(QLatin1Char(','));
    }
    // A hidden column counts as 0, so hiding and narrowing are compared as plain numbers.
    static int px(const QTreeWidget* l, int c) { return l->isColumnHidden(c) ? 0 : l->header()->sectionSize(c); }

    QTemporaryDir m_programma;
    // Connection string, monopoly flag, customer flag and closure hour, in that order.
    std::tuple<QString, bool, bool, QDateTime> m_stato;
    QStringList log;
};

TEST_P(frmIncassiTest, TheLoadOpensOnTheReceivablesWithItsListsFilled) {
    frmIncassi w;
    ASSERT_TRUE(w.connessa());
    QStringList schede;
    for (int i = 0; i < w.TabStrip->count(); ++i)
        schede << w.TabStrip->tabData(i).toString() + QLatin1Char(':') + w.TabStrip->tabText(i);
    EXPECT_EQ(schede, (QStringList{"clienti:situazione clienti", "fatdif:fatturazione differita", "buonireso:buoni reso",
                                   "chiusure:incassi e chiusure", "scadenze:gestione cassa",
                                   "fattbuoni:fatt.buoni pasto"}));
    EXPECT_EQ(pannello(w), QStringLiteral("picClienti"));
    // Loading selects the first option of three groups, and the pages hear of each in this order.
    EXPECT_EQ(log, (QStringList{"opCliente 0", "opTipoSel 0", "opPagati 0"}));
    // Only this list has the entry for all means of payment. Its data is -1, which cannot clash
    // with the cash, whose identifier is 0.
    EXPECT_EQ(voci(w.cbTotali), (QStringList{"- tutti i mezzi di pag. -=-1", "CONTANTI=0", "CARTA=1"}));
    EXPECT_EQ(voci(w.cbTotale), (QStringList{"CONTANTI=0", "CARTA=1"}));
    EXPECT_EQ(voci(w.cbTotaleRiga), voci(w.cbTotale));
    EXPECT_EQ(voci(w.cbTipoMov), (QStringList{"S-Saldo=", "V-Vendita=", "A-Acquisto=", "P-Prelievo="}));
    EXPECT_EQ(w.dpDaDataCassa->date(), QDate(2026, 3, 1));
    EXPECT_EQ(w.dpADataCassa->date(), QDate(2026, 3, 9));
    EXPECT_FALSE(w.PicMonopoli->isVisibleTo(&w));
    EXPECT_FALSE(w.cmdVerifica->isVisibleTo(&w));
    EXPECT_EQ(w.opMonopoli[1]->text(), QStringLiteral("escludi monopoli"));
    EXPECT_EQ(w.LVSaldiFinali->headerItem()->text(3), QStringLiteral("importo"));
    // Every control is found by its name, arrays by index.
    for (const char* nome : {"opShow_3", "opMonopoli_2", "LVSaldiIniziali", "cmdStampaListaIncassi", "opTipo_4",
                             "opPagati_2", "cbCodCliFor", "iGridBuoniReso", "lvRighe", "cmdEliminaMovimento_0",
                             "Label2_7", "Label8_2", "Picture4_1", "LVFattBuo", "Frame3"})
        EXPECT_NE(w.findChild<QWidget*>(QString::fromLatin1(nome)), nullptr) << nome;
}

TEST_P(frmIncassiTest, TheTakingsTabShowsTheBusinessDaySoFar) {
    frmIncassi w;
    // Drops the calls made while loading, so the log at the end holds only what changing tabs has
    // caused.
    log.clear();
    w.selezionaScheda(QStringLiteral("chiusure"));
    EXPECT_EQ(pannello(w), QStringLiteral("picChiusure"));
    EXPECT_EQ(w.dpData->dateTime(), dt("2026-03-09 07:00"));
    // The end is put one minute after the clock's 10:00, which lets a movement of the current
    // minute fall inside the period.
    EXPECT_EQ(w.dpADataCh->dateTime(), dt("2026-03-09 10:01"));
    // Two rows out of three: the movement of 8 March at 18:00 lies before the start and appears
    // only in the opening balance.
    EXPECT_EQ(colonna(w.LVIncassi, 2), (QStringList{"Scontrino 1", "Scontrino 1"}));
    EXPECT_EQ(colonna(w.LVSaldiIniziali, 4), QStringList{"40,00"});
    EXPECT_EQ(colonna(w.LVSaldiFinali, 5), QStringList{"52,50"});
    EXPECT_TRUE(w.opShow[0]->isChecked());
    EXPECT_TRUE(w.LVTipiDoc->isVisibleTo(&w));
    EXPECT_FALSE(w.LVRep->isVisibleTo(&w));

    // The third option changes the list of document types for that of the departments and shows
    // the totals as well.
    w.opShow[2]->click();
    EXPECT_TRUE(w.opShow[2]->isChecked());
    EXPECT_FALSE(w.opShow[0]->isChecked());
    EXPECT_TRUE(w.LVRep->isVisibleTo(&w));
    EXPECT_FALSE(w.LVTipiDoc->isVisibleTo(&w));
    EXPECT_TRUE(w.LVTotali->isVisibleTo(&w));

    // A new start moves the end to the next closure hour.
    w.dpData->setDateTime(dt("2026-03-08 12:00"));
    EXPECT_EQ(w.dpADataCh->dateTime(), dt("2026-03-09 07:00"));
    // From 8 March 12:00 to 9 March 07:00 only the 40,00 of 18:00 is inside; the 12,50 stands
    // exactly on the end and is left out.
    EXPECT_EQ(colonna(w.LVIncassi, 4), QStringList{"40,00"});
    // Moving the end alone keeps the start, so the movement of 07:00 joins the earlier one.
    w.dpADataCh->setDateTime(dt("2026-03-09 08:00"));
    EXPECT_EQ(colonna(w.LVIncassi, 4), (QStringList{"40,00", "12,50"}));

    // Other tabs: their pages are asked to fill.
    w.selezionaScheda(QStringLiteral("scadenze"));
    EXPECT_EQ(pannello(w), QStringLiteral("picScadenze"));
    EXPECT_EQ(w.dpDaData->date(), QDate(2026, 3, 2));
    w.selezionaScheda(QStringLiteral("fattbuoni"));
    w.selezionaScheda(QStringLiteral("buonireso"));
    EXPECT_EQ(pannello(w), QStringLiteral("picBuoniReso"));
    // The takings tab appears nowhere in this list, because the window fills it without calling
    // the pages.
    EXPECT_EQ(log, (QStringList{"opTipo 4", "buoni pasto", "griglia buoni reso"}));
}

// Before the closure hour the tab shows the business day still running, and
// its final line tells the takings (cards included) from the drawer's cash.
TEST_P(frmIncassiTest, BeforeTheClosureHourTheTabShowsTheDayStillRunning) {
    // At 06:44 on the 10th the closure hour has not come, so the day still runs from the 9th at
    // 07:00. The end is again one minute ahead, 06:45.
    Clock::setFixed(dt("2026-03-10 06:44"));
    frmIncassi w;
    w.show();
    // A real click on the fourth tab checks the path from the tab bar itself, which
    // selezionaScheda would bypass. The window is shown first so that the tab has its place.
    QTest::mouseClick(w.TabStrip, Qt::LeftButton, {}, w.TabStrip->tabRect(3).center());
    ASSERT_EQ(pannello(w), QStringLiteral("picChiusure"));
    EXPECT_EQ(w.dpData->dateTime(), dt("2026-03-09 07:00"));
    EXPECT_EQ(w.dpADataCh->dateTime(), dt("2026-03-10 06:45"));
    EXPECT_EQ(colonna(w.LVIncassi, 4), (QStringList{"12,50", "20,00"}));
    EXPECT_EQ(colonna(w.LVSaldiIniziali, 4), QStringList{"40,00"});
    // Heading and value are compared together, so swapping the two columns would fail even with
    // the right sums.
    const QTreeWidgetItem* testata = w.LVSaldiFinali->headerItem();
    EXPECT_EQ(testata->text(4) + QLatin1Char('=') + colonna(w.LVSaldiFinali, 4).join(QString()),
              QStringLiteral("incasso=32,50"));
    EXPECT_EQ(testata->text(5) + QLatin1Char('=') + colonna(w.LVSaldiFinali, 5).join(QString()),
              QStringLiteral("saldo=52,50"))
        << "the drawer: the opening 40,00 and the cash 12,50, not the card's 20,00";
}

// On the area a 1024x768 screen gives the window, a shop's six payment
// types and eight departments show whole, each list beside the other.
TEST_P(frmIncassiTest, TheTotalsAndTheSummariesShowAShopsRowsOnASmallScreen) {
    // The fixture's rows go, so that the counts of six and eight below are exact.
    exec(QStringLiteral("DELETE FROM RDC_TOTALI"));
    exec(QStringLiteral("DELETE FROM CASSA"));
    const char* tipi[] = {"CONTANTI", "BANCOMAT", "CARTA DI CREDITO", "BUONO DI RESO", "ASSEGNI", "CREDITO"};
    // One payment of 10 for each type, a minute apart from 08:00 to 08:05, all inside the business
    // day on the fixed clock.
    for (int i = 0; i < 6; ++i) {
        exec(QStringLiteral("INSERT INTO RDC_TOTALI (TOT_ID, TOT_DESCRIZIONE, TOT_IN_CASSA) VALUES (?, ?, ?)"),
             {i, QString::fromLatin1(tipi[i]), i == 0});
        exec(QStringLiteral("INSERT INTO CASSA (CA_CODPV, CA_DATA, CA_TIPO, CA_TOTALE, CA_IMPORTO, CA_PAGATO, "
                            "CA_DOCUM) VALUES (?, ?, 'V', ?, 10, ?, 'Scontrino 1')"),
             {kNegozio, dt("2026-03-09 08:00").addSecs(60 * i), i, true});
    }
    // The department lines below hang on this heading through document number 1 of the same shop.
    exec(QStringLiteral("INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_ID, TV_TIPODOC, TV_NUMDOC, TV_DATORA, TV_CAUSALE) "
                        "VALUES (?, 1, 'S', 1, ?, 'VE')"),
         {kNegozio, dt("2026-03-09 08:00")});
    for (int r = 0; r < 8; ++r) {
        exec(QStringLiteral("INSERT INTO RDC_REPARTI (RP_ID, RP_DESCRIZIONE) VALUES (?, ?)"),
             {r, QStringLiteral("REPARTO %1").arg(r)});
        exec(QStringLiteral("INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_TIPO, RV_REPARTO, RV_TOTSCO) "
                            "VALUES (?, 1, ?, 'A', ?, 1)"),
             {kNegozio, r + 1, r});
    }
    frmIncassi w;
    w.resize(800, 540);
    w.show();
    w.selezionaScheda(QStringLiteral("chiusure"));
    w.opShow[2]->click();
    // Lets the pending layout work finish; the sizes measured below would otherwise be those from
    // before the resize.
    QApplication::processEvents();
    // The last row must end inside the viewport, so that nothing needs scrolling. The name stands
    // in column 1 of the totals but in column 0 of the departments, hence the choice of column.
    for (const QTreeWidget* l : {w.LVTotali, w.LVRep}) {
        SCOPED_TRACE(l->objectName().toStdString());
        ASSERT_EQ(l->topLevelItemCount(), l == w.LVTotali ? 6 : 8);
        const QRect ultima = l->visualItemRect(l->topLevelItem(l->topLevelItemCount() - 1));
        EXPECT_LE(ultima.bottom(), l->viewport()->height());
        // Each name whole in its column.
        for (int i = 0; i < l->topLevelItemCount(); ++i)
            EXPECT_LE(l->fontMetrics().horizontalAdvance(l->topLevelItem(i)->text(l == w.LVTotali ? 1 : 0)),
                      l->header()->sectionSize(l == w.LVTotali ? 1 : 0));
    }
    // The movements keep a list of their own above.
    EXPECT_GE(w.LVIncassi->viewport()->height(), 5 * w.LVIncassi->visualItemRect(w.LVIncassi->topLevelItem(0)).height());
}

TEST_P(frmIncassiTest, MonopolyFilterShowsTheDocumentTotalColumn) {
    // Set before the window is built, because the filter panel depends on it from the load
    // onwards.
    gMonopoli = true;
    frmIncassi w;
    w.selezionaScheda(QStringLiteral("chiusure"));
    EXPECT_TRUE(w.PicMonopoli->isVisibleTo(&w));
    // The widths before any click are the base for the whole table. The variables count columns
    // from 1, the calls from 0.
    const int col3 = px(w.LVSaldiFinali, 2);
    const int col5 = px(w.LVSaldiFinali, 4);
    ASSERT_GT(col5, 0);
    EXPECT_EQ(px(w.LVSaldiFinali, 3), 0);
    // Options 1 and 2 show the fourth column as wide as the fifth and take that width from the
    // third, so the total stays the same. Going from 1 to 2 must not take it twice, nor two clicks
    // on 0 give it back twice.
    const struct {
        int opzione;
        int col3;
        int col4;
    } passi[] = {{1, col3 - col5, col5}, {2, col3 - col5, col5}, {0, col3, 0}, {0, col3, 0}};
    for (const auto& p : passi) {
        w.opMonopoli[p.opzione]->click();
        EXPECT_EQ(w.opzioneMonopoli(), p.opzione);
        EXPECT_EQ(px(w.LVSaldiFinali, 2), p.col3) << p.opzione;
        EXPECT_EQ(px(w.LVSaldiFinali, 3), p.col4) << p.opzione;
    }
    // A picture of the panel, to be looked at by a person.
    if (qEnvironmentVariableIsSet("BN_CASH_PNG")) {
        // Chosen so that the additional column is in the picture.
        w.opMonopoli[1]->click();
        w.grab().save(qEnvironmentVariable("BN_CASH_PNG") + QStringLiteral("-finestra.png"));
    }
}

TEST_P(frmIncassiTest, CustomerSummaryAndNoPaymentTypes) {
    // Decides the first tab's caption, its panel and the first call to the pages, so it too must
    // precede the window.
    gSNFConCliente = true;
    exec(QStringLiteral("DELETE FROM RDC_TOTALI"));
    frmIncassi w;
    EXPECT_EQ(w.TabStrip->tabText(0), QStringLiteral("riepilogo clienti"));
    EXPECT_EQ(pannello(w), QStringLiteral("picRiepilogo"));
    EXPECT_EQ(log.first(), QStringLiteral("riepilogo clienti"));
    // Without payment types the entry for all of them remains, while the two lists that hold only
    // types are empty.
    EXPECT_EQ(voci(w.cbTotali), QStringList{"- tutti i mezzi di pag. -=-1"});
    EXPECT_EQ(w.cbTotale->count(), 0);
    EXPECT_EQ(w.cbTotaleRiga->count(), 0);
}

TEST_P(frmIncassiTest, WithoutADatabaseTheWindowOpensInert) {
    // SQLite creates a missing file but not a missing folder, so the path runs through a folder
    // that does not exist to make the opening fail.
    gConnectionString = QStringLiteral("Provider=QSQLITE;Data Source=") + tdb().folder() +
                        QStringLiteral("manca/nessuno.db");
    // Answers whatever boxes the failed connection raises, so that none waits for a user.
    msgs.answerAll(mb::OK);
    frmIncassi w;
    EXPECT_FALSE(w.connessa());
    for (QWidget* c : std::initializer_list<QWidget*>{w.cmdChiusura, w.dpData, w.TabStrip, w.LVIncassi, w.opShow[0]})
        EXPECT_FALSE(c->isEnabled()) << c->objectName().toStdString();
}

TEST_P(frmIncassiTest, TheClosureKeyClosesTheDay) {
    frmIncassi w;
    w.selezionaScheda(QStringLiteral("chiusure"));
    gNumeroRDC = 1;
    gNumeroChiusura = 6;
    // The closure asks, tells the user to close the register by hand and then reports; each text
    // must find its scripted answer.
    msgs.expect(QStringLiteral("confermi chiusura fiscale per la cassa n."), mb::Yes);
    msgs.expect(QStringLiteral("effettuare la chiusura manuale del registratore di cassa"), mb::OK);
    msgs.expect(QStringLiteral("Chiusura fiscale effettuata"), mb::OK);
    w.cmdChiusura->Click();
    EXPECT_EQ(scalar(QStringLiteral("SELECT N_CHIUSURA FROM NEGOZI WHERE CODPV=?"), {kNegozio}).toInt(), 6);
    // The window must be usable again once the closure is over.
    EXPECT_TRUE(w.isEnabled());
}

// Tests written with TEST_P run only when their suite is instantiated, which happens here for both
// database engines.
BN_ON_BOTH_ENGINES(frmIncassiTest);

} // namespace
} // namespace bn::test
