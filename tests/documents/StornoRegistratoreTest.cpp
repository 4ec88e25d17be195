// The void of an archived receipt sent through the real register front: the
// simulated register and a scripted driver get the receipt's own date, number
// and closure, and a refusal reaches the archive with the register's code.
#include "documents/AnnullaVendita.h"

#include "register/drivers/demo/DEMO.h"
#include "tests/register/RegisterFixture.h"

namespace bn::test {
namespace {

class StornoRegistratoreTest : public RegisterFixture {
protected:
    static VenditaDaAnnullare scontrino() {
        VenditaDaAnnullare v;
        v.id = 31;
        v.tipoDoc = QStringLiteral("S");
        v.numDoc = 12;
        v.dataDoc = QStringLiteral("05/03/2026");
        v.chiusura = 7;
        return v;
    }
    FakeDriver& finto(FakeDriver::Config config = {}) {
        RegistraDriver(1, [config] { return std::make_unique<FakeDriver>(config); });
        reg().setComPort(3);
        reg().setModelloRegistratore(1);
        auto* d = dynamic_cast<FakeDriver*>(reg().driver());
        d->chiamate.clear();
        return *d;
    }
};

TEST_F(StornoRegistratoreTest, TheSimulatedRegisterVoidsTheReceiptItWasGiven) {
    modo(1);
    gModoRT = true;
    msgs.expect(QStringLiteral("modalità RT"), mb::OK);
    reg().setModelloRegistratore(0);
    auto* d = dynamic_cast<DEMO*>(reg().driver());
    ASSERT_NE(d, nullptr);
    d->AzzeraRicevute();
    const EsitoStorno e = stornoSuRegistratore(scontrino());
    EXPECT_TRUE(e.confermato) << e.messaggio.toStdString();
    EXPECT_TRUE(d->RicevuteTesto().contains(QStringLiteral("AnnullaDocumento(2026-03-05, 12, 7, 0, )")))
        << d->RicevuteTesto().join(u'\n').toStdString();
}

TEST_F(StornoRegistratoreTest, ARefusalCarriesTheRegistersCode) {
    modo(1);
    gModoRT = true;
    FakeDriver::Config config;
    config.risposte[QStringLiteral("AnnullaDocumento")] = 60;
    FakeDriver& d = finto(config);
    const EsitoStorno e = stornoSuRegistratore(scontrino());
    EXPECT_FALSE(e.confermato);
    EXPECT_TRUE(e.messaggio.contains(QStringLiteral("rifiutato l'annullo"))) << e.messaggio.toStdString();
    EXPECT_TRUE(e.messaggio.contains(QStringLiteral("(60)"))) << e.messaggio.toStdString();
    EXPECT_TRUE(d.chiamate.join(u'\n').contains(QStringLiteral("AnnullaDocumento(2026-03-05, 12, 7")))
        << d.chiamate.join(u'\n').toStdString();
}

TEST_F(StornoRegistratoreTest, WithoutARegisterTheVoidIsLeftToTheOperator) {
    modo(0);
    EXPECT_TRUE(stornoSuRegistratore(scontrino()).confermato);
}

} // namespace
} // namespace bn::test
