/*
 * Checks how a COM number becomes a device path and how a list of devices present becomes a sorted
 * list of COM names. Mappings stored through map() under PorteSeriali override the default
 * numbering in both directions, so TearDown blanks every key that a test set. The last test runs
 * on the ports of the machine at hand and can therefore check only the form and order of the
 * names.
 */
#include "core/SerialPorts.h"

#include "core/SettingsCatalogue.h"
#include "core/SettingsStore.h"
#include "tests/core/helpers/HelpersTestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace bn::test {
namespace {

class SerialPortsTest : public ::testing::Test {
protected:
    void TearDown() override {
        for (const QString& key : set)
            SaveSetting(kAppBanconova, QStringLiteral("PorteSeriali"), key, QString());
    }
    // ASSERT_TRUE leaves only this helper, not the calling test: after a failed save the key is
    // not noted for TearDown and the test carries on.
    void map(const QString& key, const QString& device) {
        ASSERT_TRUE(SaveSetting(kAppBanconova, QStringLiteral("PorteSeriali"), key, device));
        set << key;
    }
    QStringList set;
};

// Three blocks of 32 numbers, tested at both ends: 1 to 32 give ttyS, 33 to 64 ttyUSB, 65 to 96
// ttyACM. Number 40 is 40 - 33 = 7, so ttyUSB7. Other numbers give an empty path.
TEST_F(SerialPortsTest, NumbersMapOntoDevices) {
    const struct {
        int n;
        const char* device;
    } cases[] = {{1, "/dev/ttyS0"},
                 {2, "/dev/ttyS1"},
                 {32, "/dev/ttyS31"},
                 {33, "/dev/ttyUSB0"},
                 {40, "/dev/ttyUSB7"},
                 {64, "/dev/ttyUSB31"},
                 {65, "/dev/ttyACM0"},
                 {96, "/dev/ttyACM31"},
                 {97, ""},
                 {255, ""},
                 {0, ""},
                 {-1, ""},
                 {256, ""}};
    for (const auto& c : cases)
        EXPECT_EQ(PortSerialeDevice(c.n), QString::fromLatin1(c.device)) << c.n;
}

TEST_F(SerialPortsTest, TheSettingsGiveANumberItsOwnDevice) {
    // The blanks around the path must be gone from the result.
    map(QStringLiteral("COM3"), QStringLiteral(" /dev/serial/by-id/usb-FTDI_A10K-if00-port0 "));
    map(QStringLiteral("com120"), QStringLiteral("/dev/ttyUSB9")); // keys without regard to case
    map(QStringLiteral("COM256"), QStringLiteral("/dev/ttyUSB1"));
    EXPECT_EQ(PortSerialeDevice(3), "/dev/serial/by-id/usb-FTDI_A10K-if00-port0");
    EXPECT_EQ(PortSerialeDevice(120), "/dev/ttyUSB9");
    // COM4 has no mapping, so the default applies: ttyS with 4 - 1 = 3.
    EXPECT_EQ(PortSerialeDevice(4), "/dev/ttyS3");
    EXPECT_EQ(PortSerialeDevice(256), ""); // beyond the port numbers
}

TEST_F(SerialPortsTest, ListsThePortsPresentInAscendingOrder) {
    EXPECT_EQ(EnumSerialPortsAmong({QStringLiteral("/dev/ttyS2"), QStringLiteral("/dev/ttyS0")}),
              QStringList({QStringLiteral("COM1"), QStringLiteral("COM3")}));
    // ttyS40 would be number 41, which belongs to the ttyUSB block, so it gets no name, and
    // ttyAMA0 is in no block. ttyACM1 is 65 + 1 = 66.
    EXPECT_EQ(EnumSerialPortsAmong({QStringLiteral("/dev/ttyUSB0"), QStringLiteral("/dev/ttyACM1"),
                                    QStringLiteral("/dev/ttyS40"), QStringLiteral("/dev/ttyAMA0")}),
              QStringList({QStringLiteral("COM33"), QStringLiteral("COM66")}));
    EXPECT_TRUE(EnumSerialPortsAmong({}).isEmpty());
}

// A device the settings number through a link of its own is listed under
// that number only, found whichever name of it the system reports.
TEST_F(SerialPortsTest, ALinkedDeviceIsListedOnceUnderItsOwnNumber) {
    QTemporaryDir dir;
    const QString device = dir.filePath(QStringLiteral("ttyUSB0"));
    QFile node(device);
    ASSERT_TRUE(node.open(QIODevice::WriteOnly));
    node.close();
    const QString link = dir.filePath(QStringLiteral("usb-FTDI_A10K-if00-port0"));
    ASSERT_TRUE(QFile::link(device, link));
    map(QStringLiteral("COM5"), link);
    // A mapping to a path that does not exist must not put COM7 in the list.
    map(QStringLiteral("COM7"), dir.filePath(QStringLiteral("absent")));
    EXPECT_EQ(EnumSerialPortsAmong({device, QStringLiteral("/dev/ttyS0")}),
              QStringList({QStringLiteral("COM1"), QStringLiteral("COM5")}));

    // The same device under its default number is left out too.
    map(QStringLiteral("COM6"), QStringLiteral("/dev/ttyS0"));
    EXPECT_EQ(EnumSerialPortsAmong({device, QStringLiteral("/dev/ttyS0")}),
              QStringList({QStringLiteral("COM5"), QStringLiteral("COM6")}));
}

TEST_F(SerialPortsTest, TheComputersOwnListIsWellFormed) {
    const QStringList ports = EnumSerialPorts();
    // Starting at 0 with a strict comparison rules out COM0 and duplicates, and also text that is
    // no number, since toInt() then returns 0. An empty list passes.
    int previous = 0;
    for (const QString& p : ports) {
        ASSERT_TRUE(p.startsWith(QLatin1String("COM"))) << p.toStdString();
        const int n = p.mid(3).toInt();
        EXPECT_GT(n, previous);
        EXPECT_LE(n, 255);
        previous = n;
    }
}

} // namespace
} // namespace bn::test
