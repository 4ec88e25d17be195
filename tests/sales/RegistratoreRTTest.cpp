// The till against real RT drivers and their simulated printers (Custom RT
// over TCP, Olivetti RT over TCP), on both engines. A receipt left open when
// the link failed at the payment, then completed or cancelled by the cashier
// on the printer's own keys: one the register issued is stored under its
// number and never printed again, one cancelled is printed once. The fiscal
// closure made twice: the second, on a day without receipts, is asked first,
// and each is booked under the number the register gave it, so that a return
// after a restart names a closure the till knows.
#include "tests/sales/SalvaVenditaFixture.h"

#include "cash/ChiusuraCassa.h"
#include "register/RegisterCommands.h"
#include "sales/frmDatiScontrino.h"
#include "register/drivers/custom/RegistraCustom.h"
#include "register/drivers/olivetti/RegistraOlivetti.h"
#include "tests/register/DriverClock.h"
#include "tests/support/printers/CustomPrinterSim.h"
#include "tests/support/printers/OlivettiRtPrinterSim.h"

#include <functional>

namespace bn::test {
namespace {

// One family, against its simulated printer.
struct Stampante {
    const char* nome;
    int32_t modello;
    std::function<void()> avvia;
    std::function<void()> interrompiPagamento; // the payment never answered
    std::function<void()> riprendi;            // the link is back
    std::function<void()> chiudiDaTastiera;
    std::function<void()> annullaDaTastiera;
    std::function<int()> ultimo;        // the number of the last document it issued
    std::function<int()> chiusura;      // the closure its documents are in
    std::function<int()> ricevute;      // receipts it issued
    bool totaleNoto;                    // it tells its last document's total
};

class RegistratoreRT : public SalvaVenditaTest {
protected:
    void SetUp() override {
        SalvaVenditaTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        gRTAbilitato = 1;
        gIPRDC = QStringLiteral("127.0.0.1");
        ritmo.emplace();
        RegistraDriverCustom();
        RegistraDriverOlivetti();
        for (const char* sezione : {"27", "36"}) {
            tillbox(sezione, "TIMOUT", "1");
            tillbox(sezione, "MAXRETRY", "1");
            tillbox(sezione, "DELAY_FISCLOSE", "0.01");
        }
    }
    void TearDown() override {
        ritmo.reset();
        impostaRegisterHost(nullptr);
        host.reset();
        custom.reset();
        olivetti.reset();
        gRTAbilitato = 0;
        gModoRT = false;
        gIPRDC.clear();
        gPortIPRDC = 9100;
        SalvaVenditaTest::TearDown();
    }
    void tillbox(const char* sezione, const char* chiave, const char* valore) {
        ASSERT_TRUE(writeProfileString(QString::fromLatin1(sezione), QString::fromLatin1(chiave),
                                       QString::fromLatin1(valore),
                                       QDir(cartellaProgramma()).filePath(QStringLiteral("TILLBOX2.INI"))));
    }

    Stampante customRt() {
        return {"Custom RT (TCP)",
                27,
                [this] {
                    custom = std::make_unique<CustomPrinterSim>(QString());
                    ASSERT_TRUE(custom->pronto());
                    gPortIPRDC = custom->porta();
                },
                [this] {
                    custom->guasta(CustomPrinterSim::Cue(CustomPrinterSim::Guasto::Silenzio,
                                                         QStringLiteral("3007"), -1));
                },
                [this] { custom->azzera(); },
                [this] { custom->chiudiDaTastiera(); },
                [this] { custom->annullaDaTastiera(); },
                [this] { return custom->numeroScontrino(); },
                [] { return 1; },
                [this] { return custom->ricevute(); },
                true};
    }
    Stampante olivettiRt() {
        return {"Olivetti RT (TCP)",
                36,
                [this] {
                    olivetti = std::make_unique<OlivettiRtPrinterSim>(QString());
                    ASSERT_TRUE(olivetti->pronto());
                    olivetti->setOggi(Clock::today());
                    gPortIPRDC = olivetti->porta();
                    gMAXTEXTLEN = 40;
                },
                [this] {
                    olivetti->guasta({OlivettiRtPrinterSim::Guasto::Silenzio, QStringLiteral("1030"), -1, {}, {}, 0});
                },
                [this] { olivetti->azzera(); },
                [this] { olivetti->chiudiDaTastiera(); },
                [this] { olivetti->annullaDaTastiera(); },
                [this] { return olivetti->documento(); },
                [this] { return olivetti->chiusura() + 1; },
                [this] { return olivetti->scontrini(); },
                false};
    }

    void vendiPastaEVino() {
        nuova();
        digita("A1");
        digita("A2");
        paga("10");
    }

    std::optional<RitmoRapidoGuard> ritmo;
    std::unique_ptr<CustomPrinterSim> custom;
    std::unique_ptr<OlivettiRtPrinterSim> olivetti;
};

TEST_P(RegistratoreRT, AReceiptTheRegisterIssuedIsStoredNotPrintedAgain) {
    const struct {
        bool olivetti;
        bool chiusoSullaStampante; // completed with its payment, not cancelled
    } casi[] = {{false, true}, {false, false}, {true, true}, {true, false}};
    for (const auto& c : casi) {
        const Stampante s = c.olivetti ? olivettiRt() : customRt();
        SCOPED_TRACE(std::string(s.nome) + (c.chiusoSullaStampante ? " completed" : " cancelled"));
        for (const char* t : {"MOVIMENTI_TESTATE", "MOVIMENTI_RIGHE", "CASSA", "MAGAZZINO"})
            exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
        s.avvia();
        modo(1);
        gModoRT = true;
        host->reg()->setModelloRegistratore(s.modello);
        ASSERT_NE(host->reg()->driver(), nullptr);

        // The same sale, stored before: the register's last document has
        // the pending sale's total but is in the books.
        vendiPastaEVino();
        salva("S");
        const int primo = s.ultimo();
        const int ricevutePrima = s.ricevute();

        // The link fails at the payment: nothing stored, the receipt open.
        vendiPastaEVino();
        s.interrompiPagamento();
        msgs.answerAll(mb::OK);
        EXPECT_EQ(SalvaVendita(*vendita, QStringLiteral("S")), EsitoSalvataggio::NonSalvata);
        msgs.answerAll(0);
        EXPECT_TRUE(msgs.texts().join(u'\n').contains(QStringLiteral("rimasto aperto sul registratore")))
            << msgs.texts().join(u'\n').toStdString();
        ASSERT_FALSE(ScontrinoRimastoAperto().isEmpty());
        EXPECT_EQ(count("SELECT COUNT(*) FROM MOVIMENTI_TESTATE"), 1);

        // The cashier ends it on the printer, then pays again on the till.
        s.riprendi();
        if (c.chiusoSullaStampante)
            s.chiudiDaTastiera();
        else
            s.annullaDaTastiera();
        msgs.expect(QStringLiteral("Lo scontrino è stato chiuso sul registratore?"), mb::Yes);
        // Without the total the register names its document, and the cashier says whose.
        if (c.chiusoSullaStampante && !s.totaleNoto)
            msgs.expect(QStringLiteral("ha emesso per ultimo lo scontrino n. %1").arg(primo + 1), mb::Yes);
        salva("S");

        // Printed once, whatever way it was ended; the books hold what the register issued.
        EXPECT_EQ(s.ricevute(), ricevutePrima + 1) << "a receipt printed twice, or never";
        EXPECT_EQ(s.ultimo(), primo + 1);
        const int32_t id = ultima();
        EXPECT_EQ(testi("SELECT TV_NUMDOC, TV_CHIUSURA, TV_TOTALEDOCUMENTO FROM MOVIMENTI_TESTATE WHERE TV_ID=?",
                        {id}),
                  QStringList{QStringLiteral("%1|%2|5.5").arg(primo + 1).arg(s.chiusura())});
        EXPECT_EQ(count("SELECT COUNT(*) FROM MOVIMENTI_TESTATE"), 2);
        EXPECT_EQ(testi("SELECT CA_IMPORTO FROM CASSA WHERE CA_ID_VEN=? ORDER BY CA_ID", {id}),
                  (QStringList{"10", "-4.5"}));
        EXPECT_EQ(testi("SELECT NUMSCO1 FROM NUMERATORI"), QStringList{QString::number(primo + 1)});
        EXPECT_TRUE(ScontrinoRimastoAperto().isEmpty());
        EXPECT_EQ(blocchi(), 0);
        impostaRegisterHost(nullptr);
        host.reset();
        custom.reset();
        olivetti.reset();
        host = std::make_unique<RegisterHostSemplice>(&porta);
        impostaRegisterHost(host.get());
    }
}

// The sale whose receipt was left open was cleared from the screen; the
// receipt the register issued for it is told, to be recorded by hand, and
// the next sale prints its own.
TEST_P(RegistratoreRT, AReceiptIssuedForASaleNoLongerOnTheScreenIsTold) {
    const Stampante s = customRt();
    s.avvia();
    modo(1);
    gModoRT = true;
    host->reg()->setModelloRegistratore(s.modello);
    vendiPastaEVino();
    s.interrompiPagamento();
    msgs.answerAll(mb::OK);
    EXPECT_EQ(SalvaVendita(*vendita, QStringLiteral("S")), EsitoSalvataggio::NonSalvata);
    msgs.answerAll(0);
    s.riprendi();
    s.chiudiDaTastiera();

    nuova();
    digita("A2");
    paga("5");
    msgs.expect(QStringLiteral("Lo scontrino è stato chiuso sul registratore?"), mb::Yes);
    msgs.expect(QStringLiteral("il registratore ha emesso lo scontrino n. 1 (totale 5,50) della vendita rimasta "
                               "aperta, che non è registrata"),
                mb::OK);
    salva("S");
    EXPECT_EQ(s.ricevute(), 2);
    EXPECT_EQ(testi("SELECT TV_NUMDOC, TV_TOTALEDOCUMENTO FROM MOVIMENTI_TESTATE"), QStringList{"2|3.5"});
}

TEST_P(RegistratoreRT, ASecondClosureIsAskedAndBookedUnderTheRegistersNumber) {
    exec("INSERT INTO NEGOZI (CODPV, RAGIONESOCIALE, N_CHIUSURA) VALUES ('NEG1', 'Bottega', 6)");
    const Stampante s = customRt();
    s.avvia();
    custom->setUltimaChiusura(6);
    modo(1);
    gModoRT = true;
    host->reg()->setModelloRegistratore(s.modello);
    ASSERT_NE(host->reg()->driver(), nullptr);
    const auto chiusura = [this] {
        ChiusuraCassa c(conn());
        c.attesaRegistratoreMs = 300;
        c.pausaTentativo = 0.05f;
        return c.esegui(Clock::now().addDays(-1), Clock::now());
    };
    const auto registrata = [this] { return scalar("SELECT N_CHIUSURA FROM NEGOZI WHERE CODPV='NEG1'").toInt(); };
    const auto confermata = [this] {
        msgs.expect(QStringLiteral("confermi chiusura fiscale"), mb::Yes);
        msgs.expect(QStringLiteral("Chiusura fiscale effettuata"), mb::OK);
    };

    vendiPastaEVino();
    salva("S");
    EXPECT_EQ(testi("SELECT TV_NUMDOC, TV_CHIUSURA FROM MOVIMENTI_TESTATE"), QStringList{"1|7"});
    confermata();
    EXPECT_EQ(chiusura(), ChiusuraCassa::Esito::Registrata);
    EXPECT_EQ(registrata(), 7);

    // The same day again: nothing sold since. Asked first; made when wanted.
    const QString vuota = QStringLiteral("Nessuno scontrino è stato emesso dall'ultima chiusura fiscale");
    msgs.expect(vuota, mb::No);
    EXPECT_EQ(chiusura(), ChiusuraCassa::Esito::ChiusuraNonEseguita);
    EXPECT_EQ(custom->stampato().filter(QStringLiteral("CHIUSURA FISCALE")).size(), 1);
    msgs.expect(vuota, mb::Yes);
    confermata();
    EXPECT_EQ(chiusura(), ChiusuraCassa::Esito::Registrata);
    EXPECT_TRUE(custom->stampato().contains(QStringLiteral("CHIUSURA FISCALE N. 8")));
    EXPECT_EQ(registrata(), 8) << "the closure the register made";

    // A receipt of the new day; then the program starts again and a return
    // names that receipt: its closure is one the till knows, whether the
    // register is asked or not.
    vendiPastaEVino();
    salva("S");
    EXPECT_EQ(testi("SELECT TV_NUMDOC, TV_CHIUSURA FROM MOVIMENTI_TESTATE ORDER BY TV_ID DESC").value(0), "1|9");
    gNumeroChiusura = 0;
    ASSERT_EQ(LeggiDatiPuntoVendita(conn()), StoreRecordLoad::Loaded);
    EXPECT_EQ(gNumeroChiusura, 8);
    EXPECT_EQ(chiusuraCorrenteRegistratore(), 9);
    EXPECT_EQ(controllaRiferimentoScontrino(Clock::today(), "1", "9", chiusuraCorrenteRegistratore()), QString());
    impostaRegisterHost(nullptr);
    EXPECT_EQ(controllaRiferimentoScontrino(Clock::today(), "1", "9", chiusuraCorrenteRegistratore()), QString());
    impostaRegisterHost(host.get());
}

// What stops the register is what the cashier is told, with what to do:
// paper out at the opening (not the cable), paper out at the payment (not a
// bare code), a Z refused for a receipt open on the printer.
TEST_P(RegistratoreRT, TheCashierIsToldWhatStopsTheRegister) {
    const auto avvia = [this](const Stampante& s) {
        s.avvia();
        modo(1);
        gModoRT = true;
        host->reg()->setModelloRegistratore(s.modello);
        ASSERT_NE(host->reg()->driver(), nullptr);
    };
    const auto chiusuraFiscale = [] {
        int16_t n = gNumeroRDC;
        return ChiusuraFiscale(n);
    };

    // Custom RT out of paper before the sale: the register answers, its
    // paper is out; the cashier gives up and the receipt is left to hand.
    {
        SCOPED_TRACE("paper out at the opening");
        avvia(customRt());
        custom->setFineCarta(true);
        vendiPastaEVino();
        msgs.expect(QStringLiteral("il registratore segnala la carta esaurita"), mb::No);
        msgs.expect(QStringLiteral("dovrà essere emesso manualmente"), mb::OK);
        salva("S");
        EXPECT_FALSE(msgs.texts().join(u'\n').contains(QStringLiteral("Controllare il cavo")));
        EXPECT_EQ(custom->ricevute(), 0);
    }

    // Olivetti RT out of paper at the payment: its own box, then the sale
    // refused saying why.
    {
        SCOPED_TRACE("paper out at the payment");
        avvia(olivettiRt());
        olivetti->guasta({OlivettiRtPrinterSim::Guasto::Stato, QStringLiteral("1030"), -1, QStringLiteral("7"),
                          QString(), 0});
        vendiPastaEVino();
        msgs.answerAll(mb::OK);
        EXPECT_EQ(SalvaVendita(*vendita, QStringLiteral("S")), EsitoSalvataggio::NonSalvata);
        msgs.answerAll(0);
        const QString detto = msgs.texts().join(u'\n');
        EXPECT_TRUE(detto.contains(QStringLiteral("rifiutato l'operazione (30): il registratore segnala la carta "
                                                  "esaurita")))
            << detto.toStdString();
        AbbandonaScontrino();
        QFile::remove(gDataPath + QStringLiteral("scontrinoaperto%1.txt").arg(gNumeroRDC));
    }

    // A Z with a receipt open on the Custom RT: the one the till left open
    // is named first; one it does not know of, the register's refusal names.
    {
        SCOPED_TRACE("Z with a receipt open");
        avvia(customRt());
        vendiPastaEVino();
        custom->guasta(CustomPrinterSim::Cue(CustomPrinterSim::Guasto::Silenzio, QStringLiteral("3007"), -1));
        msgs.answerAll(mb::OK);
        EXPECT_EQ(SalvaVendita(*vendita, QStringLiteral("S")), EsitoSalvataggio::NonSalvata);
        msgs.answerAll(0);
        custom->azzera();
        msgs.expect(QStringLiteral("confermi chiusura fiscale"), mb::Yes);
        msgs.expect(QStringLiteral("Lo scontrino è stato chiuso sul registratore?"), mb::No);
        msgs.expect(QStringLiteral("chiudere o annullare sul registratore lo scontrino rimasto aperto"), mb::OK);
        EXPECT_FALSE(chiusuraFiscale());
        EXPECT_TRUE(custom->dati(QStringLiteral("2002")).isEmpty()) << "no Z sent into an open receipt";

        QFile::remove(gDataPath + QStringLiteral("scontrinoaperto%1.txt").arg(gNumeroRDC));
        msgs.expect(QStringLiteral("confermi chiusura fiscale"), mb::Yes);
        msgs.expect(QStringLiteral("errore nella chiusura di cassa: il registratore non è pronto per un nuovo "
                                   "documento, uno scontrino è aperto"),
                    mb::OK);
        EXPECT_FALSE(chiusuraFiscale());
        custom->annullaDaTastiera();
    }
}

BN_ON_BOTH_ENGINES(RegistratoreRT);

} // namespace
} // namespace bn::test
