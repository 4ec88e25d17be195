// Which barcode a label row carries, on both engines: the lookup's result
// forms, the choice among several barcodes and the composed code.

#include "reports/lists/ListaEtichette.h"

#include "tests/support/ServicesFixture.h"

namespace bn::test {
namespace {

using etichette::BarcodeArticolo;

class ListaEtichetteTest : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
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

TEST_P(ListaEtichetteTest, LookupResultForms) {
    const struct {
        const char* nome;
        const char* codice;
        const char* spec1;
        const char* spec2;
        std::optional<std::vector<int>> spunte; // the dialog's answer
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
        EXPECT_EQ(aperture, c.dialogo ? 1 : 0) << c.nome;
    }
    const auto righe = etichette::BarcodeDellArticolo(conn(), "UNO", "", "");
    ASSERT_EQ(righe.size(), 1u);
    EXPECT_EQ(righe[0].despec1, "MEDIA");
    EXPECT_EQ(righe[0].despec2, "ROSSO");
}

TEST_P(ListaEtichetteTest, ConfirmedRowsComposeTheirCode) {
    const struct {
        const char* nome;
        const char* campo;
        const char* codice;
        const char* spec1;
        const char* spec2;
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
