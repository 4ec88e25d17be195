// Article attribute helpers, the VAT readers, the net-from-gross split and
// the step rounding it uses.
#include "base/RuntimeError.h"
#include "base/SystemMessageBox.h"
#include "core/services/AttributiArticolo.h"
#include "core/services/Iva.h"
#include "tests/support/ServicesFixture.h"

namespace bn::test {
namespace {

// Feeds the helpers known rows and amounts and compares their results with literal expectations.
// The fixture class seeds VAT and article rows for the TEST_P cases, and their nulls, dangling VAT
// code and apostrophe are what the later expectations lean on. The plain TEST cases cover
// arithmetic on digits and amounts and touch no table. This helper turns decimal text into
// Currency, so the expected amounts never pass through a floating-point literal.
Currency eur(const char* text) {
    return Currency::fromDecimalText(text);
}

class AttributiTest : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so without
        // this check the inserts would run on a fixture that was not prepared.
        if (IsSkipped() || HasFatalFailure()) return;
        // Code 4 lacks a description and code 60 lacks a rate, while 77 and 99 get no row. The
        // readers are thus tried on a null column and on a missing row separately.
        exec("INSERT INTO IVA (IV_CODICE, IV_DESCRIZIONE, IV_ALIQUOTA, IV_NATURA) VALUES (22, 'Ordinaria', "
             "22, NULL), "
             "(4, NULL, 4, NULL), (50, 'Esente', 0, 'N4'), (60, 'Senza aliquota', NULL, '')");
        // NUDO has nulls in all columns but its code, and ORFANO names VAT code 99, which has no
        // row in IVA. Giving 99 a row would defeat the not-found case further down.
        exec(
            "INSERT INTO ARTICOLI (AR_CODICE, AR_BARCODE, AR_DESCRIZIONE, AR_DESBREVE, AR_HASDB, AR_UDM_VEN, "
            "AR_CODIVA, AR_PREZZO) VALUES ('KIT', '8000000000019', 'Cesto natalizio', 'Cesto', -1, 'conf', "
            "22, "
            "39.90), ('NUDO', NULL, NULL, NULL, NULL, NULL, NULL, NULL), ('ORFANO', NULL, 'Orfano', 'Orf', "
            "0, "
            "'kg', 99, 1.5), ('L''ACQUA', NULL, 'Acqua', 'Acq', 0, 'l', 4, 0.35)");
    }
};

TEST_P(AttributiTest, DirectHelpersFindOnlyTheExactCode) {
    // Blanks around the code must not prevent the match.
    EXPECT_TRUE(ArticoloHasDB(conn(), " KIT "));
    // The row exists, but its null flag has to read as false.
    EXPECT_FALSE(ArticoloHasDB(conn(), "NUDO"));
    EXPECT_FALSE(ArticoloHasDB(conn(), "8000000000019")) << "a barcode is not a code here";
    EXPECT_EQ(DescrizioneArticolo(conn(), "KIT  "), "Cesto natalizio");
    EXPECT_EQ(DescrizioneArticolo(conn(), "NUDO"), "");
    EXPECT_EQ(DescrizioneArticolo(conn(), "NESSUNO"), "");
    EXPECT_EQ(DesBreveArticolo(conn(), "L'ACQUA"), "Acq");
    EXPECT_EQ(DesBreveArticolo(conn(), "NUDO"), "");
}

TEST_P(AttributiTest, HelpersThroughTheLookupFindBarcodesToo) {
    // NUDO and NESSUNO differ only in the unit: an article found with a null unit gives an empty
    // text, while an unknown article falls back to "pz".
    const struct {
        const char* codice;
        const char* udm;
        int16_t iva;
        const char* prezzo;
    } casi[] = {{"KIT", "conf", 22, "39.90"},
                {"8000000000019", "conf", 22, "39.90"},
                {"NUDO", "", 0, "0"},
                {"NESSUNO", "pz", 0, "0"},
                {"L'ACQUA", "l", 4, "0.35"}};
    for (const auto& c : casi) {
        SCOPED_TRACE(c.codice);
        // The helpers can rewrite the text they are given, so each row starts from its own
        // modifiable copy.
        QString codice = c.codice;
        EXPECT_EQ(UdmVendita(conn(), codice), c.udm);
        EXPECT_EQ(UnitaVendita(conn(), codice), c.udm);
        EXPECT_EQ(IvaArticolo(conn(), codice), c.iva);
        EXPECT_EQ(PrezzoArticolo(conn(), codice), eur(c.prezzo));
    }
    // The lookup's substitutions reach the caller's code.
    QString scanned = QString(QChar(0x00DB)) + "X";
    // U+00DB becomes "-" although no seeded article matches "-X", so the rewritten text stays with
    // the caller even when the lookup fails.
    UdmVendita(conn(), scanned);
    EXPECT_EQ(scanned, "-X");
}

TEST_P(AttributiTest, CodIvaArticoloGivesTheCodeRateAndDescription) {
    // Neither -1 nor "prima" is an expected result, so an output the helper left untouched would
    // show up.
    double aliquota = -1;
    QString descrizione = "prima";
    EXPECT_EQ(CodIvaArticolo(conn(), "KIT", aliquota, descrizione), 22);
    EXPECT_EQ(aliquota, 22);
    EXPECT_EQ(descrizione, "Ordinaria");
    EXPECT_EQ(CodIvaArticolo(conn(), "L'ACQUA", aliquota, descrizione), 4);
    EXPECT_EQ(descrizione, "") << "a null description";
    // The article exists but its VAT code 99 does not: the result is 0 rather than 99, and the
    // description carries the notice text instead of an empty string.
    EXPECT_EQ(CodIvaArticolo(conn(), "ORFANO", aliquota, descrizione), 0);
    EXPECT_EQ(aliquota, 0);
    EXPECT_EQ(descrizione, "Codice IVA non trovato");
}

TEST_P(AttributiTest, FormatoQuantitaUsesTheDecimalsOfTheUnit) {
    // The dot groups thousands and the comma marks decimals. With no decimals for "pz", 1234.56
    // rounds to 1235 and is shown as "1.235", which is not one and a fraction.
    EXPECT_EQ(FormatoQuantita(conn(), 1234.56, "pz"), "1.235");
    EXPECT_EQ(FormatoQuantita(conn(), 1234.56, "l"), "1.234,56");
    EXPECT_EQ(FormatoQuantita(conn(), 1234.5678, "kg"), "1.234,568");
    // An unknown unit gets two decimals and no thousands separator.
    EXPECT_EQ(FormatoQuantita(conn(), 1234.56, "XX"), "1234,56");
    // The apostrophe in the unit must not break the query; the unit is merely unknown.
    EXPECT_EQ(FormatoQuantita(conn(), 2, "XX'"), "2,00");
}

TEST(AggiungiCheckEan, AppendsTheCheckDigitWhereItCan) {
    // The blank is trimmed first. With weights 1 and 3 alternating, the twelve digits sum to 20 +
    // 3 * 23 = 89, and 1 is missing to reach 90.
    EXPECT_EQ(AggiungiCheckEan("400638133393 "), "4006381333931");
    EXPECT_EQ(AggiungiCheckEan("4006381333931"), "40063813339311") << "13 characters: digit of the first 12";
    EXPECT_EQ(AggiungiCheckEan(" 800000000001"), "8000000000019");
    // Letters, or a length of eleven digits, leave the text as it came, without an error.
    EXPECT_EQ(AggiungiCheckEan("ABC"), "ABC");
    EXPECT_EQ(AggiungiCheckEan("40063813339A"), "40063813339A");
    EXPECT_EQ(AggiungiCheckEan("40063813339"), "40063813339");
}

TEST_P(AttributiTest, VatReadersGiveEmptyValuesForNullsAndMissingCodes) {
    EXPECT_EQ(DescrizioneIva(conn(), 22), "Ordinaria");
    EXPECT_EQ(DescrizioneIva(conn(), 4), "");
    EXPECT_EQ(DescrizioneIva(conn(), 77), "");
    EXPECT_EQ(AliquotaIva(conn(), 22), 22);
    // A null rate and a missing code both read as 0, so the result alone cannot tell them from a
    // genuine zero rate such as that of code 50.
    EXPECT_EQ(AliquotaIva(conn(), 60), 0);
    EXPECT_EQ(AliquotaIva(conn(), 77), 0);
    EXPECT_EQ(NaturaIva(conn(), 50), "N4");
    EXPECT_EQ(NaturaIva(conn(), 22), "");
    EXPECT_EQ(NaturaIva(conn(), 77), "");
}

TEST(ScorporaIva, SplitsGrossIntoNetToTheCent) {
    // The gross is divided by 1 + rate / 100 and rounded to cents, or to four decimals when alta
    // is set. If the net plus its VAT then exceeds the gross, one step is taken off. For -0.08 the
    // quotient rounds to -0.07, and -0.07 * 1.22 gives -0.09, which is below the gross, so nothing
    // is taken off.
    const struct {
        const char* lordo;
        double aliquota;
        bool alta;
        const char* netto;
    } casi[] = {
        {"10.00", 22, false, "8.20"}, // 8.1967 -> 8.20; 8.20 * 1.22 = 10.004 -> 10.00
        {"0.08", 22, false, "0.06"},  // 0.0656 -> 0.07; 0.07 * 1.22 -> 0.09 > 0.08
        {"100.00", 22, false, "81.97"},
        {"1.00", 10, false, "0.91"},
        {"1.00", 4, false, "0.96"},
        {"12.34", 0, false, "12.34"},   // rate 0 leaves a multiple of the step
        {"12.3456", 0, false, "12.34"}, // 12.35 would exceed the gross
        {"-10.00", 22, false, "-8.20"}, // a refund row
        {"-0.08", 22, false, "-0.07"},
        {"10.00", 22, true, "8.1967"},
        {"0.0013", 4, true, "0.0012"}, // 0.00125 exactly: the half goes to the even digit
        {"0.0039", 4, true, "0.0037"}, // 0.00375 exactly: 0.0038, but 0.0038 * 1.04 > 0.0039
        {"121.00", 21.5, false, "99.59"},
        {"0.00", 22, false, "0.00"},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(std::string(c.lordo) + " at " + std::to_string(c.aliquota));
        const Currency netto = ScorporaIva(eur(c.lordo), c.aliquota, c.alta);
        EXPECT_EQ(netto.toDecimalText(), eur(c.netto).toDecimalText());
    }
    // A rate of -100 makes the divisor zero, which must end in an exception and not in an amount.
    EXPECT_THROW(ScorporaIva(eur("1"), -100, false), RuntimeError);
}

TEST(ArrotondaPasso, RoundsToAStepInEachMode) {
    // Mode 0 goes to the nearest step, 1 toward plus infinity and -1 toward minus infinity, so
    // -1.231 gives -1.23 in mode 1 and -1.24 in mode -1. With step 0.05, 4.375 is 87.5 steps and
    // becomes 88 steps, 4.40. Values already on a step, such as 0.29, must not move in any mode.
    const struct {
        const char* valore;
        int16_t modo;
        const char* passo;
        const char* atteso;
    } casi[] = {
        {"1.235", 0, "0.01", "1.24"},
        {"-1.235", 0, "0.01", "-1.23"}, // halves toward plus infinity
        {"1.2349", 0, "0.01", "1.23"},
        {"1.231", 1, "0.01", "1.24"},
        {"1.239", -1, "0.01", "1.23"},
        {"-1.231", 1, "0.01", "-1.23"},
        {"-1.231", -1, "0.01", "-1.24"},
        {"-1.23", -1, "0.01", "-1.23"},
        {"-1.23", 1, "0.01", "-1.23"},
        {"1.23", 0, "0.01", "1.23"},
        {"0.29", 0, "0.01", "0.29"},
        {"4.35", -1, "0.05", "4.35"},
        {"4.37", 0, "0.05", "4.35"},
        {"4.375", 0, "0.05", "4.40"},
        {"1.2345", 0, "0.0001", "1.2345"},
        {"-0.0001", 0, "0.0001", "-0.0001"},
        {"2.5", 0, "0", "3"},
        {"-2.5", 0, "0", "-2"},
        {"2.4", 1, "0", "3"},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(std::string(c.valore) + " mode " + std::to_string(c.modo) + " step " + c.passo);
        // Mode and step are fresh variables for each row because the function can write to its
        // arguments: a zero step comes back changed, the mode must not.
        int16_t modo = c.modo;
        Currency passo = eur(c.passo);
        EXPECT_EQ(ArrotondaPasso(eur(c.valore), modo, passo).toDecimalText(), eur(c.atteso).toDecimalText());
        EXPECT_EQ(modo, c.modo);
        if (eur(c.passo).isZero()) {
            EXPECT_EQ(passo, Currency::fromInt(1)) << "the caller's step becomes 1";
        }
    }
    int16_t modo = 0;
    Currency passo = eur("0.01");
    try {
        // So close to the largest tick count the rounding has to raise error 6 instead of wrapping
        // to a negative amount.
        ArrotondaPasso(Currency::fromTicks(INT64_MAX - 10), modo, passo);
        ADD_FAILURE() << "an overflow must reach the caller";
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.number(), 6);
    }
}

} // namespace

// GoogleTest runs TEST_P bodies only once the suite is instantiated; the plain TEST cases do not
// depend on this line.
BN_ON_BOTH_ENGINES(AttributiTest);

} // namespace bn::test
