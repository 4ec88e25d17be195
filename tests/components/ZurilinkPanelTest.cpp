// The link control's panel offscreen: the operator's connect and disconnect,
// the address kept in the settings store, the layout and the status lines.
#include "components/zurilink/PanelRules.h"
#include "components/zurilink/ZuriConnGui.h"

#include "base/Clock.h"
#include "base/SystemMessageBox.h"
#include "core/SettingsStore.h"
#include "tests/support/ScriptedMessages.h"
#include "tests/support/TestClock.h"
#include "tests/support/ZuriListSim.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTcpServer>
#include <QTest>

#include "widgets/stMultiButton.h"

namespace bn::zurilink {
namespace {

using test::ZuriListSim;
using S = tStatoSistema;

class ZurilinkPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        QDir(settingsFolder()).removeRecursively();
        setSettingsStore({&GetSetting, &SaveSetting});
    }
    void TearDown() override {
        setSettingsStore({});
        QDir(settingsFolder()).removeRecursively();
    }
    static QString saved() { return GetSetting("MARVIO", "GENERALE", "ACLASTIP", "<none>"); }

    // A port nobody listens on.
    static quint16 closedPort() {
        QTcpServer s;
        s.listen(QHostAddress::LocalHost, 0);
        const quint16 port = s.serverPort();
        s.close();
        return port;
    }

    test::ClockGuard clock{QDateTime(QDate(2026, 3, 2), QTime(9, 0, 0))};
};

TEST_F(ZurilinkPanelTest, InputThatStopsTheConnect) {
    struct Case {
        QString address, port;
        QString message; // empty: the input passes the check
    };
    const QList<Case> cases = {
        {"", "12345", "Inserire l'indirizzo del server"},
        {"   ", "12345", "Inserire l'indirizzo del server"},
        {"127.0.0.1", "0", "Numero di porta non valido"},
        {"127.0.0.1", "abc", "Numero di porta non valido"},
        {"127.0.0.1", "-5", "Numero di porta non valido"},
        {"127.0.0.1", "12a", ""},
        {"127.0.0.1", " 4000", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.address + "|" + c.port).toStdString());
        EXPECT_EQ(connectInputProblem(c.address, c.port).value_or(QString()), c.message);
        if (c.message.isEmpty()) continue;
        ZuriConnGui ctl;
        test::ScriptedMessages boxes;
        boxes.expect(c.message, mb::OK);
        ctl.txServerIp->setText(c.address);
        ctl.txServerPort->setText(c.port);
        ctl.cmdConnect_Click();
        // Nothing is saved and nothing changes on the panel.
        EXPECT_EQ(saved(), QStringLiteral("<none>"));
        EXPECT_EQ(ctl.lbOp1->text(), QString());
        EXPECT_EQ(ctl.Status(), S::Idle);
    }
}

TEST_F(ZurilinkPanelTest, APortThatIsNotAWholeNumberFailsAtTheConversion) {
    ZuriConnGui ctl;
    int disconnected = 0;
    QObject::connect(&ctl, &ZuriConnGui::Disconnected, [&] { ++disconnected; });
    test::ScriptedMessages boxes;
    boxes.expect(QStringLiteral("Tipo non corrispondente"), mb::OK);
    ctl.txServerIp->setText(QStringLiteral("192.168.1.20"));
    ctl.txServerPort->setText(QStringLiteral("12a"));
    ctl.cmdConnect_Click();
    EXPECT_EQ(saved(), QStringLiteral("192.168.1.20"));
    EXPECT_EQ(ctl.lbOp1->text(), QString());
    EXPECT_EQ(disconnected, 1);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// A connect that fails says why and what to check; the address and the port
// are kept for the next opening of the panel all the same.
TEST_F(ZurilinkPanelTest, TheAddressAndPortAreKeptWhenTheConnectFails) {
    const QString porta = QString::number(closedPort());
    {
        ZuriConnGui ctl;
        // The refusal is reported as it comes; the clock then runs past the time-out.
        QStringList warnings;
        QObject::connect(&ctl, &ZuriConnGui::Warning, [&](QString& m) {
            warnings << m;
            Clock::advance(11'000);
        });
        test::ScriptedMessages boxes;
        boxes.expect(QStringLiteral("Connessione con il terminale non riuscita: Timeout.\nControllare che sul "
                                    "terminale l'applicazione sia aperta"),
                     mb::OK);
        ctl.txServerIp->setText(QStringLiteral("127.0.0.1"));
        ctl.txServerPort->setText(porta);
        ctl.cmdConnect_Click();
        EXPECT_EQ(warnings, QStringList({"Rifiuto di connessione o server irraggiungibile", "Timeout "}));
        EXPECT_EQ(ctl.LastError(), QStringLiteral("Timeout "));
        // A failed connect leaves no "trying" behind.
        EXPECT_EQ(ctl.lbOp1->text(), QString());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
    EXPECT_EQ(saved(), QStringLiteral("127.0.0.1"));
    ZuriConnGui next;
    EXPECT_EQ(next.txServerIp->text(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(next.txServerPort->text(), porta);
}

// The terminal closes the connection (its application ended, the phone went
// to sleep): "connetti" connects again, with nothing else pressed first.
TEST_F(ZurilinkPanelTest, ConnectWorksAgainAfterTheTerminalClosedTheConnection) {
    ZuriListSim sim;
    ZuriConnGui ctl;
    ctl.txServerIp->setText(QStringLiteral("127.0.0.1"));
    ctl.txServerPort->setText(QString::number(sim.port()));
    ctl.cmdConnect_Click();
    ASSERT_EQ(ctl.Status(), S::Connected);
    QStringList warnings;
    QObject::connect(&ctl, &ZuriConnGui::Warning, [&](QString& m) { warnings << m; });
    sim.disconnectClient();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ctl.Status() == S::Idle && !warnings.isEmpty(); }, 10000));
    test::ScriptedMessages boxes; // none is expected
    ctl.cmdConnect_Click();
    EXPECT_EQ(ctl.Status(), S::Connected) << ctl.LastError().toStdString();
    EXPECT_EQ(ctl.lbOp1->text(), QStringLiteral("Connesso"));
    EXPECT_EQ(sim.connections(), 2);
}

TEST_F(ZurilinkPanelTest, ConnectAndDisconnectFromThePanel) {
    ZuriListSim sim;
    sim.setProgram(QStringLiteral("ZuriList Android"), QStringLiteral("2.0.1"));
    ZuriConnGui ctl;
    ctl.txServerIp->setText(QStringLiteral("127.0.0.1"));
    ctl.txServerPort->setText(QString::number(sim.port()));
    QTest::keyClick(ctl.txServerIp, Qt::Key_Return);
    EXPECT_EQ(ctl.Status(), S::Connected);
    EXPECT_EQ(ctl.lbOp1->text(), QStringLiteral("Connesso"));
    EXPECT_EQ(ctl.lbRemotePgm->text(), QStringLiteral("ZuriList Android"));
    EXPECT_EQ(ctl.lbRemotePgmVer->text(), QStringLiteral("2.0.1"));

    // Pressed again while connected: only the first line changes.
    ctl.cmdConnect_Click();
    EXPECT_EQ(ctl.lbOp1->text(), QStringLiteral("Tentativo di connessione..."));
    EXPECT_EQ(ctl.Status(), S::Connected);
    EXPECT_EQ(sim.connections(), 1);

    ctl.SetMsg2(QStringLiteral("x"));
    ctl.cmdDisconnect_Click();
    EXPECT_EQ(ctl.Status(), S::Idle);
    EXPECT_EQ(ctl.lbOp1->text(), QStringLiteral("Disconnesso"));
    EXPECT_TRUE(ctl.lbOp2->isHidden());
    // Closing keeps the program's name; only a lost connection clears it.
    EXPECT_EQ(ctl.lbRemotePgm->text(), QStringLiteral("ZuriList Android"));
}

TEST_F(ZurilinkPanelTest, Layout) {
    ZuriConnGui ctl;
    // Named as designed, placed at twips / 15.
    EXPECT_EQ(ctl.findChild<QLineEdit*>("txServerPort")->geometry(), QRect(280, 20, 57, 25));
    EXPECT_EQ(ctl.findChild<QLabel*>("lbOp2")->geometry(), QRect(8, 60, 333, 37));
    EXPECT_EQ(ctl.findChild<stMultiButton*>("cmdConnect")->Caption(), QStringLiteral("connetti"));
    EXPECT_EQ(ctl.txServerPort->text(), QStringLiteral("12345"));

    struct Case {
        QSize asked;
        int16_t border;
        QSize size;
        QRect main;
    };
    // Laid out on every resize of the shown panel.
    ctl.show();
    const QList<Case> cases = {
        {{378, 200}, 60, {378, 350}, {4, 68, 370, 278}},  // 3000 twips high become 5250
        {{200, 400}, 60, {378, 400}, {4, 68, 370, 328}},  // never narrower than 5670 twips
        {{500, 400}, 0, {500, 400}, {0, 68, 500, 332}},   // no border: as wide as the panel
        {{500, 400}, 150, {500, 400}, {10, 68, 480, 322}},
        {{500, 400}, -5, {500, 400}, {10, 68, 480, 322}}, // a negative border is ignored
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.border);
        ctl.setBorderSize(c.border);
        ctl.resize(c.asked);
        EXPECT_EQ(ctl.size(), c.size);
        EXPECT_EQ(ctl.frMain->geometry(), c.main);
        EXPECT_EQ(ctl.lbTitle->width(), c.size.width());
    }
    ctl.setZuriConnBackColor(255);
    EXPECT_EQ(ctl.palette().color(QPalette::Window), QColor(255, 0, 0));
    EXPECT_EQ(ctl.lbTitle->palette().color(QPalette::Window), QColor(255, 0, 0));
    EXPECT_EQ(ctl.ZuriConnBackColor(), 255);
}

TEST_F(ZurilinkPanelTest, SecondStatusLine) {
    ZuriListSim sim;
    ASSERT_TRUE(sim.exec(QStringLiteral("INSERT INTO lista (codice, qta, price) VALUES ('ABC123', 2.5, 1.2)")));
    ZuriConnGui ctl;
    EXPECT_TRUE(ctl.lbOp2->isHidden());
    ctl.SetMsg2(QStringLiteral("attendere"));
    EXPECT_FALSE(ctl.lbOp2->isHidden());
    EXPECT_EQ(ctl.lbOp2->text(), QStringLiteral("attendere"));
    ctl.SetMsg2(QString());
    EXPECT_TRUE(ctl.lbOp2->isHidden());

    ctl.setRemoteHostIP(QStringLiteral("127.0.0.1"));
    ctl.setRemotePort(sim.port());
    ASSERT_TRUE(ctl.OpenConn());
    ctl.SetMsg2(QString());
    int rows = 0;
    QObject::connect(&ctl, &ZuriConnGui::RxRecord, [&](tEventArg&) {
        ++rows;
        // Receiving shows the line again, empty until the count comes.
        EXPECT_FALSE(ctl.lbOp2->isHidden());
        EXPECT_EQ(ctl.lbOp2->text(), QString());
        EXPECT_EQ(ctl.lbOp1->text(), QStringLiteral("In ricezione..."));
    });
    EXPECT_TRUE(ctl.SQLiteSelect(QStringLiteral("SELECT codice,qta,price FROM lista"), QStringLiteral("SF")));
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(ctl.lbOp2->text(), QStringLiteral("12"));
    EXPECT_EQ(ctl.lbOp1->text(), QStringLiteral("Connesso"));
}

// Writes a picture of a connected panel in the middle of a reception when
// BN_ZURILINK_SCREENSHOT names a file (run under a display to see the fonts).
TEST_F(ZurilinkPanelTest, Screenshot) {
    const QString file = qEnvironmentVariable("BN_ZURILINK_SCREENSHOT");
    if (file.isEmpty()) GTEST_SKIP() << "BN_ZURILINK_SCREENSHOT not set";
    ZuriListSim sim;
    ZuriConnGui ctl;
    ctl.txServerIp->setText(QStringLiteral("127.0.0.1"));
    ctl.txServerPort->setText(QString::number(sim.port()));
    ctl.show();
    ctl.cmdConnect_Click();
    ASSERT_EQ(ctl.Status(), S::Connected);
    ctl.SetMsg2(QStringLiteral("1234"));
    QTest::qWait(200);
    EXPECT_TRUE(ctl.grab().save(file));
}

} // namespace
} // namespace bn::zurilink
