/*
 * Runs the driver for model 15 against a simulated printer and compares the commands it sends with
 * the expected ones. seriale() supplies a connected driver, or null when the line cannot be set
 * up; ges is the printer's side, which records commands and plays the faults queued with guasta().
 * The driver holds the running total and the customer's tax code between calls, and the closing
 * turns them into payment and text commands. The settings test writes its values before it asks
 * for a driver.
 */
#include "register/drivers/olivetti/OLIVETTIELA20.h"

#include "register/drivers/olivetti/RegistraOlivetti.h"
#include "tests/register/DriverClock.h"
#include "tests/register/OlivettiFixture.h"

#include <functional>

namespace bn::test {
namespace {

using G = OlivettiGesPrinterSim::Guasto;

// The ELA 2.0 driver, the port raising receive events.
using OlivettiEla20Test = OlivettiFixture<OLIVETTIELA20, 1>;

// The rows give 3,00 less 0,30, then -2,00, then 1,50 plus 0,15, together 2,35. The payment of 1
// leaves 1,35, which the closing sends as a cash 1329 with the amount written out. The tax code is
// held back until then and printed as a framed block just before the 1323.
TEST_F(OlivettiEla20Test, WholeReceiptPaysTheRestInCashAtClosing) {
    auto d = seriale();
    if (!d) GTEST_SKIP() << "socat missing";
    int32_t n = 0;
    ASSERT_EQ(d->InviaAperturaScontrino(n), 0);
    ASSERT_EQ(riga(*d, 2, 1.5, 3, "PANE", 0, 10), 0);
    ASSERT_EQ(riga(*d, -1, 2, 1, "RESO"), 0);
    ASSERT_EQ(riga(*d, 0.5f, 3, 2, "LATTE", 0, -10), 0);
    // Both arguments are zero, so the subtotal is a bare 1332; they are named variables because
    // the driver takes them by reference.
    Currency nessuno;
    float zero = 0;
    ASSERT_EQ(d->InviaSubtotale(nessuno, zero), 0);
    QString cf = QStringLiteral("01234567890");
    ASSERT_EQ(d->InviaCodiceFiscale(cf), 0);
    Currency uno = Currency::fromInt(1);
    ASSERT_EQ(paga(*d, uno, "B"), 0);
    EXPECT_EQ(d->totale(), Currency::fromDouble(1.35));
    ASSERT_EQ(d->InviaChiusuraScontrino(n), 0);
    // Amounts use a point and the quantity text a comma, with no zero before .5. A return is a
    // 1342 with a positive amount, and its minus shows in the quantity alone.
    EXPECT_EQ(comandi(), "1322|2 1341|3.00|PANE||3|2 x 1,50|0 1327|0.30|10% 1342|2.00|RESO||1|-1 x 2,00|0 "
                         "1341|1.50|LATTE||2|.5 x 3,00|0 1328|0.15| 10% 1332 1329|1.00|BANCOMAT "
                         "1329|1.35|CONTANTE 112|****************|0|1|3 112|Part. IVA|0|1|3 "
                         "112|01234567890|0|1|3 112|****************|0|1|3 1323");
    EXPECT_EQ(d->totale(), Currency());
    EXPECT_EQ(ges->scontrini(), 1);
    EXPECT_TRUE(ges->rifiutati().isEmpty()) << ges->rifiutati().join(u'\n').toStdString();
}

// A quantity of 0 is printed as 1 x 2,00 while the amount stays 0.00. A row discount of 150% is
// dropped, but a surcharge of 150% is sent: 3,00 * 1,5 = 4.50. Where esito is left out, 0 is
// expected.
TEST_F(OlivettiEla20Test, OperationsAsCommands) {
    auto d = seriale();
    if (!d) GTEST_SKIP() << "socat missing";
    const struct {
        std::function<int32_t()> op;
        const char* comandi;
        int32_t esito = 0;
    } casi[] = {
        {[&] { return riga(*d, 0, 2, 1, "ZERO"); }, "1341|0.00|ZERO||1|1 x 2,00|0"},
        {[&] { return riga(*d, 1, 3, 1, "OLTRE", 0, 150); }, "1341|3.00|OLTRE||1|1 x 3,00|0"},
        {[&] { return riga(*d, 1, 3, 1, "MENO", 0, -150); }, "1341|3.00|MENO||1|1 x 3,00|0 1328|4.50| 150%"},
        {[&] { return riga(*d, 1, 3, 1, "ASS", -0.5); }, "1341|3.00|ASS||1|1 x 3,00|0 1328|0.50|"},
        {[&] {
             // A rate of -100 on the subtotal sends no adjustment, although a row accepts -150.
             Currency v;
             float s = -100;
             return d->InviaSubtotale(v, s);
         },
         "1332"},
        {[&] {
             Currency v = Currency::fromDouble(0.25);
             float s = 0;
             return d->InviaSubtotale(v, s);
         },
         "1332 1327|0.25|"},
        {[&] {
             Currency i = Currency::fromInt(2);
             return paga(*d, i, "N");
         },
         "1330|2.00|CREDITO"},
        {[&] {
             Currency i = Currency::fromInt(2);
             return paga(*d, i, "CM", 4);
         },
         "1329|2.00|BANCOMAT"},
        {[&] {
             Currency i = Currency::fromInt(2);
             return paga(*d, i, "SP", 9);
         },
         "1329|2.00|CONTANTE"},
        {[&] { return d->InviaAperturaCassetto(); }, "912|1"},
        {[&] { return d->InviaChiusuraFiscale(); }, "1333 1334"},
        {[&] { return d->InviaGiornaleIVA(); }, "1343 1344"},
        {[&] { return d->InviaRapportoTotali(); }, "1333"},
        {[&] { return d->VerificaRegistratoreConnesso(); }, "1300"},
        {[&] {
             // The refused 1333 ends the closure, so the 1334 that normally follows is not sent.
             ges->guasta({G::Stato, QStringLiteral("1333"), 1, QStringLiteral("5"), QString(), 0});
             return d->InviaChiusuraFiscale();
         },
         "1333", 1},
        {[&] {
             QString t = QStringLiteral("TESTO LUNGO OLTRE LA LARGHEZZA");
             return d->InviaTesto(t);
         },
         "112|TESTO LUNGO OLTRE LA LARGHEZZA|0|1|3"},
        {[&] {
             // A text width of 0 makes InviaTesto succeed without sending. The width is global, so
             // it is put back to 20 before the lambda returns.
             gMAXTEXTLEN = 0;
             QString t = QStringLiteral("X");
             const int32_t r = d->InviaTesto(t);
             gMAXTEXTLEN = 20;
             return r;
         },
         ""},
    };
    for (const auto& c : casi) {
        ges->azzera();
        EXPECT_EQ(c.op(), c.esito) << c.comandi;
        EXPECT_EQ(comandi(), c.comandi);
    }
    // A payment of 0 pays the rest, and the caller learns how much.
    int32_t n = 0;
    // resto starts at 0 and comes back as 4 * 3,10 = 12,40. Only the row after the opening counts,
    // not the cases run before it.
    ASSERT_EQ(d->InviaAperturaScontrino(n), 0);
    ASSERT_EQ(riga(*d, 4, 3.1, 1, "X"), 0);
    Currency resto;
    ges->azzera();
    ASSERT_EQ(paga(*d, resto, "C"), 0);
    EXPECT_EQ(resto, Currency::fromDouble(12.4));
    EXPECT_EQ(comandi(), "1329|12.40|CONTANTE");
    EXPECT_EQ(d->GetSerialNo(), QStringLiteral("99MEY012345"));
}

// invii is how many times the 1300 reached the printer. A NAK makes the driver send again, so
// three of them give four sends and still a result of 0, whereas silence ends in 60 after a single
// send. Replies with a wrong echo, leading bytes or a broken form give 10. Status 999 has a result
// of its own, 2.
TEST_F(OlivettiEla20Test, Misbehaviours) {
    RitmoRapidoGuard ritmo;
    auto d = seriale();
    if (!d) GTEST_SKIP() << "socat missing";
    const struct {
        OlivettiGesPrinterSim::Cue cue;
        int32_t esito;
        int invii;
    } casi[] = {
        {cue(G::Silenzio, -1), 60, 1},
        {cue(G::Nak, 1), 0, 2},
        {cue(G::Nak, 3), 0, 4},
        {cue(G::EcoSbagliata), 10, 1},
        {cue(G::ByteIniziali), 10, 1},
        {cue(G::Malformato), 10, 1},
        {cue(G::Stato, 1, "999"), 2, 1},
        {cue(G::Stato, 1, "12"), 1, 1},
        {cue(G::Stato, 1, "7"), 1, 1},
        {cue(G::Stato, 1, "0"), 0, 1},
        {cue(G::Xon), 0, 1},
        {cue(G::Xoff), 0, 1},
        {cue(G::AckSolo), 0, 1},
        {cue(G::Diviso), 0, 1},
        {cue(G::DueFrame), 0, 1},
    };
    for (const auto& c : casi) {
        ges->azzera();
        ges->guasta(c.cue);
        const std::string nome =
            std::to_string(static_cast<int>(c.cue.guasto)) + " " + c.cue.campo1.toStdString();
        EXPECT_EQ(d->VerificaRegistratoreConnesso(), c.esito) << nome;
        EXPECT_EQ(ges->comandi(), QStringList(c.invii, QStringLiteral("1300"))) << nome;
    }
}

// MODELLO PRT100 reads the receipt's total before closing and shows it
// after; FORCE_DRAWER opens the drawer at every closing, even a failing one;
// ERROR_ON_DISPLAY lets a refused display line reach the caller.
TEST_F(OlivettiEla20Test, SettingsChangeTheClosing) {
    // The model name is given in lower case with a trailing blank, so this also checks that such a
    // spelling is accepted.
    impostazioni(QStringLiteral("15"),
                 {{"MODELLO", "prt100 "}, {"FORCE_DRAWER", "1"}, {"ERROR_ON_DISPLAY", "1"}});
    auto d = seriale();
    if (!d) GTEST_SKIP() << "socat missing";
    int32_t n = 0;
    // Each row shows where a refusal stops the closing. Refusing 1302 or 112 keeps the 1323 from
    // being sent, yet the drawer's 912 has gone out by then or still follows. A refused 312 comes
    // after the 1323, so the receipt is closed although the caller gets 1.
    const struct {
        const char* guasto; // command refused with status 5, if any
        bool codiceFiscale;
        const char* comandi;
        int32_t esito;
    } casi[] = {
        {nullptr, false,
         "1329|3.00|CONTANTE 912|1 1302|10|1 1323 312|1|Totale 0.00 312|2|             212|1|Totale 0.00 "
         "212|2|            ",
         0},
        {"1302", false, "1329|3.00|CONTANTE 912|1 1302|10|1", 1},
        {"112", true, "1329|3.00|CONTANTE 112|****************|0|1|3 912|1", 1},
        {"312", false, "1329|3.00|CONTANTE 912|1 1302|10|1 1323 312|1|Totale 0.00", 1},
    };
    for (const auto& c : casi) {
        ASSERT_EQ(d->InviaAperturaScontrino(n), 0);
        ASSERT_EQ(riga(*d, 2, 1.5, 1, "X"), 0);
        // The code is handed over before the record is emptied, and its lines appear during the
        // closing. The next case expects no 112, so a code left from a failed closing must not
        // reach the following receipt.
        if (c.codiceFiscale) {
            QString cf = QStringLiteral("01234567890");
            ASSERT_EQ(d->InviaCodiceFiscale(cf), 0);
        }
        ges->azzera();
        if (c.guasto)
            ges->guasta({G::Stato, QString::fromLatin1(c.guasto), 1, QStringLiteral("5"), QString(), 0});
        EXPECT_EQ(d->InviaChiusuraScontrino(n), c.esito) << c.comandi;
        EXPECT_EQ(comandi(), c.comandi);
    }
    QString m1 = QStringLiteral("A"), m2;
    int16_t dd = 1;
    ges->guasta({G::Stato, QStringLiteral("312"), 1, QStringLiteral("5"), QString(), 0});
    EXPECT_EQ(d->Display(m1, m2, dd), 1);
}

TEST_F(OlivettiEla20Test, XoffHeldEndsTheCommand) {
    RitmoRapidoGuard ritmo;
    auto d = seriale();
    if (!d) GTEST_SKIP() << "socat missing";
    // Holding the line with XOFF still leads to a time-out, and unlike a NAK it does not make the
    // driver send the 1300 again.
    ges->guasta(cue(G::XoffTenuto, -1, "", "", 20));
    EXPECT_EQ(d->VerificaRegistratoreConnesso(), 60);
    EXPECT_EQ(ges->comandi(), QStringList{QStringLiteral("1300")});
}

// Selecting model 15 opens the port and sends the 1300 check, so the port number is set
// beforehand. The frame is compared without its checksum.
TEST_F(OlivettiEla20Test, ModelSelectionThroughTheFront) {
    RitmoRapidoGuard ritmo;
    RegistraDriverOlivetti();
    reg().setComPort(3);
    reg().setModelloRegistratore(15);
    ASSERT_NE(dynamic_cast<OLIVETTIELA20*>(reg().driver()), nullptr);
    EXPECT_EQ(porta.passi.join(QLatin1Char(' ')),
              QStringLiteral("CommPort=3 Settings=9600,N,8,1 open RThreshold=1"));
    EXPECT_EQ(gMAXTEXTLEN, 20);
    EXPECT_TRUE(porta.inviati.startsWith(QByteArray("\x02$1300")));
}

} // namespace
} // namespace bn::test
