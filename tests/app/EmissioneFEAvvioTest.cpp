// What start-up installs for the sale save: its e-invoice check is the
// issuing's, and it hands back the destination code for the number series.
#include "app/StartupServices.h"
#include "sales/salva/Stadi.h"
#include "tests/einvoice/emissione/SupportoEmissione.h"

namespace bn::fe::test {
namespace {

// Calls bn::CheckDatiFE after registraAreeDelProgramma has installed the check behind it. One test
// takes it through issuing enabled, disabled, and an unknown customer, reusing the same two output
// variables. TearDown removes the installed check, which would otherwise outlive the test.
class EmissioneFEAvvioTest : public EmissioneTest {
protected:
    void TearDown() override {
        setCheckDatiFE(nullptr);
        EmissioneTest::TearDown();
    }
};

TEST_P(EmissioneFEAvvioTest, TheSaleSaveAsksTheIssuing) {
    registraAreeDelProgramma();
    cliente(Cliente{});
    bool emetti = false;
    // Both outputs start with values other than those expected, so the checks pass only if the
    // call writes them.
    QString codice = QStringLiteral("x");
    EXPECT_TRUE(bn::CheckDatiFE(conn(), bn::test::kNegozio, QStringLiteral("C1"), QStringLiteral("Emissione documento"),
                                emetti, codice));
    EXPECT_TRUE(emetti);
    EXPECT_EQ(codice, QStringLiteral("ABCDEFG"));
    EXPECT_EQ(finestreFE().FE().FatturaElettronicaHeader->DatiTrasmissione->FormatoTrasmissione,
              QStringLiteral("FPR12"));

    // True here only lets the save go on; emetti tells whether to issue, and the earlier ABCDEFG
    // must be cleared.
    gAzFEAbil = false;
    EXPECT_TRUE(bn::CheckDatiFE(conn(), bn::test::kNegozio, QStringLiteral("C1"), QStringLiteral("Emissione documento"),
                                emetti, codice));
    EXPECT_FALSE(emetti);
    EXPECT_TRUE(codice.isEmpty());

    gAzFEAbil = true;
    msgs.expect(QStringLiteral("Cliente inesistente"), 1);
    EXPECT_FALSE(bn::CheckDatiFE(conn(), bn::test::kNegozio, QStringLiteral("C9"), QStringLiteral("Emissione documento"),
                                 emetti, codice));
}

BN_ON_BOTH_ENGINES(EmissioneFEAvvioTest);

} // namespace
} // namespace bn::fe::test
