/*
 * Tests the real serial control: how port numbers become device names, which settings texts are
 * accepted, which error numbers are raised, and how bytes travel. The device names can be
 * redirected through the stored settings, and the last test uses this to attach the control to one
 * end of a pseudo-terminal while a plain QSerialPort plays the register at the other. That test
 * keeps one port open from sending through events to polling, so its steps depend on their order.
 */
#include "register/SerialControl.h"

#include "core/SettingsStore.h"
#include "base/RuntimeError.h"
#include "tests/support/PtyPair.h"

#include <QDir>
#include <QSerialPort>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace bn::test {
namespace {

class SerialControlTest : public ::testing::Test {
protected:
    // The folder is removed before and after, because a COM redirection left behind would change
    // the device names seen by the next test.
    void SetUp() override { QDir(settingsFolder()).removeRecursively(); }
    void TearDown() override { QDir(settingsFolder()).removeRecursively(); }
};

TEST_F(SerialControlTest, PortNumbersNameLinuxDevicesUnlessTheSettingsSayOtherwise) {
    // Port numbers start at 1 and Linux devices at 0, so 4 becomes ttyS3; 0 has no device and
    // gives an empty name.
    EXPECT_EQ(PortSerialeDevice(1), QStringLiteral("/dev/ttyS0"));
    EXPECT_EQ(PortSerialeDevice(4), QStringLiteral("/dev/ttyS3"));
    EXPECT_EQ(PortSerialeDevice(0), QString());
    SaveSetting(QStringLiteral("Banconova"), QStringLiteral("PorteSeriali"), QStringLiteral("COM3"),
                QStringLiteral("/dev/ttyUSB0"));
    EXPECT_EQ(PortSerialeDevice(3), QStringLiteral("/dev/ttyUSB0"));
}

TEST_F(SerialControlTest, SettingsTextIsCheckedAsTheControlDoes) {
    // Parity letters count in either case, blanks around the fields are ignored, and 1.5 stop bits
    // are allowed. The refused texts each break one thing, such as 9 data bits or a missing field.
    for (const char* good : {"9600,N,8,1", "19200,E,7,2", "115200,o,8,1.5", " 9600 , N , 8 , 1 "})
        EXPECT_TRUE(SerialControl::settingsValid(QString::fromLatin1(good))) << good;
    for (const char* bad : {"", "9600", "9600,X,8,1", "9600,N,9,1", "9600,N,8,3", "abc,N,8,1"})
        EXPECT_FALSE(SerialControl::settingsValid(QString::fromLatin1(bad))) << bad;
    QtSerialControl port;
    try {
        port.setSettings(QStringLiteral("9600,N,9,1"));
        // Reached only when nothing was thrown; without it a control that accepts the text would
        // pass the test.
        ADD_FAILURE();
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.number(), 380);
    }
}

TEST_F(SerialControlTest, PortThatDoesNotExistCannotBeOpened) {
    QtSerialControl port;
    port.setCommPort(0);
    try {
        port.setPortOpen(true);
        ADD_FAILURE();
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.number(), 8002);
    }
    // Redirected to a path that does not exist, so the result does not depend on the serial ports
    // of the machine.
    SaveSetting(QStringLiteral("Banconova"), QStringLiteral("PorteSeriali"), QStringLiteral("COM9"),
                QStringLiteral("/dev/non-esiste"));
    port.setCommPort(9);
    EXPECT_THROW(port.setPortOpen(true), RuntimeError);
    EXPECT_FALSE(port.PortOpen());
    EXPECT_THROW(port.Output("x"), RuntimeError);
}

TEST_F(SerialControlTest, BytesGoBothWaysOnAPseudoTerminal) {
    PtyPair pty;
    if (!pty.ready()) GTEST_SKIP() << "socat is not available";
    SaveSetting(QStringLiteral("Banconova"), QStringLiteral("PorteSeriali"), QStringLiteral("COM5"),
                pty.end(0));
    QtSerialControl port;
    port.setCommPort(5);
    port.setSettings(QStringLiteral("19200,E,8,1"));
    port.setPortOpen(true);
    EXPECT_TRUE(port.PortOpen());
    EXPECT_EQ(port.device(), pty.end(0));
    // The number is fixed while the port is open; a change is refused with 8000.
    try {
        port.setCommPort(6);
        ADD_FAILURE();
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.number(), 8000);
    }
    EXPECT_THROW(port.setPortOpen(true), RuntimeError);

    QSerialPort peer(pty.end(1));
    ASSERT_TRUE(peer.open(QIODevice::ReadWrite));
    // The length is given because the text contains a zero byte, where a plain conversion would
    // stop after one byte. The literal is split because the hex escape would otherwise swallow the
    // letters ABC.
    const QByteArray frame("\x02\x00\xff"
                           "ABC\x03",
                           7);
    port.Output(frame);
    QByteArray received;
    // Bytes may arrive in pieces, so they are gathered until the frame is complete, with a limit
    // of 50 waits of 100 ms, about 5 seconds.
    for (int i = 0; i < 50 && received.size() < frame.size(); ++i) {
        peer.waitForReadyRead(100);
        received += peer.readAll();
    }
    EXPECT_EQ(received, frame);

    // With a threshold of 1, a single byte is enough to raise the event.
    port.setRThreshold(1);
    QSignalSpy events(&port, &SerialControl::Ricezione);
    peer.write("\x06");
    peer.waitForBytesWritten(1000);
    for (int i = 0; i < 50 && events.isEmpty(); ++i)
        events.wait(100);
    EXPECT_FALSE(events.isEmpty());
    // Reading also empties the buffer, which the polling part below needs in order to find just
    // its own byte.
    EXPECT_EQ(port.Input(), QByteArray("\x06"));

    port.setRThreshold(0); // polled: no events, the bytes wait in the buffer
    events.clear();
    peer.write("\x15");
    peer.waitForBytesWritten(1000);
    QByteArray polled;
    for (int i = 0; i < 50 && polled.isEmpty(); ++i) {
        // Sleeps without running an event loop, so Input() has to fetch the waiting byte by
        // itself.
        QThread::msleep(20);
        polled = port.Input();
    }
    EXPECT_EQ(polled, QByteArray("\x15"));
    EXPECT_TRUE(events.isEmpty());

    port.setPortOpen(false);
    EXPECT_FALSE(port.PortOpen());
}

} // namespace
} // namespace bn::test
