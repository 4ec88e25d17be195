// Which barcode a label row carries, on both engines: the lookup's result
// forms, the choice among several barcodes and the composed code.

#include "reports/lists/ListaEtichette.h"

#include "tests/support/ServicesFixture.h"

namespace bn::test {
namespace {

using etichette::BarcodeArticolo;

// Each article stands for one source of a barcode: TRE has three rows besides its own 999, which
// no result shows because the rows come first; ABC has only its own, A1 none, and UNO one row tied
// to a variant.
class ListaEtichetteTest : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        // A skip or fatal failure in the base leaves only its own SetUp, so it is checked here
        // before anything is inserted.
        if (IsSkipped() || HasFatalFailure())
            return;
        articolo({.codice = "TRE", .barcode = "999"});
        barcode("111", "TRE", "", "", 1);
        barcode("222", "TRE", "", "", 1);
        barcode("333", "TRE", "", "", 1);
        articolo({.codice = "ABC", .barcode = "8001234567897"});
        articolo({.codice = "A1"});
        articolo({.codice = "UNO"});
        barcode("8000Y", "UNO", "M", "RED", 1);
        exec("INSERT INTO SPEC1 (SP1_ID, SP1_DESCRIZIONE) VALUES ('M','MEDIA')");
        exec("INSERT INTO SPEC2 (SP2_ID, SP2_DESCRIZIONE) VALUES ('RED','ROSSO')");
    }
};

// A scripted answer replaces the dialog, which only TRE, with several rows to choose from, should
// open. ABC with variant 02 gives an empty string: the article's own barcode does not stand for a
// variant.
TEST_P(ListaEtichetteTest, LookupResultForms) {
    const struct {
        const char* nome;
        const char* codice;
        const char* spec1;
        const char* spec2;
        // Zero-based positions of the ticked rows. An empty vector is a dialog confirmed with
        // nothing ticked and gives "", while nullopt is a cancelled one and gives "_".
        std::optional<std::vector<int>> spunte; // the dialog's answer
        // Chosen barcodes are joined by bars; with rows 2 and 3 the string also starts with a bar,
        // because row 1 is not ticked.
        const char* atteso;
        bool dialogo;
    } casi[] = {
        {"rows 1 and 3", "TRE", "", "", std::vector<int>{0, 2}, "111|333", true},
        {"rows 2 and 3", "TRE", "", "", std::vector<int>{1, 2}, "|222|333", true},
        {"row 1 alone", "TRE", "", "", std::vector<int>{0}, "111", true},
        {"nothing ticked", "TRE", "", "", std::vector<int>{}, "", true},
        {"cancelled", "TRE", "", "", std::nullopt, "_", true},
        {"one barcode row, no dialog", "UNO", "M", "RED", std::nullopt, "8000Y", false},
        {"the article's own barcode", "ABC", "", "", std::nullopt, "8001234567897", false},
        {"no barcode: the code", "A1", "", "", std::nullopt, "A1", false},
        {"a variant without barcode", "ABC", "02", "", std::nullopt, "", false},
        {"unknown article", "NONCE", "", "", std::nullopt, "", false},
        {"blanks around the code", "  A1 ", "", "", std::nullopt, "A1", false},
    };
    for (const auto& c : casi) {
        int aperture = 0;
        std::vector<BarcodeArticolo> visti;
        const QString r = etichette::TrovaBarcode(conn(), c.codice, c.spec1, c.spec2,
                                                  [&](const std::vector<BarcodeArticolo>& righe) {
                                                      ++aperture;
                                                      visti = righe;
                                                      return c.spunte;
                                                  });
        EXPECT_EQ(r, QString::fromLatin1(c.atteso)) << c.nome;
        // Checked apart from the result, as a dialog opened needlessly could still end in the
        // right string.
        EXPECT_EQ(aperture, c.dialogo ? 1 : 0) << c.nome;
    }
    // Blank variants do not narrow the list: UNO's only row, stored under M and RED, is found and
    // carries both descriptions.
    const auto righe = etichette::BarcodeDellArticolo(conn(), "UNO", "", "");
    ASSERT_EQ(righe.size(), 1u);
    EXPECT_EQ(righe[0].despec1, "MEDIA");
    EXPECT_EQ(righe[0].despec2, "ROSSO");
}

// The code is the article's and its variants' joined by underscores, unless the variants have a
// barcode row, as 8000Y for UNO. A12 and 123 are not among the fixture's articles, so composing
// needs no article record.
TEST_P(ListaEtichetteTest, ConfirmedRowsComposeTheirCode) {
    const struct {
        const char* nome;
        // The field's present value. Blank, or equal to the article's code, it counts as not
        // chosen and the code is worked out; 8001234567897 differs from ABC and is kept.
        const char* campo;
        const char* codice;
        const char* spec1;
        const char* spec2;
        // Whether each variant takes part: with the second false, ABC, 02 and R1 give ABC_02.
        bool usa1;
        bool usa2;
        const char* atteso;
    } casi[] = {
        {"both variants", "ABC", "ABC", "02", "R1", true, true, "ABC_02_R1"},
        {"own barcode does not stop it", "", "ABC", "02", "R1", true, true, "ABC_02_R1"},
        {"second caption blank", "ABC", "ABC", "02", "R1", true, false, "ABC_02"},
        {"no variants", "A1", "A1", "", "", true, true, "A1"},
        {"the variants' barcode", "UNO", "UNO", "M", "RED", true, true, "8000Y"},
        {"a field already chosen stays", "8001234567897", "ABC", "", "", true, true, "8001234567897"},
        {"sized shirt", " ", "A12", "XL", "", true, true, "A12_XL"},
        {"size and colour", "", "123", "M", "RED", true, true, "123_M_RED"},
    };
    for (const auto& c : casi)
        EXPECT_EQ(etichette::BarcodeConferma(conn(), c.campo, c.codice, c.spec1, c.spec2, c.usa1, c.usa2),
                  QString::fromLatin1(c.atteso))
            << c.nome;
}

BN_ON_BOTH_ENGINES(ListaEtichetteTest);

} // namespace
} // namespace bn::test

namespace bn::test {
namespace {

class RigheDocumentoTest : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Prices are compared as text, and the two decimals of 12,50 and 0,00 follow this format.
        gFormatoValuta = QStringLiteral("#,##0.00");
        articolo({.codice = "MAGLIA", .barcode = "123", .descrizione = "Maglia", .prezzo = 12.5});
        articolo({.codice = "a12", .descrizione = "Calze", .prezzo = 3.0});
        exec("INSERT INTO SPEC1 (SP1_ID, SP1_DESCRIZIONE) VALUES ('M','MEDIA'), ('L','LARGA')");
        exec("INSERT INTO SPEC2 (SP2_ID, SP2_DESCRIZIONE) VALUES ('RED','ROSSO'), ('XL','EXTRA')");
        // Only MAGLIA's variants are linked. The a12 row with XL therefore keeps the variant's
        // code but shows no description, although SPEC2 has one.
        exec("INSERT INTO ARTSPEC1 (AS1_CODART, AS1_SPEC1) VALUES ('MAGLIA','M'), ('MAGLIA','L')");
        exec("INSERT INTO ARTSPEC2 (AS2_CODART, AS2_SPEC2) VALUES ('MAGLIA','RED')");
        // Two barcodes for one variant, the higher inserted first: the expected AB7 is the lower
        // one, in capitals, not the first stored.
        barcode("zz9", "MAGLIA", "L", "RED", 1);
        barcode("ab7", "MAGLIA", "L", "RED", 1);
    }
    // Empty fields keep their bars, so a value that lands in the wrong field shows up in the
    // comparison.
    static QStringList testi(const std::vector<etichette::RigaEtichetta>& righe) {
        QStringList out;
        for (const auto& r : righe)
            out << QStringList{r.codice, r.descrizione, r.spec1, r.spec2, r.quantita, r.prezzo, r.codSpec1,
                               r.codSpec2, r.barcode}
                       .join('|');
        return out;
    }
};

// An arrival keeps every row with the row's own description, even an unknown article or a comment.
// A transfer takes descriptions from the articles and drops NONCE, which is not one.
TEST_P(RigheDocumentoTest, ArrivalAndTransferRows) {
    exec("INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_ID, TV_CAUSALE) VALUES ('NEG1', 7, 'AQ'), ('NEG2', 8, 'AQ')");
    const struct {
        const char* art;
        const char* s1;
        const char* s2;
        // A QVariant so that the comment row can store NULL, which comes back as quantity 0.
        QVariant q;
        const char* descr;
    } righe[] = {
        {"MAGLIA", "L", "RED", 2.0, "maglia L rossa"},
        {"MAGLIA", "M", "RED", 1.5, "maglia M rossa"},
        {"a12", "", "XL", 3.0, "calze"},
        {"NONCE", "", "", 1.0, "sconosciuto"},
        {"", "", "", QVariant(), "consegna il 3/2"}, // a comment row
    };
    int n = 0;
    for (const auto& r : righe)
        exec("INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_CODART, RV_SPECIF1, RV_SPECIF2, RV_QUANTITA, "
             "RV_DESCRIZIONE, RV_TIPO) VALUES ('NEG1', 7, ?, ?, ?, ?, ?, ?, 'A')",
             {++n, r.art, r.s1, r.s2, r.q, r.descr});
    // A document of another store with the same article: its 9 pieces must not appear in the
    // arrival.
    exec("INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_CODART, RV_QUANTITA) VALUES ('NEG2', 8, 1, 'MAGLIA', 9)");
    std::vector<etichette::RigaEtichetta> arrivo;
    ASSERT_TRUE(etichette::RigheDaArrivo(conn(), 7, arrivo));
    // MAGLIA in M and RED has no barcode row, so its own barcode 123 is extended to 123_M_RED; a12
    // has no barcode at all and its code is used, in capitals.
    EXPECT_EQ(testi(arrivo), (QStringList{
                                 "MAGLIA|maglia L rossa|LARGA|ROSSO|2|12,50|L|RED|AB7",
                                 "MAGLIA|maglia M rossa|MEDIA|ROSSO|1,5|12,50|M|RED|123_M_RED",
                                 "a12|calze|||3|3,00||XL|A12_XL",
                                 "NONCE|sconosciuto|||1|0,00|||NONCE",
                                 "|consegna il 3/2|||0|0,00|||",
                             }));

    const QDateTime ora(QDate(2026, 1, 2), QTime(9, 0));
    for (const auto& [riga, art, s1, s2, q] : std::vector<std::tuple<int, const char*, const char*, const char*, double>>{
             {2, "NONCE", "", "", 1}, {1, "MAGLIA", "L", "RED", 4}, {3, "a12", "", "", 2}})
        exec("INSERT INTO TRANSFER_RIGHE (TR_CODFOR, TR_ID, TR_RIGA, TR_ARTICOLO, TR_SPEC1, TR_SPEC2, TR_QUANTITA, "
             "TR_U_MOD) VALUES ('NEG9', 3, ?, ?, ?, ?, ?, ?)",
             {riga, art, s1, s2, q, ora});
    std::vector<etichette::RigaEtichetta> trasf;
    ASSERT_TRUE(etichette::RigheDaTrasferimento(conn(), "NEG9", 3, trasf));
    EXPECT_EQ(testi(trasf), (QStringList{"MAGLIA|Maglia|LARGA|ROSSO|4|12,50|L|RED|AB7", "a12|Calze|||2|3,00|||A12"}));
    std::vector<etichette::RigaEtichetta> nessuna;
    // The same number under another store: finding no rows is a success with an empty list, not a
    // failure.
    ASSERT_TRUE(etichette::RigheDaTrasferimento(conn(), "NEG8", 3, nessuna));
    EXPECT_TRUE(nessuna.empty());
}

BN_ON_BOTH_ENGINES(RigheDocumentoTest);

} // namespace
} // namespace bn::test

namespace bn::test {
namespace {

class SelezioneTest : public ServicesTest {};

// The typed text is searched for anywhere in a code or description, without regard to case. Were %
// a wildcard, its case would find all five articles instead of A%1 alone.
TEST_P(SelezioneTest, FiltersMatchLiterally) {
    articolo({.codice = "A%1", .descrizione = "Pasta 100% grano", .catmer1 = "ALI"});
    articolo({.codice = "AB1", .descrizione = "Pasta di grano", .catmer1 = "ALI"});
    articolo({.codice = "L'OLIO", .descrizione = "Olio d'oliva", .catmer1 = "ALI", .catmer2 = "CON"});
    articolo({.codice = "X_1", .descrizione = "Detersivo"});
    articolo({.codice = "CAFFÈ", .descrizione = "Caffè in grani"});
    exec("UPDATE ARTICOLI SET AR_FORNITORE='F1' WHERE AR_CODICE IN ('AB1','X_1')");
    // Stock in any store or variant counts: AB1 has it in NEG2 and L'OLIO in variant M, while X_1
    // at -1 is left out.
    exec("INSERT INTO MAGAZZINO (MG_CODPV, MG_CODART, MG_SPECIF1, MG_SPECIF2, MG_Q_ESI) VALUES "
         "('NEG2','AB1','','',3), ('NEG1','X_1','','',-1), ('NEG1','L''OLIO','M','',2)");
    const struct {
        const char* nome;
        // An untouched filter lists stocked articles only, so the cases about other fields switch
        // that off.
        etichette::FiltroSelezione f;
        QStringList codici;
    } casi[] = {
        {"everything", {.soloGiacenti = false}, {"A%1", "AB1", "CAFFÈ", "L'OLIO", "X_1"}},
        {"stock anywhere", {}, {"AB1", "L'OLIO"}},
        {"% is a character", {.codice = "%", .soloGiacenti = false}, {"A%1"}},
        {"_ is a character", {.codice = "_", .soloGiacenti = false}, {"X_1"}},
        {"an apostrophe finds the article", {.descrizione = "d'oliva", .soloGiacenti = false}, {"L'OLIO"}},
        {"any case", {.descrizione = "GRANO", .soloGiacenti = false}, {"A%1", "AB1"}},
        {"accented letters in any case", {.descrizione = "FFÈ", .soloGiacenti = false}, {"CAFFÈ"}},
        {"an accented code in any case", {.codice = "caffè", .soloGiacenti = false}, {"CAFFÈ"}},
        {"supplier", {.fornitore = "F1", .soloGiacenti = false}, {"AB1", "X_1"}},
        {"categories", {.catmer1 = "ALI", .catmer2 = "CON", .soloGiacenti = false}, {"L'OLIO"}},
    };
    for (const auto& c : casi) {
        std::vector<etichette::ArticoloSelezione> righe;
        ASSERT_TRUE(etichette::ArticoliSelezione(conn(), c.f, righe)) << c.nome;
        QStringList codici;
        for (const auto& r : righe)
            codici << r.codice;
        // List equality covers the order too: the articles come sorted by code.
        EXPECT_EQ(codici, c.codici) << c.nome;
    }
}

// Zero, negative and very large stock fall back to one label, while 2.5 keeps its decimal. No
// database is needed, hence a plain TEST.
TEST(QuantitaDaGiacenza, StockOrOne) {
    const struct {
        double giacenza;
        const char* testo;
    } casi[] = {{4, "4"}, {2.5, "2,5"}, {0, "1"}, {-2, "1"}, {1000000000.0, "1"}};
    for (const auto& c : casi)
        EXPECT_EQ(etichette::QuantitaDaGiacenza(c.giacenza), QString::fromLatin1(c.testo)) << c.giacenza;
}

BN_ON_BOTH_ENGINES(SelezioneTest);

} // namespace
} // namespace bn::test
