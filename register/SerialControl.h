#pragma once

#include "core/SerialPorts.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>

class QSerialPort;

namespace bn {

// The serial-port control that the main window lends to the register
// drivers: a port chosen by number, a settings text such as "9600,N,8,1",
// handshaking, the DTR and RTS lines, a receive threshold (1: a receive
// event for every character received, 0: none, the driver polls) and the
// text or binary input mode. Every property can be set while the port is
// closed; the port number cannot change while it is open.
//
// Failures are RuntimeErrors with the control's numbers:
//   380  the settings text or a property value is not valid
//   8000 the operation is not valid while the port is open
//   8002 the port number does not name a port that exists
//   8005 the port is already in use
//   8010 the port cannot be opened for another reason
//   8012 the port is not open
class SerialControl : public QObject {
    Q_OBJECT
public:
    enum Handshake : int16_t { NoHandshaking = 0, XonXoff = 1, RtsCts = 2, RtsXonXoff = 3 };

    explicit SerialControl(QObject* parent = nullptr);
    ~SerialControl() override;

    virtual bool PortOpen() const = 0;
    virtual void setPortOpen(bool open) = 0;
    virtual int16_t CommPort() const = 0;
    virtual void setCommPort(int16_t port) = 0;
    virtual QString Settings() const = 0;
    // An empty text clears the settings (allowed only while the port is closed).
    virtual void setSettings(const QString& settings) = 0;
    virtual int16_t Handshaking() const = 0;
    virtual void setHandshaking(int16_t mode) = 0;
    virtual bool DTREnable() const = 0;
    virtual void setDTREnable(bool on) = 0;
    virtual bool RTSEnable() const = 0;
    virtual void setRTSEnable(bool on) = 0;
    virtual int16_t RThreshold() const = 0;
    virtual void setRThreshold(int16_t threshold) = 0;
    // 0 text, 1 binary.
    virtual int16_t InputMode() const = 0;
    virtual void setInputMode(int16_t mode) = 0;

    virtual void Output(const QByteArray& bytes) = 0;
    // Every byte received so far, taken out of the buffer.
    virtual QByteArray Input() = 0;
    virtual int InBufferCount() const = 0;
    // Bytes written and not yet handed to the device (0 where nothing queues).
    virtual int OutBufferCount() const { return 0; }
    // Waits until every byte written has gone out on the line (before a speed
    // change, so no byte leaves at the wrong speed).
    virtual void Svuota() {}
    // Waits until bytes are there or `ms` milliseconds have passed, letting
    // window events run first; true when bytes are there. A driver that polls
    // waits here instead of sleeping, so it wakes as soon as bytes arrive.
    virtual bool AttendiDati(int ms);

    // "9600,N,8,1": speed, parity (N, E, O, M, S), data bits 4-8, stop bits 1, 1.5 or 2.
    static bool settingsValid(const QString& settings);

signals:
    // Bytes arrived while the receive threshold is above 0.
    void Ricezione();
};

// The control on a serial device of this computer (QSerialPort); the port
// number becomes a device path through PortSerialeDevice.
class QtSerialControl : public SerialControl {
    Q_OBJECT
public:
    explicit QtSerialControl(QObject* parent = nullptr);
    ~QtSerialControl() override;

    bool PortOpen() const override;
    void setPortOpen(bool open) override;
    int16_t CommPort() const override { return m_commPort; }
    void setCommPort(int16_t port) override;
    QString Settings() const override { return m_settings; }
    void setSettings(const QString& settings) override;
    int16_t Handshaking() const override { return m_handshaking; }
    void setHandshaking(int16_t mode) override;
    bool DTREnable() const override { return m_dtr; }
    void setDTREnable(bool on) override;
    bool RTSEnable() const override { return m_rts; }
    void setRTSEnable(bool on) override;
    int16_t RThreshold() const override { return m_threshold; }
    void setRThreshold(int16_t threshold) override;
    int16_t InputMode() const override { return m_inputMode; }
    void setInputMode(int16_t mode) override;
    void Output(const QByteArray& bytes) override;
    QByteArray Input() override;
    int InBufferCount() const override;
    int OutBufferCount() const override;
    void Svuota() override;
    bool AttendiDati(int ms) override;

    // The device path in use (empty while closed).
    QString device() const;

protected:
    // The port itself, for a test's line that counts what passes.
    QSerialPort* porta() const { return m_port.get(); }

private:
    void applySettings();
    void applyLines();

    std::unique_ptr<QSerialPort> m_port;
    QString m_device;
    int16_t m_commPort = 1;
    QString m_settings = QStringLiteral("9600,N,8,1");
    int16_t m_handshaking = NoHandshaking;
    bool m_dtr = false;
    bool m_rts = false;
    int16_t m_threshold = 0;
    int16_t m_inputMode = 0;
};


} // namespace bn
