#pragma once

#include "components/zurilink/LinkFrames.h"
#include "components/zurilink/LinkTypes.h"

#include <QVariantMap>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <vector>

class QEventLoop;
class QGroupBox;
class QLabel;
class QLineEdit;
class QTcpSocket;

namespace bn {
class FileWriter;
class stMultiButton;
}

namespace bn::zurilink {

// The handheld link control: a TCP client of the terminal application, shown
// on its host window as a panel. It frames commands, statements and
// selections, waits for their answers, and hands the terminal's commands and
// rows to the host through its signals, whose arguments the host may change
// (direct connections only: the host answers in them).
//
// Every wait runs a local event loop, so the host's own events and the
// control's socket events run inside it; it wakes on a status change, a
// socket signal or a timer, and `Timeout` counts whole seconds of silence on
// the program's clock. Failures reach the host as false results, Warning and
// LastError, never as a message box.
//
// The terminal is not authenticated: every payload it sends is untrusted
// data for the host, bounded by the frame cap.
class ZuriConnGui : public QWidget {
    Q_OBJECT
public:
    explicit ZuriConnGui(QWidget* parent = nullptr);
    ~ZuriConnGui() override;

    // Properties.
    QString LastError() const { return m_lastError; }
    QString LastGet() const { return m_lastGet; }
    int16_t BorderSize() const { return m_borderSize; }
    void setBorderSize(int16_t twips);
    int32_t ZuriConnBackColor() const { return m_backColor; }
    void setZuriConnBackColor(int32_t color);
    QString CmdSep() const { return m_cmdSep; }
    void setCmdSep(const QString& sep);
    QString RemoteHostIP() const { return m_remoteHostIP; }
    void setRemoteHostIP(const QString& address);
    int32_t RemotePort() const { return m_remotePort; }
    void setRemotePort(int32_t port);
    int32_t Timeout() const { return m_timeout; }
    void setTimeout(int32_t seconds);
    tStatoSistema Status() const { return m_status; }

    // Saved with the host window: "BackColor", "BorderSize", "RemoteHostIP",
    // "RemotePort", "Timeout"; a value equal to its default is not written.
    // Reading applies no rules.
    void InitProperties();
    void ReadProperties(const QVariantMap& bag);
    QVariantMap WriteProperties() const;

    // Operations.
    void SetMsg2(const QString& Msg2);
    bool SendCmd(const QString& Cmd, const QString& Data = QString());
    QString DeviceGet(const QString& Param);
    bool SendCmdAsync(const QString& Cmd, const QString& Data);
    bool SQLiteExecute(const QString& SQLCommand);
    bool SQLiteSelectCSV(const QString& SQLCommand, const QString& SQLFieldsTypes, const QString& FileName);
    bool SQLiteSelect(const QString& SQLCommand, const QString& SQLFieldsTypes);
    bool SetParam(const QString& Param, const QString& Value);
    bool OpenConn();
    void CloseConn();
    bool SendDelay();

    // The socket's state as the link numbers it (0 closed, 7 connected ...).
    int socketState() const;

    // The panel.
    QLabel* lbTitle = nullptr;
    QGroupBox* frMain = nullptr;
    QGroupBox* frConnessione = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* txServerIp = nullptr;
    QLabel* Label3 = nullptr;
    QLineEdit* txServerPort = nullptr;
    stMultiButton* cmdDisconnect = nullptr;
    stMultiButton* cmdConnect = nullptr;
    QGroupBox* frPgmInfo = nullptr;
    QLabel* lbRemotePgm = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* lbRemotePgmVer = nullptr;
    QGroupBox* frOps = nullptr;
    QLabel* lbOp1 = nullptr;
    QLabel* lbOp2 = nullptr;

signals:
    void StatusChanged(bn::zurilink::tStatoSistema& Status);
    void CmdRcv(bn::zurilink::tEventArg& e);
    void EOTRcv();
    void CANRcv();
    void ACKRcv();
    void RxRecord(bn::zurilink::tEventArg& e);
    void Progress(bn::zurilink::tEventArg& e);
    void Warning(QString& msg);
    void Connected();
    void Disconnected();
    // A saved property changed (the host's window definition should be saved again).
    void PropertyChanged(const QString& name);

public slots:
    void cmdConnect_Click();
    void cmdDisconnect_Click();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildPanel();
    void layoutPanel();
    void clearProgramLabels();
    // Drops a socket left lost, refused or still trying, for a new connect.
    void resetSocket();

    void SetStatus(tStatoSistema next);
    void ReportError(tErrCodes code, const QString& text);
    bool SendFrame(const QString& payload, const char* tok);
    bool SendString(const QString& payload, const char* tok);
    bool runSelect(const QString& sql, const QString& types);
    // Whole seconds of silence since LastActivity, on the program's clock.
    qint64 silentSeconds() const;
    void touchActivity();
    // Runs the event loop until something may have changed the outcome of a
    // wait: a status change, a socket signal, or a tick of the clock.
    void waitForEvent();
    void wakeWaits();

    void onSocketConnected();
    void onSocketError();
    void onSocketDisconnected();
    void onReadyRead();
    void processArrived();
    bool dispatch(const Frame& frame);
    bool handRows(const Frame& frame);
    // An answer sent from inside the data handler; a failed send ends the
    // exchange with error 5.
    bool answer(const QByteArray& frame);
    // Ends the exchange under way as refused: its wait returns false.
    void refuseExchange();
    void ConnLost(const QString& text);
    void dropForBadLength(uint32_t length);
    void closeCsv();

    QTcpSocket* m_socket = nullptr;
    InBuffer m_in;
    const QByteArray FrameACK;
    const QByteArray FrameCAN;
    const QByteArray FrameEOT;
    const QByteArray FrameDLY;

    QString m_lastError;
    QString m_lastGet;
    int16_t m_borderSize = 60;
    int32_t m_backColor = 16711680;
    QString m_cmdSep;
    QString m_remoteHostIP;
    int32_t m_remotePort = 0;
    int32_t m_timeout = 10;
    tStatoSistema m_status = tStatoSistema::Idle;

    // Seconds since the epoch of the last connect, send or arrival.
    qint64 LastActivity = 0;
    std::unique_ptr<FileWriter> CsvFile;
    int SelectMode = 1;
    QString FieldsTypes;
    int32_t RxCount = 0;

    // The socket state the link reports after a lost or failed connection,
    // until CloseConn closes it (0: none).
    int m_faultState = 0;
    bool m_closing = false;
    bool m_refused = false;
    bool m_processQueued = false;
    std::vector<QEventLoop*> m_waits;
};

} // namespace bn::zurilink
