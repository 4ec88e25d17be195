// The arithmetic of the arrival and load/unload lists without a database:
// the net cost of a discount expression, the expression's check and normal
// form, the totals with their eight VAT slots.
#include "warehouse/TotaliDocumento.h"

#include "base/VbFormat.h"

#include <gtest/gtest.h>

namespace bn {
namespace {

// Each discount is taken off what the one before it left, so "10+5" on 100 gives 90 and then
// 85,50, not the 85,00 of a single 15%. A negative term is a surcharge: "-10" turns 100 into
// 110,00.
TEST(CostoNettoTest, DiscountsApplyOneAfterTheOther) {
    struct Caso {
        double costo;
        const char* sconti;
        const char* atteso;
    };
    // An empty expression leaves the cost as it is, and the empty term in "10++5" counts for
    // nothing. 19.99 less 33% is 13,3933, shown as 13,39.
    const Caso casi[] = {
        {100, "10+5", "85,50"},     {100, "10+5+2,5", "83,36"}, {19.99, "33", "13,39"},
        {100, "-10", "110,00"},     {100, "", "100,00"},        {10, "10+5", "8,55"},
        {100, "10++5", "85,50"},    {8.55, "", "8,55"},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(Format(costoNetto(Currency::fromDouble(c.costo), QString::fromUtf8(c.sconti)), "#,##0.00"),
                  QString::fromUtf8(c.atteso))
            << c.costo << " " << c.sconti;
    // Four decimals kept between the steps: 83,3625 before the display.
    EXPECT_EQ(costoNetto(Currency::fromInt(100), "10+5+2,5"), Currency::fromTicks(833625));
}

// The outcome uses one of two texts. An accepted expression comes back in normal form in testo,
// while a refused one puts its notice in messaggio and leaves testo untouched.
TEST(CheckScontiTest, NormalFormAndRefusals) {
    const QString nonCorretta = QString::fromUtf8("non è corretta nel campo sconti");
    const QString cento = QString::fromUtf8("Il valore di sconto è uguale o superiore al 100%");
    struct Caso {
        const char* testo;
        bool ok;
        QString atteso; // the normal form, or the notice
    };
    // In the normal form a dot becomes a comma, a whole number gains ",0", a lone zero before the
    // comma goes ("0.5" becomes ",5") and empty terms vanish, so "+" ends up empty. The limit is
    // strict: 99,99 passes and 100 is refused. In "10+x" the notice names only the failing term
    // 'x', not the whole text.
    const Caso casi[] = {
        {"10 + 5.5", true, "10,0+5,5"},
        {"10+5", true, "10,0+5,0"},
        {"50", true, "50,0"},
        {"0.5", true, ",5"},
        {"-5", true, "-5,0"},
        {" 7,25 ", true, "7,25"},
        {"99,99", true, "99,99"},
        {"", true, ""},
        {"+", true, ""},
        {"10++5+", true, "10,0+5,0"},
        {"abc", false, "L'espressione 'abc' " + nonCorretta},
        {"10+x", false, "L'espressione 'x' " + nonCorretta},
        {"100", false, cento},
        {"150", false, cento},
    };
    for (const Caso& c : casi) {
        const EsitoSconti e = CheckSconti(QString::fromUtf8(c.testo));
        EXPECT_EQ(e.ok, c.ok) << c.testo;
        if (c.ok) {
            EXPECT_EQ(e.testo, c.atteso) << c.testo;
        } else {
            EXPECT_EQ(e.messaggio, c.atteso) << c.testo;
            EXPECT_EQ(e.testo, QString::fromUtf8(c.testo)) << "the text stays as typed";
        }
    }
}

// Articles "A<n>" have VAT code n at rate n; "X" has none.
int32_t codiceIva(const QString& codice, double& aliquota, QString& descrizione) {
    // Code 0 with rate 0 is a result of its own here, not a failure: the totals give such rows a
    // slot like those of any other code.
    if (!codice.startsWith('A')) {
        aliquota = 0;
        descrizione = QStringLiteral("Codice IVA non trovato");
        return 0;
    }
    const int n = codice.mid(1).toInt();
    aliquota = n == 22 ? 22 : n == 10 ? 10 : n;
    descrizione = QStringLiteral("Iva %1").arg(n);
    return n;
}

// The braces fill RigaDocumento by position, code first, quantity fifth and amount sixth, so a
// change in the order of its fields must be followed here. Quantity and amount are text in Italian
// notation, such as "1.000,00".
RigaDocumento riga(const char* codice, const char* q, const char* importo) {
    return {codice, {}, {}, {}, q, importo, {}, {}};
}

// Costs are net: each slot's VAT goes on top of its amount, both to the
// cent, and amount, VAT and total add up (the arrival of 30 at 10% and 18 at
// 22%, the return of 5 x 0,55 at 10%). Prices towards a customer hold their
// VAT: the total is the goods, the VAT the part of them the rate holds.
TEST(TotaliTest, SlotsInTheOrderCodesFirstComeWithTheVatOfNetCostsOrOfPricesThatHoldIt) {
    struct Caso {
        const char* nome;
        std::vector<RigaDocumento> righe;
        Importi importi;
        std::vector<std::tuple<int, const char*, const char*>> slot; // code, amount, VAT
        const char *totale, *imposta, *documento;
    };
    // In the third case the A22 rows add up to 20 + 500 = 520 and the A10 rows to 5 + 0,525, 5.53
    // to the cent; only then is VAT worked out, 114.4 and 0.55. The return's 10% of 2.75 is 0.275,
    // kept as 0.28. With VAT included, 20 at 22% holds 20 x 22 / 122 = 3.61, and the document
    // total stays at the 25 of the goods.
    const std::vector<Caso> casi = {
        {"arrival of two rates",
         {riga("A10", "3", "10,00"), riga("A22", "2", "9,00")},
         Importi::Netti,
         {{10, "30", "3"}, {22, "18", "3.96"}},
         "48",
         "6.96",
         "54.96"},
        {"return to a supplier", {riga("A10", "5", "0,55")}, Importi::Netti, {{10, "2.75", "0.28"}}, "2.75", "0.28", "3.03"},
        {"rows of a code added up before their VAT",
         {riga("A22", "2", "10,00"), riga("A10", "1", "5,00"), riga("A22", "0,5", "1.000,00"), riga("A10", "0,5", "1,05")},
         Importi::Netti,
         {{22, "520", "114.4"}, {10, "5.53", "0.55"}},
         "525.53",
         "114.95",
         "640.48"},
        {"a customer's prices",
         {riga("A22", "2", "10,00"), riga("A10", "1", "5,00")},
         Importi::IvaInclusa,
         {{22, "20", "3.61"}, {10, "5", "0.46"}},
         "25",
         "4.07",
         "25"},
    };
    // Twelve significant digits in 'g' format drop trailing zeros, which is why the expected
    // amounts read "30" and "114.4" with a dot.
    const auto testo = [](Currency c) { return QString::number(c.toDouble(), 'g', 12); };
    for (const Caso& c : casi) {
        TotaliDocumento t;
        ASSERT_TRUE(calcolaTotali(c.righe, codiceIva, c.importi, t)) << c.nome;
        // All the slots are walked, not just the expected ones, so a stray extra code in a later
        // slot also fails the case.
        for (size_t i = 0; i < kSlotIva; ++i) {
            if (i >= c.slot.size()) {
                EXPECT_FALSE(t.iva[i].preso) << c.nome << " slot " << i;
                continue;
            }
            const auto [codice, importo, iva] = c.slot[i];
            EXPECT_EQ(t.iva[i].codice, codice) << c.nome;
            EXPECT_EQ(testo(t.iva[i].imponibile), importo) << c.nome << " slot " << i;
            EXPECT_EQ(testo(t.iva[i].imposta), iva) << c.nome << " slot " << i;
        }
        EXPECT_EQ(testo(t.totale), c.totale) << c.nome;
        EXPECT_EQ(testo(t.imposta()), c.imposta) << c.nome;
        EXPECT_EQ(testo(t.totaleDocumento()), c.documento) << c.nome;
    }

    // The same object goes through both calls: 2 + 1 gives the quantity 3, then an empty list
    // succeeds and has to clear the earlier figures and free slot 0.
    TotaliDocumento t;
    ASSERT_TRUE(calcolaTotali({riga("A22", "2", "10,00"), riga("A22", "1", "0,5")}, codiceIva, Importi::Netti, t));
    EXPECT_DOUBLE_EQ(t.quantita, 3);
    ASSERT_TRUE(calcolaTotali({}, codiceIva, Importi::Netti, t));
    EXPECT_EQ(t.totale, Currency());
    EXPECT_EQ(t.totaleDocumento(), Currency());
    EXPECT_FALSE(t.iva[0].preso);
}

// Slot 0 ends up taken with code 0, so the code alone can't tell a used slot from a free one;
// preso does. Both X rows share that slot, 3 + 1 = 4, although A4 came between them.
TEST(TotaliTest, RowsWithoutACodeKeepTheirSlotAndANinthCodeIsRefused) {
    TotaliDocumento t;
    ASSERT_TRUE(calcolaTotali({riga("X", "1", "3"), riga("A4", "1", "2"), riga("X", "1", "1")}, codiceIva, Importi::Netti, t));
    EXPECT_TRUE(t.iva[0].preso);
    EXPECT_EQ(t.iva[0].codice, 0);
    EXPECT_EQ(t.iva[0].imponibile, Currency::fromInt(4));
    EXPECT_EQ(t.iva[1].codice, 4);
    EXPECT_EQ(t.iva[1].imponibile, Currency::fromInt(2));

    // Seven coded articles and one without a code fill the eight slots exactly, as code 0 uses up
    // a slot too.
    std::vector<RigaDocumento> otto;
    for (int n = 1; n <= 7; ++n) otto.push_back({QStringLiteral("A%1").arg(n), {}, {}, {}, "1", "1", {}, {}});
    otto.push_back(riga("X", "1", "1"));
    ASSERT_TRUE(calcolaTotali(otto, codiceIva, Importi::Netti, t));
    // A row is admitted when its code already has a slot, even with all eight taken; A9 would need
    // a ninth.
    EXPECT_TRUE(rigaAmmessa(otto, "A3", codiceIva));
    EXPECT_TRUE(rigaAmmessa(otto, "X", codiceIva));
    EXPECT_FALSE(rigaAmmessa(otto, "A9", codiceIva));
    otto.push_back(riga("A9", "1", "1"));
    const TotaliDocumento prima = t;
    EXPECT_FALSE(calcolaTotali(otto, codiceIva, Importi::Netti, t));
    EXPECT_EQ(t.totale, prima.totale) << "a refused list leaves the totals as they were";
}

} // namespace
} // namespace bn
