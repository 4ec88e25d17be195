/*
 * Tests CUSTOM_IP against a printer simulated on a loopback port, with no serial line involved.
 * SetUp puts the simulator's port in gPortIPRDC before a driver exists, pronto() makes a driver
 * and gets its connection test out of the way, and the tests then compare the commands the
 * simulator recorded. Driver and tests also share gModoRT and gAnnulloInCorso, so the order of
 * calls within a test matters.
 */
#include "register/drivers/custom/CUSTOM_IP.h"
#include "register/drivers/custom/RegistraCustom.h"

#include "tests/register/CustomDriverFixture.h"

#include <QTcpServer>
#include <QTest>

namespace bn::test {
namespace {

using G = CustomPrinterSim::Guasto;

class CustomIpTest : public CustomDriverFixture {
protected:
    void SetUp() override {
        CustomDriverFixture::SetUp();
        if (HasFatalFailure()) return;
        sim = std::make_unique<CustomPrinterSim>(QString());
        ASSERT_TRUE(sim->pronto());
        gIPRDC = QStringLiteral("127.0.0.1");
        gPortIPRDC = sim->porta();
        impostazioni(QStringLiteral("27"), {{"TIMOUT", "1"}, {"DELAY_FISCLOSE", "0.01"}});
    }
    // The address and port are globals that outlive the test, so they are put back before the
    // simulator goes away.
    void TearDown() override {
        gIPRDC.clear();
        gPortIPRDC = 9100;
        CustomDriverFixture::TearDown();
    }

    // Clears the commands of the connection test (1 510, 1 008, 1 009) from the record, so that
    // callers compare only what they send themselves. The simulator's count of connections is not
    // cleared with it.
    std::unique_ptr<CUSTOM_IP> pronto() {
        auto d = std::make_unique<CUSTOM_IP>();
        EXPECT_EQ(d->VerificaRegistratoreConnesso(), 0);
        QTest::qWait(20);
        sim->azzera();
        return d;
    }
    // The amount is passed by reference, because for vouchers the driver replaces the total with
    // the value of one voucher.
    static int32_t paga(Base& d, Currency& importo, const char* tipo, int16_t& numero) {
        QString t = QString::fromLatin1(tipo);
        return d.InviaTotale(importo, t, numero);
    }
};

TEST_F(CustomIpTest, ModelTwentySevenConnectsWithoutAPortAndIsTested) {
    RegistraDriverCustom();
    reg().setModelloRegistratore(27);
    auto* d = dynamic_cast<CUSTOM_IP*>(reg().driver());
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->connesso());
    EXPECT_TRUE(porta.passi.isEmpty());
    EXPECT_EQ(d->CommObj(), nullptr);
    EXPECT_EQ(sim->comandi(), (QStringList{QStringLiteral("1 510 "), QStringLiteral("1 008 "), QStringLiteral("1 009 ")}));
    EXPECT_EQ(sim->connessioni(), 1);
}

TEST_F(CustomIpTest, PrinterSwitchedOffGivesNoConnection) {
    // Listening on port 0 lets the system pick a free port; closing the server leaves a number
    // where nobody answers.
    QTcpServer libero;
    ASSERT_TRUE(libero.listen(QHostAddress::LocalHost, 0));
    gPortIPRDC = libero.serverPort();
    libero.close();
    CUSTOM_IP d;
    EXPECT_FALSE(d.connesso());
    EXPECT_EQ(d.VerificaRegistratoreConnesso(), 2);
    EXPECT_FALSE(gModoRT);
}

TEST_F(CustomIpTest, ReceiptFramesOfTheNetworkPrinter) {
    tillbox(QStringLiteral("27"), QStringLiteral("APRI_CASSETTO"), QStringLiteral("2"));
    auto d = pronto();
    int32_t n = 0;
    QString lotteria = QStringLiteral("ABCD1234");
    ASSERT_EQ(d->InviaAperturaScontrino(n, lotteria), 0);
    // The drawer opens before the lottery code, with no answer awaited.
    EXPECT_EQ(sim->comandi(),
              (QStringList{QStringLiteral("1 011 "), QStringLiteral("7 008 1"), QStringLiteral("3 019 08ABCD1234")}));
    QString acqua = QStringLiteral("ACQUA");
    Currency prezzo = Currency::fromInt(20);
    Currency zero;
    float q = 1, s = 0;
    int16_t reparto = 1;
    ASSERT_EQ(d->InviaRiga(q, prezzo, reparto, acqua, zero, s), 0);

    // For TR, numero goes in as the count of vouchers and comes back as the payment number. 16.00
    // with 2 vouchers gives 16 / 2 = 8.00, sent as 05, 02, name length 17, the name and 000000800.
    // The two payments, 4 + 16, cover the price of 20.
    struct Case {
        double importo;
        const char* tipo;
        int16_t numero, numeroDopo;
        const char* dati;
        double importoDopo;
    } cases[] = {
        {4.00, "C", 0, 1, "010008CONTANTE000000400", 4.00},
        {16.00, "TR", 2, 5, "050217TICKET RESTAURANT000000800", 8.00}, // two vouchers of 8.00
    };
    for (const Case& c : cases) {
        sim->azzera();
        Currency importo = Currency::fromDouble(c.importo);
        int16_t numero = c.numero;
        EXPECT_EQ(paga(*d, importo, c.tipo, numero), 0) << c.tipo;
        EXPECT_EQ(numero, c.numeroDopo) << c.tipo;
        EXPECT_EQ(importo, Currency::fromDouble(c.importoDopo)) << c.tipo;
        EXPECT_EQ(sim->dati(QStringLiteral("3007")), QStringList{QString::fromLatin1(c.dati)}) << c.tipo;
    }
    ASSERT_EQ(d->InviaChiusuraScontrino(n), 0);
    EXPECT_EQ(sim->ricevute(), 1);
    EXPECT_EQ(gNumeroUltimoScontrino, 1);

    // Without names the length field becomes 00 and the amount follows at once: 08, 00, 00,
    // 000002000 for 20.00. A second driver is made after the setting changes.
    tillbox(QStringLiteral("27"), QStringLiteral("DESCR_TOTALI"), QStringLiteral("0"));
    auto senzaNomi = pronto();
    ASSERT_EQ(senzaNomi->InviaAperturaScontrino(n), 0);
    ASSERT_EQ(senzaNomi->InviaRiga(q, prezzo, reparto, acqua, zero, s), 0);
    sim->azzera();
    Currency tutto = Currency::fromInt(20);
    int16_t numero = 0;
    EXPECT_EQ(paga(*senzaNomi, tutto, "B", numero), 0);
    EXPECT_EQ(sim->dati(QStringLiteral("3007")), QStringList{QStringLiteral("080000000002000")});
}

TEST_F(CustomIpTest, MisbehavingPrinterOverTheNetwork) {
    // Unlike the serial driver, this one sends again after silence, so an unanswered frame goes
    // out 4 times. A partial answer is waited out and the frame repeated once. The late answer
    // keeps the real clock, as the fast one could time out before it arrives.
    struct Case {
        const char* nome;
        CustomPrinterSim::Cue cue;
        bool veloce;
        int32_t atteso;
        int trasmissioni;
    } cases[] = {
        // A refusal is waited out and the frame sent again: 60, not 1.
        {"nak always", {G::NakAlFrame, {}, -1}, true, 60, 4},
        {"nak once", {G::NakAlFrame, {}, 1}, true, 0, 2},
        {"silence", {G::Silenzio, {}, -1}, true, 60, 4},
        {"error 03", {G::ErroreStampante, {}, 1, QStringLiteral("03")}, false, 310, 1},
        {"error 54", {G::ErroreStampante, {}, 1, QStringLiteral("54")}, false, 70, 1},
        {"late answer", {G::RispostaLenta, {}, 1, {}, 300}, false, 0, 1},
        // An end without a start is no answer: refused at once, not waited on.
        {"no start", {G::RispostaSenzaStx, {}, 1}, false, 10, 1},
        {"partial", {G::RispostaParziale, {}, 1}, true, 0, 2},
    };
    auto d = pronto();
    // One driver goes through the whole table, so the healthy call that ends each case also shows
    // that no leftover of the fault reaches the next one.
    for (const auto& c : cases) {
        sim->azzera();
        sim->guasta(c.cue);
        int32_t r;
        {
            std::unique_ptr<OrologioVeloce> orologio;
            if (c.veloce) orologio = std::make_unique<OrologioVeloce>(100);
            r = d->InviaRapportoTotali();
        }
        EXPECT_EQ(r, c.atteso) << c.nome;
        EXPECT_EQ(sim->comandi().filter(QStringLiteral("2 003")).size(), c.trasmissioni) << c.nome;
        QTest::qWait(30);
        sim->azzera();
        EXPECT_EQ(d->InviaRapportoTotali(), 0) << c.nome;
    }
}

TEST_F(CustomIpTest, ClockRequestSetsTheDateInsteadOfEndingTheProgram) {
    // A fixed start makes the clock command predictable: 1403260926 is day 14, month 03, year 26,
    // then 09:26. The error strikes once, so the repeated 2 003 succeeds and the report is printed
    // a single time.
    Clock::setRunningFrom(QDateTime(QDate(2026, 3, 14), QTime(9, 26)));
    auto d = pronto();
    sim->guasta({G::ErroreStampante, QStringLiteral("2003"), 1, QStringLiteral("57")});
    EXPECT_EQ(d->InviaRapportoTotali(), 0);
    EXPECT_EQ(sim->comandi(),
              (QStringList{QStringLiteral("2 003 "), QStringLiteral("2 001 1403260926"), QStringLiteral("2 003 ")}));
    EXPECT_EQ(sim->stampato(), QStringList{QStringLiteral("RAPPORTO REPARTI")});
    Clock::reset();
}

TEST_F(CustomIpTest, ConnectionIsMadeAgainWhenLostOrAskedFor) {
    auto d = pronto();
    sim->chiudiConnessione();
    // Lets events run so that the closed connection is noticed before the next command is sent.
    QTest::qWait(50);
    EXPECT_EQ(d->InviaRapportoTotali(), 0);
    EXPECT_EQ(sim->connessioni(), 2);

    tillbox(QStringLiteral("27"), QStringLiteral("RESYNC"), QStringLiteral("1"));
    auto d2 = pronto();
    // Read after pronto(), so the driver's first connection is already counted; with RESYNC on,
    // each of the two reports then adds one.
    const int prima = sim->connessioni();
    EXPECT_EQ(d2->InviaRapportoTotali(), 0);
    EXPECT_EQ(d2->InviaRapportoTotali(), 0);
    EXPECT_EQ(sim->connessioni(), prima + 2);
}

TEST_F(CustomIpTest, VoidAndRefundByFreeReference) {
    auto d = pronto();
    QDateTime giorno(QDate(2026, 3, 14), QTime(10, 0));
    // \x03 is the byte that ends a frame, so it must not travel inside the text. It becomes a
    // blank that still counts: 10 characters plus 1 give the length 11 in A11, and the date
    // follows as 140326.
    QString riferimento = QStringLiteral("FT 12/2026\x03");
    QString lotteria;
    EXPECT_EQ(d->AnnullaDocumentoSpeciale(giorno, riferimento, lotteria).toInt(), 0);
    EXPECT_TRUE(gAnnulloInCorso);
    EXPECT_EQ(sim->dati(QStringLiteral("7114")), QStringList{QStringLiteral("A11FT 12/2026 140326")});
    int32_t n = 0;
    // The void stays in progress until this close, which clears gAnnulloInCorso.
    EXPECT_EQ(d->InviaChiusuraScontrino(n), 0);
    EXPECT_FALSE(gAnnulloInCorso);

    sim->azzera();
    EXPECT_EQ(d->InviaAperturaPraticaResoSpeciale(giorno, riferimento, lotteria).toInt(), 0);
    EXPECT_TRUE(d->praticaResoAperta());
    sim->guasta({G::ErroreStampante, QStringLiteral("7114"), 1, QStringLiteral("11")});
    EXPECT_EQ(d->AnnullaDocumentoSpeciale(giorno, riferimento, lotteria).toInt(), 80);

    // The same opening returned 0 above; with gModoRT off it is refused with 300.
    gModoRT = false;
    EXPECT_EQ(d->InviaAperturaPraticaResoSpeciale(giorno, riferimento, lotteria).toInt(), 300);
}

} // namespace
} // namespace bn::test
