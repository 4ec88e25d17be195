// The void of an archived receipt sent through the real register front: the
// simulated register and a scripted driver get the receipt's own date, number
// and closure, and a refusal reaches the archive with the register's code.
// The simulated register's day loses what it voids.
#include "documents/AnnullaVendita.h"

#include "core/SettingsCatalogue.h"
#include "register/drivers/demo/DEMO.h"
#include "register/drivers/demo/TotaliDemo.h"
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

// The simulated register voids a receipt of its day by the receipt's own
// date, number and closure, and takes it off the day's departments and
// payments as a register does; a receipt voided before, or one it never
// printed, is refused with its code; one of a day closed since is voided
// among this day's voids, this day's departments and payments as they are.
TEST_F(StornoRegistratoreTest, TheSimulatedRegisterTakesTheReceiptOffItsDay) {
    modo(1);
    gModoRT = true;
    msgs.expect(QStringLiteral("modalità RT"), mb::OK);
    reg().setModelloRegistratore(0);
    auto* d = dynamic_cast<DEMO*>(reg().driver());
    ASSERT_NE(d, nullptr);
    d->AzzeraRicevute();
    // Receipt 12 of closure 7 took 10,00 on department 1, in cash.
    write(cfg::DEMO::NUMEROCHIUSURA, QStringLiteral("7"));
    totali_demo::aggiungiReparto(1, Currency::fromInt(10));
    totali_demo::aggiungiPagamento(QStringLiteral("C"), 0, Currency::fromInt(10));
    totali_demo::ricordaScontrino(12, 7,
                                  {{QStringLiteral("REPARTO1"), Currency::fromInt(10)},
                                   {QStringLiteral("CONTANTE"), Currency::fromInt(10)}});

    const EsitoStorno e = stornoSuRegistratore(scontrino());
    EXPECT_TRUE(e.confermato) << e.messaggio.toStdString();
    EXPECT_TRUE(d->RicevuteTesto().contains(QStringLiteral("AnnullaDocumento(2026-03-05, 12, 7, 0, )")))
        << d->RicevuteTesto().join(u'\n').toStdString();
    EXPECT_TRUE(totali_demo::reparto(1).isZero());
    EXPECT_TRUE(totali_demo::pagamento(QStringLiteral("CONTANTE")).isZero());
    EXPECT_EQ(totali_demo::righeRapporto(), QStringList{QStringLiteral("ANNULLI N. 1  10,00")});

    // Receipt 5 of closure 6, a day closed since on the register itself.
    totali_demo::ricordaScontrino(5, 6,
                                  {{QStringLiteral("REPARTO1"), Currency::fromInt(4)},
                                   {QStringLiteral("CONTANTE"), Currency::fromInt(4)}});
    const struct {
        const char* nome;
        int numero;
        int chiusura;
        bool confermato;
        const char* annulli;
    } casi[] = {
        {"voided before", 12, 7, false, "ANNULLI N. 1  10,00"},
        {"never printed", 13, 7, false, "ANNULLI N. 1  10,00"},
        // Counted among this day's voids; this day's departments and
        // payments are not that day's.
        {"of a closed day", 5, 6, true, "ANNULLI N. 2  14,00"},
        {"of a closed day, voided before", 5, 6, false, "ANNULLI N. 2  14,00"},
        {"of a closed day, no longer known", 4, 6, false, "ANNULLI N. 2  14,00"},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        VenditaDaAnnullare v = scontrino();
        v.numDoc = c.numero;
        v.chiusura = c.chiusura;
        const EsitoStorno r = stornoSuRegistratore(v);
        EXPECT_EQ(r.confermato, c.confermato) << r.messaggio.toStdString();
        if (!c.confermato) {
            EXPECT_TRUE(r.messaggio.contains(QStringLiteral("(1)"))) << r.messaggio.toStdString();
            EXPECT_FALSE(r.incerto);
        }
        EXPECT_EQ(totali_demo::righeRapporto(), QStringList{QString::fromLatin1(c.annulli)});
    }
}

// The register's answer: a refusal says nothing was voided; a time-out
// leaves the void unknown, and says so.
TEST_F(StornoRegistratoreTest, ARefusalOrALostAnswerCarriesTheRegistersCode) {
    modo(1);
    gModoRT = true;
    const struct {
        int risposta;
        const char* testo;
        bool incerto;
    } casi[] = {
        {1, "rifiutato l'annullo", false},
        {60, "non ha confermato l'annullo", true},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.risposta);
        FakeDriver::Config config;
        config.risposte[QStringLiteral("AnnullaDocumento")] = c.risposta;
        FakeDriver& d = finto(config);
        const EsitoStorno e = stornoSuRegistratore(scontrino());
        EXPECT_FALSE(e.confermato);
        EXPECT_EQ(e.incerto, c.incerto);
        EXPECT_TRUE(e.messaggio.contains(QString::fromLatin1(c.testo))) << e.messaggio.toStdString();
        EXPECT_TRUE(e.messaggio.contains(QStringLiteral("(%1)").arg(c.risposta)))
            << e.messaggio.toStdString();
        EXPECT_TRUE(d.chiamate.join(u'\n').contains(QStringLiteral("AnnullaDocumento(2026-03-05, 12, 7")))
            << d.chiamate.join(u'\n').toStdString();
    }
}

TEST_F(StornoRegistratoreTest, WithoutARegisterTheVoidIsLeftToTheOperator) {
    modo(0);
    EXPECT_TRUE(stornoSuRegistratore(scontrino()).confermato);
}

} // namespace
} // namespace bn::test
