/*
 * Checks the arithmetic behind a table's bill, from the text cells of the order rows to the
 * totals, points, VAT slots and pre-bill records. Rows are built as text because the code under
 * test parses quantities, amounts and points out of the columns itself. Totalizza returns the bill
 * and also refills the caller's department totals; RiepilogoIva takes totals of that same type,
 * here filled by hand so that VAT is tested alone. Number formatting and discount entry depend on
 * globals, so the tests that rely on them set them before calling Totalizza.
 */
#include "sales/restaurant/ContoTavolo.h"

#include "core/ProgramState.h"
#include "sales/restaurant/Preconto.h"

#include <QScopeGuard>

#include <gtest/gtest.h>

namespace bn::ristorante {
namespace {

// Fills only the columns the bill reads: 0 department, 2 quantity, 6 row total, 7 points for one
// unit. The total is given and not derived, so it must already agree with the quantity.
RigaOrdine riga(const char* reparto, const char* q, const char* totale, const char* punti = "0") {
    RigaOrdine r;
    r.col[0] = QString::fromUtf8(reparto);
    r.col[2] = QString::fromUtf8(q);
    r.col[6] = QString::fromUtf8(totale);
    r.col[7] = QString::fromUtf8(punti);
    return r;
}

// Department -1 is what makes a row a course header; it has a text but no quantity or amount.
RigaOrdine portata(const char* testo) {
    RigaOrdine r;
    r.col[0] = QStringLiteral("-1");
    r.col[3] = QString::fromUtf8(testo);
    return r;
}

// Takes a decimal point ("8.50"), unlike the row cells and typed discounts, which use a comma.
Currency euro(const char* t) {
    return Currency::fromDecimalText(QString::fromLatin1(t));
}

TEST(Totalizza, BillDiscountAndPoints) {
    gFormatoValuta = QStringLiteral("#,##0.00");
    // Rows worth 6,00 and 4,00 make a bill of 10, and 3 x 2 + 2 x 1 makes 8 points. The header
    // must add nothing to either.
    const std::vector<RigaOrdine> pasto = {portata("PORTATA 1"), riga("2", "3", "6,00", "2"),
                                           riga("5", "2", "4,00", "1")};
    // Points follow the quantities and not the discounted total: a discount of 10 leaves 0 to pay
    // and still 8 points. A fraction is cut off, as 0,5 x 3 = 1,5 gives 1. A refused discount
    // leaves the total whole and its text back at 0,00, while a negative one keeps its text but
    // changes no total.
    struct Caso {
        const char* nome;
        std::vector<RigaOrdine> righe;
        const char* sconto;
        bool carta;
        const char* totale;
        const char* testoSconto;
        bool rifiutato;
        int64_t punti;
    } casi[] = {
        {"card customer: 3 x 2 + 2 x 1", pasto, "0", true, "10", "0,00", false, 8},
        {"no card: no points", pasto, "0", false, "10", "0,00", false, 0},
        {"half a unit of 3 points", {riga("1", "0,5", "2,00", "3")}, "", true, "2", "0,00", false, 1},
        {"discount equal to the bill", pasto, "10", true, "0", "10,00", false, 8},
        {"one cent more is refused", pasto, "10,01", true, "10", "0,00", true, 8},
        {"a negative discount counts as none", pasto, "-5", true, "10", "-5,00", false, 8},
        {"points with a decimal comma read up to it",
         {riga("1", "2", "2,00", "1,5")},
         "",
         true,
         "2",
         "0,00",
         false,
         2},
        {"only a course header", {portata("PORTATA 1")}, "", true, "0", "0,00", false, 0},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        Reparti reparti;
        reparti[3].Totale = euro("99"); // cleared by the recount
        const Conto conto = Totalizza(c.righe, QString::fromUtf8(c.sconto), c.carta, reparti);
        EXPECT_EQ(conto.totale, euro(c.totale));
        EXPECT_EQ(conto.testoSconto, QString::fromUtf8(c.testoSconto));
        EXPECT_EQ(conto.scontoRifiutato, c.rifiutato);
        EXPECT_EQ(conto.punti, c.punti);
        // No case has a row in department 3, so only the clearing can remove the 99 put there.
        EXPECT_EQ(reparti[3].Totale, Currency());
    }
    Reparti reparti;
    Totalizza(pasto, QString(), false, reparti);
    EXPECT_EQ(reparti[2].Totale, euro("6"));
    EXPECT_EQ(reparti[2].IDReparto, 2);
    EXPECT_EQ(reparti[5].Totale, euro("4"));
    // Flags are indexed by department number: 2 and 5 are set, and the header's -1 sets none.
    EXPECT_EQ(RepartiPresenti(pasto),
              (std::array<bool, 8>{false, false, true, false, false, true, false, false}));
}

// Where prices are typed without decimals the discount is too: digits alone
// are hundredths, a separator typed is taken as it stands.
TEST(Totalizza, DiscountTypedInHundredths) {
    gFormatoValuta = QStringLiteral("#,##0.00");
    const bool prima = gPrezziSenzaVirgole;
    gPrezziSenzaVirgole = true;
    // The flag is global, so it is put back however the test ends, or later tests would read
    // discounts differently.
    const auto ripristina = qScopeGuard([prima] { gPrezziSenzaVirgole = prima; });
    const std::vector<RigaOrdine> pasto = {riga("2", "3", "6,00", "0"), riga("5", "2", "4,00", "0")};
    // On a bill of 10, "150" is 1,50 and leaves 8.50, while "1,5" gives the same through its
    // separator. "1000" is exactly the bill and is accepted; "1001" is one hundredth over and is
    // refused.
    const struct {
        const char* sconto;
        const char* totale;
        const char* testoSconto;
        bool rifiutato;
    } casi[] = {
        {"150", "8.50", "1,50", false},
        {"5", "9.95", "0,05", false},
        {"1,5", "8.50", "1,50", false},
        {"1000", "0", "10,00", false},
        {"1001", "10", "0,00", true},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.sconto);
        Reparti reparti;
        const Conto conto = Totalizza(pasto, QString::fromLatin1(c.sconto), false, reparti);
        EXPECT_EQ(conto.totale, euro(c.totale));
        EXPECT_EQ(conto.testoSconto, QString::fromLatin1(c.testoSconto));
        EXPECT_EQ(conto.scontoRifiutato, c.rifiutato);
    }
}

TEST(RiepilogoIva, DepartmentsShareSlotsByCode) {
    // The code doubles as the percentage, so the expected tax can be worked out from the case
    // alone.
    auto aliquota = [](int32_t c) { return c == 0 ? 0.0 : double(c); };
    auto descrizione = [](int32_t c) { return QStringLiteral("IVA %1").arg(c); };
    struct Reparto {
        int d;
        int32_t codice;
        const char* totale;
    };
    struct Slot {
        int32_t codice;
        const char* totale;
        const char* imposta;
    };
    // Totals include VAT, so the tax is total x rate / (100 + rate): 14.64 x 22 / 122 = 2.64.
    // Departments sharing a code are summed first, 5.5 + 5.5 = 11 with tax 1, in the slot of the
    // first of them.
    struct Caso {
        const char* nome;
        std::vector<Reparto> reparti;
        std::vector<Slot> caselle;
    } casi[] = {
        {"22% and 10%", {{0, 22, "14.64"}, {1, 10, "11"}}, {{22, "14.64", "2.64"}, {10, "11", "1"}}},
        {"same code, one slot, in department order",
         {{0, 10, "5.5"}, {1, 22, "14.64"}, {4, 10, "5.5"}},
         {{10, "11", "1"}, {22, "14.64", "2.64"}}},
        {"a department adding up to 0 takes none", {{0, 22, "0"}, {1, 10, "11"}}, {{10, "11", "1"}}},
        {"code 0 keeps a slot of its own", {{0, 0, "5"}, {1, 10, "11"}}, {{0, "5", "0"}, {10, "11", "1"}}},
        {"negative totals count", {{0, 22, "-12.2"}}, {{22, "-12.2", "-2.2"}}},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        Reparti reparti;
        std::array<bool, 8> trovato{};
        for (const Reparto& r : c.reparti) {
            reparti[r.d] = {r.d, r.codice, euro(r.totale)};
            trovato[r.d] = true;
        }
        const SlotsIva caselle = RiepilogoIva(reparti, trovato, aliquota, descrizione);
        // Goes through every slot, not just the expected ones, so that a surplus slot is caught
        // too.
        for (size_t n = 0; n < caselle.size(); ++n) {
            if (n >= c.caselle.size()) {
                EXPECT_FALSE(caselle[n].codice) << n;
                continue;
            }
            // Must be an ASSERT: the next line dereferences the optional.
            ASSERT_TRUE(caselle[n].codice) << n;
            EXPECT_EQ(*caselle[n].codice, c.caselle[n].codice);
            EXPECT_EQ(caselle[n].descrizione, descrizione(c.caselle[n].codice));
            EXPECT_EQ(caselle[n].totale, euro(c.caselle[n].totale));
            EXPECT_EQ(caselle[n].imposta, euro(c.caselle[n].imposta));
        }
    }
    // Eight codes fill the eight caselle; a department whose code was not
    // found is left out.
    Reparti otto;
    std::array<bool, 8> tutti{};
    for (int d = 0; d < 8; ++d) {
        otto[d] = {d, 10 + d, euro("1")};
        tutti[d] = d != 3;
    }
    const SlotsIva caselle = RiepilogoIva(otto, tutti, aliquota, descrizione);
    // With department 3 left out, codes 10, 11, 12 and 14 to 17 take slots 0 to 6 without a gap:
    // 14 moves up to slot 3 and the last slot stays empty.
    EXPECT_EQ(*caselle[3].codice, 14);
    EXPECT_FALSE(caselle[7].codice);
}

TEST(RigaOrdine, DepartmentAndMarks) {
    EXPECT_TRUE(portata("PORTATA 2").portata());
    EXPECT_EQ(riga("7", "1", "1").reparto(), 7);
    // An empty department counts as a course header too, not as department 0.
    EXPECT_TRUE(riga("", "1", "1").portata());
    // Only a number at the start of the text is read, up to the first character that does not fit;
    // with none there the result is 0.
    EXPECT_EQ(PuntiRiga(QStringLiteral("2.5 pt")), 2.5);
    EXPECT_EQ(PuntiRiga(QStringLiteral("pt 2")), 0.0);
}

} // namespace
} // namespace bn::ristorante

namespace bn::ristorante {
namespace {

// The pre-bill of table 12: its number without leading zeros, the dishes in
// list order between the title lines and the zero total, no course header.
TEST(RecordPreconto, TitleDishesAndTotal) {
    RigaOrdine piatto;
    // The row total agrees with the other cells: 1,5 x 8,00 = 12,00, less 10% is 10,80.
    piatto.col = {QStringLiteral("3"),     QStringLiteral("VINO"),
                  QStringLiteral("1,5"),   QStringLiteral("Vino rosso"),
                  QStringLiteral("8,00"),  QStringLiteral("-10"),
                  QStringLiteral("10,80"), QStringLiteral("0"),
                  QStringLiteral("8,00"),  QString(),
                  QStringLiteral("*")};
    RigaOrdine portata;
    portata.col[0] = QStringLiteral("-1");
    portata.col[3] = QStringLiteral("PORTATA 1");
    QStringList visti;
    for (const RecordRegistratore& r : RecordPreconto(12, {portata, piatto}))
        visti << QStringLiteral("%1|%2|%3|%4|%5|%6")
                     .arg(r.codice)
                     .arg(r.quantita)
                     .arg(r.importo.toDecimalText())
                     .arg(r.sconto)
                     .arg(r.reparto, r.testo);
    // The dish goes out with its unit price 8 and the discount -10, not with the row total 10,80,
    // and department 3 becomes "R3".
    EXPECT_EQ(visti, (QStringList{"1|-1|0|0||", "7|0|0|0||---- TAVOLO 12----",
                                  "7|0|0|0||------------------------------", "4|1.5|8|-10|R3|Vino rosso",
                                  "5|0|0|0||", "0|0|0|0||"}));
}

} // namespace
} // namespace bn::ristorante
