/*
 * Runs an Olivetti driver against a simulated printer on a pseudo-terminal pair and compares the
 * commands that arrive, joined by spaces, with literal strings. `seriale()` builds the line, the
 * simulator `ges` and the driver, and the test is skipped when it returns null. The table tests
 * then repeat one cycle: `azzera()`, queue the printer's faults and the expected operator boxes,
 * run the operation, and compare its result and `comandi()`. The faults and boxes have to be in
 * place before the call, because the driver meets them while the call runs. Two tests do without
 * the simulator: one puts the drivers on a line that sends only XOFF, the other reaches the driver
 * through `reg()` and the recording port.
 */
#include "base/SystemMessageBox.h"
#include "core/ProgramState.h"
#include "register/AscoltoEventi.h"
#include "register/drivers/olivetti/OLIVETTIELA16.h"
#include "register/drivers/olivetti/OLIVETTIELA20.h"
#include "register/drivers/olivetti/OLIVETTIELAGES10.h"
#include "register/drivers/olivetti/RegistraOlivetti.h"
#include "tests/register/DriverClock.h"
#include "tests/register/OlivettiFixture.h"

#include <QFile>
#include <algorithm>
#include <functional>

namespace bn::test {
namespace {

using G = OlivettiGesPrinterSim::Guasto;

// The driver may change the amount it is given, so a local copy takes the change and is dropped.
// The qualified call picks the fixture header's function, which takes the `Currency` by reference,
// and not this one.
int32_t paga(Base& d, double importo, const char* tipo, int16_t numero = 0) {
    Currency i = Currency::fromDouble(importo);
    return test::paga(d, i, tipo, numero);
}
// A positive `valore` is an amount taken off the subtotal and a negative one an amount added;
// `sconto` is a percentage with the same signs. With both at zero only the subtotal command 1028
// goes out.
int32_t subtotale(Base& d, double valore, float sconto = 0) {
    Currency v = Currency::fromDouble(valore);
    return d.InviaSubtotale(v, sconto);
}

// The ELA GES driver, the port polled.
class OlivettiGesTest : public OlivettiFixture<OLIVETTIELAGES10, 0> {
protected:
    // The tests start in RT mode because the refund opening is refused with 300 outside it;
    // RefundOpeningInRtMode switches the flag off and on again itself.
    void SetUp() override {
        OlivettiFixture::SetUp();
        gModoRT = true;
    }
};

// Follows one receipt from opening to closing, checking the driver's running total on the way and
// the whole sequence of commands at the end.
TEST_F(OlivettiGesTest, WholeReceipt) {
    auto d = seriale();
    if (!d) GTEST_SKIP() << "socat missing";
    int32_t n = 0;
    ASSERT_EQ(d->InviaAperturaScontrino(n), 0);
    // The running total goes 2 x 1.50 less 10% = 2.70, plus 0.5 x 3.00 = 4.20, less the voided
    // 1.00 = 3.20, plus 2.00 with a surcharge of 0.50 = 5.70.
    ASSERT_EQ(riga(*d, 2, 1.5, 1, "PANE", 0, 10), 0);
    ASSERT_EQ(riga(*d, 0.5f, 3, 2, "LATTE"), 0);
    // A negative quantity goes out as command 1023 with the quantity made positive, and lowers the
    // running total.
    ASSERT_EQ(riga(*d, -1, 1, 1, "VUOTO"), 0);
    ASSERT_EQ(riga(*d, 1, 2, 3, "MIELE", -0.5), 0);
    EXPECT_EQ(d->totale(), Currency::fromDouble(5.7));
    // The discount on the subtotal enters the running total too: 5.70 - 0.70 = 5.00.
    ASSERT_EQ(subtotale(*d, 0.7), 0);
    EXPECT_EQ(d->totale(), Currency::fromInt(5));
    QString cf = QStringLiteral("RSSMRA80A01H501U");
    ASSERT_EQ(d->InviaCodiceFiscale(cf), 0);
    // The four 112 lines with the fiscal code come before the first 1030, and by the end of this
    // payment the driver has forgotten the code, so the second payment prints no such lines.
    ASSERT_EQ(paga(*d, 2, "C"), 0);
    EXPECT_TRUE(d->codiceFiscale().isEmpty());
    // A payment of zero leaves the amount field out: "1030|3|1" here, against "1030|1|1||2.00"
    // above.
    ASSERT_EQ(paga(*d, 0, "N"), 0);
    ASSERT_EQ(d->InviaChiusuraScontrino(n), 0);
    // Amounts of sale lines always have two decimals, while quantities and discount values drop
    // needless zeros, the leading one included: 0.5 becomes ".5". The closing adds nothing after
    // the last payment.
    EXPECT_EQ(comandi(), "1020|1|| 1021|1||1||1|PANE|1.50|2||||| 1025|1|0|SCONTO 10%|10 "
                         "1021|1||2||1|LATTE|3.00|.5||||| 1023|1||1||1|VUOTO|1.00|1||||| "
                         "1021|1||3||1|MIELE|2.00|1||||| 1025|1|0|MAGG. ASS.|.5 1028 1025|2|0|SCONTO .7|.7 "
                         "112|****************|0|1|3 112|Codice fiscale|0|1|3 112|RSSMRA80A01H501U|0|1|3 "
                         "112|****************|0|1|3 1030|1|1||2.00 1030|3|1");
    EXPECT_TRUE(ges->rifiutati().isEmpty()) << ges->rifiutati().join(u'\n').toStdString();
    EXPECT_EQ(ges->scontrini(), 1);
}

TEST_F(OlivettiGesTest, OperationsAsCommands) {
    auto d = seriale();
    if (!d) GTEST_SKIP() << "socat missing";
    // One driver serves all the rows, so its running total carries over; only the simulator is
    // reset between them. The edges shown: a 100% discount is sent but one of 150% is dropped and
    // the line goes out alone; a description is cut at the fixture's 20 characters; a payment "X"
    // passes on the numbers 0 and 4 but turns 7 into 1.
    const struct {
        std::function<int32_t()> op;
        const char* comandi;
        int32_t esito = 0;
    } casi[] = {
        {[&] { return riga(*d, 0, 2, 1, "ZERO"); }, "1021|1||1||1|ZERO|2.00||||||1"},
        {[&] { return riga(*d, -2, 1.5, 4, "NEG"); }, "1023|1||4||1|NEG|1.50|2|||||"},
        {[&] { return riga(*d, 1, 10, 1, "SCONTATO", 0, 100); },
         "1021|1||1||1|SCONTATO|10.00|1||||| 1025|1|0|SCONTO 100%|100"},
        {[&] { return riga(*d, 1, 10, 1, "OLTRE", 0, 150); }, "1021|1||1||1|OLTRE|10.00|1|||||"},
        {[&] { return riga(*d, 1, 10, 1, "MAGG", 0, -5); },
         "1021|1||1||1|MAGG|10.00|1||||| 1025|3|0|MAGG. 5%|5"},
        {[&] { return riga(*d, 1, 10, 1, "ASS", 1.25); },
         "1021|1||1||1|ASS|10.00|1||||| 1025|2|0|SCONTO ASS.|1.25"},
        {[&] { return riga(*d, 1, 1, 1, "DESCRIZIONE MOLTO LUNGA"); },
         "1021|1||1||1|DESCRIZIONE MOLTO LU|1.00|1|||||"},
        {[&] { return subtotale(*d, 0); }, "1028"},
        {[&] { return subtotale(*d, -2.5); }, "1028 1025|4|0|MAGG. 2.5|2.5"},
        {[&] { return subtotale(*d, 0, 10); }, "1028 1025|1|0|SCONTO 10%|10"},
        {[&] { return paga(*d, 0, "C"); }, "1030|1|1"},
        {[&] { return paga(*d, 3, "A"); }, "1030|2|1||3.00"},
        {[&] { return paga(*d, 3, "B"); }, "1030|4|1||3.00"},
        {[&] { return paga(*d, 3, "X", 7); }, "1030|1|1||3.00"},
        {[&] { return paga(*d, 3, "X", 0); }, "1030|0|1||3.00"},
        {[&] { return paga(*d, 3, "X", 4); }, "1030|4|1||3.00"},
        {[&] { return d->InviaConferma(); }, "1030|1|1"},
        {[&] { return d->InviaAperturaCassetto(); }, "1029|1"},
        {[&] { return d->InviaGiornaleIVA(); }, "1080|1"},
        {[&] { return d->InviaRapportoTotali(); }, "1080|4"},
        {[&] { return d->InviaChiusuraFiscale(); }, "1080|10 1081"},
        {[&] { return d->VerificaRegistratoreConnesso(); }, "1033"},
        {[&] {
             int32_t n = 0;
             return d->InviaAperturaScontrinoNF(n) + d->InviaChiusuraScontrinoNF(n);
         },
         "1320|2 1321"},
        {[&] {
             // The tab is removed from the text, not replaced by a space.
             QString t = QStringLiteral("A\tB");
             return d->InviaTesto(t);
         },
         "112|AB|0|1|3"},
        {[&] {
             QString m1, m2 = QStringLiteral("ABC");
             int16_t dd = 3;
             return d->Display(m1, m2, dd);
         },
         "312|2|ABC 212|2|ABC"},
        {[&] {
             // With `dd` at 4 nothing is sent, yet the call still answers 0.
             QString m1 = QStringLiteral("X"), m2 = QStringLiteral("Y");
             int16_t dd = 4;
             return d->Display(m1, m2, dd);
         },
         ""},
        {[&] {
             // Type 2 selects by date: the days go out as ddMMyyyy, so 5 March 2021 becomes
             // 05032021, and the two numbers are ignored. The operator's box is expected here,
             // inside the operation, so that it is announced just before the call that shows it.
             int32_t t = 2, a = 0, b = 0;
             QDateTime da(QDate(2021, 3, 5), QTime()), al(QDate(2021, 3, 31), QTime());
             msgs.expect(QStringLiteral("ATTENDERE IL TERMINE DELLA STAMPA PRIMA DI PROSEGUIRE!!!"), mb::OK);
             return d->StampaDGFE(t, da, al, a, b);
         },
         "1380|05032021||31032021||3"},
        {[&] {
             // Type 5 selects by number, from 3 to 9, so the null dates do no harm.
             int32_t t = 5, a = 3, b = 9;
             QDateTime x;
             msgs.expect(QStringLiteral("ATTENDERE IL TERMINE DELLA STAMPA PRIMA DI PROSEGUIRE!!!"), mb::OK);
             return d->StampaDGFE(t, x, x, a, b);
         },
         "1335|3|9|2"},
        {[&] {
             // Type 3 is turned down with 300 before any command or box; type 7 below gets 310 in
             // the same way.
             int32_t t = 3, a = 0, b = 0;
             QDateTime x;
             return d->StampaDGFE(t, x, x, a, b);
         },
         "", 300},
        {[&] {
             int32_t t = 7, a = 0, b = 0;
             QDateTime x;
             return d->StampaDGFE(t, x, x, a, b);
         },
         "", 310},
    };
    // The result is compared first because the operation has to run before `comandi()` has
    // anything to show. An `esito` left out of a row counts as 0.
    for (const auto& c : casi) {
        ges->azzera();
        EXPECT_EQ(c.op(), c.esito) << c.comandi;
        EXPECT_EQ(comandi(), c.comandi);
    }
    EXPECT_EQ(d->GetSerialNo(), QStringLiteral("99MEY012345"));
    EXPECT_TRUE(ges->rifiutati().isEmpty()) << ges->rifiutati().join(u'\n').toStdString();
}

// Sends the same connection check, command 1033, under one printer fault after another, and fixes
// for each the result, the number of sends and the operator's box.
TEST_F(OlivettiGesTest, Misbehaviours) {
    RitmoRapidoGuard ritmo;
    auto d = seriale();
    if (!d) GTEST_SKIP() << "socat missing";
    const QString carta =
        QStringLiteral("Controllare la carta sul registratore di cassa e premere OK per proseguire");
    const QString coperchio =
        QStringLiteral("Chiudere il coperchio del registratore di cassa e premere OK per proseguire");
    const QString alloggiamento = QStringLiteral("Controllare il coperchio dell'alloggiamento carta sul "
                                                 "registratore di cassa e premere OK per proseguire");
    // Only a NAK or silence makes the driver send again by itself, up to three sends: two silences
    // still end in 0 on the third send, while a fault repeated without end (-1) gives 60. Stray
    // leading bytes, a wrong echo or a malformed answer end the command with 10 after one send.
    // Silent mode shows no box and so never sends again after a status answer.
    const struct {
        OlivettiGesPrinterSim::Cue cue;
        bool silenzioso;
        int32_t esito;
        int invii;         // how many times the printer read the command
        QString box;       // the operator box answered, if any
        bool dopo = false; // "1099" followed
    } casi[] = {
        {cue(G::Nak, 1), false, 0, 2, {}},
        {cue(G::Nak, -1), false, 60, 3, {}},
        {cue(G::Silenzio, -1), false, 60, 3, {}},
        {cue(G::Silenzio, 2), false, 0, 3, {}},
        {cue(G::Xon), false, 0, 1, {}},
        {cue(G::Xoff), false, 0, 1, {}},
        {cue(G::AckSolo), false, 0, 1, {}},
        {cue(G::Diviso), false, 0, 1, {}},
        {cue(G::DueFrame), false, 0, 1, {}},
        {cue(G::ByteIniziali), false, 10, 1, {}},
        {cue(G::EcoSbagliata), false, 10, 1, {}},
        {cue(G::Malformato), false, 10, 1, {}},
        {cue(G::Stato, 1, "999"), false, 2, 1, {}},
        // An open cover: once the operator has closed it the command goes
        // again, and the printer takes it.
        {cue(G::Stato, 1, "6"), false, 0, 2, coperchio},
        {cue(G::Stato, 1, "6"), true, 1, 1, {}},
        // Out of paper the command was not carried out: the box, then 30.
        {cue(G::Stato, 1, "7"), false, 30, 1, carta},
        {cue(G::Stato, 1, "7"), true, 30, 1, {}},
        {cue(G::Stato, 1, "12"), false, 0, 1, {}},
        {cue(G::Stato, 1, "16"), false, 30, 1, carta},
        {cue(G::Stato, 1, "16"), true, 30, 1, {}},
        {cue(G::Stato, 1, "8", "000002"), false, 30, 1, carta},
        {cue(G::Stato, 1, "998"), false, 0, 1, carta, true},
        {cue(G::Stato, 1, "998"), true, 30, 1, {}},
        {cue(G::Stato, 1, "8", "0001"), false, 0, 2, alloggiamento},
        {cue(G::Stato, 1, "8", "0001"), true, 1, 1, {}},
        {cue(G::Stato, 1, "8", "000"), false, 1, 1, {}},
        {cue(G::Stato, 1, "5"), false, 1, 1, {}},
    };
    for (const auto& c : casi) {
        ges->azzera();
        ges->guasta(c.cue);
        // The driver is shared by the rows, so the flag is set in every round and not only where a
        // row needs it.
        d->f_silent = c.silenzioso;
        if (!c.box.isEmpty()) msgs.expect(c.box, mb::OK);
        const std::string nome = std::to_string(static_cast<int>(c.cue.guasto)) + " " +
                                 c.cue.campo1.toStdString() + (c.silenzioso ? " silent" : "");
        EXPECT_EQ(d->VerificaRegistratoreConnesso(), c.esito) << nome;
        // Builds a list of `invii` copies of "1033". After "998" the command itself is not
        // repeated: "1099" follows it instead.
        QStringList attesi(c.invii, QStringLiteral("1033"));
        if (c.dopo) attesi << QStringLiteral("1099");
        EXPECT_EQ(ges->comandi(), attesi) << nome;
    }
    // What follows the operator's box. After "998" the printer resumes on
    // "1099"; after an open cover the same command goes again. That answer
    // is the command's result: still out of paper, the cover still open, or
    // silent, the command is not done.
    d->f_silent = false;
    // `prima` answers the first command and `poi` whatever the driver sends once the box is
    // closed. That second exchange has its own three tries: "6" followed by silence gives 1 + 3 =
    // 4 sends of 1033. A second paper or cover fault shows its box but leads to no further send,
    // and the result is 30.
    const struct {
        OlivettiGesPrinterSim::Cue prima, poi;
        int32_t esito;
        QStringList box;
        const char* comandi;
    } seguiti[] = {
        {cue(G::Stato, 1, "998"), cue(G::Stato, -1, "998"), 30, {carta, carta}, "1033 1099"},
        {cue(G::Stato, 1, "998"), cue(G::Silenzio, -1), 60, {carta}, "1033 1099 1099 1099"},
        {cue(G::Stato, 1, "6"), cue(G::Stato, 1, "6"), 30, {coperchio, coperchio}, "1033 1033"},
        {cue(G::Stato, 1, "6"), cue(G::Stato, 1, "8", "0001"), 30, {coperchio, alloggiamento}, "1033 1033"},
        {cue(G::Stato, 1, "6"), cue(G::Stato, 1, "7"), 30, {coperchio, carta}, "1033 1033"},
        {cue(G::Stato, 1, "6"), cue(G::Stato, 1, "5"), 1, {coperchio}, "1033 1033"},
        {cue(G::Stato, 1, "6"), cue(G::Silenzio, -1), 60, {coperchio}, "1033 1033 1033 1033"},
    };
    // The order of the two `guasta` calls is the order in which the printer uses them, so `prima`
    // has to be queued first.
    for (const auto& c : seguiti) {
        ges->azzera();
        ges->guasta(c.prima);
        ges->guasta(c.poi);
        for (const QString& b : c.box)
            msgs.expect(b, mb::OK);
        EXPECT_EQ(d->VerificaRegistratoreConnesso(), c.esito) << c.comandi;
        EXPECT_EQ(comandi(), c.comandi);
    }
}

// The settings of section [16] that change what goes out: each case on a
// driver with all of them on, then on one with all of them off.
TEST_F(OlivettiGesTest, SettingsChangeWhatGoesOut) {
    // The model name has spaces around it and is in lower case on purpose: the driver must still
    // take it for the Nettuna 500, as the closing at the end of this test shows.
    impostazioni(QStringLiteral("16"), {{"MODELLO", " nettuna500 "},
                                        {"EXTENDED_TOTAL", "1"},
                                        {"OPEN_DRW_ON_FIS_CLOSE", "1"},
                                        {"ERROR_ON_DISPLAY", "1"},
                                        {"SYSMODALMSG", "1"}});
    auto acceso = seriale();
    if (!acceso) GTEST_SKIP() << "socat missing";
    // Changing the settings now does not touch `acceso`, which has already taken its own; only a
    // driver built after this point sees them off.
    impostazioni(QStringLiteral("16"), {{"MODELLO", ""},
                                        {"EXTENDED_TOTAL", "0"},
                                        {"OPEN_DRW_ON_FIS_CLOSE", "0"},
                                        {"ERROR_ON_DISPLAY", "0"},
                                        {"SYSMODALMSG", "0"}});
    // Both drivers talk over the same line to the same simulator, so they have to be used one at a
    // time. The fixture's `linea` outlives this local driver.
    OLIVETTIELAGES10 spento;
    spento.setCommObj(linea.get());
    const QString coperchio = QStringLiteral("Chiudere il coperchio");
    // Each row has the commands and the result expected with the settings on and with them off.
    // With them on a discount loses its text and gets two decimals: "1025|1|0|SCONTO 10%|10"
    // becomes "1025|1|1||10.00". A payment "X" then keeps its number 7, and the fiscal closing
    // first opens the drawer with 1029.
    const struct {
        std::function<int32_t(OLIVETTIELAGES10&)> op;
        const char* acceso;
        const char* spento;
        int32_t esitoAcceso = 0;
        int32_t esitoSpento = 0;
    } casi[] = {
        {[](OLIVETTIELAGES10& d) { return riga(d, 1, 10, 1, "R", 0, 10); },
         "1021|1||1||1|R|10.00|1||||| 1025|1|1||10.00", "1021|1||1||1|R|10.00|1||||| 1025|1|0|SCONTO 10%|10"},
        {[](OLIVETTIELAGES10& d) { return riga(d, 1, 10, 1, "R", -2.5); },
         "1021|1||1||1|R|10.00|1||||| 1025|1|1||2.50", "1021|1||1||1|R|10.00|1||||| 1025|1|0|MAGG. ASS.|2.5"},
        {[](OLIVETTIELAGES10& d) { return subtotale(d, 0, -5); }, "1028 1025|3|1||5.00",
         "1028 1025|3|0|MAGG. 5%|5"},
        {[](OLIVETTIELAGES10& d) { return subtotale(d, 1.5); }, "1028 1025|2|1||1.50",
         "1028 1025|2|0|SCONTO 1.5|1.5"},
        {[](OLIVETTIELAGES10& d) { return paga(d, 3, "X", 7); }, "1030|7|1||3.00", "1030|1|1||3.00"},
        {[](OLIVETTIELAGES10& d) { return d.InviaChiusuraFiscale(); }, "1029|1 1080|10 1081", "1080|10 1081"},
        // A display line the printer refuses ends the display; only with
        // ERROR_ON_DISPLAY does the caller hear of it.
        {[this](OLIVETTIELAGES10& d) {
             // The cue is written out in full because the `cue` helper cannot name a command; this
             // one strikes only at 312.
             ges->guasta({G::Stato, QStringLiteral("312"), 1, QStringLiteral("5"), QString(), 0});
             QString m1 = QStringLiteral("A"), m2 = QStringLiteral("B");
             int16_t dd = 3;
             return d.Display(m1, m2, dd);
         },
         "312|1|A", "312|1|A", 1, 0},
        // The operator's box stays above every program with SYSMODALMSG.
        {[this, coperchio](OLIVETTIELAGES10& d) {
             ges->guasta({G::Stato, QString(), 1, QStringLiteral("6"), QString(), 0});
             msgs.expect(coperchio, mb::OK);
             const int32_t r = d.VerificaRegistratoreConnesso();
             // Adds 100 when the box had bit 4096 among its buttons, so that one number tells both
             // that the command succeeded and how the box was shown.
             return r + (msgs.shown().last().buttons & 4096 ? 100 : 0);
         },
         "1033 1033", "1033 1033", 100, 0},
    };
    for (const auto& c : casi) {
        for (const bool on : {true, false}) {
            ges->azzera();
            EXPECT_EQ(c.op(on ? *acceso : spento), on ? c.esitoAcceso : c.esitoSpento) << c.acceso << on;
            EXPECT_EQ(comandi(), on ? c.acceso : c.spento);
        }
    }
    // The Nettuna 500 shows the receipt's total at closing; the others send nothing.
    int32_t n = 0;
    // The rows above have left sales in the running total of `acceso`. The opening starts it
    // afresh, which is why the display can show exactly 12.50.
    ASSERT_EQ(acceso->InviaAperturaScontrino(n), 0);
    ASSERT_EQ(riga(*acceso, 1, 12.5, 1, "X"), 0);
    // Drops the opening and the sale from the record, so that what follows is the closing alone.
    ges->azzera();
    ASSERT_EQ(acceso->InviaChiusuraScontrino(n), 0);
    EXPECT_EQ(comandi(),
              "1302|10|1 312|1|Totale 12.50 312|2|             212|1|Totale 12.50 212|2|            ");
    ges->azzera();
    // When the printer refuses 1302 the closing ends there with 1, and no display line is sent.
    ges->guasta({G::Stato, QStringLiteral("1302"), 1, QStringLiteral("5"), QString(), 0});
    EXPECT_EQ(acceso->InviaChiusuraScontrino(n), 1);
    EXPECT_EQ(comandi(), "1302|10|1");
    ges->azzera();
    EXPECT_EQ(spento.InviaChiusuraScontrino(n), 0);
    EXPECT_EQ(comandi(), "");
}

// A refund receipt opens only in RT mode, and starts a new running total.
TEST_F(OlivettiGesTest, RefundOpeningInRtMode) {
    auto d = seriale();
    if (!d) GTEST_SKIP() << "socat missing";
    int32_t n = 0;
    ASSERT_EQ(d->InviaAperturaScontrino(n), 0);
    // This sale and the fiscal code below give the driver a state that a refused opening must
    // leave alone and an accepted one must clear.
    ASSERT_EQ(riga(*d, 1, 4, 1, "X"), 0);
    QString cf = QStringLiteral("01234567890");
    ASSERT_EQ(d->InviaCodiceFiscale(cf), 0);
    QDateTime data(QDate(2024, 3, 1), QTime(9, 0));
    int16_t numero = 12, chiusura = 3;
    QString matricola = QStringLiteral("99MEY012345");
    // Outside RT mode the call answers 300, sends nothing and keeps the total of 4.
    gModoRT = false;
    ges->azzera();
    EXPECT_EQ(d->InviaAperturaPraticaReso(data, numero, chiusura, matricola), 300);
    EXPECT_EQ(comandi(), "");
    EXPECT_EQ(d->totale(), Currency::fromInt(4));
    gModoRT = true;
    EXPECT_EQ(d->InviaAperturaPraticaReso(data, numero, chiusura, matricola), 0);
    EXPECT_EQ(comandi(), "1020|2||");
    EXPECT_EQ(d->totale(), Currency());
    EXPECT_TRUE(d->codiceFiscale().isEmpty());
    // `value(0)` gives an empty string when nothing was printed, so the check fails cleanly
    // instead of reading past the list.
    EXPECT_EQ(ges->stampato().value(0), QStringLiteral("RESO"));
}

// With DEBUG on, the exchange writes its lines to the register log; its
// notifications carry the texts the operator's tools would show.
TEST_F(OlivettiGesTest, LogLinesAndNotifications) {
    RitmoRapidoGuard ritmo;
    // The setting has to be written before `seriale()` builds the driver; `gDebugRegCassa` is
    // checked after that to make sure it was taken up.
    tillbox(QStringLiteral("16"), QStringLiteral("DEBUG"), QStringLiteral("1"));
    const QString file = programFolder() + QStringLiteral("REGCASSA.LOG");
    gLog->setFileName(file);
    // Without time stamps a log line can be compared whole.
    gLog->setPrintTimeStamp(false);
    gLog->setActive(true);
    QStringList notifiche;
    const AscoltoEventi prima = impostaAscoltoEventi([&](int16_t livello, const QString& testo) {
        // The text is put in last, so a percent sign followed by a digit inside it is not taken
        // for a place marker.
        notifiche << QStringLiteral("%1 %2").arg(livello).arg(testo);
    });
    auto d = seriale();
    if (!d) GTEST_SKIP() << "socat missing";
    ASSERT_TRUE(gDebugRegCassa);
    // `righe` lists only some of the log lines, while `notifiche` must match in number. An entry
    // "0 " asks just for a notification of level 0, whatever its text.
    const struct {
        OlivettiGesPrinterSim::Cue cue;
        bool silenzioso;
        QStringList righe; // log lines, in this order among the others
        QStringList notifiche;
    } casi[] = {
        {cue(G::Stato, 1, "0"),
         false,
         {"Ciclo  0", "Invio comando", "... inviato", "rx", "ACK find", "Send ACK",
          "Esamino i dati ricevuti..:", "Esamino i campi: campo1='0'; campo2=''; campo3=''; campo4=''; ",
          "Ok"},
         {"0 "}},
        {cue(G::Nak), false, {"Ciclo  0", "NAK", "Ciclo  1", "Ok"}, {"0 "}},
        {cue(G::AckSolo), false, {"ACK find", "... attesa risposta", "rx STX", "Ok"}, {"0 "}},
        {cue(G::Xoff), false, {"XOFF", "Ok"}, {"0 "}},
        {cue(G::Silenzio, -1),
         false,
         {"Ciclo  0", "Ciclo  1", "Ciclo  2", "Esauriti i tentativi a disposizione"},
         {"1 Timeout della comunicazione con ECR"}},
        {cue(G::ByteIniziali),
         false,
         {"Ricevuti caratteri non previsti [1]"},
         {QStringLiteral("1 Ricevuto messaggio non previsto: \x7f")}},
        {cue(G::EcoSbagliata), false, {"Errore di protocollo [2]"}, {"1 Ricevuta risposta fuori sequenza"}},
        {cue(G::Stato, 1, "999"),
         false,
         {"Chiave in assetto locale"},
         {"1 Chiave in assetto locale: commutare la chiave su ECR"}},
        {cue(G::Stato, 1, "6"),
         true,
         {"Coperchio aperto"},
         {"1 Verificare chiusura coperchio carta scontrino"}},
        {cue(G::Stato, 1, "7"), true, {"Fine carta 1"}, {"0 Fine carta"}},
        {cue(G::Stato, 1, "12"), true, {"Preavviso fine carta"}, {}},
        {cue(G::Stato, 1, "13"), true, {"Fine carta 2"}, {}},
        {cue(G::Stato, 1, "998"), true, {"Fine carta su stampe gestionali"}, {}},
        {cue(G::Stato, 1, "8", "0001"), true, {"Cover open"}, {"0 Cover open"}},
        {cue(G::Stato, 1, "8", "000"), true, {"Errore generico: codice 8"}, {}},
        {cue(G::Stato, 1, "5"), true, {"Errore generico: codice 5"}, {}},
    };
    for (const auto& c : casi) {
        // Each row needs a log of its own. `remove` also fails when there is no file yet, which is
        // fine here, hence the second condition.
        ASSERT_TRUE(QFile::remove(file) || !QFile::exists(file));
        ges->azzera();
        notifiche.clear();
        ges->guasta(c.cue);
        d->f_silent = c.silenzioso;
        d->VerificaRegistratoreConnesso();
        const QStringList righe =
            QString::fromLatin1(readBytes(file)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        // The search for each line starts after the previous match, which enforces the order. A
        // line not found leaves `da` where it was, so the remaining ones are still looked for and
        // reported.
        qsizetype da = 0;
        for (const QString& attesa : c.righe) {
            const qsizetype i = righe.indexOf(attesa, da);
            EXPECT_GE(i, 0) << attesa.toStdString() << " after line " << da << "\n"
                            << righe.join(u'\n').toStdString();
            if (i >= 0) da = i + 1;
        }
        // A notification may end with what was received: its text starts as given.
        EXPECT_EQ(notifiche.size(), c.notifiche.size()) << notifiche.join(u'/').toStdString();
        // The shorter length is the limit, since a wrong count has been reported above but does
        // not stop the test.
        for (qsizetype i = 0; i < std::min(notifiche.size(), c.notifiche.size()); ++i)
            EXPECT_TRUE(notifiche[i].startsWith(c.notifiche[i])) << notifiche[i].toStdString();
    }
    ges->azzera();
    // The log starts empty again, because the closing's line has to be the very first in it.
    ASSERT_TRUE(QFile::remove(file));
    d->InviaChiusuraFiscale();
    EXPECT_TRUE(
        QString::fromLatin1(readBytes(file)).startsWith(QStringLiteral("Chiusura fiscale >>  1\r\n")));
    // The listener writes into the local `notifiche`, so the earlier one is put back before that
    // list goes away.
    impostaAscoltoEventi(prima);
}

// An XOFF that is never lifted also ends in 60, but unlike silence it does not lead to another
// send: 1033 is read once, not three times.
TEST_F(OlivettiGesTest, XoffHeldEndsTheCommand) {
    RitmoRapidoGuard ritmo;
    auto d = seriale();
    if (!d) GTEST_SKIP() << "socat missing";
    ges->guasta(cue(G::XoffTenuto, -1, "", "", 20));
    EXPECT_EQ(d->VerificaRegistratoreConnesso(), 60);
    EXPECT_EQ(ges->comandi(), QStringList{QStringLiteral("1033")});
}

// A printer that keeps sending XOFF restarts the wait each time, but every
// driver of the family ends the command by its own bound: here the XOFFs
// would go on for ten minutes.
TEST_F(OlivettiGesTest, XoffCannotHoldAnyOlivettiCommandForEver) {
    // The limits come from the drivers' own constants, so the test follows them if they change.
    const struct {
        const char* nome;
        std::function<std::unique_ptr<Base>()> crea;
        double limite; // seconds
    } driver[] = {
        {"ELA GES", [] { return std::make_unique<OLIVETTIELAGES10>(); },
         OLIVETTIELAGES10::kTimeoutPerComando * 10.0},
        {"ELA 2.0", [] { return std::make_unique<OLIVETTIELA20>(); }, OLIVETTIELA20::kAttesaMassima},
        {"ELA 1.6", [] { return std::make_unique<OLIVETTIELA16>(); }, OLIVETTIELA16::kAttesaMassima},
    };
    for (const auto& c : driver) {
        RitmoRapidoGuard ritmo;
        // Declared before the driver, so that it is destroyed after it: the driver holds a pointer
        // to this line.
        PortaXoff xoff(0, 600000);
        auto d = c.crea();
        d->setCommObj(&xoff);
        const QDateTime inizio = Clock::now();
        EXPECT_EQ(d->VerificaRegistratoreConnesso(), 60) << c.nome;
        const double durata = static_cast<double>(inizio.msecsTo(Clock::now())) / 1000.0;
        // The lower bound shows that the XOFFs really kept the wait going up to the driver's
        // limit; the upper one allows 5 seconds beyond it. Both are measured on `Clock`, the same
        // clock by which the line decides when to send.
        EXPECT_GE(durata, c.limite) << c.nome;
        EXPECT_LT(durata, c.limite + 5) << c.nome;
        EXPECT_FALSE(xoff.inviati.isEmpty()) << c.nome;
    }
}

TEST_F(OlivettiGesTest, RefusesWhatItCannotFrameBeforeSending) {
    auto d = seriale();
    if (!d) GTEST_SKIP() << "socat missing";
    // Raised from the fixture's 20, or the text would be cut short and never reach the limit on
    // the frame.
    gMAXTEXTLEN = 300;
    QString lungo(224, u'A');
    // The longest text accepted is 223 characters. One more gives 1, and the single command
    // recorded at the end shows that nothing of it was sent, not even a shortened text.
    EXPECT_EQ(d->InviaTesto(lungo), 1);
    QString giusto(223, u'A');
    EXPECT_EQ(d->InviaTesto(giusto), 0);
    EXPECT_EQ(ges->comandi(), QStringList{QStringLiteral("112|") + giusto + QStringLiteral("|0|1|3")});
}

TEST_F(OlivettiGesTest, ModelSelectionThroughTheFront) {
    RitmoRapidoGuard ritmo;
    // The drivers have to be registered, and the timeout written, before the model is chosen
    // below, since that choice is what leads to the driver.
    RegistraDriverOlivetti();
    tillbox(QStringLiteral("16"), QStringLiteral("TIMEOUT"), QStringLiteral("3"));
    reg().setComPort(3);
    reg().setModelloRegistratore(16);
    auto* d = dynamic_cast<OLIVETTIELAGES10*>(reg().driver());
    ASSERT_NE(d, nullptr);
    // The steps are compared in order: the port number and the settings come before the opening,
    // and the receive threshold after it. Threshold 0 means the port is polled and raises no
    // receive events.
    EXPECT_EQ(porta.passi.join(QLatin1Char(' ')),
              QStringLiteral("CommPort=3 Settings=9600,N,8,1 open RThreshold=0"));
    EXPECT_EQ(gMAXTEXTLEN, 20);
    EXPECT_EQ(d->timeout(), 10); // below 10 seconds is not allowed
    // The connection check went out before fNoTest was copied.
    EXPECT_TRUE(porta.inviati.startsWith(QByteArray("\x02$103300EB\x03"))) << porta.inviati.toStdString();
}

} // namespace
} // namespace bn::test
