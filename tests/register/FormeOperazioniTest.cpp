// The operations that come in two forms (with and without the lottery code),
// on every model's real driver, through the front and on the driver itself:
// a driver that takes one form takes the other too, so the front never
// answers "not supported" for an operation the driver offers only because it
// chose the other form.
#include "register/drivers/compass/RegistraCompass.h"
#include "register/drivers/custom/RegistraCustom.h"
#include "register/drivers/dataprocess/RegistraDataProcess.h"
#include "register/drivers/ditron/DitronDriver.h"
#include "register/drivers/ditron/DitronWinEcr.h"
#include "register/drivers/epson/RegistraEpson.h"
#include "register/drivers/epson_web/EPSON_MATE_WEB.h"
#include "register/drivers/epson_web/RegistraEpsonWeb.h"
#include "register/drivers/escpos/RegistraEscPos.h"
#include "register/drivers/fasy/RegistraFasy.h"
#include "register/drivers/fasyeko/RegistraFasyEko.h"
#include "register/drivers/macchi/RegistraMacchi.h"
#include "register/drivers/micrelec/RegistraMicrelec.h"
#include "register/drivers/olivetti/RegistraOlivetti.h"
#include "register/drivers/rch/RegistraRch.h"
#include "register/drivers/sfera/RegistraSfera.h"
#include "register/drivers/sweda/SwedaDriver.h"
#include "register/drivers/xonxoff/XonXoffDriver.h"
#include "tests/register/DriverClock.h"
#include "tests/register/RegisterFixture.h"

#include <functional>

namespace bn::test {
namespace {

// A line whose printer is switched off: every write fails, so a driver that
// takes an operation fails at once instead of waiting.
class LineaSpenta : public FakeSerialControl {
public:
    void Output(const QByteArray&) override {
        throw RuntimeError(8020, QStringLiteral("Errore in lettura dalla periferica di comunicazione"));
    }
};

// What one route of an operation gave: a result code, or that the driver
// does not offer it, or that it failed inside.
struct Via {
    enum { Codice, NonOffertaDal, Errore } tipo;
    int32_t codice = 0;
    // Taken by the driver: it answered something else than "not supported".
    bool presa() const { return tipo == Errore || (tipo == Codice && codice != rdc::NonSupportato); }
    bool nonSupportata() const { return tipo == Codice && codice == rdc::NonSupportato; }
    std::string testo() const {
        if (tipo == NonOffertaDal) return "non offerta";
        if (tipo == Errore) return "errore";
        return std::to_string(codice);
    }
};

template <class F> Via prova(F&& call) {
    try {
        return {Via::Codice, call()};
    } catch (const NonOfferta&) {
        return {Via::NonOffertaDal};
    } catch (const std::exception&) {
        return {Via::Errore};
    }
}

class FormeOperazioniTest : public RegisterFixture {
protected:
    void SetUp() override {
        RegisterFixture::SetUp();
        if (HasFatalFailure()) return;
        RegistraDriverCompass();
        RegistraDriverCustom();
        RegistraDriverDataProcess();
        RegistraDriverDitron();
        RegistraDriverDitronWinEcr();
        RegistraDriverEpson();
        RegistraDriverEpsonWeb();
        RegistraDriverEscPos();
        RegistraDriverFasy();
        RegistraDriverFasyEko();
        RegistraDriverMacchi();
        RegistraDriverMicrelec();
        RegistraDriverOlivetti();
        RegistraDriverRch();
        RegistraDriverSfera();
        RegistraDriverSweda();
        RegistraDriverXonXoff();
        // the network models find nobody listening
        gIPRDC = QStringLiteral("127.0.0.1");
        gPortIPRDC = 1;
        EPSON_MATE_WEB::portaSonda() = 1;
        gRTAbilitato = 1;
    }
    void TearDown() override {
        EPSON_MATE_WEB::portaSonda() = 80;
        gIPRDC.clear();
        gPortIPRDC = 9100;
        gRTAbilitato = 0;
        RegisterFixture::TearDown();
    }
};

TEST_F(FormeOperazioniTest, AnOperationADriverTakesIsTakenInBothForms) {
    RitmoRapidoGuard ritmo;
    msgs.answerAll(mb::OK); // the set-up's failed connection checks and RT notices
    QDateTime quando(QDate(2024, 3, 5), QTime(9, 30));
    int16_t numero = 45, chiusura = 123;
    Currency importo = Currency::fromInt(3);
    QString matricola, senzaLotteria, lotteria = QStringLiteral("ABCD1234");
    int32_t scontrino = 0;

    int modelli = 0;
    for (const VoceModello& m : TabellaModelli()) {
        SCOPED_TRACE(m.numero);
        LineaSpenta linea;
        RegCassa front(&linea);
        front.setComPort(3);
        front.fNoTest = true;
        front.setModelloRegistratore(m.numero);
        Base* d = front.driver();
        if (!d) continue; // no class bound to the model
        ++modelli;
        gModoRT = true;

        const struct {
            const char* operazione;
            std::function<Via()> corta, lunga;
        } forme[] = {
            // through the front: the short form without a lottery code, the long one with it
            {"front AnnullaDocumento",
             [&] {
                 return prova([&] {
                     return front.AnnullaDocumento(quando, numero, chiusura, importo, matricola,
                                                   senzaLotteria);
                 });
             },
             [&] {
                 return prova([&] {
                     return front.AnnullaDocumento(quando, numero, chiusura, importo, matricola, lotteria);
                 });
             }},
            {"front InviaAperturaPraticaReso",
             [&] {
                 return prova(
                     [&] { return front.InviaAperturaPraticaReso(quando, numero, chiusura, matricola); });
             },
             [&] {
                 return prova([&] {
                     return front.InviaAperturaPraticaReso(quando, numero, chiusura, matricola, lotteria);
                 });
             }},
            // on the driver itself
            {"AnnullaDocumento",
             [&] {
                 return prova(
                     [&] { return d->AnnullaDocumento(quando, numero, chiusura, importo, matricola); });
             },
             [&] {
                 return prova([&] {
                     return d->AnnullaDocumento(quando, numero, chiusura, importo, matricola, lotteria);
                 });
             }},
            {"InviaAperturaPraticaReso",
             [&] {
                 return prova(
                     [&] { return d->InviaAperturaPraticaReso(quando, numero, chiusura, matricola); });
             },
             [&] {
                 return prova([&] {
                     return d->InviaAperturaPraticaReso(quando, numero, chiusura, matricola, lotteria);
                 });
             }},
            {"InviaAperturaScontrino",
             [&] { return prova([&] { return d->InviaAperturaScontrino(scontrino); }); },
             [&] { return prova([&] { return d->InviaAperturaScontrino(scontrino, lotteria); }); }},
        };
        for (const auto& f : forme) {
            const Via corta = f.corta(), lunga = f.lunga();
            EXPECT_FALSE((corta.presa() && lunga.nonSupportata()) || (lunga.presa() && corta.nonSupportata()))
                << "model " << m.numero << " (" << m.classe << "), " << f.operazione
                << ": without the lottery code " << corta.testo() << ", with it " << lunga.testo();
        }
    }
    EXPECT_GT(modelli, 30);
}

} // namespace
} // namespace bn::test
