// The article window's tools: the category editors, the special offers,
// and the windows of other areas.
#include "masterdata/articles/FinestreArticoli.h"
#include "masterdata/articles/frmArticoli.h"
#include "masterdata/articles/frmGruppiOfferta.h"

#include "components/tabulix/frmTable.h"
#include "components/tabulix/ScreenField.h"
#include "components/tabulix/bnvTblMngNL.h"
#include "core/StoreRecord.h"
#include "db/TableLocks.h"
#include "shell/frmLocked.h"
#include "tests/masterdata/articles/ArticoliFixture.h"
#include "widgets/stMultiButton.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>

#include <functional>
#include <memory>

namespace bn::test {
namespace {

// Opens real windows, which take their connection and settings from globals. SetUp points those at
// the test database and TearDown puts the earlier values back, so that later suites are not
// affected.
class StrumentiArticoliTest : public ArticoliTest {
protected:
    void SetUp() override {
        ArticoliTest::SetUp();
        // Google Test does not leave a derived SetUp when the base one skips or fails, so this has
        // to return by itself before using a database that may not be there.
        if (IsSkipped() || HasFatalFailure()) return;
        gConnectionString = tdb().connectionString();
        // These two names turn up in the editors' titles, which EditorDelleCategorie checks.
        gNomeCatMer1 = QStringLiteral("Gruppo");
        gNomeCatMer2 = QStringLiteral("Linea");
        // The editors' shared connection string, as start-up sets it.
        m_editori = tabulix::bnvTblMngNL().ConnectionString();
        // Set through a temporary editor; the value outlives it because all editors share the
        // string.
        tabulix::bnvTblMngNL().setConnectionString(tdb().connectionString());
        exec(QStringLiteral("INSERT INTO CATMER1 (CM1_CODICE,CM1_DESCRIZIONE) VALUES ('P','Pasta')"));
        exec(QStringLiteral("INSERT INTO CATMER1 (CM1_CODICE,CM1_DESCRIZIONE) VALUES ('V','Vino')"));
    }
    void TearDown() override {
        gConnectionString = m_conn;
        gRistorazione = m_ristorazione;
        gClientCatena = m_catena;
        gNomeCatMer1 = m_cat1;
        gNomeCatMer2 = m_cat2;
        gMessaggioInCorso.clear();
        // Drops the handler a test may have installed. The one in FinestreDiAltreAree refers to a
        // local variable, so it must not outlive that test.
        setFinestraBuoniSconto({});
        tabulix::bnvTblMngNL().setConnectionString(m_editori);
        ArticoliTest::TearDown();
    }
    // Runs `passi` on the modal window once it is up.
    static void quandoModale(std::function<void(QWidget&)> passi) {
        // Call this before the action that opens the window: that action blocks in the window's
        // own event loop, and the timers started here fire inside it. The shared pointers let the
        // step post itself again after this function has returned.
        auto prova = std::make_shared<std::function<void()>>();
        auto tentativi = std::make_shared<int>(0);
        *prova = [passi, prova, tentativi] {
            // A window can be the active modal one before it is shown, so visibility is checked
            // too.
            if (QWidget* w = QApplication::activeModalWidget(); w && w->isVisible()) {
                passi(*w);
                return;
            }
            // Gives up after 500 tries at 10 ms, about five seconds, and records a failure rather
            // than polling for good.
            if (++*tentativi > 500) {
                ADD_FAILURE() << "no modal window";
                return;
            }
            QTimer::singleShot(10, *prova);
        };
        QTimer::singleShot(0, *prova);
    }

private:
    // Initialised when the fixture is constructed, before SetUp changes the globals, so these hold
    // the values to restore. m_editori is filled in SetUp instead.
    QString m_conn = gConnectionString;
    bool m_ristorazione = gRistorazione, m_catena = gClientCatena;
    QString m_cat1 = gNomeCatMer1, m_cat2 = gNomeCatMer2;
    QString m_editori;
};

// The printer field belongs to level 1 with gRistorazione on. The other two cases each change one
// of those conditions and must not get it.
TEST_P(StrumentiArticoliTest, EditorDelleCategorie) {
    struct Caso {
        int livello;
        bool ristorazione;
        bool stampante; // the printer shown as a drop-down list
    } casi[] = {{1, true, true}, {1, false, false}, {2, true, false}};
    for (const Caso& c : casi) {
        gRistorazione = c.ristorazione;
        tabulix::bnvTblMngNL editor;
        ASSERT_TRUE(articoli::impostaEditorCategorie(editor, c.livello, QIcon()));
        EXPECT_EQ(editor.DialogTitle(), c.livello == 1 ? QStringLiteral("Gestione tabella Gruppo")
                                                       : QStringLiteral("Gestione tabella Linea"));
        tabulix::ScreenFields& campi = editor.getScreenFields();
        // Item counts from 1: code, description, a hidden field, then the one that may hold the
        // printer.
        EXPECT_EQ(campi.Item(1).Description, QStringLiteral("codice"));
        EXPECT_EQ(campi.Item(2).Description, QStringLiteral("descrizione"));
        EXPECT_FALSE(campi.Item(3).Visible);
        const tabulix::ScreenField& quarto = campi.Item(4);
        if (c.stampante) {
            EXPECT_TRUE(quarto.Visible);
            EXPECT_EQ(quarto.Description, QStringLiteral("stampante associata"));
            EXPECT_EQ(quarto.ConnectTable, QStringLiteral("PRINTERS"));
            EXPECT_EQ(quarto.ConnectType, tabulix::ctCombo);
        } else {
            EXPECT_NE(quarto.ConnectTable, QStringLiteral("PRINTERS")) << c.livello;
            // For level 1 without the printer the field has to be hidden; for level 2 the test
            // just requires that it is not tied to PRINTERS.
            if (c.livello == 1) {
                EXPECT_FALSE(quarto.Visible);
            }
        }
    }
}

TEST_P(StrumentiArticoliTest, CategorieRilette) {
    frmArticoli f;
    f.cbCat1->setCurrentIndex(f.cbCat1->findText(QStringLiteral("Vino"), Qt::MatchStartsWith));
    // Stops here if Vino was not found; otherwise the selection check below would prove nothing.
    ASSERT_GE(f.cbCat1->currentIndex(), 0);
    // Another category added while the editor is open; the selection stays.
    quandoModale([this](QWidget& w) {
        exec(QStringLiteral("INSERT INTO CATMER1 (CM1_CODICE,CM1_DESCRIZIONE) VALUES ('A','Acqua')"));
        w.close();
    });
    // Returns once the modal editor is closed, so the list has been reloaded by the next line.
    f.cmdBrowse1->Click();
    ASSERT_EQ(f.cbCat1->count(), 3);
    // Acqua sorts first and moves Vino from index 1 to 2. The selection therefore has to be
    // restored by value, as keeping the index would select Pasta.
    EXPECT_TRUE(f.cbCat1->itemText(0).startsWith(QStringLiteral("Acqua")));
    EXPECT_TRUE(f.cbCat1->currentText().startsWith(QStringLiteral("Vino")));
    EXPECT_EQ(blocchi(), 0);

    // A chain client may not change the tables here.
    gClientCatena = true;
    msgs.expect(QStringLiteral("Funzione non abilitata localmente"), 1);
    // No steps are scheduled for a modal window here: the click has to end with the message alone.
    f.cmdBrowse2->Click();
}

// The category editor's writes wait for the category table's lock: with
// another workstation holding it, giving up the wait stores nothing.
TEST_P(StrumentiArticoliTest, CategorieScritteSottoBlocco) {
    // This run acts as PC1, so the lock row inserted for PC2 counts as another workstation's.
    db::setComputerNameOverride(QStringLiteral("PC1"));
    // Shortens the pause between lock attempts to keep the test quick; it is set to 0.8 again
    // below.
    frmLocked::setPausaTentativi(0.05f);
    exec(QStringLiteral("INSERT INTO LOCKS (COMPUTER, TABELLA) VALUES ('PC2','CATMER1')"));
    frmArticoli f;
    bool attesa = false;
    quandoModale([&](QWidget& w) {
        auto* e = qobject_cast<tabulix::frmTable*>(&w);
        ASSERT_TRUE(e);
        e->cmdNuovo_Click();
        // Finds the boxes by column key and control type. Code and description get their texts and
        // the other boxes get 0, so that no empty number stops the save before it reaches the
        // lock.
        for (const auto& c : e->controlli()) {
            const char* valore = c.key == QLatin1String("CM1_CODICE")        ? "A"
                                 : c.key == QLatin1String("CM1_DESCRIZIONE") ? "Acqua"
                                                                               : nullptr;
            // The loyalty figures as numbers, whatever box the engine's type gives them.
            const QString tipo = c.tipo == tabulix::EditorCampi::Tipo::Text           ? QStringLiteral("Text")
                                 : c.tipo == tabulix::EditorCampi::Tipo::NumericText  ? QStringLiteral("NumericText")
                                 : c.tipo == tabulix::EditorCampi::Tipo::CurrencyText ? QStringLiteral("CurrencyText")
                                                                                      : QString();
            QLineEdit* box = tipo.isEmpty() ? nullptr : e->casella(tipo, c.indice);
            if (!box) continue;
            box->setText(valore ? QString::fromLatin1(valore) : QStringLiteral("0"));
            // setText moves no focus, so the handler that normally runs on leaving the box is
            // called by hand.
            e->LostFocus(c.tipo, c.indice);
        }
        // Has to be scheduled before OK is pressed, because cmdOK_Click blocks while it waits for
        // the lock. The timer fires during that wait, notes that the lock window is up and presses
        // its button to give up.
        QTimer::singleShot(200, [&] {
            attesa = frmLocked::attivo() != nullptr;
            if (attesa) frmLocked::attivo()->Command1->click();
        });
        e->cmdOK_Click();
        w.close();
    });
    // Answers whatever messages follow the abandoned save without fixing their texts; they are
    // printed if the check on attesa fails.
    msgs.answerAll(1);
    f.cmdBrowse1->Click();
    // Both overrides are undone before the checks, so a failed check cannot leave them set for
    // later tests.
    frmLocked::setPausaTentativi(0.8f);
    db::setComputerNameOverride(QString());
    EXPECT_TRUE(attesa) << msgs.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CATMER1 WHERE CM1_CODICE='A'")), 0);
    // Looks for PC1 alone, since PC2's row is still there by design.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM LOCKS WHERE COMPUTER='PC1'")), 0);
}

TEST_P(StrumentiArticoliTest, OfferteRiletteDopoLaFinestra) {
    exec(QStringLiteral("INSERT INTO OFFERTESPECIALI (OS_CODICE,OS_DESCRIZIONE,OS_TIPO,OS_QUANTITA,"
                        "OS_QUANTITA_PAGATA,OS_SCONTO) VALUES (2,'3 per 2','Q',3,2,0)"));
    frmArticoli f;
    // Selects by the offer's code, kept as item data, not by its position or text.
    f.cbOfferteSpeciali->setCurrentIndex(f.cbOfferteSpeciali->findData(2));
    // A new offer made in the window shows in the list; the article's group stays chosen.
    quandoModale([](QWidget& w) {
        auto* o = qobject_cast<frmOfferteSpeciali*>(&w);
        ASSERT_TRUE(o);
        o->cmdNuovo->Click();
        o->txDescrizione->setText(QStringLiteral("5 per 4"));
        o->txQuantita->setText(QStringLiteral("5"));
        o->txQuantitaPagata->setText(QStringLiteral("4"));
        o->cmdSalva->Click();
        o->cmdFine->Click();
    });
    f.cmdOfferteSpeciali_Click();
    // The entry with code 0, the offer already stored and the new one. The chosen offer is still 2
    // after the reload.
    ASSERT_EQ(f.cbOfferteSpeciali->count(), 3);
    EXPECT_EQ(f.cbOfferteSpeciali->currentData().toInt(), 2);
    EXPECT_EQ(f.cbOfferteSpeciali->itemData(0).toInt(), 0);
    EXPECT_TRUE(f.cmdSalva->isEnabled());

    // The group deleted meanwhile: no entry chosen.
    quandoModale([this](QWidget& w) {
        exec(QStringLiteral("DELETE FROM OFFERTESPECIALI WHERE OS_CODICE=2"));
        w.close();
    });
    f.cmdOfferteSpeciali_Click();
    EXPECT_EQ(f.cbOfferteSpeciali->count(), 2);
    // With offer 2 gone the selection is cleared, not moved to a neighbouring entry that the user
    // did not pick.
    EXPECT_EQ(f.cbOfferteSpeciali->currentIndex(), -1);
}

TEST_P(StrumentiArticoliTest, FinestreDiAltreAree) {
    frmArticoli f;
    // One message for each of the two buttons, as no handler has been registered for their windows
    // yet.
    msgs.expect(QStringLiteral("Funzione non ancora disponibile"), 1)
        .expect(QStringLiteral("Funzione non ancora disponibile"), 1);
    f.cmdBuoniSconto->Click();
    f.cmdImportaArticoli->Click();
    QWidget* genitore = nullptr;
    // Once a handler is registered, the same button calls it with the form as parent and shows no
    // message.
    setFinestraBuoniSconto([&](QWidget* p) { genitore = p; });
    f.cmdBuoniSconto->Click();
    EXPECT_EQ(genitore, &f);
}

// Runs each test above once per database engine.
BN_ON_BOTH_ENGINES(StrumentiArticoliTest);

} // namespace
} // namespace bn::test
