/*
 * Turns port numbers into device paths and lists the numbers whose device is present. A path from
 * the settings wins over the fixed ranges. The listing compares devices by resolved path, so a
 * link and its target count as one. EnumSerialPorts only gathers the paths Qt reports and leaves
 * the rest to EnumSerialPortsAmong.
 */
#include "core/SerialPorts.h"

#include "core/SettingsCatalogue.h"
#include "core/SettingsStore.h"

#include <QDir>
#include <QFileInfo>
#include <QSerialPortInfo>
#include <QSet>
#include <array>

namespace bn {
namespace {

constexpr int kMaxPort = 255;

struct DefaultRange {
    int first;
    const char* prefix;
};
// Number 35 falls in the second range and gives 35 - 33 = 2, so /dev/ttyUSB2.
constexpr DefaultRange kRanges[] = {{1, "/dev/ttyS"}, {33, "/dev/ttyUSB"}, {65, "/dev/ttyACM"}};
constexpr int kRangeSize = 32;

QString configuredDevice(int n) {
    return GetSetting(kAppBanconova, QStringLiteral("PorteSeriali"), QStringLiteral("COM%1").arg(n))
        .trimmed();
}

QString defaultDevice(int n) {
    for (const DefaultRange& r : kRanges) {
        if (n >= r.first && n < r.first + kRangeSize)
            return QString::fromLatin1(r.prefix) + QString::number(n - r.first);
    }
    return {};
}

// The device a path leads to (symbolic links such as /dev/serial/by-id/...
// followed), so that two names of one device meet.
QString identity(const QString& path) {
    // Qt gives an empty canonical path for a file that does not exist; the tidied path then stands
    // in for it.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(path) : canonical;
}

} // namespace

QString PortSerialeDevice(int n) {
    if (n < 1 || n > kMaxPort) return {};
    const QString configured = configuredDevice(n);
    return configured.isEmpty() ? defaultDevice(n) : configured;
}

QStringList EnumSerialPortsAmong(const QStringList& devices) {
    QSet<QString> present;
    for (const QString& d : devices)
        present.insert(identity(d));

    // Gathered for all numbers before any is listed, since a later number may claim an earlier
    // one's default: COM40 set to /dev/ttyUSB0 drops an unset COM33.
    QSet<QString> claimed; // devices the settings number themselves
    std::array<QString, kMaxPort + 1> configured;
    for (int n = 1; n <= kMaxPort; ++n) {
        configured[static_cast<size_t>(n)] = configuredDevice(n);
        if (!configured[static_cast<size_t>(n)].isEmpty())
            claimed.insert(identity(configured[static_cast<size_t>(n)]));
    }

    QStringList ports;
    for (int n = 1; n <= kMaxPort; ++n) {
        const QString& own = configured[static_cast<size_t>(n)];
        const QString device = own.isEmpty() ? defaultDevice(n) : own;
        if (device.isEmpty()) continue;
        const QString id = identity(device);
        if (!present.contains(id)) continue;
        // Only a default gives way; two numbers set to one device are both listed.
        if (own.isEmpty() && claimed.contains(id)) continue;
        ports << QStringLiteral("COM%1").arg(n);
    }
    return ports;
}

QStringList EnumSerialPorts() {
    QStringList devices;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        devices << info.systemLocation();
    return EnumSerialPortsAmong(devices);
}

} // namespace bn
