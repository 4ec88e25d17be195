// The sample definitions shipped with the program, and the prints start-up
// installs for the other areas.
#include "tests/documents/DocumentiFixture.h"

#include "documents/InstallaStampe.h"

#include "core/StampeDocumenti.h"
#include "register/ReceiptDispatcher.h"

#include <QTemporaryDir>

namespace bn::test {
namespace {

TEST(InstallaModelliTest, TheSampleDefinitionsAreCopiedWhereNoneOfThatNameIs) {
    QTemporaryDir dir;
    const QString cartella = dir.path() + QLatin1Char('/');
    {
        QFile propria(cartella + QStringLiteral("FATTSCO.MOD"));
        ASSERT_TRUE(propria.open(QIODevice::WriteOnly));
        propria.write("MOD, 0, 0\r\n");
    }
    EXPECT_TRUE(InstallaModelliStampa(cartella));
    QStringList file = QDir(cartella).entryList(QDir::Files);
    file.sort();
    EXPECT_EQ(file, (QStringList{"DDT.mod", "FATTSCO.MOD", "buonoreso.mod", "notacredito.mod"}));
    // The shop's own definition is kept; the shipped ones are whole.
    QFile propria(cartella + QStringLiteral("FATTSCO.MOD"));
    ASSERT_TRUE(propria.open(QIODevice::ReadOnly));
    EXPECT_EQ(propria.readAll(), "MOD, 0, 0\r\n");
    QFile ddt(cartella + QStringLiteral("DDT.mod"));
    QFile spedito(QStringLiteral(BN_DOCUMENTS_MODELLI "/DDT.mod"));
    ASSERT_TRUE(ddt.open(QIODevice::ReadOnly) && spedito.open(QIODevice::ReadOnly));
    EXPECT_EQ(ddt.readAll(), spedito.readAll());
    EXPECT_FALSE(InstallaModelliStampa(cartella));
}

class StampeInstallateTest : public DocumentiTest {
protected:
    void TearDown() override {
        AbbandonaScontrino();
        stampeDocumenti() = StampeDocumenti{};
        DocumentiTest::TearDown();
    }
};

TEST_P(StampeInstallateTest, AnotherAreaPrintsThroughTheInstalledFunctions) {
    EXPECT_FALSE(stampeDocumenti().fattura);
    InstallaStampeDocumenti();
    modoRegistratore(2);
    stampeDocumenti().notaCredito(conn(), notaCredito, true);
    QFile scambio(gDataPath + QStringLiteral("SCONTR1.TXT"));
    ASSERT_TRUE(scambio.open(QIODevice::ReadOnly));
    EXPECT_EQ(scambio.readAll(), leggiGolden(QStringLiteral("notacredito_registratore.txt")));
}

BN_ON_BOTH_ENGINES(StampeInstallateTest);

} // namespace
} // namespace bn::test
