// The shared driver kit: the text guard, the quick pace of the waits, and
// the fixed answers of the skeleton in every driver built on it.
#include "register/drivers/common/Attese.h"
#include "register/drivers/common/DriverComune.h"
#include "register/drivers/common/SocketLink.h"
#include "register/drivers/common/TestoDriver.h"
#include "register/drivers/custom/CUSTOM_FISCAL_PRINT_INT.h"
#include "register/drivers/custom/CUSTOM_IP.h"
#include "register/drivers/custom/CUSTOM_RT_RS232.h"
#include "register/drivers/epson/DATAPROCESS_100.h"
#include "register/drivers/epson/clsEpsonFP.h"
#include "register/drivers/epson_web/EPSON_MATE_WEB.h"
#include "register/drivers/micrelec/clsMicrelec_Edipos_2_0.h"
#include "register/drivers/micrelec/clsMicrelec_Edipos_LAN.h"
#include "tests/register/DriverClock.h"
#include "tests/register/RegisterFixture.h"
#include "tests/support/printers/EpsonWebPrinterSim.h"

#include <QTcpServer>

namespace bn::test {
namespace {

// Each row gives testoSicuro a text, a level and a set of delimiters, and names the exact result.
// The level picks how blanks, accents and symbols are treated, while controls and the listed
// delimiters go whatever the level: "Pane/fresco" loses its slash at level 0 as well as at level
// 2.
TEST(TestoDriver, ControlsAndDelimitersGoAtEveryLevel) {
    const struct {
        const char* testo;
        int16_t livello;
        // An empty set means no delimiter is removed, so that row shows the work of the level and
        // of the control filter alone.
        const char16_t* delimitatori;
        const char* atteso;
    } casi[] = {
        {"  Pane/fresco\t ", 0, u"/", "Panefresco"}, // level 0 only trims, but the guard still works
        {"Pane/fresco", 2, u"/", "Panefresco"},
        {"A\x01"
         "B\x7f"
         "C",
         0, u"", "ABC"},
        {"caffè & latte", 2, u"", "caffè   latte"}, // level 2 keeps accents, "&" becomes a blank
        {"caffè & latte", 3, u"", "caffe & latte"}, // level 3 keeps "&", accents become letters
        {"a|b", 3, u"|", "ab"},
        {"x;y", 9, u"", "x y"},
    };
    for (const auto& c : casi) {
        // The literals hold accents as UTF-8, so they are decoded before the call and the result
        // is encoded again for the comparison.
        EXPECT_EQ(driver::testoSicuro(QString::fromUtf8(c.testo), c.livello, QStringView(c.delimitatori))
                      .toStdString(),
                  c.atteso)
            << c.testo << " " << c.livello;
    }
    // Unlike testoSicuro this call does not trim: the slash, CR and LF go, but the outer blanks
    // stay.
    EXPECT_EQ(driver::senzaDelimitatori(QStringLiteral(" a/b\r\n "), u"/"), QStringLiteral(" ab "));
    // The five characters XML reserves become entities, and the control character \x02 is dropped
    // rather than escaped.
    EXPECT_EQ(driver::attributoXml(QStringLiteral("a<b>&\"c'\x02")),
              QStringLiteral("a&lt;b&gt;&amp;&quot;c&apos;"));
    // pad gives a field of exact width: blanks are added on the right, longer text is cut at the
    // end, and width 0 gives an empty string.
    EXPECT_EQ(driver::pad(QStringLiteral("abc"), 5), QStringLiteral("abc  "));
    EXPECT_EQ(driver::pad(QStringLiteral("abcdef"), 4), QStringLiteral("abcd"));
    EXPECT_EQ(driver::pad(QStringLiteral("abc"), 0), QString());
}

TEST(RitmoRapido, PausesAndChecksMoveTheClock) {
    // The guard must live for the whole test: its destructor puts the real clock back even when an
    // expectation fails.
    RitmoRapidoGuard ritmo(250, 1);
    const QDateTime prima = Clock::now();
    // The argument counts hundredths of a second, so 4000 must move the clock by exactly 40000 ms.
    AttesaRegCassa(4000); // 40 seconds
    EXPECT_EQ(prima.msecsTo(Clock::now()), 40000);
    // The start is 10:00:40, or 36040 seconds. A float of that size still holds quarter seconds
    // exactly, so the 250 ms steps add no rounding to the count below.
    const float inizio = static_cast<float>(Clock::secondsSinceMidnight());
    int controlli = 0;
    // The check itself moves the clock, so the loop ends without any other pause; the limit must
    // be passed, not just reached.
    while (!TimeoutScaduto(inizio, 1.0f))
        ++controlli;
    EXPECT_EQ(controlli, 4); // 250, 500, 750 and 1000 ms are not past 1 s; 1250 ms is
    EXPECT_EQ(driver::quantoAttesa(20), 1);
}

class DriverKitTest : public RegisterFixture {};

// Every fixed answer of the skeleton, per class: nothing reaches the printer.
TEST_F(DriverKitTest, FixedAnswersSendNothing) {
    EpsonWebPrinterSim sim;
    // A failure here leaves the test before the globals are changed, so there is nothing to
    // restore.
    ASSERT_TRUE(sim.pronto());
    // Address and ports are shared by the whole process. They are set before the web and LAN
    // drivers are built, and put back at the end of the test.
    gIPRDC = QStringLiteral("127.0.0.1");
    gPortIPRDC = sim.porta();
    EPSON_MATE_WEB::portaSonda() = sim.porta();
    EPSON_MATE_WEB web;
    clsMicrelec_Edipos_2_0 seriale;
    seriale.setCommObj(&porta);
    clsMicrelec_Edipos_LAN lan;
    // Clears what the simulator has recorded so far, so the final check sees only the calls made
    // from the table.
    sim.azzera();

    QStringList righe{QStringLiteral("riga")};
    QDateTime data;
    int32_t tipo = 0, num = 0;
    QString testo;
    // It marks a cell to skip, so a real answer of -1 could not be checked through this table.
    constexpr int32_t na = -1; // the class has its own answer for it
    const struct {
        const char* membro;
        std::function<int32_t(Base&)> op;
        // One micrelec value serves both the serial and the LAN class, which must answer alike.
        int32_t micrelec, epsonWeb;
    } casi[] = {
        {"PaperEndResume", [](Base& b) { return b.PaperEndResume(); }, 0, 0},
        {"InviaConferma", [](Base& b) { return b.InviaConferma(); }, 0, 0},
        {"ClearDisplay", [](Base& b) { return b.ClearDisplay(); }, 0, na},
        {"InviaVarCourtesy", [&](Base& b) { return b.InviaVarCourtesy(testo); }, na, 0},
        {"InviaCourtesy", [&](Base& b) { return b.InviaCourtesy(righe); }, 300, 0},
        {"InviaIntestazione", [&](Base& b) { return b.InviaIntestazione(righe); }, 300, 0},
        {"InviaGiornaleIVA", [](Base& b) { return b.InviaGiornaleIVA(); }, 300, na},
        {"ImpostaReparti", [&](Base& b) { return b.ImpostaReparti(righe); }, 300, 300},
        {"StampaDGFE", [&](Base& b) { return b.StampaDGFE(tipo, data, data, num, num); }, 300, 300},
        {"InviaCodiceFiscale",
         [](Base& b) {
             QString c = QStringLiteral("X");
             return b.InviaCodiceFiscale(c);
         },
         0, na},
    };
    for (const auto& c : casi) {
        if (c.micrelec != na) {
            EXPECT_EQ(c.op(seriale), c.micrelec) << c.membro;
            EXPECT_EQ(c.op(lan), c.micrelec) << c.membro;
        }
        if (c.epsonWeb != na) {
            EXPECT_EQ(c.op(web), c.epsonWeb) << c.membro;
        }
    }
    // Each driver has its own witness: the fixture's port for the serial one, the connection count
    // for the LAN one, the simulator's command list for the web one.
    EXPECT_TRUE(porta.inviati.isEmpty());
    EXPECT_EQ(lan.socket().connessioni(), 0);
    EXPECT_TRUE(sim.comandi().isEmpty());
    // The casts give the list a single element type, which the compiler cannot deduce from three
    // different pointers.
    for (Base* b : {static_cast<Base*>(&seriale), static_cast<Base*>(&lan), static_cast<Base*>(&web)})
        EXPECT_EQ(b->GetOrdineTotali().toStringList().join(QLatin1Char(',')),
                  QStringLiteral("A,B,R,N,C,CM,CS,CF,SN,TR,1,2,3,4,5,6,7,8,9"));
    // Failed EXPECT checks do not leave the test, so these lines still run and later tests find
    // the usual values.
    EPSON_MATE_WEB::portaSonda() = 80;
    gIPRDC.clear();
    gPortIPRDC = 9100;
}

// The older families on the skeleton keep their own payment-code order (cash
// before credit on the printers without RT) and its unsupported queries.
TEST_F(DriverKitTest, EachFamilyKeepsItsPaymentOrderAndQueryAnswers) {
    const QString rt = QStringLiteral("A,B,R,N,C,CM,CS,CF,SN,TR,1,2,3,4,5,6,7,8,9");
    // Differs from the order above only in the fourth and fifth places, where C comes before N.
    const QString contantiPrima = QStringLiteral("A,B,R,C,N,CM,CS,CF,SN,TR,1,2,3,4,5,6,7,8,9");
    const struct {
        const char* nome;
        // A factory rather than an object, so each driver is built, checked and destroyed within
        // its own turn of the loop.
        std::function<std::unique_ptr<Base>()> crea;
        QString ordine;
    } casi[] = {
        {"CUSTOM_RT_RS232", [] { return std::make_unique<CUSTOM_RT_RS232>(); }, rt},
        {"CUSTOM_IP", [] { return std::make_unique<CUSTOM_IP>(); }, rt},
        {"CUSTOM_FISCAL_PRINT_INT", [] { return std::make_unique<CUSTOM_FISCAL_PRINT_INT>(); }, contantiPrima},
        {"clsEpsonFP", [] { return std::make_unique<clsEpsonFP>(); }, contantiPrima},
        {"DATAPROCESS_100", [] { return std::make_unique<DATAPROCESS_100>(); }, contantiPrima},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        const std::unique_ptr<Base> d = c.crea();
        EXPECT_EQ(d->GetOrdineTotali().toStringList().join(QLatin1Char(',')), c.ordine);
        QString comando = QStringLiteral("XYZ");
        EXPECT_EQ(d->Query(comando), QStringLiteral("XYZ: ERR NOT_SUPPORTED"));
    }
    // Placed after the loop, so it also covers what the drivers do while being built and
    // destroyed.
    EXPECT_TRUE(porta.inviati.isEmpty());
}

// The network link: a connection made sends its short frames at once; a
// refused one is an answer with the system's reason, never an exception.
TEST(SocketLinkTest, ConnectsWithLowDelayAndReportsARefusal) {
    QTcpServer server;
    // With no port given the system picks a free one, which avoids clashes with other programs.
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    driver::SocketLink link;
    ASSERT_TRUE(link.connetti(QStringLiteral("127.0.0.1"), server.serverPort(), 2000));
    EXPECT_TRUE(link.ritardoBasso());
    EXPECT_EQ(link.connessioni(), 1);
    // Read before close(), because a closed server reports port 0.
    const quint16 porta = server.serverPort();
    link.chiudi(0);
    // With the listener gone, the same port now refuses the next connection.
    server.close();
    driver::SocketLink rifiutato;
    EXPECT_FALSE(rifiutato.connetti(QStringLiteral("127.0.0.1"), porta, 2000));
    EXPECT_FALSE(rifiutato.ultimoErrore().isEmpty());
    // 70000 is above the highest TCP port, 65535. It must fail, not wrap round to 4464.
    EXPECT_FALSE(rifiutato.connetti(QStringLiteral("127.0.0.1"), 70000, 2000));
    // Only connections actually made are counted, so two failed attempts leave zero.
    EXPECT_EQ(rifiutato.connessioni(), 0);
}

} // namespace
} // namespace bn::test
