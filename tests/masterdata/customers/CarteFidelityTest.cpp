// Prepaid and gift cards: the lists and balances, manual movements with
// their refusals, the replacement in one transaction, the top-up states.
#include "masterdata/customers/CarteFidelity.h"

#include "base/SystemMessageBox.h"
#include "core/ProgramState.h"
#include "tests/support/ServicesFixture.h"

namespace bn::test {
namespace {

using clienti::MovimentoManuale;

// Exercises prepaid and gift cards through manual movements, balance lists, the replacement of one
// card by another and the check before a top-up. Movements are the basis of it all: the first one
// on an unknown code creates the card, lists sum them into a balance, and a replacement moves that
// sum with a pair of them. Whether a new code is accepted depends on the global
// gPrefissoCardScalare, which the fixture sets to 997 and restores. Amounts are built from decimal
// text, so no binary rounding enters the comparisons.
Currency euro(const char* testo) {
    return Currency::fromDecimalText(QString::fromLatin1(testo));
}

class CarteFidelityTest : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        m_prefisso = gPrefissoCardScalare;
        gPrefissoCardScalare = QStringLiteral("997");
    }
    void TearDown() override {
        gPrefissoCardScalare = m_prefisso;
        ServicesTest::TearDown();
    }
    // A gift card has no customer, hence the empty default. A personal card names its owner as
    // store and customer joined by a bar, such as NEG1|C1.
    bool muovi(MovimentoManuale tipo, const char* codice, const char* importo, const char* cliente = "") {
        return clienti::movimentoManuale(conn(), tipo, QString::fromLatin1(codice), euro(importo),
                                         QString::fromLatin1(cliente));
    }
    // rows joins the columns with a bar, so "9970000000101||" is a card with neither customer nor
    // state.
    QStringList carte() { return rows("SELECT SC_CODICE, SC_CLIFOR, SC_STATO FROM SCALARE_CARTE ORDER BY SC_CODICE"); }
    QString m_prefisso;
};

TEST_P(CarteFidelityTest, ManualMovementsMakeCardsAndListsSumThem) {
    // The blanks around the code are dropped before the card is created; the next movement finds
    // it without them.
    ASSERT_TRUE(muovi(MovimentoManuale::CaricoGift, " 9970000000101 ", "50"));
    ASSERT_TRUE(muovi(MovimentoManuale::ScaricoGift, "9970000000101", "12.5"));
    ASSERT_TRUE(muovi(MovimentoManuale::CaricoGift, "9970000000102", "10"));
    ASSERT_TRUE(muovi(MovimentoManuale::CaricoScalare, "9970000000201", "30", "NEG1|C1"));
    ASSERT_TRUE(muovi(MovimentoManuale::ScaricoScalare, "9970000000201", "40", "NEG1|C1")); // below zero is allowed
    ASSERT_TRUE(muovi(MovimentoManuale::CaricoScalare, "9970000000202", "5", "NEG1|C1"));
    ASSERT_TRUE(muovi(MovimentoManuale::CaricoScalare, "9970000000203", "7", "NEG2|C1"));
    EXPECT_EQ(carte(), (QStringList{"9970000000101||", "9970000000102||", "9970000000201|C1|", "9970000000202|C1|",
                              "9970000000203|C1|"}));

    // An empty code asks for the movements of all gift cards: 50 - 12.5 + 10 = 47.5.
    const auto gift = clienti::movimentiGift(conn(), QString());
    ASSERT_TRUE(gift);
    EXPECT_EQ(gift->movimenti.size(), 3);
    EXPECT_EQ(gift->saldo, euro("47.5"));
    QStringList descrizioni;
    // An unload is listed with a negative value, so the balance is a plain sum.
    for (const auto& m : gift->movimenti)
        descrizioni << m.descrizione + "=" + QString::number(m.valore.toDouble());
    EXPECT_EQ(descrizioni, (QStringList{"Carico manuale gift card=50", "Scarico manuale gift card=-12.5",
                                        "Carico manuale gift card=10"}));
    EXPECT_EQ(clienti::movimentiGift(conn(), " 9970000000102 ")->saldo, euro("10"));
    EXPECT_EQ(clienti::movimentiGift(conn(), "9970000000201")->movimenti.size(), 0) << "a personal card is no gift card";

    // Without a card code the customer's cards are added together: 30 - 40 + 5 = -5.
    EXPECT_EQ(clienti::movimentiScalare(conn(), kNegozio, "C1", QString())->saldo, euro("-5"));
    EXPECT_EQ(clienti::movimentiScalare(conn(), kNegozio, "C1", "9970000000202")->saldo, euro("5"));
    // C1 of NEG2 is a different customer from C1 of the first store, so the balances do not mix.
    EXPECT_EQ(clienti::movimentiScalare(conn(), "NEG2", "C1", QString())->saldo, euro("7"));
}

TEST_P(CarteFidelityTest, ManualMovementsRefuseWhatTheTillWouldRefuse) {
    // State B is a blocked card and C a closed one.
    exec("INSERT INTO SCALARE_CARTE (SC_CODICE, SC_STATO) VALUES ('BLOCK', 'B'), ('CLOSED', 'C')");
    const struct {
        const char* codice;
        const char* importo;
        const char* messaggio;
    } casi[] = {
        {"  ", "10", "Inserire codice card"},
        {"G1", "0", "L'importo deve essere maggiore di zero"},
        {"G1", "-5", "L'importo deve essere maggiore di zero"},
        {"BLOCK", "10", "La card risulta bloccata"},
        {"CLOSED", "10", "La card è stata chiusa"},
        // A new card takes a code the till takes for a card.
        {"PRE001", "10", "Il codice inserito non è un codice card valido"},
        {"997000000001", "10", "Il codice inserito non è un codice card valido"},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.codice);
        msgs.expect(QString::fromUtf8(c.messaggio), mb::OK);
        EXPECT_FALSE(muovi(MovimentoManuale::CaricoGift, c.codice, c.importo));
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM SCALARE_MOVIMENTI"), 0);
    // The two cards are those inserted above; no refused movement has created another.
    EXPECT_EQ(count("SELECT COUNT(*) FROM SCALARE_CARTE"), 2);
    // A card stored under another code keeps moving: its balance is not lost.
    exec("INSERT INTO SCALARE_CARTE (SC_CODICE, SC_STATO) VALUES ('G1', '')");
    // The code format is required of new cards, not of ones already stored, so G1 can move now
    // that it exists.
    EXPECT_TRUE(muovi(MovimentoManuale::ScaricoGift, "G1", "5"));
}

TEST_P(CarteFidelityTest, ReplacementMovesTheExactBalanceAndBlocksTheOldCard) {
    // The third decimal is there on purpose: 10.004 + 5 = 15.004 would come out as 15 if a balance
    // rounded to cents were moved.
    ASSERT_TRUE(muovi(MovimentoManuale::CaricoScalare, "9970000000011", "10.004", "NEG1|C1"));
    ASSERT_TRUE(muovi(MovimentoManuale::CaricoScalare, "9970000000011", "5", "NEG1|C1"));
    const auto mosso = clienti::sostituisciCard(conn(), "9970000000011", "9970000000028", "NEG1|C1");
    ASSERT_TRUE(mosso);
    EXPECT_EQ(*mosso, euro("15.004")) << "the sum of the movements, not the displayed balance";
    // The old card is left blocked, and the new one is created for the same customer.
    EXPECT_EQ(carte(), (QStringList{"9970000000011|C1|B", "9970000000028|C1|"}));
    // The load on the new card is written first, then the unload of the old one, marked with -1 in
    // SM_VENDITA. The failure test below relies on this order and this mark.
    EXPECT_EQ(rows("SELECT SM_SC_CODICE, SM_VENDITA, SM_DESCRIZIONE FROM SCALARE_MOVIMENTI WHERE SM_VENDITA <> 0 OR "
                   "SM_DESCRIZIONE LIKE 'Carico saldo%' ORDER BY SM_ID"),
              (QStringList{"9970000000028|0|Carico saldo di card 9970000000011",
                           "9970000000011|-1|Trasferimento saldo su 9970000000028"}));
    // The old card must end at exactly zero, with no leftover 0.004.
    EXPECT_EQ(clienti::movimentiScalare(conn(), kNegozio, "C1", "9970000000011")->saldo, Currency());

    EXPECT_FALSE(clienti::sostituisciCard(conn(), "9970000000011", "9970000000035", "NEG1|C1"))
        << "nothing left to move";
    // The refused second replacement has not created 9970000000035.
    EXPECT_EQ(count("SELECT COUNT(*) FROM SCALARE_CARTE"), 2);
}

TEST_P(CarteFidelityTest, AReplacementFailingAtItsSecondMovementChangesNeitherCard) {
    ASSERT_TRUE(muovi(MovimentoManuale::CaricoScalare, "9970000000011", "20", "NEG1|C1"));
    // The trigger rejects the row marked -1, which is the second movement. By then the new card
    // and its load have been written, so the checks below show whether they are rolled back. The
    // two engines need different trigger syntax.
    if (isSqlite()) {
        exec("CREATE TRIGGER NO_TRANSFER BEFORE INSERT ON SCALARE_MOVIMENTI WHEN NEW.SM_VENDITA = -1 "
             "BEGIN SELECT RAISE(ABORT, 'transfer refused'); END");
    } else {
        exec("CREATE FUNCTION no_transfer() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN IF NEW.sm_vendita = -1 "
             "THEN RAISE EXCEPTION 'transfer refused'; END IF; RETURN NEW; END $$");
        exec("CREATE TRIGGER no_transfer BEFORE INSERT ON SCALARE_MOVIMENTI FOR EACH ROW EXECUTE FUNCTION "
             "no_transfer()");
    }
    msgs.expect(QStringLiteral("transfer refused"), mb::OK);
    EXPECT_FALSE(clienti::sostituisciCard(conn(), "9970000000011", "9970000000028", "NEG1|C1"));
    // The new card is gone and the old one is not blocked.
    EXPECT_EQ(carte(), QStringList{"9970000000011|C1|"});
    EXPECT_EQ(count("SELECT COUNT(*) FROM SCALARE_MOVIMENTI"), 1);
    // The balance kept on the card itself must also be back at 20, in step with its single
    // movement.
    EXPECT_EQ(scalar("SELECT SC_SALDO FROM SCALARE_CARTE").toDouble(), 20);
}

TEST_P(CarteFidelityTest, CodesAndTopUpStates) {
    // A valid code has thirteen digits and begins with the prefix; twelve, fourteen or a start of
    // 998 fail. The last digit is not tested as an EAN-13 check digit: for 997000000001 that would
    // be 4, and 9970000000011 is accepted.
    const struct {
        const char* codice;
        bool valido;
    } codici[] = {{"9970000000011", true}, {"997000000001", false}, {"99700000000111", false}, {"9980000000011", false}};
    for (const auto& c : codici)
        EXPECT_EQ(clienti::codiceCardScalare(c.codice), c.valido) << c.codice;
    gPrefissoCardScalare.clear();
    EXPECT_FALSE(clienti::codiceCardScalare("1234567890123")) << "without a prefix the till takes no card";
    // Set again for the rest of this test; TearDown restores the value from before SetUp.
    gPrefissoCardScalare = QStringLiteral("997");

    // Besides B and C the test stores a state X and a NULL one, and both count as usable. NEW is
    // left out of the table so that it is reported as a new card.
    exec("INSERT INTO SCALARE_CARTE (SC_CODICE, SC_CF_CODPV, SC_CLIFOR, SC_STATO) VALUES ('B', '', '', 'B'), "
         "('C', '', '', 'C'), ('U', 'NEG1', 'C1', 'X'), ('E', NULL, NULL, NULL)");
    const struct {
        const char* codice;
        clienti::StatoRicarica stato;
    } stati[] = {{"NEW", clienti::StatoRicarica::Nuova},
                 {"B", clienti::StatoRicarica::Bloccata},
                 {"C", clienti::StatoRicarica::Chiusa},
                 {"U", clienti::StatoRicarica::Utilizzabile},
                 {"E", clienti::StatoRicarica::Utilizzabile}};
    for (const auto& s : stati)
        EXPECT_EQ(clienti::statoRicarica(conn(), s.codice), s.stato) << s.codice;
    clienti::Card card;
    // The optional last argument receives the stored card, from which the caller learns its owner.
    clienti::statoRicarica(conn(), "U", &card);
    // The card counts as personal because it has a customer.
    EXPECT_TRUE(card.individuale());
    EXPECT_EQ(card.codPVCliente + "|" + card.cliente, QStringLiteral("NEG1|C1"));
}

// Runs the TEST_P cases above on both database engines.
BN_ON_BOTH_ENGINES(CarteFidelityTest);

} // namespace
} // namespace bn::test
