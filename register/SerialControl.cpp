/*
 * Drives a serial port through QSerialPort behind an interface of numbered properties and numbered
 * errors. Properties set while the port is closed are only remembered; opening the port applies
 * them, and later changes reach the open port at once. Line settings are applied before the DTR
 * and RTS lines, because handshaking decides who controls RTS. Output queues bytes and Svuota
 * waits for them to leave, while received bytes are either announced by Ricezione or polled
 * through AttendiDati and Input.
 */
#include "register/SerialControl.h"

#include "core/SettingsCatalogue.h"
#include "core/SettingsStore.h"
#include "base/RuntimeError.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSerialPort>
#include <QTimer>

#include <termios.h>

namespace bn {

namespace {

// Throws in every case, so callers use it as a guard with no return after it. A number not listed
// ends up as 8010.
[[noreturn]] void fail(int32_t number) {
    switch (number) {
    case 380:
        throw RuntimeError(380, QStringLiteral("Valore della proprietà non valido"));
    case 8000:
        throw RuntimeError(8000, QStringLiteral("Operazione non valida con la porta aperta"));
    case 8002:
        throw RuntimeError(8002, QStringLiteral("Numero di porta non valido"));
    case 8005:
        throw RuntimeError(8005, QStringLiteral("Porta già aperta"));
    case 8012:
        throw RuntimeError(8012, QStringLiteral("Dispositivo non aperto"));
    default:
        throw RuntimeError(8010, QStringLiteral("Impossibile aprire la porta seriale"));
    }
}

// applySettings relies on the group order: speed, parity, data bits, stop bits. All four fields
// are required: " 9600, n ,8,1.5" matches, "9600,N,8" does not.
const QRegularExpression& settingsPattern() {
    static const QRegularExpression re(
        QStringLiteral(R"(^\s*(\d+)\s*,\s*([NEOMSneoms])\s*,\s*([4-8])\s*,\s*(1|1\.5|2)\s*$)"));
    return re;
}

} // namespace

SerialControl::SerialControl(QObject* parent) : QObject(parent) {}
SerialControl::~SerialControl() = default;

bool SerialControl::settingsValid(const QString& settings) {
    return settingsPattern().match(settings).hasMatch();
}

QtSerialControl::QtSerialControl(QObject* parent)
    : SerialControl(parent), m_port(std::make_unique<QSerialPort>()) {
    // The threshold works as a switch: 5 acts like 1, and one Ricezione may stand for several
    // bytes. It is read when data arrives, so a change takes effect without reconnecting.
    connect(m_port.get(), &QSerialPort::readyRead, this, [this] {
        if (m_threshold > 0) emit Ricezione();
    });
}

QtSerialControl::~QtSerialControl() {
    if (m_port->isOpen()) m_port->close();
}

bool QtSerialControl::PortOpen() const {
    return m_port->isOpen();
}

// Closing a closed port does nothing, but opening an open one raises 8005. Number, device and
// settings are checked before the device is touched.
void QtSerialControl::setPortOpen(bool open) {
    if (!open) {
        if (m_port->isOpen()) m_port->close();
        m_device.clear();
        return;
    }
    if (m_port->isOpen()) fail(8005);
    const QString path = PortSerialeDevice(m_commPort);
    if (path.isEmpty() || !QFileInfo::exists(path)) fail(8002);
    if (m_settings.isEmpty()) fail(380);
    m_port->setPortName(path);
    if (!m_port->open(QIODevice::ReadWrite)) {
        // The error is copied first because clearError resets it; left uncleared, it would still
        // be reported on the next look at the port.
        const auto error = m_port->error();
        m_port->clearError();
        if (error == QSerialPort::DeviceNotFoundError) fail(8002);
        if (error == QSerialPort::PermissionError) fail(8005);
        fail(8010);
    }
    m_device = path;
    applySettings();
    applyLines();
}

void QtSerialControl::setCommPort(int16_t port) {
    if (m_port->isOpen()) fail(8000);
    m_commPort = port;
}

void QtSerialControl::setSettings(const QString& settings) {
    if (settings.isEmpty()) {
        if (m_port->isOpen()) fail(380);
        // With the settings empty, the next attempt to open raises 380 until a valid text is set.
        m_settings.clear();
        return;
    }
    if (!settingsValid(settings)) fail(380);
    // Stored before applying, since applySettings parses m_settings and not the argument.
    m_settings = settings;
    if (m_port->isOpen()) applySettings();
}

void QtSerialControl::setHandshaking(int16_t mode) {
    if (mode < NoHandshaking || mode > RtsXonXoff) fail(380);
    m_handshaking = mode;
    if (m_port->isOpen()) {
        applySettings();
        // Needed because RTS changes hands with the mode: on leaving RtsCts the line must go back
        // to the remembered m_rts.
        applyLines();
    }
}

void QtSerialControl::setDTREnable(bool on) {
    m_dtr = on;
    if (m_port->isOpen()) applyLines();
}

void QtSerialControl::setRTSEnable(bool on) {
    m_rts = on;
    if (m_port->isOpen()) applyLines();
}

void QtSerialControl::setRThreshold(int16_t threshold) {
    if (threshold < 0) fail(380);
    m_threshold = threshold;
}

void QtSerialControl::setInputMode(int16_t mode) {
    if (mode != 0 && mode != 1) fail(380);
    m_inputMode = mode;
}

// flush sends what the device takes now without waiting, so bytes may still be queued on return;
// OutBufferCount tells how many.
void QtSerialControl::Output(const QByteArray& bytes) {
    if (!m_port->isOpen()) fail(8012);
    if (m_port->write(bytes) != bytes.size()) fail(8010);
    m_port->flush();
}

// Looks at the buffer first, because a Ricezione emitted before the loop starts would be missed
// and the full time waited. The result comes from the buffer, not from which signal ended the
// loop.
bool SerialControl::AttendiDati(int ms) {
    if (InBufferCount() > 0) return true;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(this, &SerialControl::Ricezione, &loop, &QEventLoop::quit);
    timer.start(ms);
    loop.exec();
    return InBufferCount() > 0;
}

QByteArray QtSerialControl::Input() {
    if (!m_port->isOpen()) fail(8012);
    m_port->waitForReadyRead(0); // take what the device holds even when no events run
    return m_port->readAll();
}

// A closed port counts as empty here, whereas Input raises 8012. The zero wait can itself fire
// readyRead, so a Ricezione handler may run inside this call.
int QtSerialControl::InBufferCount() const {
    if (!m_port->isOpen()) return 0;
    m_port->waitForReadyRead(0);
    return static_cast<int>(m_port->bytesAvailable());
}

int QtSerialControl::OutBufferCount() const {
    if (!m_port->isOpen()) return 0;
    m_port->waitForBytesWritten(0);
    return static_cast<int>(m_port->bytesToWrite());
}

// Each pass waits up to 1000 ms for progress; a pass without any ends the loop, so bytes may then
// remain in Qt's queue.
void QtSerialControl::Svuota() {
    if (!m_port->isOpen()) fail(8012);
    // Qt's queue first, then the driver's: tcdrain returns when the last
    // byte has left the line.
    while (m_port->bytesToWrite() > 0 && m_port->waitForBytesWritten(1000)) {
    }
    ::tcdrain(static_cast<int>(m_port->handle()));
}

bool QtSerialControl::AttendiDati(int ms) {
    if (!m_port->isOpen()) fail(8012);
    // Handlers run here may already take the bytes, so the buffer is tested only afterwards. The
    // wait that follows runs no window events.
    QCoreApplication::processEvents();
    if (m_port->bytesAvailable() > 0) return true;
    m_port->waitForReadyRead(ms);
    return m_port->bytesAvailable() > 0;
}

QString QtSerialControl::device() const {
    return m_port->isOpen() ? m_device : QString();
}

// "19200,E,7,2" sets 19200 baud, even parity, 7 data bits and two stop bits. Settings that do not
// match leave the port as it is.
void QtSerialControl::applySettings() {
    const auto m = settingsPattern().match(m_settings);
    if (!m.hasMatch()) return;
    m_port->setBaudRate(m.captured(1).toInt());
    switch (m.captured(2).toUpper().at(0).toLatin1()) {
    case 'E':
        m_port->setParity(QSerialPort::EvenParity);
        break;
    case 'O':
        m_port->setParity(QSerialPort::OddParity);
        break;
    case 'M':
        m_port->setParity(QSerialPort::MarkParity);
        break;
    case 'S':
        m_port->setParity(QSerialPort::SpaceParity);
        break;
    default:
        m_port->setParity(QSerialPort::NoParity);
        break;
    }
    m_port->setDataBits(static_cast<QSerialPort::DataBits>(m.captured(3).toInt()));
    const QString stop = m.captured(4);
    m_port->setStopBits(stop == QLatin1String("2")     ? QSerialPort::TwoStop
                        : stop == QLatin1String("1.5") ? QSerialPort::OneAndHalfStop
                                                       : QSerialPort::OneStop);
    switch (m_handshaking) {
    case XonXoff:
        m_port->setFlowControl(QSerialPort::SoftwareControl);
        break;
    case RtsCts:
    // RtsXonXoff gets the same hardware control as RtsCts, since QSerialPort takes a single flow
    // control mode.
    case RtsXonXoff:
        m_port->setFlowControl(QSerialPort::HardwareControl);
        break;
    default:
        m_port->setFlowControl(QSerialPort::NoFlowControl);
        break;
    }
}

void QtSerialControl::applyLines() {
    // Devices without modem lines (a pseudo-terminal) refuse these; that is no failure.
    m_port->setDataTerminalReady(m_dtr);
    // Under hardware flow control the serial driver runs RTS itself and Qt refuses to set it by
    // hand.
    if (m_handshaking != RtsCts && m_handshaking != RtsXonXoff) m_port->setRequestToSend(m_rts);
    m_port->clearError();
}

} // namespace bn
