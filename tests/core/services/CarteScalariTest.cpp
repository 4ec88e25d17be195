// Prepaid and gift cards: movements, the running balance and the balance as
// the sum of the movements.
#include "core/services/CarteScalari.h"

#include "base/SystemMessageBox.h"
#include "tests/support/ServicesFixture.h"
#include "tests/support/TestClock.h"

namespace bn::test {
namespace {

// Drives MovimentaCard with loads and unloads and checks the card row, the movement rows and the
// balance LeggiResiduoCard reports. The helpers read the tables directly, so a stored balance that
// drifts from the movements is noticed. The cases go from ordinary use through a transfer between
// cards and the rounding of the balance to a movement the database refuses halfway.
class CarteScalariTest : public ServicesTest {
protected:
    static Currency eur(const char* text) { return Currency::fromDecimalText(text); }
    // Reads the stored balance without going through LeggiResiduoCard, so the two can be compared
    // independently.
    Currency saldo(const QString& card) {
        return Currency::fromVariant(scalar("SELECT SC_SALDO FROM SCALARE_CARTE WHERE SC_CODICE=?", {card}));
    }
    // Flattens each movement into one line joined by bars. The order comes from SM_ID because
    // movements made under a fixed clock share the same time.
    QStringList movimenti(const QString& card) {
        QStringList out;
        db::Recordset rs;
        rs.open(
            "SELECT SM_CODPV, SM_TIPOMOV, SM_VENDITA, SM_DESCRIZIONE, SM_VALORE, SM_SALDO, SM_UT_MOD FROM "
            "SCALARE_MOVIMENTI WHERE SM_SC_CODICE=? ORDER BY SM_ID",
            conn(), db::cursortype::ForwardOnly, db::locktype::ReadOnly, {card});
        for (; !rs.eof(); rs.moveNext())
            out << QStringList{rs.text("SM_CODPV"),
                               rs.text("SM_TIPOMOV"),
                               rs.text("SM_VENDITA"),
                               rs.text("SM_DESCRIZIONE"),
                               rs.currency("SM_VALORE").toDecimalText(),
                               rs.currency("SM_SALDO").toDecimalText(),
                               rs.text("SM_UT_MOD")}
                       .join('|');
        return out;
    }
};

TEST_P(CarteScalariTest, LoadsAndUsesMoveBothBalances) {
    // The fixed clock lets the stored movement time be compared exactly at the end.
    ClockGuard clock(QDateTime(QDate(2024, 6, 1), QTime(11, 0)));
    // The balance runs 50, 30, -10, -11.25, 0. A negative balance is not refused, and the amounts
    // are passed without a sign: the kind decides whether they add or subtract.
    const struct {
        const char* tipo;
        const char* importo;
        int32_t vendita;
        const char* descrizione;
        const char* saldo;
    } passi[] = {
        {"C", "50.00", 120, "", "50"}, // a top-up sold at the till creates the card
        {"S", "20.00", 121, "", "30"}, // a payment with the card
        {"S", "40.00", 0, "Scarico manuale card scalare", "-10"}, // beyond the balance: recorded
        {"X", "1.25", 0, "", "-11.25"},                           // any other kind is an unload
        {"C", "11.25", 0, "Carico manuale card a scalare", "0"},
    };
    for (const auto& p : passi) {
        SCOPED_TRACE(p.importo);
        EXPECT_TRUE(
            MovimentaCard(conn(), "CARD1", eur(p.importo), "NEG1|C0001", p.tipo, p.vendita, p.descrizione));
        EXPECT_EQ(saldo("CARD1"), eur(p.saldo));
        // The stored balance and the one the reader gives must agree after each step, not just at
        // the end.
        EXPECT_EQ(LeggiResiduoCard(conn(), "CARD1"), eur(p.saldo));
    }
    // One row proves that the later movements reused the card the first load created. The text
    // "NEG1|C0001" was split at the bar into point of sale and customer.
    EXPECT_EQ(rows("SELECT SC_CF_CODPV, SC_CLIFOR, SC_STATO, SC_UT_MOD FROM SCALARE_CARTE"),
              QStringList{"NEG1|C0001||MARIO"});
    // An empty description is replaced by "Carico carta" for kind C and by "Scarico carta" for the
    // others. Unloads are stored with a negative value, which lets the values be summed. SM_SALDO
    // stays 0 in each row and cannot serve as a running balance.
    EXPECT_EQ(movimenti("CARD1"),
              (QStringList{"NEG1|C|120|Carico carta|50|0|MARIO", "NEG1|S|121|Scarico carta|-20|0|MARIO",
                           "NEG1|S|0|Scarico manuale card scalare|-40|0|MARIO",
                           "NEG1|X|0|Scarico carta|-1.25|0|MARIO",
                           "NEG1|C|0|Carico manuale card a scalare|11.25|0|MARIO"}));
    EXPECT_EQ(dateTime("SELECT SM_DATORA FROM SCALARE_MOVIMENTI WHERE SM_VENDITA=120"),
              QDateTime(QDate(2024, 6, 1), QTime(11, 0)));
}

TEST_P(CarteScalariTest, ATransferBlocksTheOldCardAndAGiftCardHasNoOwner) {
    ASSERT_TRUE(MovimentaCard(conn(), "VECCHIA", eur("35"), "NEG1|C7", "C", 0, ""));
    // The balance has to be read before the unload empties the old card, because the same amount
    // is then loaded on the new one.
    const Currency residuo = LeggiResiduoCard(conn(), "VECCHIA");
    // This unload passes -1 as the sale and leaves the card in state B. An empty balance alone
    // does not block a card: CARD1 above also ends at 0, with its state still empty.
    ASSERT_TRUE(
        MovimentaCard(conn(), "VECCHIA", residuo, "NEG1|C7", "S", -1, "Trasferimento saldo su NUOVA"));
    ASSERT_TRUE(MovimentaCard(conn(), "NUOVA", residuo, "NEG1|C7", "C", 0, "Carico saldo di card VECCHIA"));
    EXPECT_EQ(rows("SELECT SC_CODICE, SC_STATO FROM SCALARE_CARTE ORDER BY SC_CODICE"),
              (QStringList{"NUOVA|", "VECCHIA|B"}));
    EXPECT_EQ(saldo("VECCHIA"), Currency());
    EXPECT_EQ(saldo("NUOVA"), eur("35"));

    // With an empty owner text the point of sale and the customer both stay empty.
    ASSERT_TRUE(MovimentaCard(conn(), "GIFT", eur("25"), "", "C", 0, "Carico manuale gift card"));
    EXPECT_EQ(rows("SELECT SC_CF_CODPV, SC_CLIFOR, SC_STATO FROM SCALARE_CARTE WHERE SC_CODICE='GIFT'"),
              QStringList{"||"});

    // A code with an apostrophe is an ordinary code.
    ASSERT_TRUE(MovimentaCard(conn(), "D'ORO", eur("5"), "", "C", 0, ""));
    EXPECT_EQ(LeggiResiduoCard(conn(), "D'ORO"), eur("5"));
    // A card that was never seen has a zero balance, not an error.
    EXPECT_EQ(LeggiResiduoCard(conn(), "MAI-VISTA"), Currency());
}

TEST_P(CarteScalariTest, ABalanceIsRoundedAsAmountsAreShown) {
    // The sum is rounded, not the single movements: 10.0025 + 0.0025 = 10.005 gives 10.01, while
    // rounding each one first would give 10.00. Card R has no row in SCALARE_CARTE, so its balance
    // comes from the movements alone.
    exec("INSERT INTO SCALARE_MOVIMENTI (SM_CODPV, SM_DATORA, SM_SC_CODICE, SM_TIPOMOV, SM_VALORE, SM_SALDO) "
         "VALUES ('NEG1', '2024-01-01 10:00:00', 'R', 'C', 10.0025, 0), ('NEG1', '2024-01-01 10:00:00', 'R', "
         "'C', "
         "0.0025, 0)");
    EXPECT_EQ(LeggiResiduoCard(conn(), "R"), eur("10.01"));
    // With three decimals in the display format the same sum is kept as 10.005.
    gFormatoValuta = "#,##0.000";
    EXPECT_EQ(LeggiResiduoCard(conn(), "R"), eur("10.005"));
}

TEST_P(CarteScalariTest, AMovementThatFailsHalfWayLeavesNothingBehind) {
    // The balance update is refused by the database after the card and the
    // movement rows were written.
    if (isSqlite())
        exec("CREATE TRIGGER NO_SALDO BEFORE UPDATE ON SCALARE_CARTE BEGIN SELECT RAISE(ABORT, 'saldo "
             "bloccato'); "
             "END");
    else {
        // PostgreSQL needs a function for the trigger to call. Both branches raise the same text,
        // which the message check below looks for.
        exec(
            "CREATE FUNCTION no_saldo() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'saldo bloccato'; END $$ "
            "LANGUAGE plpgsql");
        exec("CREATE TRIGGER no_saldo BEFORE UPDATE ON SCALARE_CARTE FOR EACH ROW EXECUTE FUNCTION "
             "no_saldo()");
    }
    // The failure reaches the operator as a message box and the caller as false, not as an
    // exception.
    msgs.expect("Banconova2.frmVendita.MovimentaCard", mb::OK);
    EXPECT_FALSE(MovimentaCard(conn(), "CARD9", eur("10"), "NEG1|C1", "C", 5, ""));
    EXPECT_TRUE(msgs.shown().back().text.contains("saldo bloccato"));
    // Both tables must be empty: a card or movement row left behind would mean the writes are not
    // undone together.
    EXPECT_EQ(count("SELECT COUNT(*) FROM SCALARE_CARTE"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM SCALARE_MOVIMENTI"), 0);
}

} // namespace

BN_ON_BOTH_ENGINES(CarteScalariTest);

} // namespace bn::test
