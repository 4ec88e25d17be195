// The row-entry strips of the warehouse window driven by key presses on both
// engines: lookup by code and barcode, the amount by the reason's
// counterpart, the quantity box that may hold the next code, and the misses.
#include "warehouse/frmMagazzino.h"

#include "app/StartupServices.h"
#include "core/ComboHelpers.h"
#include "core/ProgramState.h"
#include "core/services/CercaArticolo.h"
#include "shell/AreaRights.h"
#include "tests/support/GuidaSelettore.h"
#include "tests/warehouse/MagazzinoFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

namespace bn::test {
namespace {

// Fixture that drives the real warehouse window with key presses and mouse clicks. It points the
// program's globals at the test database, seeds articles, variants and a barcode, and then opens
// frmMagazzino. The strips share one layout and are told apart by index: 0 is the arrival, 1 the
// load/unload document and 2 the inventory.
class RigaArticoloTest : public MagazzinoTest {
protected:
    void SetUp() override {
        MagazzinoTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The window takes its settings from globals that outlive the test, so the old values are
        // kept here for TearDown to put back.
        m_connessione = gConnectionString;
        gConnectionString = tdb().connectionString();
        gFormatoValuta = "#,##0.00";
        m_admin = gOpAdmin;
        gOpAdmin = true;
        m_associa = gAssociaBarcode;
        // With association off, an unknown code gives a notice. The test of the misses turns it on
        // to see the other path.
        gAssociaBarcode = false;
        gNomeSpec1 = "taglia";
        gNomeSpec2 = "colore";
        art({.codice = "T1", .descrizione = "Maglia", .costo = 4});
        // Price 9 against cost 4, so the amount in the strip tells which of the two was used.
        exec("UPDATE ARTICOLI SET AR_PREZZO=9 WHERE AR_CODICE='T1'");
        // An article whose code is all digits, so that the same text can be read as a quantity or
        // as a code.
        art({.codice = "123456", .descrizione = "Lettore", .costo = 1});
        spec1("S", "Small");
        spec1("M", "Medium");
        spec2("R", "Rosso");
        artSpec1("T1", "S");
        artSpec1("T1", "M");
        artSpec2("T1", "R");
        // The barcode stands for article T1 in size M and colour R, with 6 pieces.
        exec("INSERT INTO BARCODE (BC_BARCODE, BC_ARTICOLO, BC_SPEC1, BC_SPEC2, BC_QUANTITA) "
             "VALUES ('8000000000017', 'T1', 'M', 'R', 6)");
        // Created last, once the globals and the articles are in place.
        f = std::make_unique<frmMagazzino>();
        f->show();
    }
    void TearDown() override {
        // The window goes first, while the connection string and the database it works on are
        // still the test's own.
        f.reset();
        frmCercaArticoli::scarta();
        // The callback set by a test lives outside the window, so it has to be cleared or the next
        // test would meet it.
        setFinestraNuovoBarcode({});
        gConnectionString = m_connessione;
        gOpAdmin = m_admin;
        gAssociaBarcode = m_associa;
        MagazzinoTest::TearDown();
    }
    // Enter is what starts the lookup, so the text is set and the key is then sent to the same
    // box.
    void digita(int i, const QString& codice) {
        f->txCodArt[static_cast<size_t>(i)]->setText(codice);
        QTest::keyClick(f->txCodArt[static_cast<size_t>(i)], Qt::Key_Return);
    }
    void quantita(int i, const QString& q) {
        f->txQuantità[static_cast<size_t>(i)]->setText(q);
        QTest::keyClick(f->txQuantità[static_cast<size_t>(i)], Qt::Key_Return);
    }
    // Reads the quantity from the item's data and not from the text shown, so the result does not
    // depend on how the column formats it.
    static QStringList righe(const QTreeWidget* l, int colonnaQuantita) {
        QStringList out;
        for (int r = 0; r < l->topLevelItemCount(); ++r)
            out << l->topLevelItem(r)->text(0) + "|" + l->topLevelItem(r)->data(colonnaQuantita, Qt::UserRole).toString();
        return out;
    }

    std::unique_ptr<frmMagazzino> f;
    QString m_connessione;
    bool m_admin = false, m_associa = false;
};

TEST_P(RigaArticoloTest, ABarcodeFillsTheStripWithItsVariantsAndQuantity) {
    // The spaces around the barcode must be ignored, and the box then shows the article's code in
    // place of the barcode.
    digita(0, " 8000000000017 ");
    EXPECT_EQ(f->txCodArt[0]->text(), "T1");
    EXPECT_EQ(f->lbDesArt[0]->text(), "Maglia");
    EXPECT_EQ(CodiceCombo(*f->cbSpec1[0], false).toString(), "M");
    EXPECT_EQ(CodiceCombo(*f->cbSpec2[0], false).toString(), "R");
    // The list still offers both sizes of the article: the barcode selects M but does not remove
    // S.
    EXPECT_EQ(f->cbSpec1[0]->count(), 2);
    EXPECT_EQ(f->txQuantità[0]->text(), "6");
    EXPECT_EQ(f->txPrezzo[0]->text(), "4");
    EXPECT_TRUE(f->cmdConfermaRiga->isEnabled());
    // The plain code leaves the variants unchosen and the quantity at 1.
    digita(2, "T1");
    EXPECT_EQ(f->cbSpec1[2]->currentIndex(), -1);
    EXPECT_EQ(f->txQuantità[2]->text(), "1");
}

TEST_P(RigaArticoloTest, TheDocumentAmountFollowsTheReasonsCounterpart) {
    // Only a customer's reason (C) proposes the price of 9. A supplier, the type A and no
    // counterpart at all propose the cost of 4.
    for (const auto& [tipo, importo] : std::vector<std::pair<const char*, const char*>>{
             {"C", "9"}, {"F", "4"}, {"A", "4"}, {"", "4"}}) {
        // Sets the counterpart type straight in the window's state, which avoids choosing a reason
        // for each case.
        f->stato().mCliForCausale = tipo;
        digita(1, "T1");
        EXPECT_EQ(f->txPrezzo[1]->text(), importo) << tipo;
        EXPECT_EQ(f->txDescrizione->text(), "Maglia");
    }
}

TEST_P(RigaArticoloTest, TheQuantityBoxTellsAQuantityFromTheNextCode) {
    struct Caso {
        const char* digitato;
        QStringList righe;
        const char* codiceAperto;
    };
    // Comma and point both act as the decimal sign, so 1.500 is one and a half. 123456 is the code
    // of an article: the open row is confirmed with the quantity 1 it already had, and the strip
    // goes on to that article.
    const std::vector<Caso> casi = {
        {"12345", {"T1|12345"}, ""},
        {"12,500", {"T1|12.5"}, ""},
        {"1.500", {"T1|1.5"}, ""},
        {"123456", {"T1|1"}, "123456"},
    };
    for (const Caso& c : casi) {
        // Emptied so that the list holds only the row confirmed by this case.
        f->LVDocumenti->clear();
        digita(1, "T1");
        quantita(1, c.digitato);
        EXPECT_EQ(righe(f->LVDocumenti, 4), c.righe) << c.digitato;
        EXPECT_EQ(f->txCodArt[1]->text(), c.codiceAperto) << c.digitato;
        if (*c.codiceAperto) {
            EXPECT_EQ(f->txDescrizione->text(), "Lettore");
            EXPECT_EQ(f->txQuantità[1]->text(), "1");
        }
    }
    // On the arrival Enter confirms whatever the box holds.
    digita(0, "T1");
    quantita(0, "123456");
    // The same digits that opened a new article on the document strip are a plain quantity here.
    EXPECT_EQ(righe(f->LVArrivi, 4), (QStringList{"T1|123456"}));
}

TEST_P(RigaArticoloTest, AMissClearsTheStrip) {
    digita(0, "T1");
    // The notice has to be announced before the key press that brings it up.
    msgs.expect("Codice o barcode inesistenti", 0);
    digita(0, "NOPE");
    EXPECT_EQ(f->txCodArt[0]->text(), "");
    EXPECT_EQ(f->lbDesArt[0]->text(), "");
    EXPECT_EQ(f->txQuantità[0]->text(), "");
    EXPECT_EQ(f->cbSpec1[0]->count(), 0);
    // A cancelled association clears it without the notice.
    gAssociaBarcode = true;
    // An empty answer stands for a user who closed the association window without choosing.
    setFinestraNuovoBarcode([](const RichiestaNuovoBarcode&) { return RispostaNuovoBarcode{}; });
    // The count before the key press is the reference: if it has not grown, no notice was shown.
    const qsizetype prima = msgs.shown().size();
    digita(1, "NUOVO");
    EXPECT_EQ(msgs.shown().size(), prima);
    EXPECT_EQ(f->txCodArt[1]->text(), "");
    // Spaces only: Enter writes 1 and nothing is looked up.
    digita(2, "   ");
    // The 1 is written even though no article was found, so a quantity in the box does not prove
    // that the strip holds an article.
    EXPECT_EQ(f->txQuantità[2]->text(), "1");
    EXPECT_EQ(msgs.shown().size(), prima);
}

// The picker the program installs at start-up, from the code box of the
// arrival, the load/unload document and the inventory: the chosen article
// fills the strip as if typed, with the focus on the quantity; a cancel
// leaves the box as it was.
TEST_P(RigaArticoloTest, ADoubleClickInACodeBoxOpensThePicker) {
    registraAreeDelProgramma();
    // Pairs each strip with the tab it sits on; the two indexes do not match.
    const struct {
        int riga;
        int scheda;
    } casi[] = {{0, 1}, {1, 3}, {2, 4}};
    for (const auto& c : casi) {
        SCOPED_TRACE(c.riga);
        const size_t k = static_cast<size_t>(c.riga);
        // The tab is brought to the front first, since the test also checks where the focus ends
        // up.
        QTest::mouseClick(f->TabStrip, Qt::LeftButton, {}, f->TabStrip->tabRect(c.scheda).center());
        // The action on the picker is set up before the double click that opens it, and the lines
        // after the click already read its result.
        quandoSelettore([](frmCercaArticoli& p) { scegliNelSelettore(p, "magl", "T1"); });
        QTest::mouseDClick(f->txCodArt[k], Qt::LeftButton);
        EXPECT_EQ(f->txCodArt[k]->text(), "T1");
        EXPECT_EQ(f->cbSpec1[k]->count(), 2);
        EXPECT_EQ(f->focusWidget(), f->txQuantità[k]);

        // A different code is put in the box, so that a cancel which kept or restored T1 would be
        // noticed.
        f->txCodArt[k]->setText("123456");
        quandoSelettore([](frmCercaArticoli& p) { QTest::mouseClick(p.cmdAnnulla, Qt::LeftButton); });
        QTest::mouseDClick(f->txCodArt[k], Qt::LeftButton);
        EXPECT_EQ(f->txCodArt[k]->text(), "123456");
    }
}

// The movement filter's article: "cerca" keeps the picker with its last
// search, a double click on the box drops it once read.
TEST_P(RigaArticoloTest, TheMovementFilterTakesThePickersArticle) {
    registraAreeDelProgramma();
    QTest::mouseClick(f->TabStrip, Qt::LeftButton, {}, f->TabStrip->tabRect(2).center());
    QTest::mouseClick(f->ckSelArticolo, Qt::LeftButton);
    quandoSelettore([](frmCercaArticoli& p) { scegliNelSelettore(p, "magl", "T1"); });
    QTest::mouseClick(f->cmdCercaArt, Qt::LeftButton);
    EXPECT_EQ(f->txArticolo->text(), "T1");
    EXPECT_EQ(f->lbDescrizione->text(), "Maglia");

    QString ricerca;
    quandoSelettore([&ricerca](frmCercaArticoli& p) {
        // The search text is read before the new search replaces it, which shows what the previous
        // opening left behind.
        ricerca = p.txDesc->text();
        scegliNelSelettore(p, "lett", "123456");
    });
    QTest::mouseDClick(f->txArticolo, Qt::LeftButton);
    EXPECT_EQ(ricerca, "magl");
    EXPECT_EQ(f->txArticolo->text(), "123456");
    EXPECT_EQ(f->lbDescrizione->text(), "Lettore");

    quandoSelettore([&ricerca](frmCercaArticoli& p) {
        ricerca = p.txDesc->text();
        QTest::mouseClick(p.cmdAnnulla, Qt::LeftButton);
    });
    QTest::mouseClick(f->cmdCercaArt, Qt::LeftButton);
    // Empty, although the last search was "lett": the double click before it dropped the picker,
    // so this opening starts anew.
    EXPECT_EQ(ricerca, "");
    EXPECT_EQ(f->txArticolo->text(), "123456");
}

BN_ON_BOTH_ENGINES(RigaArticoloTest);

} // namespace
} // namespace bn::test
