#include "base/SystemMessageBox.h"
#include "core/ProgramState.h"
#include "register/drivers/olivetti/OLIVETTIELAGES10.h"
#include "register/drivers/olivetti/RegistraOlivetti.h"
#include "tests/register/DriverClock.h"
#include "tests/register/OlivettiFixture.h"

#include <functional>

namespace bn::test {
namespace {

using G = OlivettiGesPrinterSim::Guasto;

int32_t paga(Base& d, double importo, const char* tipo, int16_t numero = 0) {
    Currency i = Currency::fromDouble(importo);
    return test::paga(d, i, tipo, numero);
}
int32_t subtotale(Base& d, double valore, float sconto = 0) {
    Currency v = Currency::fromDouble(valore);
    return d.InviaSubtotale(v, sconto);
}

// The ELA GES driver, the port polled.
class OlivettiGesTest : public OlivettiFixture<OLIVETTIELAGES10, 0> {
protected:
    void SetUp() override {
        OlivettiFixture::SetUp();
        gModoRT = true;
    }
};

TEST_F(OlivettiGesTest, WholeReceipt) {
    auto d = seriale();
    if (!d) GTEST_SKIP() << "socat missing";
    int32_t n = 0;
    ASSERT_EQ(d->InviaAperturaScontrino(n), 0);
    ASSERT_EQ(riga(*d, 2, 1.5, 1, "PANE", 0, 10), 0);
    ASSERT_EQ(riga(*d, 0.5f, 3, 2, "LATTE"), 0);
    ASSERT_EQ(riga(*d, -1, 1, 1, "VUOTO"), 0);
    ASSERT_EQ(riga(*d, 1, 2, 3, "MIELE", -0.5), 0);
    EXPECT_EQ(d->totale(), Currency::fromDouble(5.7));
    ASSERT_EQ(subtotale(*d, 0.7), 0);
    EXPECT_EQ(d->totale(), Currency::fromInt(5));
    QString cf = QStringLiteral("RSSMRA80A01H501U");
    ASSERT_EQ(d->InviaCodiceFiscale(cf), 0);
    ASSERT_EQ(paga(*d, 2, "C"), 0);
    EXPECT_TRUE(d->codiceFiscale().isEmpty());
    ASSERT_EQ(paga(*d, 0, "N"), 0);
    ASSERT_EQ(d->InviaChiusuraScontrino(n), 0);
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
             QString m1 = QStringLiteral("X"), m2 = QStringLiteral("Y");
             int16_t dd = 4;
             return d->Display(m1, m2, dd);
         },
         ""},
        {[&] {
             int32_t t = 2, a = 0, b = 0;
             QDateTime da(QDate(2021, 3, 5), QTime()), al(QDate(2021, 3, 31), QTime());
             msgs.expect(QStringLiteral("ATTENDERE IL TERMINE DELLA STAMPA PRIMA DI PROSEGUIRE!!!"), mb::OK);
             return d->StampaDGFE(t, da, al, a, b);
         },
         "1380|05032021||31032021||3"},
        {[&] {
             int32_t t = 5, a = 3, b = 9;
             QDateTime x;
             msgs.expect(QStringLiteral("ATTENDERE IL TERMINE DELLA STAMPA PRIMA DI PROSEGUIRE!!!"), mb::OK);
             return d->StampaDGFE(t, x, x, a, b);
         },
         "1335|3|9|2"},
        {[&] {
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
    for (const auto& c : casi) {
        ges->azzera();
        EXPECT_EQ(c.op(), c.esito) << c.comandi;
        EXPECT_EQ(comandi(), c.comandi);
    }
    EXPECT_EQ(d->GetSerialNo(), QStringLiteral("99MEY012345"));
    EXPECT_TRUE(ges->rifiutati().isEmpty()) << ges->rifiutati().join(u'\n').toStdString();
}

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
        {cue(G::Stato, 1, "6"), false, 0, 1, coperchio},
        {cue(G::Stato, 1, "6"), true, 1, 1, {}},
        {cue(G::Stato, 1, "7"), false, 0, 1, carta},
        {cue(G::Stato, 1, "7"), true, 30, 1, {}},
        {cue(G::Stato, 1, "12"), false, 0, 1, {}},
        {cue(G::Stato, 1, "16"), true, 30, 1, {}},
        {cue(G::Stato, 1, "998"), false, 0, 1, carta, true},
        {cue(G::Stato, 1, "998"), true, 30, 1, {}},
        {cue(G::Stato, 1, "8", "0001"), false, 0, 1, alloggiamento},
        {cue(G::Stato, 1, "8", "0001"), true, 1, 1, {}},
        {cue(G::Stato, 1, "8", "000"), false, 1, 1, {}},
        {cue(G::Stato, 1, "5"), false, 1, 1, {}},
    };
    for (const auto& c : casi) {
        ges->azzera();
        ges->guasta(c.cue);
        d->f_silent = c.silenzioso;
        if (!c.box.isEmpty()) msgs.expect(c.box, mb::OK);
        const std::string nome = std::to_string(static_cast<int>(c.cue.guasto)) + " " +
                                 c.cue.campo1.toStdString() + (c.silenzioso ? " silent" : "");
        EXPECT_EQ(d->VerificaRegistratoreConnesso(), c.esito) << nome;
        QStringList attesi(c.invii, QStringLiteral("1033"));
        if (c.dopo) attesi << QStringLiteral("1099");
        EXPECT_EQ(ges->comandi(), attesi) << nome;
    }
}

TEST_F(OlivettiGesTest, XoffHeldEndsTheCommand) {
    RitmoRapidoGuard ritmo;
    auto d = seriale();
    if (!d) GTEST_SKIP() << "socat missing";
    ges->guasta(cue(G::XoffTenuto, -1, "", "", 20));
    EXPECT_EQ(d->VerificaRegistratoreConnesso(), 60);
    EXPECT_EQ(ges->comandi(), QStringList{QStringLiteral("1033")});
}

TEST_F(OlivettiGesTest, RefusesWhatItCannotFrameBeforeSending) {
    auto d = seriale();
    if (!d) GTEST_SKIP() << "socat missing";
    gMAXTEXTLEN = 300;
    QString lungo(224, u'A');
    EXPECT_EQ(d->InviaTesto(lungo), 1);
    QString giusto(223, u'A');
    EXPECT_EQ(d->InviaTesto(giusto), 0);
    EXPECT_EQ(ges->comandi(), QStringList{QStringLiteral("112|") + giusto + QStringLiteral("|0|1|3")});
}

TEST_F(OlivettiGesTest, ModelSelectionThroughTheFront) {
    RitmoRapidoGuard ritmo;
    RegistraDriverOlivetti();
    tillbox(QStringLiteral("16"), QStringLiteral("TIMEOUT"), QStringLiteral("3"));
    reg().setComPort(3);
    reg().setModelloRegistratore(16);
    auto* d = dynamic_cast<OLIVETTIELAGES10*>(reg().driver());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(porta.passi.join(QLatin1Char(' ')),
              QStringLiteral("CommPort=3 Settings=9600,N,8,1 open RThreshold=0"));
    EXPECT_EQ(gMAXTEXTLEN, 20);
    EXPECT_EQ(d->timeout(), 10); // below 10 seconds is not allowed
    // The connection check went out before fNoTest was copied.
    EXPECT_TRUE(porta.inviati.startsWith(QByteArray("\x02$103300EB\x03"))) << porta.inviati.toStdString();
}

} // namespace
} // namespace bn::test
