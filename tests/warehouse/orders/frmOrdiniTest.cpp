// The orders window offscreen on both engines through its named controls:
// the rights that open it, the variant-caption layouts and their column
// keys, a supplier order entered, saved, reloaded and deleted, the question
// about unsaved changes and the work-in-progress text, and the proposal
// dialog.
#include "warehouse/orders/frmOrdini.h"

#include "app/StartupServices.h"
#include "base/Clock.h"
#include "core/FormStyle.h"
#include "core/ProgramState.h"
#include "core/SettingsStore.h"
#include "core/StoreRecord.h"
#include "db/DbAccess.h"
#include "db/TableLocks.h"
#include "shell/AreaRegistry.h"
#include "shell/AreaRights.h"
#include "shell/PrintDocument.h"
#include "shell/frmPrintIGrid.h"
#include "tests/support/GuidaSelettore.h"
#include "tests/warehouse/orders/OrdiniFixture.h"
#include "warehouse/orders/FinestreOrdini.h"
#include "warehouse/orders/ImportaOrdine.h"
#include "warehouse/orders/frmPropostaOrdine.h"
#include "sales/CaricaDocumenti.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTabBar>
#include <QTableView>
#include <QTest>

namespace bn::test {
namespace {

// Fixture that lets a test act as the operator: it opens one orders window, presses its controls
// or calls their handlers, then reads back the labels, the row models and the database. SetUp
// points the program's global connection at the test database and leaves only the administrator
// right on. TearDown destroys the window before it puts those globals back. Expected messages are
// queued in msgs before the action that raises them, along with the answer to give. Hooks stand in
// for the dialogs and printers the window would otherwise reach.
class frmOrdiniTest : public OrdiniTest {
protected:
    void SetUp() override {
        OrdiniTest::SetUp();
        // GTEST_SKIP and fatal assertions return only from the function they stand in, so a skip
        // or failure in the base has to be checked here before going on.
        if (IsSkipped() || HasFatalFailure()) return;
        // The order of these five flags is the order in which TearDown ties them back. All five
        // are bool, so a swap would compile and restore the wrong rights.
        m_salvati = {gOpAdmin, gOpSupervisor, gOpIntermediate, gInterOrd, gUtenteFaOrdine};
        m_connessione = gConnectionString;
        gConnectionString = tdb().connectionString();
        gOpAdmin = true;
        gOpSupervisor = gOpIntermediate = gInterOrd = gUtenteFaOrdine = false;
        gMessaggioInCorso.clear();
        registraAreeDelProgramma();
    }
    void TearDown() override {
        // The window goes first, while the test's connection string and rights are still in force.
        finestra.reset();
        frmCercaArticoli::scarta();
        // Tests install lambdas here that capture their own locals by reference, such as a counter
        // or the archive database. Clearing both hooks keeps a later test from calling into a
        // finished one.
        frmOrdini::setMostraProposta({});
        ordini::impostaFinestreOrdini({});
        gConnectionString = m_connessione;
        gMessaggioInCorso.clear();
        std::tie(gOpAdmin, gOpSupervisor, gOpIntermediate, gInterOrd, gUtenteFaOrdine) = m_salvati;
        OrdiniTest::TearDown();
    }
    // The new window is built before the assignment destroys the previous one, so two exist for a
    // moment. After a second call the reference returned by the first dangles and must not be used
    // again.
    frmOrdini& apri(QSize misura = {800, 560}) {
        finestra = std::make_unique<frmOrdini>();
        finestra->resize(misura);
        finestra->show();
        return *finestra;
    }
    // The operator opens the name list and picks the party of the key.
    void scegli(QComboBox& nomi, QComboBox& chiavi, const QString& chiave) {
        // The click matters as much as the choice: the names are read from the database when the
        // list is opened, so without it the search for the key below would find nothing.
        QTest::mouseClick(&nomi, Qt::LeftButton);
        nomi.hidePopup();
        // The two boxes hold the same parties in the same order, one by name and one by key such
        // as kNegozio + "|F2". The row found by key is therefore the row to choose by name, even
        // among equal names.
        const int i = chiavi.findText(chiave);
        ASSERT_GE(i, 0) << chiave;
        nomi.setCurrentIndex(i);
        // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user,
        // so the signal is sent by hand.
        emit nomi.activated(i);
    }
    // Enters one row the way the supplier strip expects it: new row, code, lookup, quantity,
    // confirm. The price is not typed; the lookup brings it.
    void rigaFornitore(frmOrdini& f, const QString& codice, const QString& q) {
        f.cmdNuovaRiga->click();
        f.txCodArt->setText(codice);
        // setText moves no focus, so the handler that looks the article up is called directly. It
        // has to run before the row is confirmed.
        f.txCodArt_LostFocus();
        f.txQuantita->setText(q);
        f.cmdConfermaRiga->click();
    }
    // Saves a picture of the window for a person to look at, in the folder named by BN_PNG_ORDINI.
    // Without that variable it does nothing, and no check depends on it.
    void guarda(QWidget& w, const char* nome) {
        if (!qEnvironmentVariableIsSet("BN_PNG_ORDINI")) return;
        // The program's colours, as start-up sets them.
        const auto colori = std::tuple{gColWindow, gColTextOnWindow, gColButtons};
        std::tie(gColWindow, gColTextOnWindow, gColButtons) = std::tuple{0xBE956A, 0xFFFFFF, 0xAE855A};
        ImpostaStileForm(w);
        std::tie(gColWindow, gColTextOnWindow, gColButtons) = colori;
        w.grab().save(qEnvironmentVariable("BN_PNG_ORDINI") + "/" + nome + ".png");
    }
    // Every caption on show fits its control, measured with its font.
    void didascalieIntere(QWidget& radice) {
        for (QPushButton* b : radice.findChildren<QPushButton*>()) {
            // Only widgets on show are measured, so a caption on another tab or in a closed strip
            // is not covered. A test has to bring each tab up and call this again.
            if (b->isVisible()) {
                EXPECT_LE(QFontMetrics(b->font()).horizontalAdvance(b->text()), b->width())
                    << b->objectName();
            }
        }
        for (QLabel* l : radice.findChildren<QLabel*>()) {
            if (l->isVisible() && !l->text().isEmpty()) {
                // The text is measured as a single line, with one pixel of tolerance.
                EXPECT_LE(QFontMetrics(l->font()).horizontalAdvance(l->text()), l->width() + 1)
                    << l->objectName();
            }
        }
    }
    // Owns the window behind the references that apri returns; they last until the next apri or
    // TearDown.
    std::unique_ptr<frmOrdini> finestra;
    std::tuple<bool, bool, bool, bool, bool> m_salvati;
    QString m_connessione;
};

TEST_P(frmOrdiniTest, TheRightsRuleDecidesWhoOpensTheWindow) {
    struct Caso {
        bool admin, supervisor, intermediate, interOrd, utenteFa;
        bool apre;
    };
    // Administrator, supervisor and gUtenteFaOrdine each open the window alone. gOpIntermediate
    // and gInterOrd do so only together, which is why each also appears alone as a refusal.
    const std::vector<Caso> casi = {
        {true, false, false, false, false, true},   {false, true, false, false, false, true},
        {false, false, true, true, false, true},    {false, false, true, false, false, false},
        {false, false, false, true, false, false},  {false, false, false, false, true, true},
        {false, false, false, false, false, false},
    };
    for (const Caso& c : casi) {
        std::tie(gOpAdmin, gOpSupervisor, gOpIntermediate, gInterOrd, gUtenteFaOrdine) =
            std::tuple{c.admin, c.supervisor, c.intermediate, c.interOrd, c.utenteFa};
        // Queued before creaArea, because the refusal is shown during that call, which then
        // returns null.
        if (!c.apre) msgs.expect("Funzione non abilitata per l'operatore", 0);
        std::unique_ptr<QWidget> w = creaArea(QStringLiteral("ordini"));
        EXPECT_EQ(w != nullptr, c.apre)
            << c.admin << c.supervisor << c.intermediate << c.interOrd << c.utenteFa;
        if (!w) continue;
        auto* f = dynamic_cast<frmOrdini*>(w.get());
        ASSERT_NE(f, nullptr);
        // Opened on the customer orders, both orders new, nothing pending.
        EXPECT_EQ(f->TabStrip->tabData(f->TabStrip->currentIndex()).toString(), "ordiniclienti");
        // Four of the seven cases open a window and each must show 42 and 8 again: opening the
        // window uses up no order number.
        EXPECT_EQ(f->lbNumDoc->text(), "42");
        EXPECT_EQ(f->lbNumDocOrdCli->text(), "8");
        EXPECT_TRUE(f->lbID->text().isEmpty());
        EXPECT_FALSE(f->cmdSalva->isEnabled());
        EXPECT_TRUE(gMessaggioInCorso.isEmpty());
    }
}

// The three layouts of the variant captions, and the column keys written
// anew at every load.
TEST_P(frmOrdiniTest, TheVariantCaptionsShapeListsAndStrips) {
    struct Caso {
        const char* spec1;
        const char* spec2;
        bool col2, col3, assortimento;
        // Each variant column on show takes 1000 twips from the description: 4704 with none, 3704
        // with one, 2704 with both.
        int descrizione; // twips
    };
    for (const Caso& c :
         {Caso{"", "", false, false, false, 4704}, Caso{"colore", "", true, false, false, 3704},
          Caso{"", "taglia", false, true, false, 3704}, Caso{"colore", "taglia", true, true, true, 2704}}) {
        SCOPED_TRACE(std::string(c.spec1) + "/" + c.spec2);
        // The captions are set before apri because the window lays out its lists and strips from
        // them as it opens.
        gNomeSpec1 = c.spec1;
        gNomeSpec2 = c.spec2;
        frmOrdini& f = apri();
        for (QTableView* v : {f.LV, f.LVOrdCli}) {
            EXPECT_EQ(!v->isColumnHidden(2), c.col2);
            EXPECT_EQ(!v->isColumnHidden(3), c.col3);
            EXPECT_TRUE(v->isColumnHidden(6));
            EXPECT_TRUE(v->isColumnHidden(7));
        }
        EXPECT_EQ(!f.cmdAssortimento->isHidden(), c.assortimento);
        // isVisibleTo tells whether the box would show if its strip did. Plain isVisible would be
        // false here for any caption, since the strips have not been opened.
        EXPECT_EQ(f.cbSpec1->isVisibleTo(f.picDati), c.col2);
        EXPECT_EQ(f.cbSpec2Cli->isVisibleTo(f.picDati2), c.col3);
        const QString app = db::NomeEseguibile();
        // Twips through whole pixels.
        EXPECT_NEAR(GetSetting(app, "ListViews", "frmOrdini_LV_2", "").toDouble(), c.descrizione, 30);
        EXPECT_NEAR(GetSetting(app, "ListViews", "frmOrdini_LVOrdCli_3", "").toDouble(), c.col2 ? 1000 : 0,
                    15);
        const double lista = GetSetting(app, "ListViews", "frmOrdini_LV", "").toDouble();
        // The list's own width is the base of the scaling below; with zero the resize would prove
        // nothing.
        ASSERT_GT(lista, 0);
        // A list half as wide again: every visible column too, hidden ones stay 0.
        f.TabStrip->setCurrentIndex(0);
        f.LV->resize(static_cast<int>(lista * 1.5 / 15), f.LV->height());
        // Twips become pixels by dividing by 15: a description of 4704 grown by half gives 4704 *
        // 1.5 / 15 = 470.4 pixels, and the first column 1599 * 1.5 / 15 = 159.9. Three pixels are
        // allowed for rounding.
        EXPECT_NEAR(f.LV->horizontalHeader()->sectionSize(1), c.descrizione * 1.5 / 15, 3);
        EXPECT_NEAR(f.LV->horizontalHeader()->sectionSize(0), 1599 * 1.5 / 15, 3);
        EXPECT_EQ(f.LV->horizontalHeader()->sectionSize(6), 0);
    }
}

TEST_P(frmOrdiniTest, ASupplierOrderIsEnteredSavedReloadedAndDeleted) {
    frmOrdini& f = apri();
    // The window opens on the customer orders, so the supplier tab has to be chosen first. Tab 0
    // is supplier orders, 1 minimum stocks and 2 customer orders.
    f.TabStrip->setCurrentIndex(0);
    EXPECT_TRUE(f.picOrdini->isVisible());
    scegli(*f.cbFornitore, *f.cbCodFor, kNegozio + "|F2");
    EXPECT_EQ(gMessaggioInCorso, "Immissione ordine fornitore in corso");
    rigaFornitore(f, "A1", "10");
    rigaFornitore(f, "B2", "5");
    EXPECT_EQ(f.righeLV.rowCount(), 2);
    // importo is the price of one piece, not the row's total: ten A1 still show 2,00.
    EXPECT_EQ(f.righeLV.riga(0).importo, "2,00");
    EXPECT_EQ(f.lbTotOrd->text(), "27,50");
    guarda(f, "fornitori");
    didascalieIntere(f);
    f.cmdSalva->click();
    // The id label stays empty until the order is stored, so text here is the proof that the save
    // went through.
    const QString id = f.lbID->text();
    ASSERT_FALSE(id.isEmpty());
    EXPECT_EQ(f.lbNumDoc->text(), "42");
    EXPECT_FALSE(f.cmdSalva->isEnabled());
    EXPECT_TRUE(gMessaggioInCorso.isEmpty());
    // Saving the supplier order also raises the article's ordered quantity, MG_Q_ORD, from the
    // rows.
    EXPECT_DOUBLE_EQ(mg("MG_Q_ORD", "A1"), 10);
    // A new order, then the stored one again: its supplier by the stored key.
    f.cmdNuovo->click();
    EXPECT_EQ(f.righeLV.rowCount(), 0);
    EXPECT_EQ(f.lbNumDoc->text(), "43");
    f.LoadOrdine(id.toLongLong());
    EXPECT_EQ(f.righeLV.rowCount(), 2);
    EXPECT_EQ(f.cbCodFor->currentText(), kNegozio + "|F2");
    EXPECT_FALSE(f.cmdSalva->isEnabled());
    EXPECT_TRUE(f.cmdElimina->isEnabled());
    // A row clicked, changed and confirmed in place.
    f.LV_ItemClick(0);
    // A row just taken up has nothing to confirm; the button waits for a change, which the new
    // quantity below makes.
    EXPECT_FALSE(f.cmdConfermaRiga->isEnabled());
    EXPECT_EQ(f.txQuantita->text(), "10");
    f.txQuantita->setText("12");
    f.cmdConfermaRiga->click();
    EXPECT_EQ(f.righeLV.riga(0).quantita, "12");
    f.cmdSalva->click();
    // After this second save the number on screen is 43, not the 42 of the first.
    EXPECT_EQ(f.lbNumDoc->text(), "43");
    // 12 and not 22: saving a stored order again replaces what its row had added to the stock
    // figures instead of adding to it.
    EXPECT_DOUBLE_EQ(mg("MG_Q_ORD", "A1"), 12);
    // 7 answers no and 6 answers yes. The refusal comes first and must leave the quantity at 12;
    // only the second click takes it back to 0.
    msgs.expect("Attenzione! Si desidera veramente annullare", 7);
    f.cmdElimina->click();
    EXPECT_DOUBLE_EQ(mg("MG_Q_ORD", "A1"), 12);
    msgs.expect("Attenzione! Si desidera veramente annullare", 6);
    f.cmdElimina->click();
    EXPECT_DOUBLE_EQ(mg("MG_Q_ORD", "A1"), 0);
    EXPECT_EQ(f.righeLV.rowCount(), 2); // the deleted order stays on show
    // A grey row cannot be opened; an id gone elsewhere changes nothing.
    auto righe = f.righeLV.righe();
    righe[1].evasa = true;
    f.righeLV.imposta(righe);
    msgs.expect("Riga evasa, impossibile modificare", 1);
    f.LV_ItemClick(1);
    // The order was deleted above, so its id is no longer in the database: loading it warns and
    // leaves the two rows on screen.
    msgs.expect("L'ordine è stato eliminato da un'altra postazione", 1);
    f.LoadOrdine(id.toLongLong());
    EXPECT_EQ(f.righeLV.rowCount(), 2);
}

// A customer order sold at the till in part shows what was sold as a grey
// row that cannot be opened, and what is still owed as an open row.
TEST_P(frmOrdiniTest, ACustomerOrderSoldInPartShowsWhatWasSold) {
    // The order is stored directly, without the window, so that the sale below can be made before
    // any window reads it.
    const auto r = ordini::salvaOrdine(conn(), ordine(ordini::TipoOrdine::Cliente, {riga("A1", "3", "5,00")}));
    ASSERT_EQ(r.esito, ordini::EsitoOrdine::Fatto);
    RigaVendita venduta;
    venduta.codice = "A1";
    venduta.quantita = 1;
    {
        db::Transaction t(conn());
        ASSERT_EQ(EvadiOrdineCliente(conn(), static_cast<int32_t>(r.id), {venduta}, Clock::now()), "P");
        t.commit();
    }
    frmOrdini& f = apri();
    f.LoadOrdineCli(r.id);
    // One stored row comes back as two: of three pieces ordered, 2 are still owed on the open row
    // and 1 is sold on the grey one.
    ASSERT_EQ(f.righeLVOrdCli.rowCount(), 2);
    EXPECT_EQ(f.righeLVOrdCli.riga(0).quantita, "2");
    EXPECT_FALSE(f.righeLVOrdCli.riga(0).evasa);
    EXPECT_EQ(f.righeLVOrdCli.riga(1).quantita, "1");
    EXPECT_TRUE(f.righeLVOrdCli.riga(1).evasa);
    EXPECT_EQ(f.righeLVOrdCli.data(f.righeLVOrdCli.index(1, 0), Qt::ForegroundRole).value<QColor>(),
              QColor(0xC0, 0xC0, 0xC0));
    msgs.expect("Riga evasa, impossibile modificare", 1);
    f.LVOrdCli_ItemClick(1);
    // The refused click must not fill the entry strip; the open row clicked next does.
    EXPECT_TRUE(f.txQuaOrdCli->text().isEmpty());
    f.LVOrdCli_ItemClick(0);
    EXPECT_EQ(f.txQuaOrdCli->text(), "2");
}

// The supplier and customer lists are read when the operator opens them,
// not at the window's opening; a stored order reads its own supplier alone,
// chosen by its key, which stays chosen among namesakes once the list is
// opened.
TEST_P(frmOrdiniTest, PartiesAreReadWhenTheirListIsOpenedAndAStoredOrderReadsItsOwn) {
    frmOrdini& f = apri();
    EXPECT_EQ(f.cbFornitore->count(), 0);
    EXPECT_EQ(f.cbCliente->count(), 0);
    // Added while the window is already open, and marked as both supplier and customer, so that
    // both lists can show they are read late.
    exec("INSERT INTO CLIFOR (CF_CODPV, CF_CODICE, CF_COGNOME, CF_ISFOR, CF_ISCLI) VALUES (?, 'F3', 'VERDI', 1, 1)",
         {kNegozio});
    scegli(*f.cbFornitore, *f.cbCodFor, kNegozio + "|F2");
    EXPECT_EQ(f.cbCodFor->count(), 3) << "the supplier added after the opening is there";
    rigaFornitore(f, "A1", "10");
    f.cmdSalva->click();
    const QString id = f.lbID->text();
    ASSERT_FALSE(id.isEmpty());
    QTest::mouseClick(f.cbCliente, Qt::LeftButton);
    f.cbCliente->hidePopup();
    EXPECT_EQ(f.cbCodCli->count(), 2);

    // This replaces the first window, so f is gone from here on; the id was copied out as text
    // beforehand.
    frmOrdini& g = apri();
    g.TabStrip->setCurrentIndex(0);
    g.LoadOrdine(id.toLongLong());
    EXPECT_EQ(g.cbCodFor->count(), 1);
    EXPECT_EQ(g.cbCodFor->currentText(), kNegozio + "|F2");
    EXPECT_EQ(g.cbFornitore->currentText(), "ROSSI SPA");
    QTest::mouseClick(g.cbFornitore, Qt::LeftButton);
    g.cbFornitore->hidePopup();
    EXPECT_EQ(g.cbCodFor->count(), 3);
    // F1 and F2 carry the same name, so the full list has to find the chosen supplier again by
    // key. Searching by name could land on F1.
    EXPECT_EQ(g.cbCodFor->currentText(), kNegozio + "|F2");
    EXPECT_EQ(g.cbFornitore->currentIndex(), g.cbCodFor->currentIndex());
    EXPECT_FALSE(g.cmdSalva->isEnabled()) << "reading the list is no change to the order";
}

TEST_P(frmOrdiniTest, AFailedSaveKeepsTheOrderOnScreenAndWritesNothing) {
    frmOrdini& f = apri();
    struct Caso {
        bool fornitore, memorizzato;
    };
    // Supplier and customer orders, each once as a new order and once as a stored order with a
    // further row. The pointers below pick the matching controls, so one body serves all four
    // cases.
    for (const Caso c : {Caso{true, false}, Caso{true, true}, Caso{false, false}, Caso{false, true}}) {
        SCOPED_TRACE(testing::Message() << "fornitore " << c.fornitore << ", memorizzato " << c.memorizzato);
        const bool forn = c.fornitore;
        QPushButton* salva = forn ? f.cmdSalva : f.cmdSalvaOrdCli;
        QLabel* id = forn ? f.lbID : f.lbIdOrdCli;
        QLabel* numero = forn ? f.lbNumDoc : f.lbNumDocOrdCli;
        QLabel* totale = forn ? f.lbTotOrd : f.lbTotOrdCli;
        QComboBox* chiave = forn ? f.cbCodFor : f.cbCodCli;
        ordini::ModelloRigheOrdine& righe = forn ? f.righeLV : f.righeLVOrdCli;
        const char* inCorso =
            forn ? "Immissione ordine fornitore in corso" : "Immissione ordine cliente in corso";
        // Hides the fixture's riga inside this test: here it types a row into the strip of the
        // order under test.
        auto riga = [&](const QString& codice, const QString& q) {
            if (forn) return rigaFornitore(f, codice, q);
            f.cmdNuovaRigaOrdCli->click();
            f.txCodiceOrdCli->setText(codice);
            f.txCodiceOrdCli_LostFocus();
            f.txQuaOrdCli->setText(q);
            f.cmdConfermaRigaOrdCli->click();
        };
        auto salvaBene = [&] {
            // Saving a customer order ends with the question about printing, answered no here; a
            // supplier order asks nothing.
            if (!forn) msgs.expect("Stampa ordine?", 7);
            salva->click();
        };
        // Takes what the operator sees, party key, total, id, number and rows, as a list of texts,
        // so that one comparison covers the whole order.
        auto schermo = [&] {
            QStringList out{chiave->currentText(), totale->text(), id->text(), numero->text()};
            for (const ordini::RigaOrdine& r : righe.righe())
                out << QStringList{r.codice, r.quantita, r.importo}.join('|');
            return out;
        };
        f.TabStrip->setCurrentIndex(forn ? 0 : 2);
        (forn ? f.cmdNuovo : f.cmdNuovoOrdCli)->click();
        scegli(forn ? *f.cbFornitore : *f.cbCliente, *chiave, kNegozio + (forn ? "|F2" : "|C1"));
        riga("A1", "10");
        riga("B2", "24");
        if (c.memorizzato) {
            salvaBene();
            ASSERT_FALSE(id->text().isEmpty());
            // A further row after the first save gives the stored order something unsaved; without
            // it the save button would be off.
            riga("A1", "3");
        }
        ASSERT_TRUE(salva->isEnabled());
        const QStringList mostrato = schermo();
        // Taken just before the failing save, so that the comparison afterwards shows whether any
        // part of it reached the database.
        const QStringList scritto = questi();

        // The rows' table out of reach: every step of the save must give up.
        exec("ALTER TABLE MOVIMENTI_RIGHE RENAME TO RIGHE_ALTROVE");
        msgs.expect(forn ? "salvataggio ordine fornitore" : "salvataggio ordine cliente", 1);
        salva->click();
        // The table gets its name back before the checks, since the second save needs it.
        exec("ALTER TABLE RIGHE_ALTROVE RENAME TO MOVIMENTI_RIGHE");
        EXPECT_EQ(questi(), scritto);
        EXPECT_EQ(schermo(), mostrato);
        EXPECT_TRUE(salva->isEnabled());
        EXPECT_EQ(gMessaggioInCorso, inCorso);

        // What stayed on screen is the whole order: saved again, it is all stored.
        salvaBene();
        EXPECT_FALSE(salva->isEnabled());
        // As many rows stored as on screen: the failed attempt made the second save neither lose a
        // row nor write one twice.
        EXPECT_EQ(count("SELECT COUNT(*) FROM MOVIMENTI_RIGHE WHERE RV_CODPV=? AND RV_ID=?",
                        {kNegozio, id->text().toLongLong()}),
                  righe.rowCount());
    }
}

TEST_P(frmOrdiniTest, UnsavedChangesAreAskedAboutAndGuardTheArea) {
    frmOrdini& f = apri();
    f.TabStrip->setCurrentIndex(0);
    // No supplier is chosen: a single confirmed row is enough to count as an unsaved change.
    rigaFornitore(f, "A1", "3");
    EXPECT_TRUE(f.cmdSalva->isEnabled());
    EXPECT_EQ(gMessaggioInCorso, "Immissione ordine fornitore in corso");
    // Another tab keeps it; minimum stocks never set it.
    f.TabStrip->setCurrentIndex(1);
    EXPECT_TRUE(f.picScorteMin->isVisible());
    EXPECT_EQ(gMessaggioInCorso, "Immissione ordine fornitore in corso");
    // Answering no keeps the row and the pending text; answering yes below drops both.
    msgs.expect("Ci sono modifiche non salvate", 7);
    f.cmdNuovo_Click();
    EXPECT_EQ(f.righeLV.rowCount(), 1);
    msgs.expect("Ci sono modifiche non salvate", 6);
    f.cmdNuovo_Click();
    EXPECT_EQ(f.righeLV.rowCount(), 0);
    EXPECT_TRUE(gMessaggioInCorso.isEmpty());
    // The customer tab's own text, untranslated for rows; a save without a
    // customer refuses.
    f.TabStrip->setCurrentIndex(2);
    f.cmdNuovaRigaOrdCli->click();
    f.txCodiceOrdCli->setText("B2");
    f.txCodiceOrdCli_LostFocus();
    f.txQuaOrdCli->setText("24");
    f.cmdConfermaRigaOrdCli->click();
    EXPECT_EQ(gMessaggioInCorso, "Immissione ordine cliente in corso");
    msgs.expect("Indicare il cliente", 1);
    f.cmdSalvaOrdCli->click();
    // The refused save kept the row, so choosing the customer is all that is missing.
    scegli(*f.cbCliente, *f.cbCodCli, kNegozio + "|C1");
    msgs.expect("Stampa ordine?", 7);
    f.cmdSalvaOrdCli->click();
    // The 24 typed for B2 are held as 2 in MG_Q_IMP, twelve to one: the stock figure is not in the
    // unit of the row.
    EXPECT_DOUBLE_EQ(mg("MG_Q_IMP", "B2"), 2);
    EXPECT_TRUE(gMessaggioInCorso.isEmpty());
    guarda(f, "clienti");
    didascalieIntere(f);
}

TEST_P(frmOrdiniTest, TheProposalDialogOpensWithItsDefaultsAndFillsTheList) {
    udm("pz", 0);
    stock(kNegozio, "A1", "", "", 4);
    // These figures lead to the 9 expected below. Of 4 in stock 2 are committed, which leaves 2
    // available; reaching the minimum of 10 takes 8, and the increase of 10 per cent makes 8.8,
    // shown as 9 in whole pieces.
    exec("UPDATE MAGAZZINO SET MG_SC_MIN=10, MG_Q_IMP=2 WHERE MG_CODPV=?", {kNegozio});
    frmOrdini& f = apri();
    f.TabStrip->setCurrentIndex(0);
    int aperture = 0;
    // Takes the place of showing the dialog to an operator and runs inside the click on
    // cmdProponiOrdine, so the outcome can be checked right after that click. The defaults are
    // checked at both openings: the 10 typed the first time must not come back.
    frmOrdini::setMostraProposta([&](frmPropostaOrdine& d) {
        ++aperture;
        EXPECT_TRUE(d.opTipo[0]->isChecked());
        EXPECT_EQ(d.txGiorni->text(), "7");
        EXPECT_EQ(d.txAumento->text(), "0");
        EXPECT_EQ(d.cbCat1->currentIndex(), 0);
        EXPECT_EQ(d.cbCodFor->currentIndex(), -1);
        // The caption check skips widgets that are not visible, so the dialog has to be shown
        // first.
        d.show();
        didascalieIntere(d);
        EXPECT_LE(d.width(), 800);
        if (aperture == 1) guarda(d, "proposta");
        if (aperture == 1) {
            d.txAumento->setText("10");
            d.cmdConferma->click();
        } else {
            d.cmdAnnulla->click();
        }
    });
    f.cmdProponiOrdine->click();
    ASSERT_EQ(f.righeLV.rowCount(), 1);
    EXPECT_EQ(f.righeLV.riga(0).quantita, "9");
    EXPECT_TRUE(f.cmdSalva->isEnabled());
    EXPECT_EQ(gMessaggioInCorso, "Immissione ordine fornitore in corso");
    f.cmdProponiOrdine->click();
    EXPECT_EQ(aperture, 2);
    // The second dialog was cancelled, so the list keeps the row of the first proposal.
    EXPECT_EQ(f.righeLV.rowCount(), 1);
}

TEST_P(frmOrdiniTest, MinimumStocksAreListedEditedAndSavedThroughTheGrid) {
    stock(kNegozio, "A1", "", "", 4);
    frmOrdini& f = apri();
    f.TabStrip->setCurrentIndex(1);
    // The grid stays empty until the refresh button is pressed; choosing the tab loads nothing.
    EXPECT_EQ(f.scorte.rowCount(), 0);
    f.txContDes->setText("Magl");
    f.cmdAggiornaListaScorte->click();
    ASSERT_EQ(f.scorte.rowCount(), 1);
    // Column 6 holds the minimum stock. It takes the decimal comma as typed, and the value is
    // written as 2.5.
    EXPECT_TRUE(f.scorte.setData(f.scorte.index(0, 6), "2,5", Qt::EditRole));
    EXPECT_TRUE(f.cmdSalvaScorte->isEnabled());
    // An edited minimum stock turns on its own save button but leaves the pending text alone,
    // which belongs to the orders.
    EXPECT_TRUE(gMessaggioInCorso.isEmpty());
    f.cmdSalvaScorte->click();
    EXPECT_FALSE(f.cmdSalvaScorte->isEnabled());
    EXPECT_DOUBLE_EQ(mg("MG_SC_MIN", "A1"), 2.5);
    guarda(f, "scorte");
}

TEST_P(frmOrdiniTest, WindowsNotThereYetSayItAndTheImportTakesKnownRows) {
    frmOrdini& f = apri();
    f.TabStrip->setCurrentIndex(0);
    // Without the program's searches installed, the window says so.
    ordini::impostaFinestreOrdini({});
    msgs.expect("non ancora disponibile", 1);
    f.cmdCerca->click();
    EXPECT_TRUE(f.lbID->text().isEmpty());
    // A fake archive search: cancelled, then an order chosen.
    ordini::impostaFinestreOrdini({{}, {}, [](QWidget*) { return ordini::SceltaOrdineEsterno{}; }, {}});
    rigaFornitore(f, "A1", "1");
    // Answering yes gives up the row just entered, so the list is empty even though the search is
    // then cancelled.
    msgs.expect("Ci sono modifiche non salvate", 6);
    f.cmdCercaOrdineEsterno->click();
    EXPECT_EQ(f.righeLV.rowCount(), 0); // a new, empty order
    // The archive is an SQLite file whichever engine the test itself runs on.
    TestDatabase archivio{Engine::SQLite};
    {
        auto c = archivio.connect();
        db::UpgradeContext ctx;
        ctx.codPV = kNegozio;
        ASSERT_TRUE(db::schema::prepareDatabase(*c, ctx).ok);
        // The order carries a supplier name but no supplier key, so the import can match it only
        // by name.
        c->execute(
            "INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_ID, TV_TIPODOC, TV_CAUSALE, TV_COGNOME, TV_NOME) "
            "VALUES (?, 3, 'O', 'OR', 'ROSSI', 'SPA')",
            {kNegozio});
        c->execute("INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_CODART, RV_QUANTITA, RV_COSTO, "
                   "RV_TIPO) "
                   "VALUES (?, 3, 1, 'A1', 4, 3, 'A'), (?, 3, 2, 'XX', 1, 1, 'A')",
                   {kNegozio, kNegozio});
    }
    ordini::impostaFinestreOrdini({{},
                                   {},
                                   [&](QWidget*) {
                                       // The connection is shared with the choice that carries it,
                                       // so it stays open after the lambda returns, while the
                                       // window reads the order.
                                       auto c = std::make_shared<db::Connection>();
                                       c->open(ordini::stringaArchivio(archivio.folder() + "banconova.db"));
                                       return ordini::SceltaOrdineEsterno{"3", c};
                                   },
                                   {}});
    msgs.expect("L'articolo 'XX' non esiste localmente", 1);
    f.cmdCercaOrdineEsterno->click();
    ASSERT_EQ(f.righeLV.rowCount(), 1);
    // The price is the archive's cost of 3, not the 2,00 that A1 has locally. The row with XX is
    // left out after its message.
    EXPECT_EQ(f.righeLV.riga(0).importo, "3,00");
    // An imported order counts as new: it has no id, can be saved and cannot be deleted.
    EXPECT_TRUE(f.lbID->text().isEmpty());
    EXPECT_TRUE(f.cmdSalva->isEnabled());
    EXPECT_FALSE(f.cmdElimina->isEnabled());
    EXPECT_EQ(f.cbCodFor->currentText(), kNegozio + "|F1"); // the first supplier of that name
}

// The picker start-up installs, from the code box of both strips: the chosen
// article is looked up as if typed, and on the supplier strip the first
// variant list without a choice takes the focus.
TEST_P(frmOrdiniTest, ADoubleClickInACodeBoxOpensThePicker) {
    const QString nomeSpec1 = gNomeSpec1;
    gNomeSpec1 = "taglia";
    spec1("S", "Small");
    spec1("M", "Medium");
    // Two variants for A1, so that none can be taken for granted and the list has to ask by taking
    // the focus.
    artSpec1("A1", "S");
    artSpec1("A1", "M");
    frmOrdini& f = apri();
    f.TabStrip->setCurrentIndex(0);
    f.cmdNuovaRiga->click();
    // Set up before the double-click, because the picker opens and is answered while the
    // double-click is still being handled.
    quandoSelettore([](frmCercaArticoli& p) { scegliNelSelettore(p, "magl", "A1"); });
    QTest::mouseDClick(f.txCodArt, Qt::LeftButton);
    EXPECT_EQ(f.txCodArt->text(), "A1");
    EXPECT_EQ(f.lbDesArt->text(), "Maglia");
    EXPECT_EQ(f.txPrezzo->text(), "2,00");
    EXPECT_EQ(f.cbSpec1->count(), 2);
    // focusWidget gives the child the window would focus, so the check holds even if the offscreen
    // window is not the active one.
    EXPECT_EQ(f.focusWidget(), f.cbSpec1);
    f.cbSpec1->hidePopup();

    f.TabStrip->setCurrentIndex(2);
    f.cmdNuovaRigaOrdCli->click();
    quandoSelettore([](frmCercaArticoli& p) { scegliNelSelettore(p, "calz", "B2"); });
    QTest::mouseDClick(f.txCodiceOrdCli, Qt::LeftButton);
    EXPECT_EQ(f.txCodiceOrdCli->text(), "B2");
    EXPECT_EQ(f.txDescrizioneOrdCli->toPlainText(), "Calze");
    // Cancelled: the box keeps its code.
    quandoSelettore([](frmCercaArticoli& p) { QTest::mouseClick(p.cmdAnnulla, Qt::LeftButton); });
    QTest::mouseDClick(f.txCodiceOrdCli, Qt::LeftButton);
    EXPECT_EQ(f.txCodiceOrdCli->text(), "B2");
    // The caption is a program global and is put back to what it was at the start of the test.
    gNomeSpec1 = nomeSpec1;
}

// The window fits the area an 800x600 screen leaves under the toolbar, with
// the entry strips open.
TEST_P(frmOrdiniTest, FitsASmallScreenWithItsStripsOpen) {
    // With both captions set the strips and lists show all their variant controls, the widest
    // case.
    gNomeSpec1 = "colore";
    gNomeSpec2 = "taglia";
    frmOrdini& f = apri({790, 480});
    for (int tab : {0, 1, 2}) {
        f.TabStrip->setCurrentIndex(tab);
        if (tab == 0) f.cmdNuovaRiga->click();
        if (tab == 2) f.cmdNuovaRigaOrdCli->click();
        // The minimum size hint is what the layout demands, so it also shows a content that has
        // outgrown the window. Tabs 0 and 2 are measured with their entry strips open.
        EXPECT_LE(f.minimumSizeHint().width(), 790) << tab;
        EXPECT_LE(f.minimumSizeHint().height(), 480) << tab;
        didascalieIntere(f);
        guarda(f, tab == 0 ? "fornitori-790x480" : tab == 1 ? "scorte-790x480" : "clienti-790x480");
    }
}

// The list of ordered articles prints at once with its title and the
// variant captions as headers; a distributor's supplier prints on its form.
TEST_P(frmOrdiniTest, TheListOfOrderedArticlesAndTheDistributorsFormPrint) {
    gNomeSpec1 = "colore";
    // The program is told of one installed printer and the preview is swallowed, so the list
    // prints with nobody at the screen. The printer is the program's current one, sent to a PDF
    // file.
    setInstalledPrinterCountHook([] { return 1; });
    setPreviewHook([](PrintDocument&) {});
    QPrinter& printer = currentPrinter();
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString pdf = gDataPath + "impegni.pdf";
    printer.setOutputFileName(pdf);
    ASSERT_EQ(ordini::salvaOrdine(conn(), ordine(ordini::TipoOrdine::Cliente, {riga("A1", "2", "1")})).esito,
              ordini::EsitoOrdine::Fatto);
    frmOrdini& f = apri();
    f.cmdListaImpegni->click();
    // The printed text is read back with the external tool pdftotext. The layout option keeps
    // words of one line together, which the header checks rely on.
    QProcess p;
    p.start("pdftotext", {"-layout", pdf, "-"});
    p.waitForFinished(30000);
    const QString testo = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(testo.contains("Articoli in ordine al " + Clock::today().toString("dd/MM/yyyy"))) << testo;
    EXPECT_TRUE(testo.contains("colore")) << testo;
    EXPECT_TRUE(testo.contains("A1 desc")) << testo;
    // TearDown does not know about the print window or these two hooks, so the test drops them
    // itself.
    frmPrintIGrid::scaricaIstanza();
    setInstalledPrinterCountHook({});
    setPreviewHook({});

    // The supplier's code and the setting are both in place before the second window is opened.
    exec("UPDATE CLIFOR SET CF_CODICE='1LOGISTA' WHERE CF_CODICE='F2'");
    ini("CONFIG", "MODULOLOGISTA", "1");
    const QString modulo = gDataPath + "modulo.pdf";
    // The form has its own printer, so it goes to a second PDF through its own hook.
    frmOrdini::setStampanteModulo([&](QPrinter& pr) {
        pr.setOutputFormat(QPrinter::PdfFormat);
        pr.setOutputFileName(modulo);
    });
    f.close();
    frmOrdini& g = apri();
    g.TabStrip->setCurrentIndex(0);
    scegli(*g.cbFornitore, *g.cbCodFor, kNegozio + "|1LOGISTA");
    // The quantity prints in two parts of three characters: 12,5 becomes " 12" for the whole
    // pieces and "500" for the thousandths.
    rigaFornitore(g, "A1", "12,5");
    g.cmdSalva->click();
    ASSERT_TRUE(g.cmdRistampa->isEnabled());
    g.cmdRistampa->click();
    frmOrdini::setStampanteModulo({});
    p.start("pdftotext", {"-layout", modulo, "-"});
    p.waitForFinished(30000);
    const QString form = QString::fromUtf8(p.readAllStandardOutput());
    // Code "  A1" and quantity " 12" "500", character by character.
    EXPECT_TRUE(form.contains(QRegularExpression("A\\s+1\\s+1\\s+2\\s+5\\s+0\\s+0"))) << form;
    // The ordinary heading must be missing, which shows the form replaced the usual print and was
    // not added to it.
    EXPECT_FALSE(form.contains("ORDINE A FORNITORE"));
}

// With no open customer order (the only one sold at the till) the list
// still prints its title and its headers, not a blank page.
TEST_P(frmOrdiniTest, TheListOfOrderedArticlesPrintsItsHeadWhenEmpty) {
    setInstalledPrinterCountHook([] { return 1; });
    setPreviewHook([](PrintDocument&) {});
    QPrinter& printer = currentPrinter();
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString pdf = gDataPath + "impegni-vuota.pdf";
    printer.setOutputFileName(pdf);
    const auto r = ordini::salvaOrdine(conn(), ordine(ordini::TipoOrdine::Cliente, {riga("A1", "2", "1")}));
    ASSERT_EQ(r.esito, ordini::EsitoOrdine::Fatto);
    // Every store's orders are listed: the other store's is sold for the
    // length of the print.
    exec("UPDATE MOVIMENTI_TESTATE SET TV_STATO='E' WHERE TV_TIPODOC='C'");
    frmOrdini& f = apri();
    f.cmdListaImpegni->click();
    // Only the other store's orders are opened again; the one stored by this test stays marked as
    // sold.
    exec("UPDATE MOVIMENTI_TESTATE SET TV_STATO=NULL WHERE TV_TIPODOC='C' AND TV_CODPV='NEG2'");
    frmPrintIGrid::scaricaIstanza();
    setInstalledPrinterCountHook({});
    setPreviewHook({});
    QProcess p;
    p.start("pdftotext", {"-layout", pdf, "-"});
    p.waitForFinished(30000);
    const QString testo = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(testo.contains("Articoli in ordine al " + Clock::today().toString("dd/MM/yyyy"))) << testo;
    // The headers must follow one another on a line. The pattern stops at "quantit", so the last
    // letter does not matter.
    EXPECT_TRUE(testo.contains(QRegularExpression("codice\\s+descrizione\\s+quantit"))) << testo;
    EXPECT_FALSE(testo.contains("A1")) << testo;
}

// A TEST_P body runs only once it is instantiated; this line does so for the tests above, on both
// database engines.
BN_ON_BOTH_ENGINES(frmOrdiniTest);

} // namespace
} // namespace bn::test
