// Meal-voucher types: the code rule, the checks under the lock, and the
// window through its named controls.
#include "masterdata/customers/BuoniPasto.h"
#include "masterdata/customers/frmBuoniPasto.h"

#include "base/SystemMessageBox.h"
#include "core/ProgramState.h"
#include "db/TableLocks.h"
#include "widgets/stMultiButton.h"
#include "tests/support/ServicesFixture.h"

#include <QLineEdit>
#include <QTreeWidget>

namespace bn::test {
namespace {

using clienti::EsitoBuonoPasto;

// Checks the number rule for meal-voucher codes, then saving and deleting under a table lock, then
// the window that edits the list. The code rule needs no database. The fixture's tests reach the
// test database either through free functions, which receive the connection and the lock function
// blocca, or through frmBuoniPasto, which is pointed at it by the global gConnectionString. A
// message box that a step should raise is queued in msgs before the call that raises it.
TEST(BuoniPasto, CodesAreWholeNumbersFrom1To999) {
    // Outer blanks and leading zeros do not matter, so "007" gives 7. The last case is a digit
    // outside ASCII, which must not pass for a number.
    const struct {
        const char* testo;
        int atteso; // 0: refused
    } casi[] = {{"1", 1}, {" 999 ", 999}, {"007", 7}, {"0", 0}, {"1000", 0}, {"12a", 0},
                {"-5", 0}, {"2,5", 0},   {"", 0},     {"٣", 0}};
    for (const auto& c : casi)
        EXPECT_EQ(clienti::codiceBuonoPasto(QString::fromUtf8(c.testo)).value_or(0), c.atteso) << c.testo;
}

class BuoniPastoTest : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        // A skip or fatal failure in the base SetUp does not end this function, so it is tested
        // here before tdb() is used.
        if (IsSkipped() || HasFatalFailure()) return;
        blocca = [](db::Connection& c, const QString& t) { return db::BloccaTabella(c, t); };
        m_connessione = gConnectionString;
        gConnectionString = tdb().connectionString();
        gFormatoValuta = QStringLiteral("#,##0.00");
    }
    void TearDown() override {
        gConnectionString = m_connessione;
        ServicesTest::TearDown();
    }
    // Amount, discount and order are fixed. The amount is typed with a decimal comma and must be
    // stored as 5.29.
    EsitoBuonoPasto salva(const char* codice, bool nuovo, const char* descrizione = "Ticket") {
        return clienti::salvaBuonoPasto(conn(), codice, nuovo, descrizione, "5,29", "4", "1", blocca);
    }
    std::function<bool(db::Connection&, const QString&)> blocca;
    QString m_connessione;
};

TEST_P(BuoniPastoTest, SaveAndDeleteCheckTheCodeUnderTheLock) {
    ASSERT_EQ(salva("7", true, "Buono pasto con una descrizione molto lunga"), EsitoBuonoPasto::Salvato);
    // The description is cut to 30 characters, which drops the final "e" of "descrizione" and all
    // after it.
    EXPECT_EQ(rows("SELECT BP_CODICE, BP_DESCRIZIONE, BP_IMPORTO, BP_SCONTO, BP_ORDINE FROM BUONIPASTO"),
              QStringList{"7|Buono pasto con una descrizion|5.29|4|1"});
    // "007" is compared as the number 7 and so meets the stored row. "8" with nuovo false is an
    // edit of a row that no longer exists.
    const struct {
        const char* codice;
        bool nuovo;
        const char* messaggio;
    } rifiuti[] = {
        {" ", true, "Il nome codice è necessario"},
        {"1000", true, "Il codice del buono deve essere un numero intero da 1 a 999"},
        {"x7", true, "Il codice del buono deve essere un numero intero da 1 a 999"},
        {"007", true, "Esiste già un buono pasto con questo codice"},
        {"8", false, "Il tipo di buono è stato eliminato da un altro operatore"},
    };
    for (const auto& r : rifiuti) {
        SCOPED_TRACE(r.codice);
        msgs.expect(QString::fromUtf8(r.messaggio), mb::OK);
        EXPECT_EQ(salva(r.codice, r.nuovo), EsitoBuonoPasto::Rifiutato);
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM BUONIPASTO"), 1);
    ASSERT_EQ(salva("7", false, "Nuovo nome"), EsitoBuonoPasto::Salvato);
    EXPECT_EQ(scalar("SELECT BP_DESCRIZIONE FROM BUONIPASTO").toString(), QStringLiteral("Nuovo nome"));
    msgs.expect(QStringLiteral("numero intero da 1 a 999"), mb::OK);
    EXPECT_EQ(clienti::eliminaBuonoPasto(conn(), "abc", blocca), EsitoBuonoPasto::Rifiutato);
    // A successful delete also answers Salvato.
    EXPECT_EQ(clienti::eliminaBuonoPasto(conn(), "7", blocca), EsitoBuonoPasto::Salvato);
    EXPECT_EQ(count("SELECT COUNT(*) FROM BUONIPASTO"), 0);
    // The refused calls must have released the table lock as well as the successful ones.
    EXPECT_EQ(count("SELECT COUNT(*) FROM LOCKS"), 0);
}

TEST_P(BuoniPastoTest, TheWindow) {
    // Code 2 goes in before code 1, so a list shown in insertion order would fail the checks
    // below.
    exec("INSERT INTO BUONIPASTO (BP_CODICE, BP_DESCRIZIONE, BP_IMPORTO, BP_SCONTO, BP_ORDINE) VALUES "
         "(2, 'Day', 7, 12.5, 2), (1, 'Edenred', 5.29, NULL, 1)");
    frmBuoniPasto w;
    ASSERT_EQ(w.LV->topLevelItemCount(), 2);
    EXPECT_EQ(w.LV->topLevelItem(0)->text(1), QStringLiteral("Edenred"));
    EXPECT_EQ(w.LV->topLevelItem(1)->text(3), QStringLiteral("12,5"));
    // The form proposes the next order number: 3 after the stored 1 and 2.
    EXPECT_EQ(w.txOrdine->text(), QStringLiteral("3"));
    EXPECT_FALSE(w.cmdAggiorna->isEnabled());

    w.txCodice->setText(QStringLiteral("007"));
    w.txDescrizione->setText(QStringLiteral("Sodexo"));
    w.txValore->setText(QStringLiteral("8"));
    w.txSconto->setText(QStringLiteral("10"));
    w.cmdAggiorna->click();
    ASSERT_EQ(w.LV->topLevelItemCount(), 3);
    EXPECT_EQ(w.LV->topLevelItem(2)->text(0), QStringLiteral("007")) << "as typed, until the list is read again";
    EXPECT_EQ(w.LV->topLevelItem(2)->text(3), QStringLiteral("10,00"));
    EXPECT_FALSE(w.cmdAggiorna->isEnabled());

    w.LV->setCurrentItem(w.LV->topLevelItem(1));
    // setCurrentItem moves the selection without a mouse click, so the click handler is called by
    // hand.
    w.LV_Click();
    EXPECT_FALSE(w.txCodice->isEnabled());
    w.txDescrizione->setText(QStringLiteral("Day up"));
    // Answering No keeps the unsaved text in the form.
    msgs.expect(QStringLiteral("Ci sono modifiche non salvate"), mb::No);
    w.cmdNuovo->click();
    EXPECT_EQ(w.txDescrizione->text(), QStringLiteral("Day up"));
    msgs.expect(QStringLiteral("Si conferma l'eliminazione definitiva"), mb::Yes);
    w.cmdElimina->click();
    // The row typed as "007" is stored as 7, and the selected row, code 2, is gone.
    EXPECT_EQ(rows("SELECT BP_CODICE FROM BUONIPASTO ORDER BY BP_CODICE"), (QStringList{"1", "7"}));
    EXPECT_EQ(w.LV->topLevelItemCount(), 2);
    EXPECT_TRUE(w.txCodice->isEnabled());
}

// A TEST_P suite runs nothing until it is instantiated; this does it for both database engines.
BN_ON_BOTH_ENGINES(BuoniPastoTest);

} // namespace
} // namespace bn::test
