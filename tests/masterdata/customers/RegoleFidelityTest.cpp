// The loyalty rules: the row checks, how a sale applies them, and the save
// with its locks, its transaction and the right it needs.
#include "masterdata/customers/RegoleFidelity.h"

#include "base/SystemMessageBox.h"
#include "db/TableLocks.h"
#include "shell/TableLockWait.h"
#include "tests/support/ServicesFixture.h"

namespace bn::test {
namespace {

using clienti::EsitoRegole;

// An empty message means that the rule is accepted. Article discounts run from 0 to 99.9 with both
// ends included, and a code made only of blanks counts as none.
TEST(RegoleFidelity, RowAndCellChecks) {
    const struct {
        const char* articolo;
        double sconto;
        const char* messaggio;
    } righe[] = {
        {"A1", 99.9, ""},
        {"A1", 0, ""},
        {"A1", 99.91, "Lo sconto deve essere compreso tra 0 e 99.9"},
        {"A1", -0.01, "Lo sconto deve essere compreso tra 0 e 99.9"},
        {"  ", 10, "Inserire un codice articolo"},
    };
    for (const auto& r : righe)
        EXPECT_EQ(clienti::controllaRegolaArticolo(r.articolo, r.sconto), QString::fromUtf8(r.messaggio))
            << r.articolo << " " << r.sconto;
    // The first field tells a discount from points. A category discount may reach 100, more than
    // the 99.9 of an article; points have no such ceiling, as 1000 shows, and are refused only
    // below 0.
    const struct {
        bool sconto;
        double valore;
        bool valido;
    } celle[] = {{true, 100, true}, {true, 100.01, false}, {true, -1, false},
                 {false, 1000, true}, {false, -1, false}, {false, 0, true}};
    for (const auto& c : celle)
        EXPECT_EQ(clienti::valoreCategoriaValido(c.sconto, c.valore), c.valido) << c.sconto << " " << c.valore;
}

TEST(RegoleFidelity, HowASaleAppliesThem) {
    // The highest of the three discounts applies; they are not added up, which would give 27.5.
    EXPECT_EQ(clienti::scontoFidelity(5, 12.5, 10), 12.5);
    EXPECT_EQ(clienti::scontoFidelity(0, 0, 0), 0);
    // 2.5 times 3 is 7.5, and the fraction is dropped.
    EXPECT_EQ(clienti::puntiRiga(2.5, 3), 7);
    // In binary floating point 2.3 times 100 comes out just under 230, so simply cutting the
    // fraction would lose a point.
    EXPECT_EQ(clienti::puntiRiga(2.3, 100), 230);
    EXPECT_EQ(clienti::puntiRiga(1, 0), 0);

    // The fields are the switch, the points given for a step and the size of the step in euros:
    // here 1 point for every full 10 euros.
    clienti::RegolaGenerale g{true, 1, Currency::fromInt(10)};
    const Currency spesa = Currency::fromDecimalText(QStringLiteral("57.50"));
    // 57.50 holds five full steps of 10, so 5 general points join the 3 already earned on the
    // rows.
    EXPECT_EQ(clienti::puntiVendita(3, spesa, g), 8);
    EXPECT_EQ(clienti::puntiVendita(3, Currency::fromDecimalText("9.99"), g), 3);
    g.puntiEuro = 2;
    // Two full steps at 2 points each.
    EXPECT_EQ(clienti::puntiVendita(0, Currency::fromInt(20), g), 4);
    g.euroPunti = Currency();
    EXPECT_EQ(clienti::puntiVendita(3, spesa, g), 3) << "a step of 0 gives no general points";
    g = {false, 1, Currency::fromInt(10)};
    EXPECT_EQ(clienti::puntiVendita(3, spesa, g), 3) << "switched off";
}

class RegoleFidelityTest : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // Wraps the real lock with checks: the save must ask for its four tables in one request,
        // and all four must be held once the single attempt returns. Every test that saves through
        // it repeats these checks.
        blocca = [this](db::Connection& c, const QString& t) {
            EXPECT_EQ(t, QStringLiteral("NEGOZI|FIDVALORI|CATMER1|CATMER2"));
            const bool preso = TableLockWait(c, t).tentativo();
            EXPECT_EQ(bloccate(), 4);
            return preso;
        };
        // The stores already present are replaced by two known ones, because the save test counts
        // how many of them receive the general rule.
        exec("DELETE FROM NEGOZI");
        exec("INSERT INTO NEGOZI (CODPV, RAGIONESOCIALE) VALUES ('NEG1', 'Uno'), ('NEG2', 'Due')");
        // C1 has values and C2 has nulls, so that a category without a rule can be told from one
        // with numbers.
        exec("INSERT INTO CATMER1 (CM1_CODICE, CM1_DESCRIZIONE, CM1_FIDSCONTO, CM1_FIDPUNTI) VALUES "
             "('C1', 'Bevande', 5, 2), ('C2', 'Alimentari', NULL, NULL)");
        exec("INSERT INTO CATMER2 (CM2_CODICE, CM2_DESCRIZIONE) VALUES ('D1', 'Fresco')");
        articolo({.codice = "A1", .descrizione = "Acqua"});
        // GONE has no article behind it; the rule must still be listed, or it could not be removed
        // from the list.
        exec("INSERT INTO FIDVALORI (FI_ARTICOLO, FI_SCONTO, FI_PUNTI) VALUES ('A1', 3, 1), ('GONE', 0, 4)");
    }
    bool tutteLeTabelleLibere() { return count("SELECT COUNT(*) FROM LOCKS") == 0; }
    int bloccate() { return count("SELECT COUNT(*) FROM LOCKS"); }
    std::function<bool(db::Connection&, const QString&)> blocca;
};

TEST_P(RegoleFidelityTest, ReadsWhatIsStored) {
    exec("UPDATE NEGOZI SET FIDELITYGENERALE = ?, PUNTIEURO = 2, EUROPUNTI = 12.5 WHERE CODPV = 'NEG1'", {true});
    const auto r = clienti::leggiRegole(conn());
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->generale.attiva);
    EXPECT_EQ(r->generale.puntiEuro, 2);
    EXPECT_EQ(r->generale.euroPunti, Currency::fromDecimalText("12.5"));
    ASSERT_EQ(r->articoli.size(), 2);
    EXPECT_EQ(r->articoli[0].descrizione, QStringLiteral("Acqua"));
    EXPECT_EQ(r->articoli[1].descrizione, QString()) << "a rule whose article is gone";
    ASSERT_EQ(r->categorie1.size(), 2);
    // "Alimentari" comes before "Bevande", so C2 precedes C1. The save test relies on this order
    // when it picks index 1.
    EXPECT_EQ(r->categorie1[0].codice, QStringLiteral("C2")) << "by description";
    // A null discount is read as no value, not as 0.
    EXPECT_FALSE(r->categorie1[0].sconto);
    EXPECT_EQ(r->categorie1[1].sconto, 5.0);
    EXPECT_EQ(r->categorie2.size(), 1);
}

TEST_P(RegoleFidelityTest, SaveWritesWhatChangedAndRemovesOnlyWhatWasTakenOut) {
    auto r = clienti::leggiRegole(conn());
    ASSERT_TRUE(r);
    // Another workstation adds a rule after this one read the list.
    exec("INSERT INTO FIDVALORI (FI_ARTICOLO, FI_SCONTO, FI_PUNTI) VALUES ('OTHER', 1, 1)");
    r->generale = {true, 1, Currency::fromInt(10)};
    r->articoli.removeAt(1); // GONE
    // The fields are code, description, discount, points and the changed mark. An article rule of
    // 0 and 0 is still stored, as zeros.
    r->articoli.push_back({"B1", "", 0, 0, true});
    // Trimmed and in upper case this is A1 again, so the list now names that article three times,
    // counting the row read from the table.
    r->articoli.push_back({" a1 ", "", 2.5, 1500, true});
    r->articoli.push_back({"A1", "", 7, 3, true}); // the later row wins
    r->categorie1[1].sconto = 0; // Bevande
    r->categorie1[1].punti = 4;
    r->categorie1[1].cambiata = true;
    ASSERT_EQ(clienti::salvaRegole(conn(), *r, true, blocca), EsitoRegole::Salvate);
    // GONE was read and then taken out, so it is deleted. OTHER was never in the list read here,
    // and its absence from it must not count as a removal.
    EXPECT_EQ(rows("SELECT FI_ARTICOLO, FI_SCONTO, FI_PUNTI FROM FIDVALORI ORDER BY FI_ARTICOLO"),
              (QStringList{"A1|7|3", "B1|0|0", "OTHER|1|1"}));
    EXPECT_EQ(count("SELECT CM1_FIDPUNTI FROM CATMER1 WHERE CM1_CODICE = 'C1'"), 4);
    EXPECT_TRUE(scalar("SELECT CM1_FIDSCONTO FROM CATMER1 WHERE CM1_CODICE = 'C1'").isNull())
        << "a category value of 0 is stored as null";
    // The general rule is written to every store, so both rows must match.
    EXPECT_EQ(count("SELECT COUNT(*) FROM NEGOZI WHERE FIDELITYGENERALE <> 0 AND PUNTIEURO = 1 AND EUROPUNTI = 10"),
              2);
    EXPECT_TRUE(tutteLeTabelleLibere());
    for (const auto& a : r->articoli)
        EXPECT_FALSE(a.cambiata) << "the marks are cleared";

    // The rule is read back and applied as a sale would: five steps of 10 and the 3 row points
    // give 8.
    const auto g = clienti::leggiRegolaGenerale(conn());
    EXPECT_EQ(clienti::puntiVendita(3, Currency::fromDecimalText("57.50"), g), 8);
}

TEST_P(RegoleFidelityTest, RefusedOrFailedSavesWriteNothing) {
    auto r = clienti::leggiRegole(conn());
    ASSERT_TRUE(r);
    // With the list empty, a save that went ahead would delete both stored rules, so the final
    // count would show it.
    r->articoli.clear();
    r->generale.attiva = true;
    msgs.expect(QStringLiteral("Funzione non abilitata per l'operatore"), mb::OK);
    EXPECT_EQ(clienti::salvaRegole(conn(), *r, false, blocca), EsitoRegole::NonAutorizzato);
    // Giving up the lock is the user's own choice, so no notice is expected here, unlike the
    // missing right above.
    EXPECT_EQ(clienti::salvaRegole(conn(), *r, true, [](db::Connection&, const QString&) { return false; }),
              EsitoRegole::Annullato);

    // The rules taken out are deleted before this row fails, so the count below shows that the
    // transaction brings them back.
    r->articoli.push_back({QString(30, 'X'), "", 1, 1, true}); // longer than the column
    msgs.expect(QStringLiteral("cmdSalvaImpostazioniFidelity_Click"), mb::OK);
    EXPECT_EQ(clienti::salvaRegole(conn(), *r, true, blocca), EsitoRegole::Errore);
    EXPECT_EQ(count("SELECT COUNT(*) FROM FIDVALORI"), 2) << "the rules removed before the failure are back";
    EXPECT_EQ(count("SELECT COUNT(*) FROM NEGOZI WHERE FIDELITYGENERALE <> 0"), 0);
    EXPECT_TRUE(tutteLeTabelleLibere());
    EXPECT_TRUE(r->articoli.back().cambiata) << "the marks stay for the next try";
}

BN_ON_BOTH_ENGINES(RegoleFidelityTest);

} // namespace
} // namespace bn::test
