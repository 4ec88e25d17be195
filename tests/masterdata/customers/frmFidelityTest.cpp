// The loyalty window offscreen through its named controls: who may open
// what, the points tab as the sales screen uses it, the rules tab and the
// card tabs.
#include "masterdata/customers/frmFidelity.h"

#include "core/ProgramState.h"
#include "core/StoreRecord.h"
#include "core/services/Fidelity.h"
#include "masterdata/customers/FinestreVendita.h"
#include "masterdata/customers/ModelloCategorie.h"
#include "shell/AreaRegistry.h"
#include "shell/AreaRights.h"
#include "widgets/stMultiButton.h"
#include "tests/support/ServicesFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QTimer>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

namespace bn::test {
namespace {

// Each test gets a seeded database and runs as an administrator unless it says otherwise. The
// connection string and the operator flags are program-wide globals, so SetUp keeps their old
// values and TearDown puts them back; a test that changes another global has to restore it itself.
class frmFidelityTest : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        // The base set-up can skip or fail the test; the inserts below need the database it
        // prepares, so they are not attempted then.
        if (IsSkipped() || HasFatalFailure()) return;
        m_connessione = gConnectionString;
        m_admin = gOpAdmin;
        m_super = gOpSupervisor;
        gConnectionString = tdb().connectionString();
        gOpAdmin = true;
        gOpSupervisor = false;
        gFormatoValuta = QStringLiteral("#,##0.00");
        exec("INSERT INTO CLIFOR (CF_CODPV, CF_CODICE, CF_COGNOME, CF_NOME, CF_ISCLI) VALUES "
             "('NEG1', 'C1', 'Rossi', 'Mario', -1), ('NEG1', 'C2', 'Verdi', 'Anna', -1)");
        // The rows go in with -1 and are rewritten here through a bound bool, so the flag has the
        // form the engine in use gives to true.
        exec("UPDATE CLIFOR SET CF_ISCLI = ?", {true});
        // Only C1 has points: one unused row of 1500, which the window shows as "1.500". Tests
        // that count the rows of FIDPUNTICLI start from this single one.
        exec("INSERT INTO FIDPUNTICLI (FP_CODPV, FP_CF_CODPV, FP_CLIENTE, FP_DOC_ID, FP_DATA, FP_PUNTI, FP_USED) "
             "VALUES ('NEG1', 'NEG1', 'C1', 5, '2026-03-01 10:00:00', 1500, 0)");
        exec("INSERT INTO CATMER1 (CM1_CODICE, CM1_DESCRIZIONE) VALUES ('C1', 'Bevande')");
        // The rules test types the barcode and expects the code A1 and this description back.
        articolo({.codice = "A1", .barcode = "8000000000017", .descrizione = "Acqua"});
    }
    void TearDown() override {
        // The window goes first, while the connection string and flags it was opened with are
        // still in force and the database is still there.
        w.reset();
        gConnectionString = m_connessione;
        gOpAdmin = m_admin;
        gOpSupervisor = m_super;
        // An empty factory replaces the one the rights test registers, so it does not stay behind
        // for the tests that follow.
        registraArea(QStringLiteral("fidelity"), {});
        ServicesTest::TearDown();
    }
    // Builds the window directly, without the area registry and its rights check. The fixture owns
    // it: the reference holds until the next call, which destroys the earlier window, or until
    // TearDown.
    frmFidelity& apri() {
        w = std::make_unique<frmFidelity>();
        w->show();
        return *w;
    }
    // Reads the key each page carries in its "chiave" property, in tab order, so a comparison
    // covers both which tabs are present and their sequence without depending on captions.
    QStringList chiaviSchede(const frmFidelity& f) {
        QStringList out;
        for (int i = 0; i < f.TabStrip1->count(); ++i)
            out << f.TabStrip1->widget(i)->property("chiave").toString();
        return out;
    }

    std::unique_ptr<frmFidelity> w;
    QString m_connessione;
    bool m_admin = false, m_super = false;
};

TEST_P(frmFidelityTest, RightsDecideWhatOpensAndWhatIsRefused) {
    registraArea(QStringLiteral("fidelity"), [] { return std::make_unique<frmFidelity>(); });
    // With the supervisor flag already false from SetUp, this leaves a plain operator.
    gOpAdmin = false;
    // The expected message is announced before the call that raises it, because the box comes up
    // inside that call.
    msgs.expect(QStringLiteral("Funzione non abilitata per l'operatore"), mb::OK);
    EXPECT_EQ(creaArea(QStringLiteral("fidelity")), nullptr) << "a plain operator from the toolbar";
    // Supervisor alone is enough to open the area; the administrator flag is still off.
    gOpSupervisor = true;
    EXPECT_NE(creaArea(QStringLiteral("fidelity")), nullptr);

    gOpSupervisor = false;
    frmFidelity& f = apri();
    // Opening from the sale narrows the tabs to three and chooses the customer by the name passed,
    // so the surname alone has to find "Rossi Mario".
    f.apriDaVendita(QStringLiteral("Rossi"));
    EXPECT_EQ(chiaviSchede(f), (QStringList{"usopunti", "gift", "scalare"}));
    EXPECT_TRUE(f.cmdTorna->isVisibleTo(&f));
    EXPECT_EQ(f.lbPuntiDisponibili->text(), QStringLiteral("1.500")) << "the sale's customer is chosen";
    msgs.expect(QStringLiteral("Funzione non abilitata per l'operatore"), mb::OK);
    // Index 1 is the gift tab here, since the rules tab is left out; in a window opened the
    // ordinary way the same index is the rules tab.
    f.TabStrip1->setCurrentIndex(1);
    EXPECT_EQ(f.TabStrip1->currentIndex(), 0) << "a cashier stays on the points";

    f.txPuntiUsati->setText(QStringLiteral("10"));
    msgs.expect(QStringLiteral("Funzione non abilitata per l'operatore"), mb::OK);
    f.cmdAddPunti->click();
    // The one row left is the seeded one, so the refusal came before anything was written.
    EXPECT_EQ(count("SELECT COUNT(*) FROM FIDPUNTICLI"), 1) << "a cashier adds no points";
    f.cmdTorna->click();
    EXPECT_FALSE(f.isVisible());
}

// The customer box completes a typed name as the sales screen's does; the
// page always shows the customer the points will be booked to, and with
// none "registra uso punti" says so.
TEST_P(frmFidelityTest, TheCustomerBoxCompletesAndThePageShowsWhoItBooksTo) {
    // A customer without points, so that a balance of "0" can be told from the empty text shown
    // when nobody is chosen.
    exec("INSERT INTO CLIFOR (CF_CODPV, CF_CODICE, CF_COGNOME, CF_NOME, CF_ISCLI) VALUES "
         "('NEG1', 'C3', 'Bianchi', 'Laura', ?)",
         {true});
    frmFidelity& f = apri();
    // Qt gives keyboard focus only inside the active window, so the window is made active before
    // the box asks for focus.
    QApplication::setActiveWindow(&f);
    f.cbCliente[0]->setFocus();
    QTest::keyClicks(f.cbCliente[0], "Ross");
    EXPECT_EQ(f.cbCliente[0]->currentText(), "Rossi Mario");
    EXPECT_EQ(f.lbPuntiDisponibili->text(), "1.500");
    // Clearing the text must also drop the customer chosen before; otherwise points could still be
    // booked to Rossi behind an empty box.
    f.cbCliente[0]->setEditText(QString());
    EXPECT_TRUE(f.lbPuntiDisponibili->text().isEmpty()) << "no customer, no balance";
    EXPECT_EQ(f.LVPunti->topLevelItemCount(), 0);
    QTest::keyClicks(f.cbCliente[0], "Bian");
    EXPECT_EQ(f.cbCliente[0]->currentText(), "Bianchi Laura");
    // The four typed letters stay and the completed tail is selected, so the next key replaces it.
    // That is why typing "zz" below gives "Bianzz" and not "Bianchi Laurazz".
    EXPECT_EQ(f.cbCliente[0]->lineEdit()->selectedText(), "chi Laura");
    // The code box follows the name box and holds store and customer code joined by a bar, the
    // pair that identifies the customer.
    EXPECT_EQ(f.cbCodCli[0]->currentText(), "NEG1|C3");
    EXPECT_EQ(f.lbPuntiDisponibili->text(), "0");
    // A name nobody has: nobody chosen, nothing booked, and it is said.
    QTest::keyClicks(f.cbCliente[0], "zz");
    EXPECT_EQ(f.cbCliente[0]->currentText(), "Bianzz");
    // The balance of the customer matched a moment ago must not stay on show once the name matches
    // nobody.
    EXPECT_TRUE(f.lbPuntiDisponibili->text().isEmpty());
    f.txPuntiUsati->setText(QStringLiteral("10"));
    msgs.expect(QStringLiteral("Scegliere il cliente a cui registrare l'uso dei punti"), mb::OK);
    f.cmdSalvaUsoPunti->click();
    EXPECT_EQ(count("SELECT COUNT(*) FROM FIDPUNTICLI"), 1);
}

TEST_P(frmFidelityTest, PointsUsedFromTheSale) {
    frmFidelity& f = apri();
    // Filling the controls while the window is built must not count as an edit, or the save button
    // would be enabled from the start.
    EXPECT_FALSE(f.cmdSalvaImpostazioniFidelity->isEnabled()) << "the window opens unchanged";
    f.apriDaVendita(QStringLiteral("Rossi"));
    ASSERT_EQ(f.LVPunti->topLevelItemCount(), 1);
    EXPECT_EQ(f.LVPunti->topLevelItem(0)->text(4), QStringLiteral("1.500"));
    // The dot is a thousands separator: 1500 less 1200 leaves 300. Read as a decimal point it
    // would leave a different balance.
    f.txPuntiUsati->setText(QStringLiteral("1.200"));
    f.cmdSalvaUsoPunti->click();
    EXPECT_EQ(f.lbPuntiDisponibili->text(), QStringLiteral("300"));
    EXPECT_EQ(f.txPuntiUsati->text(), QStringLiteral("0"));
    // The picture is written only when BN_SCREENSHOTS names a folder; an ordinary run skips this
    // and checks the same things.
    if (const QByteArray dove = qgetenv("BN_SCREENSHOTS"); !dove.isEmpty()) {
        f.resize(1024, 700);
        f.grab().save(QString::fromLocal8Bit(dove) + QStringLiteral("/frmFidelity.png"));
    }
    // One point more than the 300 left, the smallest amount that must be refused; the balance is
    // read again to show that nothing was taken.
    f.txPuntiUsati->setText(QStringLiteral("301"));
    msgs.expect(QStringLiteral("Utilizzo punti impossibile"), mb::OK);
    f.cmdSalvaUsoPunti->click();
    EXPECT_EQ(f.lbPuntiDisponibili->text(), QStringLiteral("300"));
}

// Follows one article rule from entry to the list, the database and back into the edit boxes, with
// a category and the general rule saved by the same button.
TEST_P(frmFidelityTest, RulesAreEditedAndSaved) {
    frmFidelity& f = apri();
    f.TabStrip1->setCurrentIndex(1);
    ASSERT_EQ(f.TabStrip1->currentIndex(), 1);
    f.cmdNuovaRiga->click();
    EXPECT_TRUE(f.picDati->isVisibleTo(&f));
    f.txCodArt->setText(QStringLiteral("8000000000017"));
    // setText moves no focus, so the handler that looks the article up is called by hand.
    f.txCodArt_LostFocus();
    EXPECT_EQ(f.txCodArt->text(), QStringLiteral("A1")) << "a barcode typed stores the article's code";
    EXPECT_EQ(f.lbDesArt->text(), QStringLiteral("Acqua"));
    // Just over the limit of 99.9. The refusal keeps the row open for editing, so the corrected
    // discount is confirmed on the same row and the list ends with one row, not two.
    f.txSconto->setText(QStringLiteral("99,91"));
    msgs.expect(QStringLiteral("Lo sconto deve essere compreso tra 0 e 99.9"), mb::OK);
    f.cmdConferma->click();
    f.txSconto->setText(QStringLiteral("2,5"));
    f.txPunti->setText(QStringLiteral("1500"));
    f.cmdConferma->click();
    ASSERT_EQ(f.LVImpostazioni->topLevelItemCount(), 1);
    const QTreeWidgetItem* riga = f.LVImpostazioni->topLevelItem(0);
    // The list shows the discount with two decimals and the points with a thousands dot; the star
    // in column 4 marks a row not saved yet.
    EXPECT_EQ(QStringList({riga->text(0), riga->text(2), riga->text(3), riga->text(4)}),
              (QStringList{"A1", "2,50", "1.500", "*"}));
    EXPECT_TRUE(f.cmdSalvaImpostazioniFidelity->isEnabled());

    auto* cat = qobject_cast<clienti::ModelloCategorie*>(f.iGridCat1->model());
    ASSERT_TRUE(cat);
    msgs.expect(QStringLiteral("Valore immesso non valido"), mb::OK);
    // A refused value makes setData return false after the message. The points set on the next
    // line are accepted, and reach CATMER1 only with the save.
    EXPECT_FALSE(cat->setData(cat->index(0, clienti::ModelloCategorie::Sconto), QStringLiteral("100,01")));
    EXPECT_TRUE(cat->setData(cat->index(0, clienti::ModelloCategorie::Punti), QStringLiteral("3")));

    f.ckAttivaGenerali->click();
    f.txPuntiEuro->setText(QStringLiteral("1"));
    f.txEuroPunti->setText(QStringLiteral("10"));
    // One click stores all three kinds of rule: the article row in FIDVALORI, the category points
    // in CATMER1 and the general rule in NEGOZI.
    f.cmdSalvaImpostazioniFidelity->click();
    EXPECT_FALSE(f.cmdSalvaImpostazioniFidelity->isEnabled());
    EXPECT_EQ(rows("SELECT FI_ARTICOLO, FI_SCONTO, FI_PUNTI FROM FIDVALORI"), QStringList{"A1|2.5|1500"});
    EXPECT_EQ(count("SELECT CM1_FIDPUNTI FROM CATMER1"), 3);
    // Comparing with the count of all stores shows that the general rule went to each of them,
    // however many the test database holds.
    EXPECT_EQ(count("SELECT COUNT(*) FROM NEGOZI WHERE FIDELITYGENERALE <> 0 AND EUROPUNTI = 10"),
              count("SELECT COUNT(*) FROM NEGOZI"));
    EXPECT_EQ(f.LVImpostazioni->topLevelItem(0)->text(4), QString()) << "the marks are cleared";
    EXPECT_EQ(f.LVImpostazioni->topLevelItem(0)->text(2), QStringLiteral("2,5")) << "as stored, with a comma";
    // Making the row current is not a click, so the handler is called directly afterwards.
    f.LVImpostazioni->setCurrentItem(f.LVImpostazioni->topLevelItem(0));
    f.LVImpostazioni_Click();
    EXPECT_EQ(f.txSconto->text(), QStringLiteral("2,5"));
    // The edit box takes the plain number, without the thousands dot that the list shows.
    EXPECT_EQ(f.txPunti->text(), QStringLiteral("1500"));

    // A row clicked while another is being edited asks first.
    f.cmdNuovaRiga->click();
    // Any typed code makes the new row an unsaved edit, which is what brings up the question.
    f.txCodArt->setText(QStringLiteral("X"));
    f.LVImpostazioni->setCurrentItem(f.LVImpostazioni->topLevelItem(0));
    // Answering No leaves the edit as it was: the code box still holds X instead of the clicked
    // row's A1.
    msgs.expect(QStringLiteral("Ci sono modifiche non salvate"), mb::No);
    f.LVImpostazioni_Click();
    EXPECT_EQ(f.txCodArt->text(), QStringLiteral("X"));
}

// The general rule saved here is the one the sales screen counts with from
// the next sale, without a restart.
TEST_P(frmFidelityTest, TheSavedGeneralRuleCountsAtTheNextSale) {
    // The save changes these three globals and the fixture does not look after them, so the test
    // keeps them and puts them back on its last line.
    const auto prima = std::tuple{gFidelityGenerale, gPuntiEuro, gEuroPunti};
    // The rule starts switched off and at zero, so any points counted below can come only from the
    // save.
    gFidelityGenerale = false;
    gPuntiEuro = 0;
    gEuroPunti = Currency();
    // The globals are read anew at each call, as a later sale would read them, so the same lambda
    // shows the effect of both saves.
    const auto puntiDiUnaVendita = [] {
        return clienti::puntiVendita(0, Currency::fromInt(25),
                                     {gFidelityGenerale, static_cast<double>(gPuntiEuro), gEuroPunti});
    };
    frmFidelity& f = apri();
    f.TabStrip1->setCurrentIndex(1);
    QTest::mouseClick(f.ckAttivaGenerali, Qt::LeftButton);
    for (auto [box, testo] : {std::pair{f.txPuntiEuro, "2"}, std::pair{f.txEuroPunti, "10"}}) {
        // What the box already holds is selected first, so the typed figure replaces it instead of
        // being added to it.
        box->selectAll();
        QTest::keyClicks(box, testo);
    }
    QTest::mouseClick(f.cmdSalvaImpostazioniFidelity, Qt::LeftButton);
    EXPECT_EQ(puntiDiUnaVendita(), 4) << "2 points for each whole 10 euros of 25";
    // A second click takes the tick away; after this save the same 25 euros earn nothing, whatever
    // figures remain in the two boxes.
    QTest::mouseClick(f.ckAttivaGenerali, Qt::LeftButton);
    QTest::mouseClick(f.cmdSalvaImpostazioniFidelity, Qt::LeftButton);
    EXPECT_EQ(puntiDiUnaVendita(), 0) << "switched off";
    std::tie(gFidelityGenerale, gPuntiEuro, gEuroPunti) = prima;
}

TEST_P(frmFidelityTest, CardTabsMoveAndListCards) {
    frmFidelity& f = apri();
    // With all the tabs present, 2 is the gift card tab and 3 the prepaid one.
    f.TabStrip1->setCurrentIndex(2);
    f.txGiftCard->setText(QStringLiteral("9970000000103"));
    f.txImportoGift->setText(QStringLiteral("25,50"));
    f.cmdAggiungiAGift->click();
    EXPECT_EQ(f.iGridGift->rowCount(), 1);
    EXPECT_EQ(f.lbSaldoGift->text(), QStringLiteral("25,50"));
    EXPECT_EQ(f.iGridGift->item(0, 3)->text(), QStringLiteral("Carico manuale gift card"));

    f.TabStrip1->setCurrentIndex(3);
    // The surname is enough to choose Anna Verdi; the code box is asserted because the card loaded
    // next is tied to that customer.
    f.cbCliente[1]->setEditText(QStringLiteral("Verdi"));
    ASSERT_EQ(f.cbCodCli[1]->currentText(), QStringLiteral("NEG1|C2"));
    f.txCodiceCard->setText(QStringLiteral("9970000000011"));
    f.txImportoCard->setText(QStringLiteral("40"));
    f.cmdAggiungiAScalare->click();
    EXPECT_EQ(f.lbSaldoCard->text(), QStringLiteral("40,00"));
    EXPECT_EQ(rows("SELECT SC_CF_CODPV, SC_CLIFOR FROM SCALARE_CARTE WHERE SC_CODICE = '9970000000011'"),
              QStringList{"NEG1|C2"});

    // The question for the new card's code is a replaceable static function. The test swaps in an
    // answer, so no dialog waits for input, and restores the former one straight after the move.
    const auto precedente = frmFidelity::chiediNuovaCard;
    frmFidelity::chiediNuovaCard = [](db::Connection&, Currency importo) {
        EXPECT_EQ(importo, Currency::fromInt(40));
        return QStringLiteral("9970000000028");
    };
    f.cmdSposta->click();
    frmFidelity::chiediNuovaCard = precedente;
    // After the move the old card is in state B and the new one has an empty state; both still
    // belong to C2.
    EXPECT_EQ(rows("SELECT SC_CODICE, SC_STATO FROM SCALARE_CARTE WHERE SC_CLIFOR = 'C2' ORDER BY SC_CODICE"),
              (QStringList{"9970000000011|B", "9970000000028|"}));

    // This code belongs to a prepaid card from the steps above, so the gift card tab has to turn
    // it down.
    f.txGiftCard->setText(QStringLiteral("9970000000011"));
    msgs.expect(QStringLiteral("La card inserita è una carta a scalare individuale"), mb::OK);
    f.txGiftCard_LostFocus();
}

// A new card's code in the prepaid tab: a card code lets the operator on to
// the amount; any other code is refused at once, and is no card to load.
TEST_P(frmFidelityTest, ANewCardCodeLeadsOnToTheAmountOrIsRefused) {
    frmFidelity& f = apri();
    f.TabStrip1->setCurrentIndex(3);
    f.activateWindow();
    // Here the focus changes must really happen, since leaving the code box is what triggers its
    // check, so the test waits for the window to be active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    f.cbCliente[1]->setEditText(QStringLiteral("Verdi"));
    ASSERT_EQ(f.cbCodCli[1]->currentText(), QStringLiteral("NEG1|C2"));
    // The keys go to whichever widget has focus after the click, not to the box that was clicked.
    // If the check sent the operator back, the amount would land in the code box and the
    // comparisons below would show it.
    const auto scrivi = [&](QLineEdit* box, const char* testo) {
        QTest::mouseClick(box, Qt::LeftButton);
        QTest::keyClicks(QApplication::focusWidget(), testo);
    };
    scrivi(f.txCodiceCard, "9970000000042");
    scrivi(f.txImportoCard, "40");
    EXPECT_EQ(f.txImportoCard->text(), QStringLiteral("40"));
    EXPECT_EQ(f.txCodiceCard->text(), QStringLiteral("9970000000042"));
    QTest::mouseClick(f.cmdAggiungiAScalare, Qt::LeftButton);
    EXPECT_EQ(f.lbSaldoCard->text(), QStringLiteral("40,00"));

    f.txCodiceCard->clear();
    // The code is only typed here. Its check runs when the next click moves the focus towards the
    // amount, so the message is announced before that click.
    scrivi(f.txCodiceCard, "PRE001");
    msgs.expect(QStringLiteral("Il codice inserito non è un codice card valido"), mb::OK);
    QTest::mouseClick(f.txImportoCard, Qt::LeftButton);
    // The refused code is wiped as well as the focus returned; an empty box then passes the check,
    // so the operator is not trapped in it.
    EXPECT_EQ(f.txCodiceCard->text(), QString());
    EXPECT_TRUE(f.txCodiceCard->hasFocus());
    QTest::mouseClick(f.txImportoCard, Qt::LeftButton);
    EXPECT_TRUE(f.txImportoCard->hasFocus()) << "an empty code keeps nobody";
    // Only the first card was created; the refused code left no row.
    EXPECT_EQ(rows("SELECT SC_CODICE FROM SCALARE_CARTE"), QStringList{"9970000000042"});
}

TEST_P(frmFidelityTest, ThePointsKeyOfTheSaleWaitsForTheWayBack) {
    clienti::installaFinestreVendita();
    gOpAdmin = false;
    bool visto = false;
    // The call to usaPunti does not return until the window is closed, so the work is queued
    // beforehand and runs in the event loop of that wait. Its last click, on cmdTorna, is what
    // lets the call return.
    QTimer::singleShot(0, [&] {
        // The window is made by the installed function and not by the fixture, so it is looked for
        // among the visible top-level windows.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* f = qobject_cast<frmFidelity*>(w);
            if (!f || !f->isVisible()) continue;
            visto = true;
            EXPECT_EQ(chiaviSchede(*f), (QStringList{"usopunti", "gift", "scalare"}));
            EXPECT_EQ(f->lbPuntiDisponibili->text(), QStringLiteral("1.500"));
            f->txPuntiUsati->setText(QStringLiteral("500"));
            f->cmdSalvaUsoPunti->click();
            f->cmdTorna->click();
        }
    });
    finestreClienti().usaPunti(QStringLiteral("Rossi"));
    // Without this check the test could pass its inner comparisons merely because the window was
    // never found.
    EXPECT_TRUE(visto);
    // 1500 less the 500 used leaves 1000 on the rows not marked as used.
    EXPECT_EQ(count("SELECT SUM(FP_PUNTI) FROM FIDPUNTICLI WHERE FP_USED = 0"), 1000);
    // Takes the installed windows away again, so later tests do not open the real ones.
    finestreClienti() = {};
}

// TEST_P bodies run only once instantiated; a new case in this fixture is therefore run on both
// database engines without further work.
BN_ON_BOTH_ENGINES(frmFidelityTest);

} // namespace
} // namespace bn::test
