/*
 * Checks what happens when a model number is set on the register front: which driver is created,
 * which steps are carried out on the serial port and in what order, which text width ends up in
 * gMAXTEXTLEN, and which errors are raised. Drivers come from a registry that the tests fill
 * beforehand, mostly with recording drivers, while models 0 and 999 have drivers of their own. The
 * fake port writes each step down as text, so a wrong order fails as surely as a missing step.
 * Port number, registry and TILLBOX2.INI keys must be in place before the model is set, since that
 * call uses them all.
 */
#include "register/RegCassa.h"
#include "register/drivers/demo/DEMO.h"
#include "register/drivers/lineprinter/LINEPRINTER.h"
#include "tests/register/RegisterFixture.h"

namespace bn::test {
namespace {

// Nothing is registered by default: a test that needs drivers calls registraFinti() or
// RegistraDriver() before it sets a model.
class RegCassaModelTest : public RegisterFixture {
protected:
    // Every model of the table gets a recording driver.
    void registraFinti(FakeDriver::Config config = {}) {
        for (const VoceModello& m : TabellaModelli()) {
            // Models 0 and 999 are left out so that they keep their built-in drivers, DEMO and
            // LINEPRINTER.
            if (m.numero != 0 && m.numero != 999)
                RegistraDriver(m.numero, [config] { return std::make_unique<FakeDriver>(config); });
        }
    }
    // Gives null both when the front has no driver and when the driver is not a recording one, so
    // tests assert on it before using it.
    static FakeDriver* finto(RegCassa& r) { return dynamic_cast<FakeDriver*>(r.driver()); }
};

// The line settings step expected when the model's section has no SETTING key.
const QString S = QStringLiteral("Settings=9600,N,8,1");
// The usual steps for a serial model, in order. standard(1) gives CommPort=3, the settings, open,
// RThreshold=1: the port is configured before it is opened and the threshold is set afterwards.
QStringList standard(int threshold) {
    return {QStringLiteral("CommPort=3"), S, QStringLiteral("open"),
            QStringLiteral("RThreshold=%1").arg(threshold)};
}

// What the set-up does to the port of each model with a driver class, and
// the text width it sets (-1: left as it was), with port 3 and no keys in
// TILLBOX2.INI.
struct Atteso {
    int32_t modello;
    // Compared as a whole list, so an extra step fails the test too.
    QStringList passi;
    int16_t larghezza;
    bool porta; // the driver holds the port control
};

// Rows that do not use standard() alone are the ones to watch. Model 5 also sets the threshold to
// 0 before anything else, 8 adds two steps after the opening, 14, 25 and 26 slip one in before it,
// and 40 sets threshold and DTR before opening and RTS after.
std::vector<Atteso> attesi() {
    // Models with no port steps. Their rows also expect the driver to hold no port control.
    const QStringList vuoto;
    return {
        {1, standard(1), 30, true},
        {2, standard(1), 20, true},
        {3, standard(1), 50, true},
        {4, standard(1), -1, true},
        {5, QStringList{QStringLiteral("RThreshold=0")} + standard(0), 40, true},
        {7, standard(1), 15, true},
        {8, standard(1) + QStringList{QStringLiteral("Handshaking=0"), QStringLiteral("InputMode=0")}, 30,
         true},
        {9, standard(1), 50, true},
        {10, standard(1), 30, true},
        {11, standard(1), 20, true},
        {12, standard(1), 30, true},
        {13, standard(1), 30, true},
        {14,
         {QStringLiteral("CommPort=3"), S, QStringLiteral("DTR=0"), QStringLiteral("open"),
          QStringLiteral("RThreshold=1")},
         15,
         true},
        {15, standard(1), 20, true},
        {16, standard(0), 20, true},
        {17, standard(1), 30, true},
        {18, standard(1), -1, true},
        {19, standard(1), 50, true},
        {21, standard(1), 20, true},
        {22, standard(0), -1, true},
        {23, standard(0), 30, true},
        {24, standard(1), 20, true},
        {25,
         {QStringLiteral("CommPort=3"), S, QStringLiteral("Handshaking=2"), QStringLiteral("open"),
          QStringLiteral("RThreshold=0")},
         25,
         true},
        {26,
         {QStringLiteral("CommPort=3"), S, QStringLiteral("Handshaking=0"), QStringLiteral("open"),
          QStringLiteral("RThreshold=0")},
         25,
         true},
        {27, vuoto, -1, false},
        {29, standard(1), 30, true},
        {30, vuoto, 25, false},
        {31, vuoto, 30, false},
        {33, standard(1), 50, true},
        {34, standard(1), 40, true},
        {35, standard(0), 40, true},
        {36, vuoto, 40, false},
        {40,
         {QStringLiteral("CommPort=3"), S, QStringLiteral("RThreshold=1"), QStringLiteral("DTR=0"),
          QStringLiteral("open"), QStringLiteral("RTS=1")},
         -1,
         true},
        {41, vuoto, 40, false},
        {42, vuoto, 25, false},
        {998, standard(1), 32, true},
    };
}

// Runs the whole table with a new port and a new front for each model, so no closing step or event
// of the previous model gets into the lists.
TEST_F(RegCassaModelTest, EveryModelWithADriverGetsItsPortWidthAndConnectionTest) {
    registraFinti();
    for (const Atteso& a : attesi()) {
        SCOPED_TRACE(a.modello);
        // Declared before the front, which holds a pointer to it, so that it is destroyed after
        // the front.
        FakeSerialControl port;
        RegCassa front(&port);
        QStringList events;
        QObject::connect(&front, &RegCassa::Errore,
                         [&](int32_t& n, QString&) { events << QString::number(n); });
        front.setComPort(3);
        // Set before the model so that two things can be checked below: the flag is copied to the
        // driver, and the test made during set-up is still sent.
        front.fNoTest = true;
        // No row expects 77, so finding it afterwards means the set-up left the width alone.
        gMAXTEXTLEN = 77;
        front.setModelloRegistratore(a.modello);
        FakeDriver* driver = finto(front);
        // Stops this test here on failure, because the lines below use the pointer.
        ASSERT_NE(driver, nullptr);
        EXPECT_EQ(port.passi, a.passi);
        // Model 4 has -1 and must leave 77; model 1 must replace it with 30.
        EXPECT_EQ(gMAXTEXTLEN, a.larghezza < 0 ? 77 : a.larghezza);
        EXPECT_EQ(driver->CommObj(), a.porta ? &port : nullptr);
        // the test at set-up reaches the register; only later ones are skipped
        EXPECT_EQ(driver->chiamate, QStringList{QStringLiteral("VerificaRegistratoreConnesso()")});
        EXPECT_TRUE(driver->fNoTest);
        EXPECT_TRUE(events.isEmpty());
        EXPECT_EQ(front.ModelloRegistratore(), a.modello);
    }
    // the table of the test names every model of the front's table but 0 and 999
    EXPECT_EQ(attesi().size() + 2, TabellaModelli().size());
}

// An unsupported model raises one error event and leaves no driver, yet the front still remembers
// the number it was given.
TEST_F(RegCassaModelTest, ModelsWithoutADriverAreUnsupported) {
    // These numbers are not in the front's table. The loop below adds the ones that are in it but
    // have no driver here, since registraFinti() is not called.
    std::vector<int32_t> numbers = {6, 20, 28, 32, 37, 38, 39, 43, 997, 1000, -1};
    for (const VoceModello& m : TabellaModelli()) {
        if (m.numero != 0 && m.numero != 999) numbers.push_back(m.numero); // no family bound yet
    }
    for (int32_t n : numbers) {
        SCOPED_TRACE(n);
        eventi.clear();
        // With the port number set, the sequence error cannot add a second event to the one
        // expected.
        reg().setComPort(3);
        reg().setModelloRegistratore(n);
        EXPECT_EQ(eventi, QStringList{QStringLiteral("-2147221503 Registratore non supportato")});
        EXPECT_EQ(reg().driver(), nullptr);
        EXPECT_EQ(reg().ModelloRegistratore(), n);
    }
    QString text = QStringLiteral("riga");
    EXPECT_THROW(reg().InviaTesto(text), RuntimeError); // every forwarded operation fails
}

// A missing port number is reported but does not stop the set-up. The driver is created, the port
// is configured with number 0, and only the failed opening ends it.
TEST_F(RegCassaModelTest, SerialModelBeforeThePortRaisesTheSequenceErrorAndGoesOn) {
    registraFinti();
    msgs.expect(QStringLiteral("8002"), mb::OK); // port 0 cannot be opened
    reg().setModelloRegistratore(13);
    EXPECT_EQ(
        eventi,
        QStringList{QStringLiteral(
            "-2147221502 Sequenza errata: Prima di impostare il modello deve essere impostata la porta.")});
    EXPECT_TRUE(
        msgs.shown().last().text.contains(QStringLiteral(" in Banconova2.RegCassa.ModelloRegistratore")));
    // Only the two steps before the opening are compared.
    EXPECT_EQ(porta.passi.mid(0, 2), (QStringList{QStringLiteral("CommPort=0"), S}));
    ASSERT_NE(finto(reg()), nullptr); // what was done before the failure stays
    // The connection test comes after the opening, so it is never reached.
    EXPECT_TRUE(finto(reg())->chiamate.isEmpty());
    EXPECT_FALSE(porta.PortOpen());

    eventi.clear();
    reg().setModelloRegistratore(30); // no port needed
    EXPECT_TRUE(eventi.isEmpty());
    eventi.clear();
    reg().setModelloRegistratore(32); // no port needed, no driver
    // One event only: this model needs no port, so the sequence error is not raised.
    EXPECT_EQ(eventi, QStringList{QStringLiteral("-2147221503 Registratore non supportato")});
    eventi.clear();
    reg().setModelloRegistratore(6); // a serial number without a driver
    // The port number is still unset, so this model raises the sequence error in addition to the
    // unsupported one.
    EXPECT_EQ(eventi.size(), 2);
}

// Moving from a working serial model to an unsupported one must not leave the old port open or the
// old driver in use.
TEST_F(RegCassaModelTest, UnsupportedModelAfterASerialOneResetsThePortAndDropsTheDriver) {
    registraFinti();
    reg().setComPort(3);
    reg().setModelloRegistratore(1);
    ASSERT_TRUE(porta.PortOpen());
    // Drops the steps of the first set-up, so that only those caused by the change are compared.
    porta.passi.clear();
    reg().setModelloRegistratore(6);
    // The port is closed first, then its number goes back to 1 and its settings are emptied.
    EXPECT_EQ(porta.passi, (QStringList{QStringLiteral("close"), QStringLiteral("CommPort=1"),
                                        QStringLiteral("Settings=")}));
    EXPECT_EQ(reg().driver(), nullptr);
    EXPECT_EQ(eventi, QStringList{QStringLiteral("-2147221503 Registratore non supportato")});
    EXPECT_EQ(reg().ModelloRegistratore(), 6);
}

// This driver holds no port, so there is nothing to close. Dropping it must not depend on a port
// having been open.
TEST_F(RegCassaModelTest, UnsupportedModelAfterANetworkDriverStillDropsIt) {
    FakeDriver::Config network;
    network.conPorta = false;
    RegistraDriver(27, [network] { return std::make_unique<FakeDriver>(network); });
    reg().setComPort(3);
    reg().setModelloRegistratore(27);
    ASSERT_NE(reg().driver(), nullptr);
    reg().setModelloRegistratore(20);
    EXPECT_EQ(reg().driver(), nullptr);
    EXPECT_EQ(eventi, QStringList{QStringLiteral("-2147221503 Registratore non supportato")});
}

// Keys are read from the section named after the model number, when that model is set. All of them
// are written at the start, so each model must pick up its own section only.
TEST_F(RegCassaModelTest, PortKeysAndWidthComeFromTheModelSection) {
    registraFinti();
    tillbox(QStringLiteral("25"), QStringLiteral("HANDSHACKING"), QStringLiteral("NONE")); // 25 is always RTS
    tillbox(QStringLiteral("21"), QStringLiteral("SETTING"), QStringLiteral("19200,E,7,2"));
    tillbox(QStringLiteral("21"), QStringLiteral("HANDSHACKING"), QStringLiteral("XONXOFF"));
    tillbox(QStringLiteral("40"), QStringLiteral("DTR"), QStringLiteral("1"));
    tillbox(QStringLiteral("40"), QStringLiteral("LEFTMARGIN"), QStringLiteral("2.5"));
    tillbox(QStringLiteral("36"), QStringLiteral("MAXTEXTLEN"), QStringLiteral("33"));
    tillbox(QStringLiteral("14"), QStringLiteral("HANDSHACKING"), QStringLiteral("rts"));
    reg().setComPort(3);

    reg().setModelloRegistratore(25);
    EXPECT_EQ(porta.passi, (QStringList{QStringLiteral("CommPort=3"), S, QStringLiteral("Handshaking=2"),
                                        QStringLiteral("open"), QStringLiteral("RThreshold=0")}));
    EXPECT_EQ(gMAXTEXTLEN, 25);

    porta.passi.clear();
    reg().setModelloRegistratore(21);
    // The port was left open by model 25, hence the closing step. The keys of section 21 replace
    // the default settings and add the handshaking step, with XONXOFF giving 1, before the port is
    // opened.
    EXPECT_EQ(porta.passi,
              (QStringList{QStringLiteral("close"), QStringLiteral("CommPort=3"),
                           QStringLiteral("Settings=19200,E,7,2"), QStringLiteral("Handshaking=1"),
                           QStringLiteral("open"), QStringLiteral("RThreshold=1")}));

    porta.passi.clear();
    reg().setModelloRegistratore(40);
    // Without the key this model has DTR=0, as in the table above.
    EXPECT_TRUE(porta.passi.contains(QStringLiteral("DTR=1")));
    EXPECT_EQ(gLeftMargin, 2); // halves to even

    reg().setModelloRegistratore(36);
    // The key replaces this model's default width of 40.
    EXPECT_EQ(gMAXTEXTLEN, 33);

    porta.passi.clear();
    reg().setModelloRegistratore(14); // HANDSHACKING is read for every model, used by 21 alone
    // The steps are joined into one string so that the search finds a handshaking step whatever
    // its value.
    EXPECT_FALSE(porta.passi.join(u' ').contains(QStringLiteral("Handshaking")));
}

// Lower case "rts" is not recognised even by the model that uses the key, and then no handshaking
// step is made at all.
TEST_F(RegCassaModelTest, HandshakingIsComparedExactly) {
    registraFinti();
    tillbox(QStringLiteral("21"), QStringLiteral("HANDSHACKING"), QStringLiteral("rts"));
    reg().setComPort(3);
    reg().setModelloRegistratore(21);
    EXPECT_FALSE(porta.passi.join(u' ').contains(QStringLiteral("Handshaking")));
}

// Negative values and values too large for the 16-bit width give the default: -5 and 99999 both
// become 30. Zero is accepted as it is, text that is no number counts as 0, and 41.5 is rounded to
// 42.
TEST_F(RegCassaModelTest, WidthFallsBackToTheModelDefault) {
    registraFinti();
    const struct {
        const char* value;
        int16_t width;
    } cases[] = {{"-5", 30}, {"0", 0}, {"abc", 0}, {"99999", 30}, {"42", 42}, {"41.5", 42}};
    for (const auto& c : cases) {
        tillbox(QStringLiteral("1"), QStringLiteral("MAXTEXTLEN"), QString::fromLatin1(c.value));
        int32_t ecr = 1;
        int16_t def = 30;
        // Called directly, without setting a model: the result is left in gMAXTEXTLEN.
        reg().GetMAXTEXTLEN(ecr, def);
        EXPECT_EQ(gMAXTEXTLEN, c.width) << c.value;
    }
    // a model whose width is kept leaves the previous one
    tillbox(QStringLiteral("1"), QStringLiteral("MAXTEXTLEN"), QStringLiteral("30"));
    reg().setComPort(3);
    // The loop ended with a width of 42, so the 30 found below was set by model 1 and then kept by
    // model 4.
    reg().setModelloRegistratore(1);
    reg().setModelloRegistratore(4);
    EXPECT_EQ(gMAXTEXTLEN, 30);
}

// The flag does not stop a later test from reaching the driver: the call is recorded as made
// without sending and answers 0. The one made during set-up is sent as usual.
TEST_F(RegCassaModelTest, NoTestSkipsOnlyTheLaterTests) {
    registraFinti();
    reg().fNoTest = true;
    reg().setComPort(3);
    reg().setModelloRegistratore(1);
    EXPECT_EQ(reg().VerificaRegistratoreConnesso(), 0);
    EXPECT_EQ(finto(reg())->chiamate,
              (QStringList{QStringLiteral("VerificaRegistratoreConnesso()"),
                           QStringLiteral("VerificaRegistratoreConnesso(senza invio)")}));
}

TEST_F(RegCassaModelTest, SettingTheSameModelAgainCreatesAFreshDriver) {
    registraFinti();
    reg().setComPort(3);
    reg().setModelloRegistratore(1);
    QString text = QStringLiteral("x");
    // Leaves a call in the first driver's record. It must be missing from the record read after
    // the model is set again.
    reg().InviaTesto(text);
    reg().setModelloRegistratore(1);
    ASSERT_NE(finto(reg()), nullptr);
    EXPECT_EQ(finto(reg())->chiamate, QStringList{QStringLiteral("VerificaRegistratoreConnesso()")});
}

// When the port cannot be opened the operator gets a message and the remaining steps are skipped,
// but the driver created before the opening stays.
TEST_F(RegCassaModelTest, PortThatCannotOpenIsReportedAndTheSetUpStops) {
    registraFinti();
    porta.portaEsiste = false;
    msgs.expect(
        QStringLiteral(
            "Errore 8002: Numero di porta non valido, in  in Banconova2.RegCassa.ModelloRegistratore"),
        mb::OK);
    reg().setComPort(5);
    // Set to true so that finding false in the driver proves the copy was never made.
    reg().fNoTest = true;
    reg().setModelloRegistratore(12);
    ASSERT_NE(finto(reg()), nullptr);
    EXPECT_TRUE(finto(reg())->chiamate.isEmpty()); // no connection test
    EXPECT_FALSE(finto(reg())->fNoTest);           // nor the copy of the flag
}

// The built-in drivers receive the port control without any step being made on it. Setting model 0
// also reads IN_RT_MODE into gModoRT and shows the resulting mode in a message.
TEST_F(RegCassaModelTest, SimulatedRegisterIsLentThePortAndSetsTheRtMode) {
    tillbox(QStringLiteral("CONFIG"), QStringLiteral("IN_RT_MODE"), QStringLiteral("0"));
    msgs.expect(QStringLiteral("MF"), mb::OK);
    reg().setModelloRegistratore(0);
    auto* demo = dynamic_cast<DEMO*>(reg().driver());
    ASSERT_NE(demo, nullptr);
    EXPECT_FALSE(gModoRT);
    EXPECT_EQ(demo->CommObj(), &porta);
    EXPECT_TRUE(porta.passi.isEmpty()); // lent, not opened
    EXPECT_TRUE(eventi.isEmpty());      // no port number needed
    EXPECT_EQ(demo->RicevuteTesto(), QStringList{QStringLiteral("VerificaRegistratoreConnesso()")});

    // The key is read again at each setting of model 0, so the mode can change without a new
    // front.
    tillbox(QStringLiteral("CONFIG"), QStringLiteral("IN_RT_MODE"), QStringLiteral("1"));
    msgs.expect(QStringLiteral("RT"), mb::OK);
    reg().setModelloRegistratore(0);
    EXPECT_TRUE(gModoRT);

    reg().setModelloRegistratore(999);
    auto* printer = dynamic_cast<LINEPRINTER*>(reg().driver());
    ASSERT_NE(printer, nullptr);
    EXPECT_EQ(printer->CommObj(), &porta);
    // Still empty after three set-ups: a lent port is not closed either when the model changes.
    EXPECT_TRUE(porta.passi.isEmpty());
}

// RegistraDriver() tells whether the number is in the table, not whether a driver is now available
// for it.
TEST_F(RegCassaModelTest, RegistryAcceptsOnlyModelsOfTheTable) {
    EXPECT_FALSE(RegistraDriver(6, [] { return std::make_unique<FakeDriver>(); }));
    EXPECT_TRUE(RegistraDriver(25, [] { return std::make_unique<FakeDriver>(); }));
    EXPECT_NE(CreaDriver(25), nullptr);
    // An empty factory is accepted and removes the registration, so the next request for model 25
    // gives null.
    EXPECT_TRUE(RegistraDriver(25, {}));
    EXPECT_EQ(CreaDriver(25), nullptr);
    EXPECT_TRUE(RegistraDriver(999, [] { return std::make_unique<FakeDriver>(); }));
    // A registered driver takes the place of the built-in one for as long as it is registered.
    EXPECT_NE(dynamic_cast<FakeDriver*>(CreaDriver(999).get()), nullptr);
    EXPECT_TRUE(RegistraDriver(999, {})); // back to the line printer
    EXPECT_NE(dynamic_cast<LINEPRINTER*>(CreaDriver(999).get()), nullptr);
}

} // namespace
} // namespace bn::test
