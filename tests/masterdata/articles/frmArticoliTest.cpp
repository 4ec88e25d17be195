/*
 * Exercises the article window and the article picker against a real test database, driving them
 * through their controls and click handlers and then comparing both the widgets and the stored
 * rows. The fixture points the global connection string at the test's database, and each test sets
 * the other globals it needs before it creates a window. Expected message boxes are queued before
 * the action that raises them, because the box is answered while that action is still running.
 * Where a modal window blocks the test, the steps to perform inside it are scheduled on timers
 * beforehand. The cases run from new cards, loading, pricing and saving to the picker, promotions,
 * kits, input limits and variant lists, and the whole suite is instantiated for two database
 * engines.
 */
#include "masterdata/articles/frmArticoli.h"

#include "core/StoreRecord.h"
#include "masterdata/articles/frmCercaArticoli.h"
#include "shell/AreaRights.h"
#include "tests/masterdata/CaselleColonna.h"
#include "tests/masterdata/articles/ArticoliFixture.h"
#include "tests/support/TestClock.h"
#include "widgets/stMultiButton.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <functional>

namespace bn::test {
namespace {

// The window on the test's database, with the settings it reads put back
// afterwards.
class FinestreArticoliTest : public ArticoliTest {
protected:
    // The base fixture prepares the database and may skip or fail; in that case nothing here may
    // touch it, so the method returns early. The extra department carries VAT code 2, which gives
    // the tests a second code besides the one of "Alimentari".
    void SetUp() override {
        ArticoliTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The windows are built without a connection argument and read this global, so it must be
        // set before the first one is created.
        gConnectionString = tdb().connectionString();
        exec(QStringLiteral("INSERT INTO RDC_REPARTI (RP_ID,RP_DESCRIZIONE,RP_CODIVA) VALUES (2,'Ridotta',2)"));
    }
    // The picker is reached through a shared instance, so it is discarded first, while the
    // connection string still names this test's database. The globals are put back even after an
    // early return from SetUp, because their old values were captured before it ran.
    void TearDown() override {
        frmCercaArticoli::scarta();
        gConnectionString = m_conn;
        gClientCatena = m_catena;
        gHideCosti = m_hide;
        gOpAdmin = m_admin;
        gOpSupervisor = m_supervisor;
        gMessaggioInCorso.clear();
        ArticoliTest::TearDown();
    }

    // Looks a child up by type and object name, for controls that are addressed by name here, such
    // as the two radio buttons for markup and margin. A missing name is reported together with the
    // name itself.
    template <class T>
    static T* c(QWidget& w, const char* nome) {
        T* t = w.findChild<T*>(QString::fromLatin1(nome));
        EXPECT_TRUE(t) << nome;
        return t;
    }
    // Chooses an entry by its visible text. When the text is absent findText gives -1, which
    // leaves the combo box with no selection.
    static void scegli(QComboBox* cb, const QString& testo) { cb->setCurrentIndex(cb->findText(testo)); }

    // A card filled through its controls.
    void compila(frmArticoli& f, const QString& codice) {
        f.txCodice->setText(codice);
        f.txDescrizione->setText(QStringLiteral("Farina tipo 00"));
        scegli(f.cbReparti, QStringLiteral("Alimentari"));
        f.txCosto->setText(QStringLiteral("10"));
        // These amounts are chosen to give round results. The price includes 22% VAT, so 14,64 /
        // 1,22 = 12 net; over a cost of 10 that is a markup of 2/10 = 20% and a margin of 2/12 =
        // 16,67%.
        f.txPrezzo->setText(QStringLiteral("14,64"));
    }

private:
    // These initialisers run when the fixture object is constructed, before SetUp, so they hold
    // the values from before the test changed anything. GoogleTest builds a new fixture for each
    // test.
    QString m_conn = gConnectionString;
    bool m_catena = gClientCatena, m_hide = gHideCosti, m_admin = gOpAdmin, m_supervisor = gOpSupervisor;
};

// The variant names decide the layout of the window and the room left for the barcode. Each case
// needs its own window, created after the names are set, since the state is checked straight after
// construction.
TEST_P(FinestreArticoliTest, DidascalieDelleVarianti) {
    struct Caso {
        const char* spec1;
        const char* spec2;
        int barcode;
        bool pannello, secondo;
        const char* nota;
    };
    // The first variant in use takes two characters from the 20 of the barcode and the second
    // takes two more: 20, 18, 16. A second name without a first counts as no variants at all, so
    // the second row expects the same as the first.
    const Caso casi[] = {{"", "", 20, false, false, ""},
                         {"", "colore", 20, false, false, ""},
                         {"taglia", "", 18, true, false, "(escluso taglia)"},
                         {"taglia", "colore", 16, true, true, "(escluso taglia/colore)"}};
    for (const Caso& k : casi) {
        gNomeSpec1 = QString::fromLatin1(k.spec1);
        gNomeSpec2 = QString::fromLatin1(k.spec2);
        frmArticoli f;
        SCOPED_TRACE(k.nota);
        EXPECT_EQ(f.campiColonna().colonna(f.txBarcode)->lunghezza, k.barcode);
        // The window is never shown here, so isVisible would be false for each control. isHidden
        // tells whether the control itself was hidden explicitly.
        EXPECT_EQ(!f.frSpecifiche->isHidden(), k.pannello);
        EXPECT_EQ(!f.picSpec2->isHidden(), k.secondo);
        EXPECT_EQ(f.ckHaDB->isHidden(), k.pannello); // no kits where variants are used
        // The label wraps over lines, so its line breaks are turned into blanks before comparing
        // with the one-line text.
        EXPECT_EQ(f.lbBarcode2->text().replace(QLatin1Char('\n'), QLatin1Char(' ')), QString::fromLatin1(k.nota));
    }
}

// With costs hidden, an ordinary operator loses the cost, the margin choice and the percentage,
// since any of these together with the price would reveal the cost. An administrator keeps them,
// and the selling price stays in both cases.
TEST_P(FinestreArticoliTest, CostiNascostiPerDiritto) {
    gHideCosti = true;
    for (bool admin : {false, true}) {
        gOpAdmin = admin;
        frmArticoli f;
        EXPECT_EQ(f.txCosto->isHidden(), !admin);
        EXPECT_EQ(c<QRadioButton>(f, "opRicMar_1")->isHidden(), !admin);
        EXPECT_EQ(f.txRicMar->isHidden(), !admin);
        EXPECT_FALSE(f.txPrezzo->isHidden());
    }
}

TEST_P(FinestreArticoliTest, UnNuovoArticoloEIlCaricamento) {
    frmArticoli f;
    // A new card.
    EXPECT_EQ(f.txCosto->text(), QStringLiteral("0"));
    // The defaults of an empty card: one purchase unit equals one sales unit, and the department
    // is left unchosen so that the operator has to pick it.
    EXPECT_EQ(f.txUDM_REL->text(), QStringLiteral("1"));
    EXPECT_EQ(f.cbUdmAcq->currentText(), QStringLiteral("pz"));
    EXPECT_EQ(f.cbOfferteSpeciali->currentIndex(), 0);
    EXPECT_EQ(f.cbReparti->currentIndex(), -1);
    EXPECT_FALSE(f.cmdSalva->isEnabled());
    EXPECT_TRUE(f.txCodice->isEnabled());

    // The apostrophes in the code and description check that the load copes with quotes in values.
    Articolo a{QStringLiteral("L'OLIO"), QStringLiteral("800"), QStringLiteral("Olio d'oliva")};
    a.costo = 10;
    a.prezzo = 14.64;
    articolo(a);
    // The stored values differ from what the window would propose by itself: the unit is in
    // capitals while the list has "kg", the VAT code is 2 while the department's is 1, and the
    // ratio is 2 instead of 1.
    exec(QStringLiteral("UPDATE ARTICOLI SET AR_UDM_ACQ='KG', AR_UDM_VEN='pz', AR_REPARTO=1, AR_CODIVA=2, "
                        "AR_UDM_REL=2"));
    // With the percentage fixed the stored amounts still show as stored.
    f.ckBloccaRicMar->setChecked(true);
    // No department has been chosen yet, so the card has no VAT rate to recalculate with while the
    // percentage is fixed, and the window asks for one.
    msgs.expect(QStringLiteral("Indicare l'aliquota IVA"), mb::OK);
    f.txCosto->setText(QStringLiteral("3")); // unsaved changes are dropped without a question
    f.LeggiArticoloSuForm(a.codice);
    EXPECT_EQ(f.txCodice->text(), a.codice);
    EXPECT_FALSE(f.txCodice->isEnabled());
    EXPECT_EQ(f.txCosto->text(), QStringLiteral("10,0000"));
    EXPECT_EQ(f.txPrezzo->text(), QStringLiteral("14,6400"));
    EXPECT_EQ(f.cbIVA->currentData().toInt(), 2); // its own VAT, not the department's
    EXPECT_EQ(f.cbUdmAcq->currentText(), QStringLiteral("kg"));
    EXPECT_EQ(f.txUDM_REL->text(), QStringLiteral("2"));
    // Filling the controls from the database must not count as an edit: saving stays off and, as
    // checked below, no "in progress" message is left behind.
    EXPECT_FALSE(f.cmdSalva->isEnabled());
    EXPECT_TRUE(f.cmdClona->isEnabled());
    EXPECT_TRUE(gMessaggioInCorso.isEmpty());
}

// A load that fails halfway leaves a card that mixes old and new data. Saving it would overwrite
// the article with that mixture, so the save must leave the stored row alone until a load
// succeeds.
TEST_P(FinestreArticoliTest, UnCaricamentoInterrottoNonSiPuoSalvare) {
    articolo({QStringLiteral("A1"), {}, QStringLiteral("Primo")});
    exec(QStringLiteral("UPDATE ARTICOLI SET AR_REPARTO=1, AR_CODIVA=1, AR_UDM_ACQ='pz', AR_UDM_VEN='pz'"));
    exec(QStringLiteral("INSERT INTO ARTSPEC1 (AS1_CODART,AS1_SPEC1) VALUES ('A1','S')"));
    frmArticoli f;
    // The table is renamed only after the window exists, so construction succeeds and just the
    // reading of the variants fails. The message expected below belongs to that failure.
    exec(QStringLiteral("ALTER TABLE ARTSPEC1 RENAME TO ARTSPEC1_VIA"));
    msgs.expect(QStringLiteral("Lettura articolo"), mb::OK);
    f.LeggiArticoloSuForm(QStringLiteral("A1"));
    f.txDescrizione->setText(QStringLiteral("Cambiata"));
    // The handler is called directly, which bypasses the enabled state of the button, so the
    // refusal has to come from the handler itself.
    f.cmdSalva_Click();
    EXPECT_EQ(rows(QStringLiteral("SELECT AR_DESCRIZIONE FROM ARTICOLI")), QStringList{QStringLiteral("Primo")});
    EXPECT_TRUE(f.picBlocca->isHidden());
    exec(QStringLiteral("ALTER TABLE ARTSPEC1_VIA RENAME TO ARTSPEC1"));
    // The next load, or "nuovo", makes the card saveable again.
    f.LeggiArticoloSuForm(QStringLiteral("A1"));
    f.txDescrizione->setText(QStringLiteral("Cambiata"));
    f.cmdSalva_Click();
    EXPECT_EQ(rows(QStringLiteral("SELECT AR_DESCRIZIONE FROM ARTICOLI")), QStringList{QStringLiteral("Cambiata")});
    // The variant row inserted at the start is still the only one after the successful save.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ARTSPEC1")), 1);
}

// Follows the links between cost, price, VAT and percentage. Without the lock the percentage is
// derived from cost and price; with the lock a new price changes the cost instead.
TEST_P(FinestreArticoliTest, PrezzoRicaricoEMargine) {
    frmArticoli f;
    compila(f, QStringLiteral("A1"));
    EXPECT_EQ(f.cbIVA->currentData().toInt(), 1); // proposed by the department
    EXPECT_EQ(f.txRicMar->text(), QStringLiteral("20,00"));
    c<QRadioButton>(f, "opRicMar_1")->setChecked(true);
    // Same cost and price, but the gain is now measured against the net price: (12 - 10) / 12 =
    // 16,67%.
    EXPECT_EQ(f.txRicMar->text(), QStringLiteral("16,67"));
    c<QRadioButton>(f, "opRicMar_0")->setChecked(true);
    f.txRicMar->setText(QStringLiteral("50"));
    // A typed percentage is applied on Enter, so setText alone is not enough and the signal is
    // emitted by hand. A markup of 50% on 10 gives 15 net, and 15 × 1,22 = 18,30.
    emit f.txRicMar->returnPressed();
    EXPECT_EQ(f.txPrezzo->text(), QStringLiteral("18,30"));
    EXPECT_EQ(f.txRicMar->text(), QStringLiteral("50,00"));
    // Fixed percentage: a new price gives a new cost.
    f.ckBloccaRicMar->setChecked(true);
    f.txPrezzo->setText(QStringLiteral("36,60"));
    // The calculation runs backwards here: 36,60 / 1,22 = 30 net, and 30 / 1,5 = 20 of cost.
    EXPECT_EQ(f.txCosto->text(), QStringLiteral("20,0000"));
    // Units propose the ratio; an empty ratio goes back to 1.
    f.ckBloccaRicMar->setChecked(false);
    scegli(f.cbUdmAcq, QStringLiteral("kg"));
    scegli(f.cbUDMVen, QStringLiteral("hg"));
    // One kilogram bought is ten hectograms sold, so the ratio counts sales units per purchase
    // unit.
    EXPECT_EQ(f.txUDM_REL->text(), QStringLiteral("10"));
    f.txUDM_REL->clear();
    EXPECT_EQ(f.txUDM_REL->text(), QStringLiteral("1"));
    // A margin of 100 leaves the price alone.
    c<QRadioButton>(f, "opRicMar_1")->setChecked(true);
    // A margin of 100% would mean dividing the cost by 1 - 1 = 0, so there is no price to compute
    // and the old one remains.
    f.txRicMar->setText(QStringLiteral("100"));
    emit f.txRicMar->returnPressed();
    EXPECT_EQ(f.txPrezzo->text(), QStringLiteral("36,60"));
}

// Takes one article through saving, cloning and deletion. The same window serves each step, so the
// state of the code box shows whether the card is a new one (enabled) or a stored one (disabled).
TEST_P(FinestreArticoliTest, SalvaClonaEdElimina) {
    frmArticoli f;
    // The blanks and small letters are deliberate: the save trims the code and turns it into
    // capitals. The short description, left empty, is filled from the description.
    compila(f, QStringLiteral(" far1 "));
    EXPECT_EQ(gMessaggioInCorso, QStringLiteral("Inserimento/modifica articolo in corso"));
    f.cmdSalva_Click();
    EXPECT_FALSE(f.cmdSalva->isEnabled());
    EXPECT_TRUE(gMessaggioInCorso.isEmpty());
    EXPECT_EQ(f.txCodice->text(), QStringLiteral("FAR1"));
    EXPECT_EQ(rows(QStringLiteral("SELECT AR_CODICE,AR_DESCRIZIONE,AR_DESBREVE,AR_REPARTO,AR_CODIVA,AR_UDM_ACQ FROM "
                                  "ARTICOLI")),
              QStringList{QStringLiteral("FAR1|Farina tipo 00|Farina tipo 00|1|1|pz")});

    f.LeggiArticoloSuForm(QStringLiteral("FAR1"));
    // A clone keeps the data but loses the code, since two articles cannot share one. It can be
    // saved at once, and an empty code is then replaced by a generated one, here "00001".
    f.cmdClona_Click();
    EXPECT_TRUE(f.txCodice->isEnabled());
    EXPECT_TRUE(f.txCodice->text().isEmpty());
    EXPECT_TRUE(f.cmdSalva->isEnabled());
    f.cmdSalva_Click();
    EXPECT_EQ(f.txCodice->text(), QStringLiteral("00001"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ARTICOLI")), 2);

    // A stock row of zero quantity keeps the article.
    exec(QStringLiteral("INSERT INTO MAGAZZINO (MG_CODPV,MG_NUMMAG,MG_CODART,MG_SPECIF1,MG_SPECIF2,MG_Q_ESI) "
                        "VALUES ('NEG1',0,'FAR1','','',0)"));
    f.LeggiArticoloSuForm(QStringLiteral("FAR1"));
    // Messages are expected in the order they appear: first the confirmation, then the refusal
    // because of the stock row. The card stays loaded after the refusal, which is why the code box
    // is still disabled.
    msgs.expect(QStringLiteral("Confermi eliminazione articolo"), mb::Yes);
    msgs.expect(QStringLiteral("L'articolo risulta già movimentato"), mb::OK);
    f.cmdElimina_Click();
    EXPECT_FALSE(f.txCodice->isEnabled());
    f.LeggiArticoloSuForm(QStringLiteral("00001"));
    msgs.expect(QStringLiteral("Confermi eliminazione articolo"), mb::Yes);
    f.cmdElimina_Click();
    EXPECT_TRUE(f.txCodice->isEnabled()); // a new card
    EXPECT_EQ(rows(QStringLiteral("SELECT AR_CODICE FROM ARTICOLI")), QStringList{QStringLiteral("FAR1")});
}

// An article whose VAT code is not its department's is saved as asked, with
// a warning that the sales apply the department's rate; one whose codes
// agree saves without a word.
TEST_P(FinestreArticoliTest, UnaAliquotaDiversaDaQuellaDelRepartoSiSalvaConUnAvviso) {
    frmArticoli f;
    compila(f, QStringLiteral("FAR1"));
    // Choosing the department has already proposed code 1, so the different VAT code must be set
    // after the card is filled.
    f.cbIVA->setCurrentIndex(f.cbIVA->findData(2));
    msgs.expect(QStringLiteral("Attenzione: l'aliquota IVA dell'articolo (IVA 10) è diversa da quella del reparto "
                               "Alimentari (IVA 22). In vendita si applica l'aliquota del reparto."),
                mb::OK);
    f.cmdSalva_Click();
    // The warning only informs: the save button going off shows that the card was stored in spite
    // of it.
    EXPECT_FALSE(f.cmdSalva->isEnabled());
    EXPECT_EQ(rows(QStringLiteral("SELECT AR_REPARTO, AR_CODIVA FROM ARTICOLI")), QStringList{QStringLiteral("1|2")});
    // Back to the department's own code: no warning.
    f.cbIVA->setCurrentIndex(f.cbIVA->findData(1));
    f.cmdSalva_Click();
    EXPECT_EQ(rows(QStringLiteral("SELECT AR_REPARTO, AR_CODIVA FROM ARTICOLI")), QStringList{QStringLiteral("1|1")});
}

// A new article typed and saved with the mouse takes further changes and
// saves again: its own code and barcode are not "another article's".
TEST_P(FinestreArticoliTest, UnNuovoArticoloSalvatoSiSalvaAncora) {
    // One case has a typed code and barcode, the other leaves both empty and gets a generated
    // code. The last field is the start of the stored row, and COALESCE makes an absent barcode
    // read as empty.
    const struct {
        const char* codice;
        const char* barcode;
        const char* salvato;
    } casi[] = {{"far1", "8001", "FAR1|8001"}, {"", "", "00001|"}};
    for (const auto& k : casi) {
        SCOPED_TRACE(k.salvato);
        // Each case expects exactly one row in the table, so the article of the previous case has
        // to go first.
        exec(QStringLiteral("DELETE FROM ARTICOLI"));
        frmArticoli f;
        f.show();
        QTest::keyClicks(f.txCodice, k.codice);
        QTest::keyClicks(f.txBarcode, k.barcode);
        QTest::keyClicks(f.txDescrizione, "Farina");
        scegli(f.cbReparti, QStringLiteral("Alimentari"));
        // A real click is ignored by a disabled button, unlike a direct call of the handler, so
        // this also proves that typing enabled the save.
        QTest::mouseClick(f.cmdSalva, Qt::LeftButton);
        EXPECT_FALSE(f.cmdSalva->isEnabled());
        // The stored article, as a load shows it.
        EXPECT_FALSE(f.txCodice->isEnabled());
        EXPECT_TRUE(f.lbCodVuoto->isHidden());
        for (stMultiButton* b : {f.cmdClona, f.cmdElimina, f.cmdAssociazioniBarcode, f.cmdPrezziPromo})
            EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
        // The keys are added at the end of the existing text, giving "Farina 00". They must also
        // enable the save again on a card that has just been stored.
        QTest::keyClicks(f.txDescrizione, " 00");
        QTest::mouseClick(f.cmdSalva, Qt::LeftButton); // no message
        EXPECT_FALSE(f.cmdSalva->isEnabled());
        EXPECT_EQ(rows(QStringLiteral("SELECT AR_CODICE,COALESCE(AR_BARCODE,''),AR_DESCRIZIONE FROM ARTICOLI")),
                  QStringList{QString::fromLatin1(k.salvato) + QStringLiteral("|Farina 00")});
    }
}

// "ricerca articolo" over unsaved changes asks first, as "nuovo" does.
TEST_P(FinestreArticoliTest, LaRicercaChiedePrimaDiPerdereLeModifiche) {
    articolo({QStringLiteral("A1"), {}, QStringLiteral("Farina di riso")});
    frmArticoli f;
    f.show();
    QTest::keyClicks(f.txDescrizione, "Zucchero");
    // The click on the search button does not return until the picker closes, so the choice is
    // scheduled beforehand and runs in the picker's own event loop. The timer fires once, hence a
    // new call before each search.
    auto scegliDalPicker = [] {
        QTimer::singleShot(0, [] {
            frmCercaArticoli& p = frmCercaArticoli::istanza();
            p.txDesc->setText(QStringLiteral("farina"));
            p.txDesc_LostFocus();
            // With nothing found the picker must still be closed, or the click that opened it
            // would never return and the test would hang.
            if (p.risultati().rowCount() == 0) {
                ADD_FAILURE() << "the picker found nothing";
                p.cmdAnnulla_Click();
                return;
            }
            p.LV->selectionModel()->select(p.risultati().index(0, 0),
                                           QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            p.cmdSeleziona_Click();
        });
    };
    scegliDalPicker();
    // Answering No keeps the typed card although an article was chosen in the picker: the text,
    // the enabled code box and the possible save all survive.
    msgs.expect(QStringLiteral("Ci sono modifiche non salvate"), mb::No);
    QTest::mouseClick(f.cmdCerca, Qt::LeftButton);
    EXPECT_EQ(f.txDescrizione->text(), QStringLiteral("Zucchero"));
    EXPECT_TRUE(f.txCodice->isEnabled());
    EXPECT_TRUE(f.cmdSalva->isEnabled());
    scegliDalPicker();
    msgs.expect(QStringLiteral("Ci sono modifiche non salvate"), mb::Yes);
    QTest::mouseClick(f.cmdCerca, Qt::LeftButton);
    EXPECT_EQ(f.txDescrizione->text(), QStringLiteral("Farina di riso"));
    EXPECT_FALSE(f.txCodice->isEnabled());
    // Nothing unsaved: the chosen article comes without a question.
    scegliDalPicker();
    QTest::mouseClick(f.cmdCerca, Qt::LeftButton);
    EXPECT_EQ(f.txCodice->text(), QStringLiteral("A1"));
}

// For a chain client an ordinary save is refused, while a card with the ckBloccato box ticked may
// be stored. The refused card keeps its contents, so ticking the box afterwards is enough to store
// it.
TEST_P(FinestreArticoliTest, ClienteDiCatena) {
    gClientCatena = true;
    frmArticoli f;
    EXPECT_FALSE(f.ckBloccato->isHidden());
    compila(f, QStringLiteral("CAT1"));
    msgs.expect(QStringLiteral("Funzione non abilitata localmente"), mb::OK);
    f.cmdSalva_Click();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ARTICOLI")), 0);
    // Ticking the box stores the card at once.
    f.ckBloccato->setChecked(true);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ARTICOLI WHERE AR_BLOCCATO<>0")), 1);
    // Loading an article whose flag is set does not save it again.
    const QString umod = rows(QStringLiteral("SELECT AR_UMOD FROM ARTICOLI")).join(QString());
    f.LeggiArticoloSuForm(QStringLiteral("CAT1"));
    EXPECT_TRUE(f.ckBloccato->isChecked());
    EXPECT_FALSE(f.cmdSalva->isEnabled());
    EXPECT_EQ(rows(QStringLiteral("SELECT AR_UMOD FROM ARTICOLI")).join(QString()), umod);
}

// A capital G on the barcode box starts generation for all articles and a K stops it. The first
// article gets a new barcode and the second keeps its own, so the stop takes effect between two
// articles and what was already done remains.
TEST_P(FinestreArticoliTest, GenerazioneInterrottaDaK) {
    for (const char* codice : {"A1", "A2"}) {
        // Each article has its own code as its barcode, and generation replaces such a barcode.
        articolo({QString::fromLatin1(codice), QString::fromLatin1(codice)});
        exec(QStringLiteral("UPDATE ARTICOLI SET AR_REPARTO=1, AR_CODIVA=1, AR_UDM_ACQ='pz', AR_UDM_VEN='pz'"));
    }
    frmArticoli f;
    msgs.expect(QStringLiteral("Genera barcode mancanti per tutti gli articoli?"), mb::Yes, [&] {
        // Typed while the first article is being saved.
        QCoreApplication::postEvent(f.ckBarcode, new QKeyEvent(QEvent::KeyPress, Qt::Key_K, Qt::NoModifier, "k"));
    });
    QKeyEvent g(QEvent::KeyPress, Qt::Key_G, Qt::ShiftModifier, QStringLiteral("G"));
    QCoreApplication::sendEvent(f.ckBarcode, &g);
    EXPECT_EQ(rows(QStringLiteral("SELECT AR_CODICE,AR_BARCODE FROM ARTICOLI ORDER BY AR_CODICE")),
              (QStringList{QStringLiteral("A1|2990000000019"), QStringLiteral("A2|A2")}));
    EXPECT_TRUE(f.ckBarcode->isChecked());
}

// Checks the picker alone first, then the round trip from the picker to an article window and
// back, with an article created on the way.
TEST_P(FinestreArticoliTest, RicercaEAndataERitornoDallaSchedaArticolo) {
    frmArticoli scheda;
    compila(scheda, QStringLiteral("P1"));
    scheda.cmdSalva_Click();
    articolo({QStringLiteral("NASCOSTO"), {}, QStringLiteral("Farina nascosta")});
    exec(QStringLiteral("UPDATE ARTICOLI SET AR_NASCOSTO=1 WHERE AR_CODICE='NASCOSTO'"));

    frmCercaArticoli& p = frmCercaArticoli::istanza();
    auto seleziona = [&p](int riga) {
        p.LV->selectionModel()->select(p.risultati().index(riga, 0),
                                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    };
    // Both descriptions start with "far", but the second article is marked as hidden, so it
    // appears only once the filter box is cleared and the list refreshed: one row, then two.
    p.txDesc->setText(QStringLiteral("far"));
    p.txDesc_LostFocus();
    EXPECT_EQ(p.lsCat->count(), 2); // "tutto" and the department
    EXPECT_EQ(p.risultati().rowCount(), 1);
    p.ckNascondiBloccati->setChecked(false);
    p.cmdAggiorna_Click();
    EXPECT_EQ(p.risultati().rowCount(), 2);

    // Nothing selected: "seleziona" keeps the window; "annulla" gives nothing.
    p.show();
    p.LV->clearSelection();
    p.cmdSeleziona_Click();
    EXPECT_TRUE(p.isVisible());
    seleziona(0);
    p.cmdAnnulla_Click();
    EXPECT_TRUE(p.result().isEmpty());
    EXPECT_FALSE(p.isVisible());

    // Through the article window: the article cloned there is the one handed back.
    QTimer::singleShot(0, &p, [&] {
        p.ckNascondiBloccati->setChecked(true);
        p.cmdAggiorna_Click();
        seleziona(0);
        // Once the picker has put up the article window.
        std::function<void()> nellaScheda = [&] {
            frmArticoli* a = nullptr;
            // The window from the start of the test has the same type, so it is excluded and only
            // a visible one counts. Until one turns up the search is repeated every 10
            // milliseconds.
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* f = qobject_cast<frmArticoli*>(w); f && f != &scheda && f->isVisible()) a = f;
            if (!a) {
                QTimer::singleShot(10, &p, nellaScheda);
                return;
            }
            EXPECT_FALSE(a->cmdEsci->isHidden());
            a->cmdClona_Click();
            a->cmdSalva_Click();
            // Queued before the article window is closed, so that it runs once control is back in
            // the picker, where it finds the clone by its new code and confirms it.
            QTimer::singleShot(0, &p, [&] {
                p.txDesc->setText(QStringLiteral("00001"));
                p.scegliModo(2);
                seleziona(0);
                p.cmdSeleziona_Click();
            });
            a->cmdEsci_Click();
        };
        QTimer::singleShot(10, &p, nellaScheda);
        p.cmdArticoli_Click();
    });
    p.exec();
    EXPECT_EQ(p.result(), QStringLiteral("00001"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ARTICOLI WHERE AR_CODICE='00001' AND "
                                   "AR_DESCRIZIONE='Farina tipo 00'")),
              1);
    EXPECT_FALSE(p.KillFrmArticoli);

    msgs.expect(QStringLiteral("non disponibile"), mb::OK);
    p.cmdDisponibilita_Click();
}

// Walks a promotion through its checks, saving and deletion. The clock is fixed because the
// proposed period depends on the current day: it starts tomorrow and ends the day after.
TEST_P(FinestreArticoliTest, PrezziPromozionali) {
    ClockGuard orologio(QDateTime(QDate(2026, 12, 13), QTime(10, 0)));
    articolo({QStringLiteral("P'1")});
    frmArticoli f;
    f.LeggiArticoloSuForm(QStringLiteral("P'1"));
    f.cmdPrezziPromo_Click();
    EXPECT_FALSE(f.frPrezziPromo->isHidden());
    f.cmdNuovaPromo_Click();
    EXPECT_EQ(f.dpDaData->date(), QDate(2026, 12, 14));
    EXPECT_EQ(f.dpAData->date(), QDate(2026, 12, 15));
    // A new promotion has no price yet, so saving it as proposed is refused. The second attempt
    // has a price but ends a day before it starts; the third starts and ends on the same day and
    // is accepted.
    msgs.expect(QStringLiteral("Il prezzo di promozione deve essere superiore a zero"), mb::OK);
    f.cmdSalvaPromo_Click();
    f.dpAData->setDate(QDate(2026, 12, 13));
    f.txPrezzoPromo->setText(QStringLiteral("2,50"));
    msgs.expect(QStringLiteral("La data di fine promozione non può essere inferiore a quella di inizio"), mb::OK);
    f.cmdSalvaPromo_Click();
    f.dpAData->setDate(QDate(2026, 12, 14)); // one day is a period
    f.cmdSalvaPromo_Click();
    // An ASSERT, because the lines below read the first item, which would be null in an empty
    // list.
    ASSERT_EQ(f.LVPrezzi->topLevelItemCount(), 1);
    const QString id = f.LVPrezzi->topLevelItem(0)->text(0);
    EXPECT_EQ(id, scalar(QStringLiteral("SELECT PP_ID FROM PREZZIPROMO WHERE PP_ARTICOLO=?"), {QStringLiteral("P'1")})
                      .toString());
    EXPECT_EQ(f.LVPrezzi->topLevelItem(0)->text(3), QStringLiteral("2,50"));
    EXPECT_TRUE(f.picDati->isHidden());

    // A refused delete is reported and the list keeps its entry.
    rifiuta(QStringLiteral("PREZZIPROMO"), QStringLiteral("DELETE"));
    f.LVPrezzi->topLevelItem(0)->setSelected(true);
    msgs.expect(QStringLiteral("prezzi promo"), mb::OK);
    f.cmdEliminaPromo_Click();
    EXPECT_EQ(f.LVPrezzi->topLevelItemCount(), 1);
    exec(isSqlite() ? QStringLiteral("DROP TRIGGER RIFIUTA_PREZZIPROMO_DELETE")
                    : QStringLiteral("DROP TRIGGER RIFIUTA_PREZZIPROMO_DELETE ON PREZZIPROMO"));

    // A chain client without "agg.bloccato" neither saves nor deletes.
    gClientCatena = true;
    msgs.expect(QStringLiteral("Funzione non abilitata localmente"), mb::OK);
    f.cmdEliminaPromo_Click();
    msgs.expect(QStringLiteral("Funzione non abilitata localmente"), mb::OK);
    f.cmdSalvaPromo_Click();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PREZZIPROMO")), 1);
    gClientCatena = false;
    // The entry selected earlier is still selected after the refusals, so the delete can simply be
    // repeated.
    f.cmdEliminaPromo_Click();
    EXPECT_EQ(f.LVPrezzi->topLevelItemCount(), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PREZZIPROMO")), 0);
    EXPECT_EQ(blocchi(), 0);
}

// Builds a kit from two components, one found by a pack barcode and one bought in fours, and
// follows the rows from the entry boxes to the list, to the card's totals and to the table.
TEST_P(FinestreArticoliTest, ComponentiDelKit) {
    Articolo uno{QStringLiteral("C1"), QStringLiteral("8001"), QStringLiteral("Uno")};
    uno.costo = 0.8;
    uno.prezzo = 0.9;
    articolo(uno);
    // A second barcode of the same article that stands for a pack of six; looking it up proposes 6
    // as the quantity.
    barcode(QStringLiteral("8006"), QStringLiteral("C1"), QString(), QString(), 6);
    Articolo due{QStringLiteral("C2"), {}, QStringLiteral("Due")};
    due.costo = 10;
    due.rapporto = 4; // bought by four
    articolo(due);
    // The average cost of this store's stock counts over the article's.
    exec(QStringLiteral("INSERT INTO MAGAZZINO (MG_CODPV,MG_NUMMAG,MG_CODART,MG_SPECIF1,MG_SPECIF2,MG_C_MED) "
                        "VALUES ('NEG1',0,'C1','','',1)"));
    frmArticoli f;
    compila(f, QStringLiteral("KIT"));
    f.ckHaDB->setChecked(true);
    EXPECT_TRUE(f.cmdDB->isEnabled());
    emit f.cmdDB->Click();
    EXPECT_EQ(f.txQuaDB->text(), QStringLiteral("0"));
    EXPECT_TRUE(f.picDatiDB->isHidden());

    // Leaving the code box looks the component up: a barcode becomes the
    // article's code with its pack quantity and the article's price.
    f.cmdNuovaRiga_Click();
    EXPECT_FALSE(f.picDatiDB->isHidden());
    EXPECT_FALSE(f.cmdConfermaRiga->isEnabled());
    f.txCodArtDB->setText(QStringLiteral(" 8006 "));
    f.txCodArtDB_LostFocus();
    EXPECT_EQ(f.txCodArtDB->text(), QStringLiteral("C1"));
    EXPECT_EQ(f.lbDesArtDB->text(), QStringLiteral("Uno"));
    EXPECT_EQ(f.txQuaDB->text(), QStringLiteral("6"));
    EXPECT_EQ(f.txPreComp->text(), QStringLiteral("0,9000"));
    EXPECT_TRUE(f.cmdConfermaRiga->isEnabled());
    // A code not found empties the four boxes, and the confirm then wants a code.
    f.txCodArtDB->setText(QStringLiteral("NONCE"));
    msgs.expect(QStringLiteral("Codice o barcode inesistenti"), mb::OK);
    f.txCodArtDB_LostFocus();
    // The joined text is empty only if all four boxes are.
    EXPECT_EQ(f.txCodArtDB->text() + f.lbDesArtDB->text() + f.txQuaDB->text() + f.txPreComp->text(), QString());
    msgs.expect(QStringLiteral("Il codice articolo è obbligatorio"), mb::OK);
    f.cmdConfermaRiga_Click();
    EXPECT_EQ(f.LVDB->topLevelItemCount(), 0);

    // Enters one row the way an operator does. The lookup comes before the quantity and price
    // because it fills both boxes and would overwrite what was typed.
    auto riga = [&](const char* codice, const char* quantita, const char* prezzo) {
        f.cmdNuovaRiga_Click();
        f.txCodArtDB->setText(QString::fromLatin1(codice));
        f.txCodArtDB_LostFocus();
        f.txQuaDB->setText(QString::fromUtf8(quantita));
        f.txPreComp->setText(QString::fromUtf8(prezzo));
        f.cmdConfermaRiga_Click();
    };
    // Refused rows leave the list as it was.
    for (const auto& [quantita, prezzo, avviso] :
         {std::tuple{"0", "1", "La quantità non può essere inferiore a zero"},
          std::tuple{"-1", "1", "La quantità non può essere inferiore a zero"},
          std::tuple{"1", "-0,01", "Il prezzo del componente non può essere inferiore a zero"},
          std::tuple{"1", "abc", "Il campo \"prezzo componente\" accetta soltanto un numero"}}) {
        msgs.expect(QString::fromUtf8(avviso), mb::OK);
        riga("C1", quantita, prezzo);
        EXPECT_EQ(f.LVDB->topLevelItemCount(), 0) << quantita << " " << prezzo;
        EXPECT_TRUE(f.cmdConfermaRiga->isEnabled());
    }
    // The code is found whatever its case and shown as stored. A point is accepted as decimal
    // separator too, and the list shows the Italian form: 0.5 becomes 0,5 and 1234.5 becomes
    // 1.234,5000.
    riga("c1", "2", "1,50");
    riga("C2", "0.5", "1234.5");
    ASSERT_EQ(f.LVDB->topLevelItemCount(), 2);
    auto voce = [&](int i) {
        const QTreeWidgetItem* r = f.LVDB->topLevelItem(i);
        return QStringList{r->text(0), r->text(1), r->text(2), r->text(3)}.join(QLatin1Char('|'));
    };
    EXPECT_EQ(voce(0), QStringLiteral("C1|Uno|2|1,5000"));
    EXPECT_EQ(voce(1), QStringLiteral("C2|Due|0,5|1.234,5000"));
    EXPECT_FALSE(f.cmdConfermaRiga->isEnabled());
    EXPECT_FALSE(f.cmdEliminaRiga->isEnabled());
    // "elimina riga" with nothing selected does nothing.
    f.cmdEliminaRiga_Click();
    EXPECT_EQ(f.LVDB->topLevelItemCount(), 2);

    // A row chosen from the list is changed in place, its code included.
    f.LVDB->setCurrentItem(f.LVDB->topLevelItem(1));
    f.LVDB_Click();
    EXPECT_EQ(f.txQuaDB->text(), QStringLiteral("0,5"));
    EXPECT_FALSE(f.cmdConfermaRiga->isEnabled());
    EXPECT_TRUE(f.cmdEliminaRiga->isEnabled());
    f.txPreComp->setText(QStringLiteral("3"));
    f.txQuaDB->setText(QStringLiteral("1"));
    f.cmdConfermaRiga_Click();
    EXPECT_EQ(voce(1), QStringLiteral("C2|Due|1|3,0000"));
    EXPECT_EQ(f.LVDB->topLevelItemCount(), 2);

    // While the component panel is open its data are not yet part of the card, so the save is
    // refused. Closing the panel carries the totals over to price and cost.
    msgs.expect(QStringLiteral("Confermare i dati dei componenti prima di salvare l'articolo"), mb::OK);
    f.cmdSalva_Click();
    emit f.cmdNascondiDB->Click();
    // The sum of quantity times component price: 2 × 1,50 + 1 × 3,00.
    EXPECT_EQ(f.txPrezzo->text(), QStringLiteral("6,00"));
    EXPECT_EQ(f.txCosto->text(), QStringLiteral("4,50")); // 2 × 1,00 + 1 × 10,00 / 4
    // The cost of a kit follows from its components, so it cannot be typed.
    EXPECT_FALSE(f.txCosto->isEnabled());
    f.cmdSalva_Click();
    EXPECT_EQ(rows(QStringLiteral("SELECT DB_COMPONENTE,DB_QUANTITA,DB_PREZZO FROM DB ORDER BY DB_COMPONENTE")),
              (QStringList{QStringLiteral("C1|2|1.5"), QStringLiteral("C2|1|3")}));

    // A stored kit shows its numbers in the Italian form.
    exec(QStringLiteral("UPDATE DB SET DB_QUANTITA=1.5, DB_PREZZO=2.25 WHERE DB_COMPONENTE='C2'"));
    f.LeggiArticoloSuForm(QStringLiteral("KIT"));
    EXPECT_EQ(voce(1), QStringLiteral("C2|Due|1,5|2,25"));
}

// Each case puts one unacceptable value in a box, tries to save and expects the message naming
// that field, with the number of articles as proof that nothing was stored.
TEST_P(FinestreArticoliTest, LeCaselleRifiutanoCiòCheLaColonnaNonContiene) {
    frmArticoli f;
    compila(f, QStringLiteral("A1"));
    // One long run of digits is cut to one character more than each limit: 21 for the code, 101
    // for the description, 31 for the short one.
    const QString lunga = QString(200, QLatin1Char('8'));
    provaRifiuti(
        msgs,
        {
            {f.txPrezzo, QStringLiteral("abc"), "Il campo \"prezzo (IVA inc.)\" accetta soltanto un numero"},
            {f.txCosto, QStringLiteral("1e5"), "Il campo \"costo (impon.)\" accetta soltanto un numero"},
            {f.txPrezzo, QStringLiteral("1.000.000.000.000.000,00"),
             "Il campo \"prezzo (IVA inc.)\" accetta al massimo 14 cifre prima della virgola"},
            {f.txUDM_REL, QStringLiteral("2 pz"), "Il campo \"rapporto tra UDM\" accetta soltanto un numero"},
            {f.txBarcode, lunga, "Il campo \"barcode\" accetta al massimo 20 caratteri"},
            {f.txCodice, lunga.left(21), "Il campo \"codice articolo\" accetta al massimo 20 caratteri"},
            {f.txDescrizione, lunga.left(101), "Il campo \"descrizione\" accetta al massimo 100 caratteri"},
            {f.txDescBreve, lunga.left(31),
             "Il campo \"descrizione sintetica (per stampa scontrino)\" accetta al massimo 30 caratteri"},
        },
        [&] { f.cmdSalva_Click(); }, [&] { return count(QStringLiteral("SELECT COUNT(*) FROM ARTICOLI")); });
    EXPECT_TRUE(f.cmdSalva->isEnabled());
    // Blanks around a text do not count; the limit is the column's.
    f.txBarcode->setText(QStringLiteral(" ") + lunga.left(20) + QStringLiteral(" "));
    f.cmdSalva_Click();
    EXPECT_EQ(rows(QStringLiteral("SELECT AR_BARCODE FROM ARTICOLI")), QStringList{lunga.left(20)});
}

// Follows the variant list through its filter: which values are listed, which ticks survive a
// refresh and what the save finally writes.
TEST_P(FinestreArticoliTest, ListeDelleVarianti) {
    gNomeSpec1 = QStringLiteral("taglia");
    for (const char* v : {"S", "M", "L"})
        exec(QStringLiteral("INSERT INTO SPEC1 (SP1_ID,SP1_DESCRIZIONE) VALUES (?,?)"),
             {QString::fromLatin1(v), QStringLiteral("taglia ") + QString::fromLatin1(v)});
    articolo({QStringLiteral("MAGLIA")});
    // Three stored variants, of which only "M" matches a value in the table: the comparison is
    // case-sensitive, so "s" is not "S", and "XL" has no value behind it.
    exec(QStringLiteral("INSERT INTO ARTSPEC1 (AS1_CODART,AS1_SPEC1) VALUES ('MAGLIA','s')")); // not "S"
    exec(QStringLiteral("INSERT INTO ARTSPEC1 (AS1_CODART,AS1_SPEC1) VALUES ('MAGLIA','M')"));
    exec(QStringLiteral("INSERT INTO ARTSPEC1 (AS1_CODART,AS1_SPEC1) VALUES ('MAGLIA','XL')")); // value gone
    frmArticoli f;
    f.LeggiArticoloSuForm(QStringLiteral("MAGLIA"));
    ASSERT_EQ(f.LVSpec[0]->topLevelItemCount(), 1); // the load shows only the ticked ones
    EXPECT_EQ(f.LVSpec[0]->topLevelItem(0)->text(0), QStringLiteral("M")); // "s" is not "S"
    EXPECT_EQ(f.LVSpec[0]->topLevelItem(0)->checkState(0), Qt::Checked);
    // Lists the codes in display order with a plus sign after the ticked ones, so that order and
    // ticks are compared together.
    auto codici = [&] {
        QStringList out;
        for (int i = 0; i < f.LVSpec[0]->topLevelItemCount(); ++i)
            out << f.LVSpec[0]->topLevelItem(i)->text(0) +
                       (f.LVSpec[0]->topLevelItem(i)->checkState(0) == Qt::Checked ? "+" : "");
        return out;
    };
    // Clearing the filter brings the other values back, unticked, in
    // description order; a value deleted from the table goes at the next
    // refresh, the ticks of the others stay.
    f.ckSel0->setChecked(false);
    EXPECT_EQ(codici(), (QStringList{"L", "M+", "S"}));
    // Changing the filter only changes the view, so the card does not become unsaved; ticking a
    // value further down does.
    EXPECT_FALSE(f.cmdSalva->isEnabled());
    exec(QStringLiteral("DELETE FROM SPEC1 WHERE SP1_ID='S'"));
    f.ckSel0->setChecked(true);
    EXPECT_EQ(codici(), QStringList{"M+"});
    f.ckSel0->setChecked(false);
    EXPECT_EQ(codici(), (QStringList{"L", "M+"}));
    f.LVSpec[0]->findItems(QStringLiteral("L"), Qt::MatchExactly).first()->setCheckState(0, Qt::Checked);
    EXPECT_TRUE(f.cmdSalva->isEnabled());
    // The article was inserted without a department or units, so these are chosen before it is
    // saved.
    f.cbReparti->setCurrentIndex(f.cbReparti->findText(QStringLiteral("Alimentari")));
    f.cbUdmAcq->setCurrentIndex(f.cbUdmAcq->findText(QStringLiteral("pz")));
    f.cbUDMVen->setCurrentIndex(f.cbUDMVen->findText(QStringLiteral("pz")));
    f.cmdSalva_Click();
    // Values the list does not tick go with the rewrite.
    EXPECT_EQ(rows(QStringLiteral("SELECT AS1_SPEC1 FROM ARTSPEC1 ORDER BY AS1_SPEC1")),
              (QStringList{QStringLiteral("L"), QStringLiteral("M")}));
}

// TEST_P only defines the bodies; this line supplies the engines as parameters, and without it
// none of the tests above would run. It has to follow the fixture, whose name it uses.
BN_ON_BOTH_ENGINES(FinestreArticoliTest);

} // namespace
} // namespace bn::test
