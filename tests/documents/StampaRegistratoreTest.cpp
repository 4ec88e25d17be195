// Invoices and credit notes printed as non-fiscal documents on the register
// through the exchange file, compared byte for byte.
#include "tests/documents/DocumentiFixture.h"

#include "documents/TestoRegistratore.h"
#include "documents/frmStampaDocumento.h"

#include "register/ReceiptDispatcher.h"

namespace bn::test {
namespace {

class StampaRegistratoreTest : public DocumentiTest {
protected:
    void SetUp() override {
        DocumentiTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        modoRegistratore(2);
        AbbandonaScontrino();
        // Shortens the pause on opening for the tests; TearDown assigns a fresh TempiScambio to
        // bring back the default times.
        tempiScambio().pausaApertura = 10;
    }
    void TearDown() override {
        AbbandonaScontrino();
        tempiScambio() = TempiScambio{};
        DocumentiTest::TearDown();
    }
    QByteArray scambio() {
        QFile f(gDataPath + QStringLiteral("SCONTR1.TXT"));
        // A missing file gives a readable marker, so the failed comparison shows that nothing was
        // written.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<nessun file di scambio>");
    }
    void confronta(const QString& golden) {
        const QByteArray bytes = scambio();
        scriviGoldenSeRichiesto(golden, bytes);
        EXPECT_EQ(bytes, leggiGolden(golden));
    }
};

TEST_P(StampaRegistratoreTest, AnInvoiceGoesToTheRegisterAsItsGoldenExchangeFile) {
    frmStampaFattura w;
    w.Conn = &conn();
    w.StampaFattura(fattura, true);
    confronta(QStringLiteral("fattura_registratore.txt"));
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(w.frStampa->isVisible());
}

TEST_P(StampaRegistratoreTest, ACreditNoteGoesToTheRegisterAsItsGoldenExchangeFile) {
    frmStampaNotaCredito w;
    w.Conn = &conn();
    w.StampaNotaCredito(notaCredito, true);
    confronta(QStringLiteral("notacredito_registratore.txt"));
}

TEST_P(StampaRegistratoreTest, AnUnknownDocumentPrintsNothing) {
    frmStampaFattura w;
    w.Conn = &conn();
    w.StampaFattura(999999, true);
    EXPECT_FALSE(QFile::exists(gDataPath + QStringLiteral("SCONTR1.TXT")));
    EXPECT_FALSE(w.isVisible());
}

TEST_P(StampaRegistratoreTest, APendingReceiptAnsweredNoSendsNothing) {
    // The register program has not taken the previous document.
    QFile vecchio(gDataPath + QStringLiteral("SCONTR1.TXT"));
    ASSERT_TRUE(vecchio.open(QIODevice::WriteOnly));
    vecchio.write("N,1\r\n");
    vecchio.close();
    // The answer 7 is the "No" of the test's name. The user is then told that the invoice cannot
    // be printed, and the waiting file must keep its bytes.
    msgs.expect(QStringLiteral("presente uno scontrino ancora non emesso"), 7);
    msgs.expect(QStringLiteral("Impossibile stampare la fattura"), 1);
    frmStampaFattura w;
    w.Conn = &conn();
    w.StampaFattura(fattura, true);
    EXPECT_EQ(scambio(), "N,1\r\n");
    EXPECT_FALSE(w.isVisible());
    // The refusal must also leave the exchange closed, so that a later print can open it.
    EXPECT_FALSE(ScambioAperto());
}

TEST(TestoRegistratoreTest, TitlesAreCentredAfterADotWithHalvesToEven) {
    struct Caso {
        QString testo, atteso;
    };
    const std::vector<Caso> casi = {
        {"FATTURA 12/2024", ".      FATTURA 12/2024"},  // 15 - 7.5 - 1 = 6.5 -> 6
        {"Articoli", ".          Articoli"},           // 10
        {"N.CRED. n. 3/2026 (scontr. 57)", ".N.CRED. n. 3/2026 (scontr. 57)"},  // below 0: none
        {"ABCDE", ".            ABCDE"},                // 15 - 2.5 - 1 = 11.5 -> 12
    };
    // The margin is 15 less half the length less 1, the dot taking the first place. The third
    // title has 30 characters, which gives -1 and so no space at all.
    for (const Caso& c : casi)
        EXPECT_EQ(testoreg::centrato(c.testo), c.atteso) << c.testo.toStdString();
    // pad() also cuts: 22 characters become the first 13. rpad() fills on the left, so an amount
    // of 8 characters gets 3 spaces to reach 11.
    EXPECT_EQ(testoreg::pad(QStringLiteral("SERVIZIO-POSA-IN-OPERA"), 13), "SERVIZIO-POSA");
    EXPECT_EQ(testoreg::rpad(QStringLiteral("1.234,50"), 11), "   1.234,50");
}

BN_ON_BOTH_ENGINES(StampaRegistratoreTest);

} // namespace
} // namespace bn::test
