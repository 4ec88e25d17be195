/*
 * Checks the RCH receipt printer drivers, the Onda above all, by running them against a simulated
 * printer and comparing the exact commands it received. Two tests call the frame and payment
 * helpers directly; the others build a driver on a serial cable pair or reach one through the
 * register front. Calls go from the driver over the line to RchPrinterSim, which logs commands,
 * printed rows and refusals for the assertions. Much state lives in globals such as gModoRT,
 * gMAXTEXTLEN and gNumeroChiusura, which the drivers read or write, so tests set them before the
 * call that depends on them. Settings must be in place before a driver is constructed, and a
 * driver must go before the line it points to.
 */
#include "register/drivers/rch/RCHG2000.h"
#include "register/drivers/rch/RCH_MIZAR.h"
#include "register/drivers/rch/RCH_ONDA.h"
#include "register/drivers/rch/RCH_PRINTF_ETH.h"
#include "register/drivers/rch/RchProtocol.h"
#include "register/drivers/rch/RegistraRch.h"
#include "tests/register/CustomDriverFixture.h"
#include "tests/register/DriverClock.h"
#include "tests/support/printers/RchPrinterSim.h"

#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace bn::test {
namespace {

// Whole frames are compared byte for byte, so a change to the blank, the sequence digit or the
// closing bytes fails here before it shows up as a refused command. The last row repeats the data
// of the first with another sequence, so those two frames differ just where the sequence has an
// effect.
TEST(RchOnda, FramesWithTheBlankBeforeTheSequence) {
    const struct {
        const char* dati;
        int sequenza;
        QByteArray atteso;
    } casi[] = {
        {"=K", 1, QByteArray::fromHex("0230313030334E3D4B2031313903")},
        {"=C1", 3, QByteArray::fromHex("0230313030344E3D43312033323503")},
        {"<</?m", 4, QByteArray::fromHex("0230313030364E3C3C2F3F6D2034313203")},
        {"=K", 10, QByteArray::fromHex("0230313030334E3D4B2030313803")}, // 9, 0, 1...
    };
    for (const auto& c : casi)
        EXPECT_EQ(rch::frameOnda(QString::fromLatin1(c.dati), c.sequenza), c.atteso) << c.dati;
}

// The total number comes from one of two sources. C, N, B, A and R are passed with number 0 and
// take their total from the map; CS, CM, TR and the empty type carry their own number, limited by
// extend.
TEST(RchOnda, PaymentTotals) {
    // the model's own map: cash 1, cheques 3, cards 4, debit 4, not paid 2
    const std::array<int16_t, 11> mappa = {1, 3, 4, 2, 4, 0, 0, 0, 0, 0, 0};
    // The limit is not a plain minimum: number 7 stays 7 with extend 9 and becomes 5 with extend
    // 5, but with extend 4 it becomes 3, not 4. Number 12 with extend 9 gives 9.
    const struct {
        const char* tipo;
        int16_t numero;
        int16_t extend;
        int16_t atteso;
    } casi[] = {
        {"C", 0, 9, 1},  {"N", 0, 9, 2},  {"B", 0, 9, 4},  {"A", 0, 9, 3},  {"R", 0, 9, 4}, {"CS", 7, 9, 7},
        {"CS", 7, 5, 5}, {"CS", 7, 4, 3}, {"CM", 1, 9, 1}, {"TR", 2, 9, 2}, {"", 12, 9, 9},
    };
    for (const auto& c : casi)
        EXPECT_EQ(rch::numeroTotaleOnda(QString::fromLatin1(c.tipo), c.numero, c.extend, mappa), c.atteso)
            << c.tipo << " " << c.numero << " " << c.extend;
    // A zero in the map means no choice was made, so built-in numbers apply: 3 for A and 5 for R.
    // With the model's map R gave 4, which shows that the map wins when it is filled.
    const std::array<int16_t, 11> vuota{};
    EXPECT_EQ(rch::numeroTotaleOnda(QStringLiteral("A"), 0, 4, vuota), 3);
    EXPECT_EQ(rch::numeroTotaleOnda(QStringLiteral("R"), 0, 9, vuota), 5);
}

using G = RchPrinterSim::Guasto;

// Sends one receipt row from plain literals. Taking the common base lets the same helper serve
// both the Onda and the printf driver; sconto is an amount, percento a percentage, and both
// default to no discount.
int32_t riga(Base& d, float q, double prezzo, int16_t reparto, const char* testo, double sconto = 0,
             float percento = 0) {
    Currency p = Currency::fromDouble(prezzo), s = Currency::fromDouble(sconto);
    QString t = QString::fromLatin1(testo);
    return d.InviaRiga(q, p, reparto, t, s, percento);
}

// An importo of 0 is no empty payment: the driver then sends the payment without an amount and the
// printer settles what is still due, as the final =T1 in WholeReceipt shows.
int32_t paga(Base& d, double importo, const char* tipo, int16_t numero = 0) {
    Currency i = Currency::fromDouble(importo);
    QString t = QString::fromLatin1(tipo);
    return d.InviaTotale(i, t, numero);
}

// Owns the simulated printer, while the cable and the line come from the base fixture. Driver
// objects stay local to each test body, so they are destroyed before TearDown takes away what they
// use.
class RchOndaTest : public CustomDriverFixture {
protected:
    void SetUp() override {
        CustomDriverFixture::SetUp();
        // A fatal assertion in the base SetUp returns from that function alone, so without this
        // check the set-up would carry on here with a half-built fixture.
        if (HasFatalFailure()) return;
        gModoRT = true;
    }
    void TearDown() override {
        // The simulator goes first because it works on an end of the cable that the base fixture
        // holds. The address and port are globals changed by the network tests and would otherwise
        // leak into the next one.
        rch.reset();
        gIPRDC.clear();
        gPortIPRDC = 9100;
        CustomDriverFixture::TearDown();
    }

    // The Onda on COM7, polled (no receive events), as the front prepares model 22.
    std::unique_ptr<RCH_ONDA> onda() {
        // Without a cable the result is null, and callers must test for it and skip. The simulator
        // is attached to the far end before the driver exists, so something is there to answer the
        // first command.
        if (!cavo(0)) return nullptr;
        rch = std::make_unique<RchPrinterSim>(pty->end(1), true);
        // An ASSERT cannot be used here, since it returns without a value and this function
        // returns a pointer.
        EXPECT_TRUE(rch->pronto());
        auto d = std::make_unique<RCH_ONDA>();
        // The driver gets a bare pointer and the fixture keeps ownership, so the line must outlive
        // the driver.
        d->setCommObj(linea.get());
        return d;
    }
    // Joins the logged commands with blanks, so one string comparison checks content, order and
    // number together; an empty string means nothing was sent.
    std::string comandi() const { return rch->comandi().join(QLatin1Char(' ')).toStdString(); }

    std::unique_ptr<RchPrinterSim> rch;
};

// Follows one receipt from the connection check to the closing. The sums can be traced: 2 x 1.50 =
// 3.00, less 10% = 2.70, plus 3.00, less the 1.00 return = 4.70; 2.00 goes to total 4 and the open
// payment takes the remaining 2.70.
TEST_F(RchOndaTest, WholeReceipt) {
    impostazioni(QStringLiteral("22"), {{"GET_DATI_RT", "1"}});
    auto d = onda();
    if (!d) GTEST_SKIP() << "socat missing";
    ASSERT_EQ(d->VerificaRegistratoreConnesso(), 0);
    EXPECT_EQ(d->matricola(), QStringLiteral("12MAB345678"));
    int32_t n = 0;
    ASSERT_EQ(d->InviaAperturaScontrino(n), 0);
    // Brackets and the control character are dropped from a fiscal code, giving RSSMRA80, whereas
    // in descriptions and texts a bracket turns into a blank, as in PANE  FRESCO.
    QString cf = QStringLiteral("RSS(MRA)80\x01");
    ASSERT_EQ(d->InviaCodiceFiscale(cf), 0);
    ASSERT_EQ(riga(*d, 2, 1.5, 1, "Pane (fresco)", 0, 10), 0);
    ASSERT_EQ(riga(*d, 1, 3, 2, "Latte"), 0);
    ASSERT_EQ(riga(*d, -1, 1, 2, "Reso"), 0);
    QString testo = QStringLiteral("Grazie");
    ASSERT_EQ(d->InviaTesto(testo), 0);
    ASSERT_EQ(paga(*d, 2, "B"), 0);
    ASSERT_EQ(paga(*d, 0, "C"), 0);
    ASSERT_EQ(d->InviaChiusuraScontrino(n), 0);
    // The subtotal =S goes out once, before the first payment, and not again before the second. A
    // negative quantity is announced by =r ahead of its row. The closing itself adds just the two
    // readings that fill the receipt reference.
    EXPECT_EQ(comandi(),
              "=K <</?m =C1 =\"/?C/(RSSMRA80) =R1/$150/*2/(PANE  FRESCO) =%/*10.00 =R2/$300/(LATTE) "
              "=r =R2/$100/*-1/(RESO) =\"/(GRAZIE) =S =T4/$200 =T1 <</?7 <</?s");
    EXPECT_EQ(rch->stampato().join(QLatin1Char('|')).toStdString(),
              "SCONTRINO|C.F. RSSMRA80|PANE  FRESCO 3.00|SCONTO -0.30|LATTE 3.00|RESO -1.00|GRAZIE|"
              "SUBTOTALE 4.70|PAGAMENTO 4 2.00|PAGAMENTO 1 2.70|TOTALE 4.70");
    EXPECT_TRUE(rch->rifiutati().isEmpty()) << rch->rifiutati().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(rch->ricevute(), 1);
    EXPECT_EQ(gNumeroChiusura, 123);
    EXPECT_EQ(gNumeroUltimoScontrino, 45);
    EXPECT_EQ(gMatricolaRDC, QStringLiteral("12MAB345678"));
}

// Closes without printing anything, to isolate when the reference is read. With GET_DATI_RT at 1
// and RT enabled both numbers are read; at 1 with RT disabled nothing is sent and both are cleared
// to 0; at 0 or 2 they are left alone.
TEST_F(RchOndaTest, ReferenceOfTheLastReceipt) {
    const struct {
        const char* getDatiRt;
        int32_t rtAbilitato;
        const char* comandi;
        int32_t chiusura;
        int32_t scontrino;
    } casi[] = {
        {"0", 1, "", 7, 7}, // nothing read, the reference stays
        {"1", 0, "", 0, 0},
        {"1", 1, "<</?7 <</?s", 123, 44},
        {"2", 1, "", 7, 7},
    };
    for (const auto& c : casi) {
        // Must come before onda(), because the driver takes its settings when it is constructed;
        // hence a new driver on every pass.
        impostazioni(QStringLiteral("22"), {{"GET_DATI_RT", c.getDatiRt}});
        auto d = onda();
        if (!d) GTEST_SKIP() << "socat missing";
        gRTAbilitato = c.rtAbilitato;
        // A 7 differs both from 0 and from the simulator's answers, so kept, cleared and freshly
        // read values can be told apart. The reading gives 44 here and 45 in WholeReceipt, where
        // one receipt was printed first.
        gNumeroChiusura = gNumeroUltimoScontrino = 7;
        int32_t n = 0;
        EXPECT_EQ(d->InviaChiusuraScontrino(n), 0) << c.getDatiRt;
        EXPECT_EQ(comandi(), std::string(c.comandi)) << c.getDatiRt;
        EXPECT_EQ(gNumeroChiusura, c.chiusura) << c.getDatiRt;
        EXPECT_EQ(gNumeroUltimoScontrino, c.scontrino) << c.getDatiRt;
    }
}

TEST_F(RchOndaTest, OperationsAsCommands) {
    auto d = onda();
    if (!d) GTEST_SKIP() << "socat missing";
    QDateTime quando(QDate(2024, 3, 5), QTime(9, 30));
    int16_t numero = 34, chiusura = 12;
    Currency importo;
    // An empty serial number lets the operation go ahead, while this other one makes the driver
    // return 80 before sending anything.
    QString nessuna, altra = QStringLiteral("99XYZ123456");
    int32_t n = 0, tipo = 1, da = 0, a = 0;
    int16_t num = 0;
    QString niente;
    QStringList reparti = {QStringLiteral("R1=VARIE,22,2")}, testata = {QStringLiteral("Bar (Sport)")};
    // Each row pairs an operation with its return code and full command list. An empty list
    // matters as much as a filled one: codes 80 and 300 must come back with nothing sent. The
    // reference is built from date, closing and document number, so 5 March 2024, 12 and 34 give
    // &050324/[12/]34. In the department row the rate 22 is sent as 2200 under index 2, the
    // department then refers to that index, and its name is padded to 12 characters. Success is
    // not always 0: the accepted cancellation returns 1000.
    const struct {
        bool rt;
        std::function<int32_t()> operazione;
        int32_t esito;
        const char* comandi;
    } casi[] = {
        {true, [&] { return d->AnnullaDocumento(quando, numero, chiusura, importo, nessuna); }, 1000,
         "=k/&050324/[12/]34"},
        {true, [&] { return d->AnnullaDocumento(quando, numero, chiusura, importo, altra); }, 80, ""},
        {false, [&] { return d->AnnullaDocumento(quando, numero, chiusura, importo, nessuna); }, 300, ""},
        {true, [&] { return d->InviaAperturaPraticaReso(quando, numero, chiusura, nessuna); }, 0,
         "=C1 =r/&050324/[12/]34"},
        {true, [&] { return d->InviaAperturaPraticaReso(quando, numero, chiusura, altra); }, 80, ""},
        {false, [&] { return d->InviaAperturaPraticaReso(quando, numero, chiusura, nessuna); }, 300, ""},
        {true, [&] { return d->InviaChiusuraFiscale(); }, 0, "=C3 =C10"},
        {true, [&] { return d->InviaAperturaCassetto(); }, 0, "=C1 =C86"},
        {true, [&] { return d->InviaRapportoTotali(); }, 0, "=C2 =C10 =C1"},
        {true, [&] { return d->InviaConferma(); }, 0, "=T1"},
        {true, [&] { return d->InviaGiornaleIVA(); }, 0, "=C2 =C10"},
        {true, [&] { return d->ImpostaReparti(reparti); }, 0,
         "=C4 >>/?V/$2/*2200 >R1/?A/*2/(VARIE       )/&9999999/[0/]0 =C1"},
        {true, [&] { return d->InviaIntestazione(testata); }, 0, "=C4 >>/?H/$1/(BAR  SPORT) =C1"},
        {true, [&] { return d->InviaTesto(niente); }, 0, ""},
        {true, [&] { return d->InviaAperturaScontrinoNF(n); }, 300, ""},
        {true, [&] { return d->InviaChiusuraScontrinoNF(n); }, 300, ""},
        {true, [&] { return d->StampaDGFE(tipo, quando, quando, da, a); }, 300, ""},
        {true, [&] { return d->RistampaScontrino(quando, num); }, 300, ""},
    };
    // The lambdas capture by reference and share one driver, so the log is cleared before each
    // run; otherwise a row would also see the commands of the rows before it.
    for (const auto& c : casi) {
        rch->azzera();
        gModoRT = c.rt;
        EXPECT_EQ(c.operazione(), c.esito) << c.comandi;
        EXPECT_EQ(comandi(), std::string(c.comandi));
    }

    // the members the model lacks are missing, not answered
    EXPECT_THROW(d->InviaRigaOmaggio(), NonOfferta);
    EXPECT_THROW(d->AnnullaDocumentoSpeciale(quando, altra, nessuna), NonOfferta);
    EXPECT_THROW(d->InviaAperturaPraticaResoSpeciale(quando, altra, nessuna), NonOfferta);
    EXPECT_THROW(d->BuonoMonouso(importo), NonOfferta);
    // The number of arguments decides here: the shorter forms of these two calls work on this
    // model, and just the forms with one more string throw.
    EXPECT_THROW(d->AnnullaDocumento(quando, numero, chiusura, importo, nessuna, nessuna), NonOfferta);
    EXPECT_THROW(d->InviaAperturaScontrino(n, nessuna), NonOfferta);
}

// Texts as both printf protocols prepare them: a bracket, which would end
// the text field, becomes a blank, as the printer takes it; the text width
// cuts, and a width of 0 leaves nothing to send.
TEST_F(RchOndaTest, TextsOfBothProtocols) {
    const struct {
        const char* testo;
        int16_t larghezza;
        const char* comando; // "" when nothing is sent
    } casi[] = {
        {"Grazie (arrivederci)", 40, "=\"/(GRAZIE  ARRIVEDERCI)"},
        {"(Promo) pane", 40, "=\"/(PROMO  PANE)"},
        {"a)(b", 40, "=\"/(A  B)"},
        {"Grazie arrivederci", 6, "=\"/(GRAZIE)"},
        {"Grazie", 0, ""},
        {"( )", 40, ""},
    };
    // The same table runs on both drivers with the simulator switched to the matching dialect, so
    // a change in the shared text handling that suits one model and breaks the other is caught.
    for (const bool modelloOnda : {false, true}) {
        SCOPED_TRACE(modelloOnda ? "Onda" : "printf");
        if (!cavo(0)) GTEST_SKIP() << "socat missing";
        rch = std::make_unique<RchPrinterSim>(pty->end(1), modelloOnda);
        ASSERT_TRUE(rch->pronto());
        std::unique_ptr<RCH_PRINTF> d;
        if (modelloOnda)
            d = std::make_unique<RCH_ONDA>();
        else
            d = std::make_unique<RCH_PRINTF>();
        d->setCommObj(linea.get());
        for (const auto& c : casi) {
            rch->azzera();
            // Set after the driver is built, since constructing one can overwrite this global, as
            // the Settings test shows.
            gMAXTEXTLEN = c.larghezza;
            QString testo = QString::fromLatin1(c.testo);
            EXPECT_EQ(d->InviaTesto(testo), 0) << c.testo;
            EXPECT_EQ(comandi(), std::string(c.comando)) << c.testo;
        }
        // with no width a row goes without its description
        rch->azzera();
        // Unlike a free text, which is dropped whole, a row still carries a price and must reach
        // the printer: 2.50 becomes =R1/$250 with no text field.
        gMAXTEXTLEN = 0;
        Currency nessuno;
        float zero = 0;
        ASSERT_EQ(riga(*d, 1, 2.5, 1, "Pane (fresco)"), 0);
        ASSERT_EQ(d->InviaSubtotale(nessuno, zero), 0);
        EXPECT_EQ(comandi(), "=R1/$250 =S");
        EXPECT_TRUE(rch->rifiutati().isEmpty()) << rch->rifiutati().join(QLatin1Char('\n')).toStdString();
        // The order matters: the driver points to the line and the simulator uses the cable, so
        // users go before what they use. The next pass then starts with a new cable.
        d.reset();
        rch.reset();
        linea.reset();
        pty.reset();
    }
}

// Each fault is injected into one command, and the test checks the result, how many frames were
// sent and whether the printer carried the command out.
TEST_F(RchOndaTest, Misbehaviours) {
    RitmoRapidoGuard ritmo;
    auto d = onda();
    if (!d) GTEST_SKIP() << "socat missing";
    // A frame is sent at most five times: four NAKs still end in success, a fifth gives 1. Silence
    // gives 60 after a single frame, with no repeat. A result other than 0 does not prove that
    // nothing happened: after a partial answer, or a cancelled paper prompt, the command has been
    // executed. Retry at that prompt returns 0 without sending the command again, so it is not
    // carried out twice.
    const struct {
        RchPrinterSim::Cue cue;
        int risposta; // to the paper prompt, 0 when none is shown
        int32_t esito;
        int frame;
        bool eseguito;
    } casi[] = {
        {{G::Nak, {}, 4}, 0, 0, 5, true},
        {{G::Nak, {}, 5}, 0, 1, 5, false},
        {{G::Silenzio, {}, 1}, 0, 60, 1, false},
        {{G::Rifiuto, {}, 1, 'G'}, 0, 1, 1, false},
        {{G::Rifiuto, {}, 1, 'P'}, mb::Cancel, 30, 1, true},
        {{G::Rifiuto, {}, 1, 'P'}, mb::Retry, 0, 1, true},
        {{G::Seguito, {}, 1}, 0, 0, 1, true},
        {{G::Parziale, {}, 1}, 0, 60, 1, true},
    };
    for (const auto& c : casi) {
        rch->azzera();
        rch->guasta(c.cue);
        // The expected prompt has to be registered before the call, because the driver asks from
        // inside it.
        if (c.risposta) msgs.expect(QStringLiteral("Controllare carta!"), c.risposta);
        const auto nome = std::to_string(static_cast<int>(c.cue.guasto)) + c.cue.motivo;
        QString cf = QStringLiteral("RSSMRA80A01H501U");
        EXPECT_EQ(d->InviaCodiceFiscale(cf), c.esito) << nome;
        EXPECT_EQ(rch->frame(), c.frame) << nome;
        EXPECT_EQ(rch->comandi().contains(QStringLiteral("=\"/?C/(RSSMRA80A01H501U)")), c.eseguito) << nome;
        // Keeps the event loop running for a moment so that leftovers of the fault can pass; the
        // same command must then succeed on the same driver, which shows that one fault does not
        // spoil the next exchange.
        QTest::qWait(60);
        rch->azzera();
        EXPECT_EQ(d->InviaCodiceFiscale(cf), 0) << nome;
    }
}

// Values out of range are corrected, not rejected: a text length of -1 becomes 20, an extend of 12
// becomes 9 and a packet delay of 0 becomes 2, while a timeout of 7 is kept. Until a printer has
// answered, the serial number reads as dashes.
TEST_F(RchOndaTest, Settings) {
    impostazioni(QStringLiteral("22"), {{"TIME_OUT", "7"},
                                        {"MAXTEXTLEN", "-1"},
                                        {"EXTEND_TOTAL", "12"},
                                        {"INTER_PKT_DELAY", "0"},
                                        {"TO_UPPER", "0"}});
    RCH_ONDA d;
    EXPECT_EQ(d.impostazioni().timeOut, 7);
    EXPECT_EQ(d.impostazioni().extendTotal, 9);
    EXPECT_EQ(d.impostazioni().interPktDelay, 2);
    EXPECT_FALSE(d.impostazioni().toUpper);
    EXPECT_FALSE(d.getDatiRt());
    EXPECT_EQ(gMAXTEXTLEN, 20);
    EXPECT_EQ(d.matricola(), QStringLiteral("-----------"));
    const std::array<int16_t, 10> mappa = {1, 3, 4, 2, 4, 0, 0, 0, 0, 0};
    EXPECT_TRUE(std::equal(mappa.begin(), mappa.end(), gTotalizzatori.begin()));
}

// --- the RCH models through the register front ---

TEST_F(RchOndaTest, ModelsAreChosenThroughTheFront) {
    RitmoRapidoGuard ritmo;
    RegistraDriverRch();
    // A soglia of -1 skips the threshold check, as for the network model; a larghezza of -1 means
    // the model must leave the text width as it was. A dynamic_cast also succeeds for derived
    // classes, so the row for 34 has to rule out RCH_ONDA explicitly.
    const struct {
        int32_t modello;
        std::function<bool(Base*)> classe;
        int16_t soglia;
        int16_t larghezza;
    } casi[] = {
        {34, [](Base* b) { return dynamic_cast<RCH_PRINTF*>(b) && !dynamic_cast<RCH_ONDA*>(b); }, 1, 40},
        {41, [](Base* b) { return dynamic_cast<RCH_PRINTF_ETH*>(b) != nullptr; }, -1, 40},
        {22, [](Base* b) { return dynamic_cast<RCH_ONDA*>(b) != nullptr; }, 0, 20},
        {18, [](Base* b) { return dynamic_cast<RCH_MIZAR*>(b) && !dynamic_cast<RCHG2000*>(b); }, 1, -1},
        {4, [](Base* b) { return dynamic_cast<RCHG2000*>(b) != nullptr; }, 1, -1},
    };
    gModoRT = false;
    gIPRDC = QStringLiteral("127.0.0.1");
    gPortIPRDC = 1; // nobody listens: the network model's check fails at once
    for (const auto& c : casi) {
        // A marker that no row expects from a driver: finding 33 afterwards proves that the model
        // did not touch the width.
        gMAXTEXTLEN = 33;
        reg().setComPort(3);
        reg().setModelloRegistratore(c.modello);
        EXPECT_TRUE(c.classe(reg().driver())) << c.modello;
        if (c.soglia >= 0) {
            EXPECT_EQ(porta.RThreshold(), c.soglia) << c.modello;
        }
        EXPECT_EQ(gMAXTEXTLEN, c.larghezza < 0 ? 33 : c.larghezza) << c.modello;
    }
}

// Here the simulator listens on a network port and the calls go through the front, so model
// selection, connection check and driver are exercised together.
TEST_F(RchOndaTest, TheNetworkModelAndTheRefundByReferenceThroughTheFront) {
    RitmoRapidoGuard ritmo;
    RegistraDriverRch();
    rch = std::make_unique<RchPrinterSim>(QString());
    ASSERT_TRUE(rch->pronto());
    gIPRDC = QStringLiteral("127.0.0.1");
    // The port is known once the simulator is ready, and must be stored before the model is
    // chosen, since choosing it already connects.
    gPortIPRDC = rch->porta();
    impostazioni(QStringLiteral("34"), {{"TIME_OUT", "60"}});
    reg().setModelloRegistratore(41);
    ASSERT_NE(dynamic_cast<RCH_PRINTF_ETH*>(reg().driver()), nullptr);
    // the front's connection check reached the printer and read its serial number
    EXPECT_EQ(comandi(), "=K <</?m");

    QDateTime quando(QDate(2024, 3, 5), QTime(9, 30));
    QString pos = QStringLiteral("POS"), lotteria;
    const struct {
        bool rt;
        int32_t esito;
        const char* comandi;
    } casi[] = {{true, 0, "=r/&050324/!1"}, {false, 300, ""}};
    for (const auto& c : casi) {
        rch->azzera();
        gModoRT = c.rt;
        // Reset on each pass because the accepted refund sets it; otherwise the refused one would
        // seem to have set it too. As the refused row comes last, the receipt below starts with
        // the flag off.
        gAnnulloInCorso = false;
        EXPECT_EQ(reg().InviaAperturaPraticaResoSpeciale(quando, pos, lotteria).toInt(), c.esito)
            << c.comandi;
        EXPECT_EQ(comandi(), std::string(c.comandi));
        EXPECT_EQ(gAnnulloInCorso, c.rt);
    }

    // a receipt through the front on the network model
    gModoRT = true;
    rch->azzera();
    int32_t n = 0;
    QString nessuna;
    ASSERT_EQ(reg().InviaAperturaScontrino(n, nessuna), 0);
    float q = 1, s = 0;
    Currency p = Currency::fromInt(3), sv;
    int16_t rep = 1;
    QString t = QStringLiteral("Pane");
    ASSERT_EQ(reg().InviaRiga(q, p, rep, t, sv, s), 0);
    Currency zero;
    QString c = QStringLiteral("C");
    int16_t num = 0;
    ASSERT_EQ(reg().InviaTotale(zero, c, num), 0);
    ASSERT_EQ(reg().InviaChiusuraScontrino(n), 0);
    // The opening sends nothing on this model, and the closing adds =c before the two readings;
    // the Onda does the reverse, with =C1 at the opening and no =c.
    EXPECT_EQ(comandi(), "=R1/$300/(PANE) =S =T1 =c <</?7 <</?s");
    EXPECT_EQ(rch->ricevute(), 1);

    // a model without the refund by reference: the front answers 300
    reg().setComPort(3);
    // Choosing this model while gModoRT is on raises the message, so the answer must be queued
    // before the choice is made.
    msgs.expect(QStringLiteral("NON è supportata la modalità RT"), mb::OK);
    reg().setModelloRegistratore(18);
    EXPECT_EQ(reg().InviaAperturaPraticaResoSpeciale(quando, pos, lotteria).toInt(), 300);
}

} // namespace
} // namespace bn::test
