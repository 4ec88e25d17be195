// The prints start-up installs for the other areas.
#include "tests/documents/DocumentiFixture.h"

#include "documents/InstallaStampe.h"

#include "core/StampeDocumenti.h"
#include "register/ReceiptDispatcher.h"

namespace bn::test {
namespace {

class StampeInstallateTest : public DocumentiTest {
protected:
    void TearDown() override {
        AbbandonaScontrino();
        // The installed functions sit in a registry that outlives the test. Emptying it lets the
        // first check of the next run, on the other engine, find no invoice print installed.
        stampeDocumenti() = StampeDocumenti{};
        DocumentiTest::TearDown();
    }
};

TEST_P(StampeInstallateTest, AnotherAreaPrintsThroughTheInstalledFunctions) {
    EXPECT_FALSE(stampeDocumenti().fattura);
    InstallaStampeDocumenti();
    modoRegistratore(2);
    // With mode 2 the print ends up in SCONTR1.TXT, which is compared byte by byte.
    stampeDocumenti().notaCredito(conn(), notaCredito, true);
    QFile scambio(gDataPath + QStringLiteral("SCONTR1.TXT"));
    ASSERT_TRUE(scambio.open(QIODevice::ReadOnly));
    EXPECT_EQ(scambio.readAll(), leggiGolden(QStringLiteral("notacredito_registratore.txt")));
}

BN_ON_BOTH_ENGINES(StampeInstallateTest);

} // namespace
} // namespace bn::test
