// The warehouse window offscreen on both engines: the rights that open it,
// its pages and tab switch, the hiding of costs, the options read at load
// and the stock list filled from its controls.
#include "warehouse/frmMagazzino.h"
#include "warehouse/ModelloGiacenze.h"

#include "app/StartupServices.h"
#include "base/Clock.h"
#include "core/ProgramState.h"
#include "core/SettingsStore.h"
#include "core/StoreRecord.h"
#include "db/TableLocks.h"
#include "shell/AreaRegistry.h"
#include "shell/AreaRights.h"
#include <QFile>
#include "tests/support/TestClock.h"
#include "tests/warehouse/MagazzinoFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>

namespace bn::test {
namespace {

// Reads the raw bytes without text mode, so that "\r\n" and single-byte accents arrive unchanged.
// A file that can't be opened gives the same empty array as an empty one.
QByteArray leggi(const QString& percorso) {
    QFile f(percorso);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The window takes its rights, category names and connection from program-wide values. The fixture
// saves them, starts every test as an administrator with costs shown, and puts them back
// afterwards; a test changes what it needs before it calls apri.
class frmMagazzinoTest : public MagazzinoTest {
protected:
    void SetUp() override {
        MagazzinoTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The seven flags are restored by position through std::tie in TearDown, so both lists
        // must keep the same order. They are all bool, and a swap would compile without a word.
        m_salvati = {gOpAdmin, gOpSupervisor, gOpIntermediate, gInterMag, gUtenteFaMagazzino, gHideCosti, gAutoResize};
        m_connessione = gConnectionString;
        m_cat = {gNomeCatMer1, gNomeCatMer2};
        // The window connects by itself from this string, unlike code that is handed the fixture's
        // connection, so it must point to the test database.
        gConnectionString = tdb().connectionString();
        gFormatoValuta = QStringLiteral("#,##0.00");
        gOpAdmin = true;
        gOpSupervisor = gOpIntermediate = gInterMag = gUtenteFaMagazzino = gHideCosti = gAutoResize = false;
        gNomeCatMer1 = QStringLiteral("reparto");
        gNomeCatMer2 = QStringLiteral("famiglia");
        registraAreeDelProgramma();
    }
    void TearDown() override {
        // The window goes before the values it works with are put back and before the base fixture
        // takes the database down.
        finestra.reset();
        gConnectionString = m_connessione;
        std::tie(gOpAdmin, gOpSupervisor, gOpIntermediate, gInterMag, gUtenteFaMagazzino, gHideCosti, gAutoResize) =
            m_salvati;
        gNomeCatMer1 = m_cat[0];
        gNomeCatMer2 = m_cat[1];
        MagazzinoTest::TearDown();
    }

    // Every call builds a new window at the same size, so column widths can be compared between
    // calls. The earlier window is destroyed by the assignment, and references to it end there.
    frmMagazzino& apri() {
        finestra = std::make_unique<frmMagazzino>();
        finestra->resize(1000, 700);
        finestra->show();
        return *finestra;
    }
    template <typename T>
    T* figlio(const char* nome) {
        T* w = finestra->findChild<T*>(QString::fromLatin1(nome));
        EXPECT_NE(w, nullptr) << nome;
        return w;
    }
    // Lists the width of every column, with 0 for one the layout has closed.
    static std::vector<int> larghezze(const QTreeView& l) {
        std::vector<int> out;
        for (int c = 0; c < l.header()->count(); ++c) out.push_back(l.header()->sectionSize(c));
        return out;
    }

    std::unique_ptr<frmMagazzino> finestra;
    std::tuple<bool, bool, bool, bool, bool, bool, bool> m_salvati;
    QString m_connessione;
    std::array<QString, 2> m_cat;
};

TEST_P(frmMagazzinoTest, TheRightsRuleDecidesWhoOpensTheWindow) {
    struct Caso {
        bool admin, supervisor, intermediate, interMag, utenteFa;
        bool apre;
    };
    // An administrator, a supervisor or a user marked for the warehouse gets in on that flag
    // alone. The intermediate level and gInterMag count only together: each on its own is refused.
    const std::vector<Caso> casi = {
        {true, false, false, false, false, true},  {false, true, false, false, false, true},
        {false, false, true, true, false, true},   {false, false, true, false, false, false},
        {false, false, false, true, false, false}, {false, false, false, false, true, true},
        {false, false, false, false, false, false},
    };
    for (const Caso& c : casi) {
        gOpAdmin = c.admin;
        gOpSupervisor = c.supervisor;
        gOpIntermediate = c.intermediate;
        gInterMag = c.interMag;
        gUtenteFaMagazzino = c.utenteFa;
        // The message count is taken before each attempt, so a refusal must add exactly one notice
        // and an admitted user none.
        const qsizetype prima = msgs.shown().size();
        if (!c.apre) msgs.expect("Funzione non abilitata per l'operatore", 0);
        // The area is created through the registry, where the rights are checked; a refused
        // operator gets a null pointer instead of a window.
        std::unique_ptr<QWidget> w = creaArea(QStringLiteral("magazzino"));
        EXPECT_EQ(w != nullptr, c.apre) << c.admin << c.supervisor << c.intermediate << c.interMag << c.utenteFa;
        if (w) {
            EXPECT_NE(dynamic_cast<frmMagazzino*>(w.get()), nullptr);
        }
        EXPECT_EQ(msgs.shown().size(), prima + (c.apre ? 0 : 1));
    }
}

TEST_P(frmMagazzinoTest, EachTabShowsItsOwnPage) {
    frmMagazzino& f = apri();
    EXPECT_EQ(f.windowTitle(), "Magazzino");
    // The pages are listed in the order of their tabs, which lets the loops below use one index
    // for both.
    const std::array<QWidget*, 5> pagine = {f.picGiacenze, f.picArrivi, f.picMovimenti, f.picDocumenti,
                                            f.picInventario};
    EXPECT_EQ(f.TabStrip->count(), 5);
    EXPECT_EQ(f.TabStrip->tabText(2), "movimenti/schede");
    EXPECT_TRUE(f.picGiacenze->isVisible());
    // The sequence visits all the pages, returns to the first and then jumps over one, so a page
    // left showing by any of these switches is caught.
    for (int t : {1, 2, 3, 4, 0, 2}) {
        QTest::mouseClick(f.TabStrip, Qt::LeftButton, {}, f.TabStrip->tabRect(t).center());
        for (int p = 0; p < 5; ++p) EXPECT_EQ(pagine[static_cast<size_t>(p)]->isVisible(), p == t) << t << p;
    }
    // The movement page starts on the purchase unit and a week's period.
    EXPECT_TRUE(f.opTipoQua[0]->isChecked());
    // The two dates are compared with each other and not with today, so the check doesn't depend
    // on the day it runs.
    EXPECT_EQ(f.dpDaData->date().daysTo(f.dpAData->date()), 7);
    // Named controls of the arrays.
    for (const char* nome : {"txCodArt_0", "txCodArt_1", "txCodArt_2", "txQuantità_2", "txPrezzo_1", "cbSpec2_2",
                             "cbFornitore_1", "cbCodFor_1", "Label4_11", "opCosto_2", "opTipoUDM_1"})
        EXPECT_NE(f.findChild<QWidget*>(QString::fromUtf8(nome)), nullptr) << nome;
}

TEST_P(frmMagazzinoTest, LeavingTheArrivalTabWithRowsAsksFirst) {
    frmMagazzino& f = apri();
    QTest::mouseClick(f.TabStrip, Qt::LeftButton, {}, f.TabStrip->tabRect(1).center());
    // The row is put straight into the list, without going through the entry boxes. The tree owns
    // the item from here on and deletes it when it is cleared.
    new QTreeWidgetItem(f.LVArrivi, QStringList{"A1"});
    // The register key is the arrival's unsaved-data flag.
    f.cmdRegistraArrivo->setEnabled(true);
    // No message is expected for this click: going from the arrivals to the stock tab asks
    // nothing. The question comes on the way back in, where the old rows would be cleared.
    QTest::mouseClick(f.TabStrip, Qt::LeftButton, {}, f.TabStrip->tabRect(0).center());
    // The answer 7 (No) keeps the row, while 6 (Yes), given on the next return, empties the list.
    msgs.expect("Ci sono dati non salvati che proseguendo saranno persi. Confermi?", 7);
    QTest::mouseClick(f.TabStrip, Qt::LeftButton, {}, f.TabStrip->tabRect(1).center());
    EXPECT_EQ(f.LVArrivi->topLevelItemCount(), 1);
    QTest::mouseClick(f.TabStrip, Qt::LeftButton, {}, f.TabStrip->tabRect(0).center());
    msgs.expect("Ci sono dati non salvati", 6);
    QTest::mouseClick(f.TabStrip, Qt::LeftButton, {}, f.TabStrip->tabRect(1).center());
    EXPECT_EQ(f.LVArrivi->topLevelItemCount(), 0);
}

TEST_P(frmMagazzinoTest, CostsAreHiddenByRightAtLoadAndAfterEveryResize) {
    struct Caso {
        bool hide, admin, supervisor, autoResize;
        bool nascosti;
    };
    // Costs are hidden only when gHideCosti is set and the user is neither administrator nor
    // supervisor. Automatic resizing must not change that, so it appears on both sides.
    const std::vector<Caso> casi = {
        {true, false, false, false, true},  {true, false, false, true, true}, {true, true, false, false, false},
        {true, false, true, true, false},   {false, false, false, true, false},
    };
    for (const Caso& c : casi) {
        gHideCosti = c.hide;
        // Keeps the warehouse right in the cases with neither administrator nor supervisor, so
        // that they stand for a user who may really open the window.
        gUtenteFaMagazzino = true;
        gOpAdmin = c.admin;
        gOpSupervisor = c.supervisor;
        gAutoResize = c.autoResize;
        frmMagazzino& f = apri();
        const std::string nome = std::to_string(c.hide) + std::to_string(c.admin) + std::to_string(c.supervisor) +
                                 std::to_string(c.autoResize);
        // isHidden is asked rather than isVisible, because most of these controls sit on pages
        // that aren't showing; only an explicit hide counts.
        for (QWidget* w : std::initializer_list<QWidget*>{f.lbValMag, f.Label2[0], f.lbDiffCos, f.lbDiffPre,
                                                          f.txPrezzo[0], f.lbTotArr, f.lbTotDoc})
            EXPECT_EQ(w->isHidden(), c.nascosti) << nome << " " << w->objectName().toStdString();
        // A user's drag, then a resize: the cost columns are back at 0.
        f.LVMag->header()->resizeSection(5, 80);
        f.LVMov->header()->resizeSection(10, 80);
        f.resize(1100, 760);
        // Lets the events still waiting after the resize run, so that the widths read below are
        // the final ones.
        QCoreApplication::processEvents();
        // The comparison works in both directions: the cost column must be at 0 when costs are
        // hidden, and must not be at 0 when they are shown.
        EXPECT_EQ(f.LVMag->header()->sectionSize(5) == 0, c.nascosti) << nome;
        EXPECT_EQ(f.LVMov->header()->sectionSize(10) == 0, c.nascosti) << nome;
        EXPECT_EQ(f.LVArrivi->header()->sectionSize(5) == 0, c.nascosti) << nome;
        EXPECT_EQ(f.costiNascosti(), c.nascosti) << nome;
    }
}

TEST_P(frmMagazzinoTest, ArrivalSourceKeysFollowTheSettings) {
    struct Caso {
        const char *importa, *punti;
        bool esterno, importaVisibile, documento;
    };
    // CARICADAPUNTIVENDITA at "1" wins over the other setting and leaves only the document key.
    // Otherwise IMPORTAARRIVI at "1" leaves only the import key, and with both at "0" all three
    // show. "True" is read like "1".
    const std::vector<Caso> casi = {
        {"0", "0", true, true, true},
        {"1", "0", false, true, false},
        {"0", "1", false, false, true},
        {"1", "1", false, false, true},
        {"True", "0", false, true, false},
    };
    for (const Caso& c : casi) {
        ini("CONFIG", "IMPORTAARRIVI", c.importa);
        ini("CONFIG", "CARICADAPUNTIVENDITA", c.punti);
        frmMagazzino& f = apri();
        EXPECT_EQ(!f.cmdCercaOrdineEsterno->isHidden(), c.esterno) << c.importa << c.punti;
        EXPECT_EQ(!f.cmdImportaArrivo->isHidden(), c.importaVisibile) << c.importa << c.punti;
        EXPECT_EQ(!f.cmdCaricaDocumento->isHidden(), c.documento) << c.importa << c.punti;
    }
}

TEST_P(frmMagazzinoTest, TerminalCaptionsAndCategoryFilters) {
    // Only the first category level gets values. Its list therefore holds the entry for everything
    // plus two, three in all, and the second level's list holds that entry alone.
    exec("INSERT INTO CATMER1 (CM1_CODICE, CM1_DESCRIZIONE) VALUES ('B', 'Bevande'), ('A', 'Alimentari')");
    for (const auto& [terminale, palmo, lista] :
         std::vector<std::tuple<const char*, const char*, const char*>>{{"ANDROID", "ZuriList", "ZuriList"},
                                                                        {"PN", "PalmoScan", "lista da PalmoScan"}}) {
        // The terminal is read when the window loads, so each round writes the setting first and
        // then opens a new window.
        ini("TERMINALE", "TERMINALE", terminale);
        frmMagazzino& f = apri();
        EXPECT_EQ(f.cmdPalmoScan->text(), palmo);
        EXPECT_EQ(f.cmdListaDaPN->text(), lista);
        EXPECT_EQ(f.lbCategoria[0]->text(), "reparto");
        EXPECT_EQ(f.cbCategoria[0]->currentIndex(), 0);
        EXPECT_EQ(f.cbCategoria[0]->itemText(0), " - tutto -");
        EXPECT_EQ(f.cbCategoria[0]->count(), 3);
        EXPECT_EQ(f.cbCategoria[1]->count(), 1);
    }
}

TEST_P(frmMagazzinoTest, VariantCaptionsLayOutTheListsAndTheGridOrder) {
    struct Caso {
        const char *spec1, *spec2, *perCodice, *perDescrizione;
        bool livello1, livello2, griglia;
        int ordine; // the selected grid order: -1 none, 0 by description, 1 by code
    };
    // When both order settings are on, the description wins. An order is selected only if both
    // levels have a name, since only then is there a grid to print. A second name without a first
    // counts as no variants at all, as the last case shows.
    const std::vector<Caso> casi = {
        {"taglia", "colore", "1", "0", true, true, true, 1},
        {"taglia", "colore", "1", "1", true, true, true, 0},
        {"taglia", "colore", "0", "0", true, true, true, -1},
        {"taglia", "", "1", "0", true, false, false, -1},
        {"", "", "1", "0", false, false, false, -1},
        {"", "colore", "1", "0", false, false, false, -1},
    };
    for (const Caso& c : casi) {
        gNomeSpec1 = c.spec1;
        gNomeSpec2 = c.spec2;
        SaveSetting(db::NomeEseguibile(), "STAMPEBARCODE", "ORDINATAGLIECODICE", c.perCodice);
        SaveSetting(db::NomeEseguibile(), "STAMPEBARCODE", "ORDINATAGLIEDESCRIZIONE", c.perDescrizione);
        frmMagazzino& f = apri();
        const std::string nome = std::string(c.spec1) + "/" + c.spec2 + "/" + c.perCodice + c.perDescrizione;
        EXPECT_EQ(!f.cbSpec1[0]->isHidden(), c.livello1) << nome;
        EXPECT_EQ(!f.cbSpec2[2]->isHidden(), c.livello2) << nome;
        EXPECT_EQ(!f.cbSpecMov2->isHidden(), c.livello2) << nome;
        EXPECT_EQ(!f.cmdStampaGriglia->isHidden(), c.griglia) << nome;
        EXPECT_EQ(f.cmdAssortimento->isEnabled(), c.griglia) << nome;
        // Turns the two radio buttons into one number to compare, with -1 when neither is checked.
        const int ordine = f.opOrdinaTaglie[1]->isChecked() ? 1 : f.opOrdinaTaglie[0]->isChecked() ? 0 : -1;
        EXPECT_EQ(ordine, c.ordine) << nome;
        // The description column takes the width of the variant columns that are gone.
        const int des = 4210 / 15, v1 = 1410 / 15, v2 = 1300 / 15;
        // The whole divisions give 280, 94 and 86. The description is thus 280 wide with two
        // levels, 280 + 86 = 366 with one and 460 with none, so the sum of the three columns stays
        // the same.
        const std::vector<int> lv = larghezze(*f.LVMag);
        if (c.livello2) {
            EXPECT_EQ(lv[1], des) << nome;
            EXPECT_EQ(f.LVMag->model()->headerData(2, Qt::Horizontal).toString(), c.spec1) << nome;
            EXPECT_EQ(f.LVMov->headerItem()->text(3), c.spec2) << nome;
        } else if (c.livello1) {
            EXPECT_EQ(lv[1], des + v2) << nome;
            EXPECT_EQ(lv[3], 0) << nome;
            EXPECT_EQ(lv[2], v1) << nome;
        } else {
            EXPECT_EQ(lv[1], des + v1 + v2) << nome;
            EXPECT_EQ(lv[2], 0) << nome;
            EXPECT_EQ(lv[3], 0) << nome;
        }
    }
}

// A stock list longer than a page shows its first page at once, the rest as
// it scrolls; its total comes once every line is added, and a refresh
// meanwhile drops the old computation: only the new list's total shows.
TEST_P(frmMagazzinoTest, ALongStockListScrollsInAndARefreshShowsOnlyItsOwnTotal) {
    udm(QStringLiteral("pz"), 0);
    // Each article costs its own number and has one piece in stock, so the full list is worth
    // 1+2+3+4+5 = 15,00 and the three named "Caro" 3+4+5 = 12,00.
    for (int i = 1; i <= 5; ++i) {
        const QString codice = QStringLiteral("A%1").arg(i);
        art({.codice = codice, .descrizione = (i >= 3 ? QStringLiteral("Caro %1") : QStringLiteral("Pasta %1")).arg(i),
             .costo = static_cast<double>(i)});
        stock(kNegozio, codice, "", "", 1);
    }
    frmMagazzino& f = apri();
    // Pages of two lines and total steps of one make paging and the gradual total visible with
    // just five articles.
    f.righePaginaGiacenze = 2;
    f.righePassoTotale = 1;
    QTest::mouseClick(f.cmdAggiornaListaGiacenze, Qt::LeftButton);
    EXPECT_EQ(f.modelloGiacenze().rowCount(), 2);
    EXPECT_TRUE(f.totaleGiacenzeInCorso());
    // A step of the total is no figure yet (the whole total read aside on
    // the server may be); refreshed before the total is done.
    const QString primo = f.lbValMag->text();
    QCoreApplication::processEvents();
    EXPECT_TRUE(f.lbValMag->text() == primo || (!isSqlite() && f.lbValMag->text() == "15,00"))
        << f.lbValMag->text().toStdString();
    // Typed in lower case, the text still finds "Caro 3" to "Caro 5". The refresh that follows
    // must also abandon the total of the five articles.
    f.txDesArt->setText("caro");
    QTest::mouseClick(f.cmdAggiornaListaGiacenze, Qt::LeftButton);
    // Begins with what the label shows right after the refresh; the loop then adds a text only
    // when it differs from the last one.
    QStringList visti{f.lbValMag->text()};
    // The server's total comes from a thread of its own: each turn waits
    // for the window's next event.
    for (int giri = 0; f.totaleGiacenzeInCorso() && giri < 1000; ++giri) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (visti.last() != f.lbValMag->text()) visti << f.lbValMag->text();
    }
    EXPECT_FALSE(f.totaleGiacenzeInCorso());
    EXPECT_EQ(visti.last(), "12,00");
    // Two entries mean that the label changed once, straight to 12,00. A late 15,00 from the
    // dropped computation would have made a third.
    EXPECT_EQ(visti.size(), 2) << visti.join(" / ").toStdString();
    // Scrolled to the end, the list is the whole one, in its order.
    while (f.modelloGiacenze().canFetchMore({})) f.modelloGiacenze().fetchMore({});
    QStringList codici;
    for (int r = 0; r < f.modelloGiacenze().rowCount(); ++r) codici << f.modelloGiacenze().testo(r, 0);
    EXPECT_EQ(codici, (QStringList{"A3", "A4", "A5"}));
}

// The stored proportion is spoiled and a column is dragged before the second load. The window must
// write back the same value as the first time, which shows that it comes from the layout and not
// from the setting or the user's last width.
TEST_P(frmMagazzinoTest, ColumnProportionsAreSavedAnewAtEveryLoad) {
    frmMagazzino& f = apri();
    const QString app = db::NomeEseguibile();
    const QString chiave = "frmMagazzino_LVMag_2";
    const QString prima = GetSetting(app, "ListViews", chiave, "");
    EXPECT_FALSE(prima.isEmpty());
    SaveSetting(app, "ListViews", chiave, "1");
    f.LVMag->header()->resizeSection(1, 10);
    apri();
    EXPECT_EQ(GetSetting(app, "ListViews", chiave, ""), prima);
}

TEST_P(frmMagazzinoTest, RefreshFillsTheStockListFromTheFilters) {
    udm(QStringLiteral("pz"), 0);
    art({.codice = "A1", .descrizione = "Pasta", .rel = 6, .costo = 2});
    art({.codice = "A2", .descrizione = "Olio", .costo = 1});
    // The closing 3 is the cost kept with the stock, apart from the article's own cost of 2. The
    // list starts from the first, 2 x 3 = 6,00, and comes to 2 x 2 = 4,00 once opCosto[0] is
    // chosen.
    stock(kNegozio, "A1", "", "", 2, 0, 3);
    stock(kNegozio, "A2", "", "", 0);
    frmMagazzino& f = apri();
    QTest::mouseClick(f.cmdAggiornaListaGiacenze, Qt::LeftButton);
    // A2 has a stock of 0 and is left out by the "<> 0" condition that is on when the window
    // opens.
    ASSERT_EQ(f.modelloGiacenze().rowCount(), 1);
    EXPECT_EQ(f.modelloGiacenze().testo(0, 5), "6,00");
    EXPECT_EQ(f.lbValMag->text(), "6,00");
    // " > 0" clears "<> 0"; clicking it again leaves no stock condition.
    QTest::mouseClick(f.ckSoloMaggioriZero, Qt::LeftButton);
    EXPECT_FALSE(f.ckSoloGiacenzeNonZero->isChecked());
    QTest::mouseClick(f.ckSoloMaggioriZero, Qt::LeftButton);
    f.opTipoUDM[1]->setChecked(true);
    f.opCosto[0]->setChecked(true);
    QTest::mouseClick(f.cmdAggiornaListaGiacenze, Qt::LeftButton);
    // With no stock condition left A2 is listed too. "Olio" sorts before "Pasta", so A1 is now row
    // 1, and its 2 purchase units of 6 pieces read 12.
    ASSERT_EQ(f.modelloGiacenze().rowCount(), 2);
    EXPECT_EQ(f.modelloGiacenze().testo(1, 4), "12");
    EXPECT_EQ(f.lbValMag->text(), "4,00");
    // Entering the tab selects the purchase unit again, without a refresh.
    QTest::mouseClick(f.TabStrip, Qt::LeftButton, {}, f.TabStrip->tabRect(0).center());
    EXPECT_TRUE(f.opTipoUDM[0]->isChecked());
    EXPECT_EQ(f.modelloGiacenze().testo(1, 4), "12");
}

// The stock list's supplier filter: the list is read when the operator
// opens it, so a supplier added while the window is open is in it; the
// supplier picked there, or found by typing part of the name, narrows the
// stock list to its articles.
TEST_P(frmMagazzinoTest, TheSupplierFilterIsPickedFromTheOpenedListOrByTyping) {
    udm(QStringLiteral("pz"), 0);
    art({.codice = "A1", .descrizione = "Pasta", .fornitore = "F1"});
    art({.codice = "A2", .descrizione = "Olio", .fornitore = "F2"});
    stock(kNegozio, "A1", "", "", 2);
    stock(kNegozio, "A2", "", "", 3);
    // Adds a row marked as a supplier and not as a customer; customers and suppliers share the
    // CLIFOR table.
    const auto fornitore = [&](const char* codice, const char* nome) {
        exec("INSERT INTO CLIFOR (CF_CODPV, CF_CODICE, CF_COGNOME, CF_ISCLI, CF_ISFOR) VALUES (?, ?, ?, 0, 1)",
             {kNegozio, codice, nome});
    };
    fornitore("F1", "Molino Rossi");
    frmMagazzino& f = apri();
    // Added after the window has opened on purpose: a list filled at load would hold only "Molino
    // Rossi".
    fornitore("F2", "Oleificio Verdi");
    const auto articoli = [&] {
        QTest::mouseClick(f.cmdAggiornaListaGiacenze, Qt::LeftButton);
        QStringList out;
        for (int r = 0; r < f.modelloGiacenze().rowCount(); ++r) out << f.modelloGiacenze().testo(r, 0);
        return out;
    };
    QComboBox& lista = *f.cbFornitore[1];
    EXPECT_EQ(articoli(), (QStringList{"A2", "A1"})); // by description
    // The click is what makes the list read its suppliers. The popup is closed again at once so
    // that it doesn't take the clicks meant for the window.
    QTest::mouseClick(&lista, Qt::LeftButton);
    lista.hidePopup();
    ASSERT_EQ(lista.count(), 2);
    EXPECT_EQ(lista.itemText(1), "Oleificio Verdi");
    lista.setCurrentIndex(1);
    EXPECT_EQ(articoli(), QStringList{"A2"});

    // The earlier choice is cleared first, so the typed letters start from an empty box and don't
    // join "Oleificio Verdi".
    lista.setEditText(QString());
    lista.setFocus();
    // Three lower-case letters are completed to the full name, and the completed supplier filters
    // like one picked from the list.
    QTest::keyClicks(&lista, "mol");
    EXPECT_EQ(lista.currentText(), "Molino Rossi");
    EXPECT_EQ(articoli(), QStringList{"A1"});
}

// A shop with no customers or suppliers yet: every list opens empty and
// nothing is reported.
TEST_P(frmMagazzinoTest, AShopWithNoCustomersOpensItsListsEmpty) {
    frmMagazzino& f = apri();
    for (QComboBox* lista : {f.cbFornitore[0], f.cbFornitore[1], f.cbLCliFor}) {
        // A disabled widget ignores mouse clicks, and the list would then look empty without ever
        // having been opened.
        lista->setEnabled(true);
        QTest::mouseClick(lista, Qt::LeftButton);
        lista->hidePopup();
        EXPECT_EQ(lista->count(), 0) << lista->objectName().toStdString();
        EXPECT_EQ(lista->currentIndex(), -1);
    }
    EXPECT_TRUE(msgs.shown().isEmpty());
}

TEST_P(frmMagazzinoTest, ExportWritesTheShownColumnsByteForByte) {
    udm(QStringLiteral("pz"), 0);
    art({.codice = "C1", .descrizione = "Caffè", .costo = 2});
    stock(kNegozio, "C1", "", "", 1500, 3);
    // Sets up a user who may work in the warehouse but not see costs, so the cost columns have a
    // width of 0 and must stay out of the file.
    gHideCosti = true;
    gOpAdmin = false;
    gUtenteFaMagazzino = true;
    frmMagazzino& f = apri();
    QTest::mouseClick(f.cmdAggiornaListaGiacenze, Qt::LeftButton);
    const QString percorso = tdb().folder() + "giacenze.txt";
    // Stands in for the file dialog and returns the path at once, checking the dialog's title on
    // the way.
    frmMagazzino::setSceltaFileHook([&](const QString& titolo, const QString&) {
        EXPECT_EQ(titolo, "Seleziona nome e destinazione file");
        return percorso;
    });
    // Costs hidden, "q.ord." at its laid-out width 0: each written cell ends with a tab.
    msgs.expect("Giacenze esportate su " + percorso, 0);
    QTest::mouseClick(f.cmdEsporta, Qt::LeftButton);
    // The accented letter is expected as the single byte E8, where UTF-8 would take two. The
    // quantity keeps its thousands separator, "1.500".
    EXPECT_EQ(leggi(percorso),
              QByteArray("codice\tdescrizione\tq.esist.\t\r\nC1\tCaff\xe8\t1.500\t\r\n"));
    // Widened, the last column ends its lines without a tab.
    f.LVMag->header()->resizeSection(6, 60);
    msgs.expect("Il file è già esistente. Sovrascriverlo?", 6);
    msgs.expect("Giacenze esportate su", 0);
    QTest::mouseClick(f.cmdEsporta, Qt::LeftButton);
    // A column is written when its width is above 0, so widening this one is enough to bring it
    // into the file. It is the last of the list, and only the last one goes without a tab.
    EXPECT_EQ(leggi(percorso),
              QByteArray("codice\tdescrizione\tq.esist.\tq.ord.\r\nC1\tCaff\xe8\t1.500\t3\r\n"));
    // No keeps the file as it was; a folder that does not exist is reported.
    msgs.expect("Il file è già esistente. Sovrascriverlo?", 7);
    // The column is closed again before the refused overwrite. If the file were written after all
    // it would lose "q.ord.", and the next check would notice.
    f.LVMag->header()->resizeSection(6, 0);
    QTest::mouseClick(f.cmdEsporta, Qt::LeftButton);
    EXPECT_TRUE(leggi(percorso).contains("q.ord."));
    // Nothing creates the folder "no", so the file can't be opened for writing; the handler must
    // report this under its own name and not stay silent.
    frmMagazzino::setSceltaFileHook([&](const QString&, const QString&) { return tdb().folder() + "no/x.txt"; });
    msgs.expect("cmdEsporta_Click - Form frmMagazzino", 0);
    QTest::mouseClick(f.cmdEsporta, Qt::LeftButton);
    // The hook is static and outlives the window, while the lambdas given to it refer to local
    // variables of this test, so it must be emptied before they go.
    frmMagazzino::setSceltaFileHook({});
}

TEST_P(frmMagazzinoTest, TheMovementTabRefreshesOnAUnitSortsAndCopiesARow) {
    // The sign in CA_M_Q_ESI tells whether a reason takes goods out (V1) or brings them in (A1),
    // and CA_CLIFOR ties it to customers or suppliers.
    exec("INSERT INTO CAUSALIMAGAZZINO (CA_CODICE, CA_DESCRIZIONE, CA_M_Q_ESI, CA_CLIFOR) VALUES "
         "('V1', 'Vendita prova', -1, 'C'), ('A1', 'Carico da inventario', 1, 'F')");
    art({.codice = "B1", .descrizione = "Birra", .rel = 6});
    art({.codice = "A2", .descrizione = "Acqua", .rel = 6});
    int id = 0;
    // Both movements are of 3 and of articles with 6 pieces to the purchase unit, and both are
    // dated today so that the period the page opens with includes them.
    for (const auto& [causale, articolo, ore] :
         std::vector<std::tuple<const char*, const char*, int>>{{"V1", "B1", 9}, {"A1", "A2", 10}}) {
        ++id;
        exec("INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_ID, TV_CAUSALE, TV_DATORA) VALUES (?, ?, ?, ?)",
             {kNegozio, id, causale, QDateTime(Clock::today(), QTime(ore, 0))});
        exec("INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_CODART, RV_DESCRIZIONE, RV_QUANTITA) "
             "VALUES (?, ?, 1, ?, ?, 3)",
             {kNegozio, id, articolo, articolo});
    }
    frmMagazzino& f = apri();
    QTest::mouseClick(f.TabStrip, Qt::LeftButton, {}, f.TabStrip->tabRect(2).center());
    // Choosing a unit with an empty list runs nothing.
    f.opTipoQua[1]->setChecked(true);
    EXPECT_EQ(f.LVMov->topLevelItemCount(), 0);
    QTest::mouseClick(f.cmdAggiorna, Qt::LeftButton);
    ASSERT_EQ(f.LVMov->topLevelItemCount(), 2);
    // In pieces the sale stays at 3 going out, while the arrival, counted in purchase units,
    // becomes 3 x 6 = 18. The figures are padded on the left to the same length.
    EXPECT_EQ(f.LVMov->topLevelItem(0)->text(9), "    -3");
    EXPECT_EQ(f.LVMov->topLevelItem(1)->text(9), "    18");
    // The time, the reason and the quantity read whole, captions too.
    for (const int c : {4, 5, 9}) {
        EXPECT_GE(f.LVMov->header()->sectionSize(c), f.LVMov->header()->sectionSizeHint(c))
            << f.LVMov->headerItem()->text(c).toStdString();
        for (int r = 0; r < f.LVMov->topLevelItemCount(); ++r)
            EXPECT_LT(f.LVMov->fontMetrics().horizontalAdvance(f.LVMov->topLevelItem(r)->text(c)),
                      f.LVMov->header()->sectionSize(c))
                << f.LVMov->topLevelItem(r)->text(c).toStdString();
    }
    // With lines, the unit runs the query again.
    f.opTipoQua[0]->setChecked(true);
    // In purchase units it is the sale that is converted, 3 / 6 = 0,5 going out, and the arrival
    // stays at 3. The totals below follow: 3 in, 0,5 out, a difference of 2,5.
    EXPECT_EQ(f.LVMov->topLevelItem(0)->text(9), "  -0,5");
    EXPECT_EQ(f.lbQCar->text(), "3");
    EXPECT_EQ(f.lbQSca->text(), "0,5");
    EXPECT_EQ(f.lbDiffQua->text(), "2,5");
    // Header clicks: ascending, then descending.
    f.LVMov_ColumnClick(0);
    EXPECT_EQ(f.LVMov->topLevelItem(0)->text(0), "A2");
    f.LVMov_ColumnClick(0);
    EXPECT_EQ(f.LVMov->topLevelItem(0)->text(0), "B1");
    // A row click copies its article into the document strip.
    f.LVMov->setCurrentItem(f.LVMov->topLevelItem(1));
    f.LVMov_Click();
    EXPECT_EQ(f.txCodArt[1]->text(), "A2");
    EXPECT_EQ(f.txDescrizione->text(), "A2");
    // Ticking the article filter enables its box; the code typed then filters.
    QTest::mouseClick(f.ckSelArticolo, Qt::LeftButton);
    EXPECT_TRUE(f.txArticolo->isEnabled());
    // Of the two movements listed before, only the sale is of B1, so one line remains.
    f.txArticolo->setText("B1");
    QTest::mouseClick(f.cmdAggiorna, Qt::LeftButton);
    EXPECT_EQ(f.LVMov->topLevelItemCount(), 1);
}

// The history's date pickers may hold no date, and an empty one adds no
// condition: the document filter ticked with nothing else lists every
// document, and emptied period bounds list every period.
TEST_P(frmMagazzinoTest, TheHistorysDatePickersCanBeEmpty) {
    // Fixes today at 3 February 2031, so the week the page opens with runs from 27 January to that
    // day.
    ClockGuard orologio(QDateTime(QDate(2031, 2, 3), QTime(10, 0)));
    exec("INSERT INTO CAUSALIMAGAZZINO (CA_CODICE, CA_DESCRIZIONE, CA_M_Q_ESI, CA_CLIFOR) VALUES "
         "('A1', 'Arrivo prova', 1, 'F')");
    int id = 0;
    // One document falls inside that week and one eleven years before it, so the number of lines
    // found tells whether the period was applied.
    for (const QDateTime& quando : {QDateTime(QDate(2031, 2, 1), QTime(9, 0)), QDateTime(QDate(2020, 1, 2), QTime())}) {
        ++id;
        exec("INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_ID, TV_CAUSALE, TV_TIPODOC, TV_NUMDOC, TV_DATDOC, TV_DATORA) "
             "VALUES (?, ?, 'A1', 'D', 12, ?, ?)",
             {kNegozio, id, QDateTime(quando.date(), QTime()), quando});
        exec("INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_CODART, RV_QUANTITA) VALUES (?, ?, 1, 'X', 1)",
             {kNegozio, id});
    }
    frmMagazzino& f = apri();
    QTest::mouseClick(f.TabStrip, Qt::LeftButton, {}, f.TabStrip->tabRect(2).center());
    // Each call runs the search again with the pickers as they stand and returns the number of
    // lines found.
    const auto righe = [&] {
        QTest::mouseClick(f.cmdAggiorna, Qt::LeftButton);
        return f.LVMov->topLevelItemCount();
    };
    EXPECT_EQ(f.dpDaData->text(), "27/01/2031");
    EXPECT_TRUE(f.dpLDataDoc->vuota());
    QTest::mouseClick(f.ckDocumento, Qt::LeftButton);
    EXPECT_EQ(righe(), 1) << "the ticked document filter with no date adds none";
    // A day inside the period but without a document gives 0, so a chosen document date is really
    // applied. The next day is the document's own and finds it.
    f.dpLDataDoc->setDate(QDate(2031, 1, 31));
    EXPECT_EQ(righe(), 0);
    f.dpLDataDoc->setDate(QDate(2031, 2, 1));
    EXPECT_EQ(f.dpLDataDoc->text(), "01/02/2031");
    EXPECT_EQ(righe(), 1);
    // Delete empties a picker; an arrow then starts again from today.
    QTest::keyClick(f.dpLDataDoc, Qt::Key_Delete);
    EXPECT_TRUE(f.dpLDataDoc->vuota());
    EXPECT_EQ(f.dpLDataDoc->text().trimmed(), "");
    EXPECT_EQ(righe(), 1);
    // With both bounds gone the 2020 document appears as well, although the document filter is
    // still ticked with its date empty.
    for (CasellaData* d : {f.dpDaData, f.dpAData}) QTest::keyClick(d, Qt::Key_Delete);
    EXPECT_EQ(righe(), 2) << "no period bound";
    QTest::keyClick(f.dpAData, Qt::Key_Up);
    EXPECT_EQ(f.dpAData->date(), QDate(2031, 2, 3));
    // The arrow gave a date only to the end of the period. With no start, both documents lie
    // before 3 February 2031 and both are listed.
    EXPECT_EQ(righe(), 2);
}

TEST_P(frmMagazzinoTest, AWindowWhoseConnectionFailedOpensDisabledAndCloses) {
    // SQLite doesn't create missing folders, so opening a database under "manca" fails. The same
    // string is used whichever engine the test runs on.
    gConnectionString = "Provider=QSQLITE;Data Source=" + tdb().folder() + "manca/nessuno.db";
    // Gives the same answer to whatever messages the failed connection brings, so the test doesn't
    // depend on their text or number.
    msgs.answerAll(1);
    frmMagazzino& f = apri();
    EXPECT_FALSE(f.cmdAggiornaListaGiacenze->isEnabled());
    EXPECT_FALSE(f.txCodArt[0]->isEnabled());
    // The window is closed inside the test and not left to TearDown, so that destroying it without
    // a connection is part of what is tried here.
    finestra.reset();
}

// Without this instantiation none of the TEST_P bodies above would run; with it each runs once per
// engine.
BN_ON_BOTH_ENGINES(frmMagazzinoTest);

} // namespace
} // namespace bn::test
