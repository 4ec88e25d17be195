// The arithmetic of the arrival and load/unload lists without a database:
// the net cost of a discount expression, the expression's check and normal
// form, the totals with their eight VAT slots.
#include "warehouse/TotaliDocumento.h"

#include "base/VbFormat.h"

#include <gtest/gtest.h>

namespace bn {
namespace {

TEST(CostoNettoTest, DiscountsApplyOneAfterTheOther) {
    struct Caso {
        double costo;
        const char* sconti;
        const char* atteso;
    };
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

TEST(CheckScontiTest, NormalFormAndRefusals) {
    const QString nonCorretta = QString::fromUtf8("non è corretta nel campo sconti");
    const QString cento = QString::fromUtf8("Il valore di sconto è uguale o superiore al 100%");
    struct Caso {
        const char* testo;
        bool ok;
        QString atteso; // the normal form, or the notice
    };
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

RigaDocumento riga(const char* codice, const char* q, const char* importo) {
    return {codice, {}, {}, {}, q, importo, {}, {}};
}

TEST(TotaliTest, VatIncludedSlotsInTheOrderCodesFirstCome) {
    TotaliDocumento t;
    ASSERT_TRUE(calcolaTotali({riga("A22", "2", "10,00"), riga("A10", "1", "5,00"), riga("A22", "0,5", "1.000,00")},
                              codiceIva, t));
    EXPECT_EQ(t.totale, Currency::fromInt(525));
    EXPECT_DOUBLE_EQ(t.quantita, 3.5);
    EXPECT_EQ(t.iva[0].codice, 22);
    EXPECT_EQ(t.iva[0].imponibile, Currency::fromInt(520));
    EXPECT_EQ(t.iva[1].codice, 10);
    EXPECT_EQ(t.iva[1].imponibile, Currency::fromInt(5));
    EXPECT_EQ(t.iva[1].imposta, Currency::fromTicks(4545));
    for (int i = 2; i < kSlotIva; ++i) EXPECT_FALSE(t.iva[static_cast<size_t>(i)].preso);

    // The worked example: 20,00 at 22% holds 3,6066 of VAT.
    ASSERT_TRUE(calcolaTotali({riga("A22", "2", "10,00"), riga("A10", "1", "5,00")}, codiceIva, t));
    EXPECT_EQ(t.totale, Currency::fromInt(25));
    EXPECT_EQ(t.iva[0].imposta, Currency::fromTicks(36066));

    ASSERT_TRUE(calcolaTotali({}, codiceIva, t));
    EXPECT_EQ(t.totale, Currency());
    EXPECT_FALSE(t.iva[0].preso);
}

TEST(TotaliTest, RowsWithoutACodeKeepTheirSlotAndANinthCodeIsRefused) {
    TotaliDocumento t;
    ASSERT_TRUE(calcolaTotali({riga("X", "1", "3"), riga("A4", "1", "2"), riga("X", "1", "1")}, codiceIva, t));
    EXPECT_TRUE(t.iva[0].preso);
    EXPECT_EQ(t.iva[0].codice, 0);
    EXPECT_EQ(t.iva[0].imponibile, Currency::fromInt(4));
    EXPECT_EQ(t.iva[1].codice, 4);
    EXPECT_EQ(t.iva[1].imponibile, Currency::fromInt(2));

    std::vector<RigaDocumento> otto;
    for (int n = 1; n <= 7; ++n) otto.push_back({QStringLiteral("A%1").arg(n), {}, {}, {}, "1", "1", {}, {}});
    otto.push_back(riga("X", "1", "1"));
    ASSERT_TRUE(calcolaTotali(otto, codiceIva, t));
    EXPECT_TRUE(rigaAmmessa(otto, "A3", codiceIva));
    EXPECT_TRUE(rigaAmmessa(otto, "X", codiceIva));
    EXPECT_FALSE(rigaAmmessa(otto, "A9", codiceIva));
    otto.push_back(riga("A9", "1", "1"));
    const TotaliDocumento prima = t;
    EXPECT_FALSE(calcolaTotali(otto, codiceIva, t));
    EXPECT_EQ(t.totale, prima.totale) << "a refused list leaves the totals as they were";
}

} // namespace
} // namespace bn
