/*
 * A panel widget that is also the client end of a framed request and answer protocol over one TCP
 * socket. A request first sets a waiting status, writes its frame, then spins a nested event loop;
 * meanwhile arriving bytes are cut into frames, and dispatch moves the status on until the waiting
 * loop sees that its exchange has ended. Status, refusal flag and last answer are therefore the
 * shared state between senders and receive handlers, and a status set by the wrong party ends or
 * prolongs somebody's wait. Selections add a second step and hand each block of rows either to a
 * CSV file or to the host's events. Host handlers can run in the middle of any wait.
 */
#include "components/zurilink/ZuriConnGui.h"

#include "base/Clock.h"
#include "base/Cp1252.h"
#include "base/FileWriter.h"
#include "base/RuntimeError.h"
#include "base/SystemMessageBox.h"
#include "base/VbColor.h"
#include "base/VbFormat.h"
#include "components/zurilink/PanelRules.h"
#include "widgets/stMultiButton.h"

#include <QApplication>
#include <QEventLoop>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

namespace bn::zurilink {

namespace {

using S = tStatoSistema;

// Integer division drops the remainder, so design measures should be multiples of 15: a width of
// 7035 gives 469 pixels, a height of 495 gives 33.
QRect twips(int left, int top, int width, int height) {
    return {left / kTwipsPerPixel, top / kTwipsPerPixel, width / kTwipsPerPixel, height / kTwipsPerPixel};
}

// The statuses a selection passes through from its first frame to its last row. SetStatus closes
// the CSV file on any status not listed here, so a new step of a selection must be added or its
// file is lost half way.
bool isSelectStatus(S s) {
    return s == S::WaitingACKSQL || s == S::SendFLD || s == S::WaitingACKFld || s == S::ReceivingSEL;
}

// A wait wakes at least this often, so that a clock moved by a test (or by
// the system) is noticed without waiting out the real seconds.
constexpr int kTickMs = 100;


} // namespace

// The four payload-free frames are encoded once here and reused. State changes go to wakeWaits so
// that OpenConn notices a finished connect at once rather than at the next tick. The panel must be
// built before the saved address and port are filled in, since buildPanel creates those fields.
ZuriConnGui::ZuriConnGui(QWidget* parent)
    : QWidget(parent), m_socket(new QTcpSocket(this)), FrameACK(bareFrame(token::ACK)), FrameCAN(bareFrame(token::CAN)),
      FrameEOT(bareFrame(token::EOT)), FrameDLY(bareFrame(token::DLY)) {
    connect(m_socket, &QTcpSocket::connected, this, &ZuriConnGui::onSocketConnected);
    connect(m_socket, &QTcpSocket::readyRead, this, &ZuriConnGui::onReadyRead);
    connect(m_socket, &QTcpSocket::errorOccurred, this, &ZuriConnGui::onSocketError);
    connect(m_socket, &QTcpSocket::disconnected, this, &ZuriConnGui::onSocketDisconnected);
    connect(m_socket, &QTcpSocket::stateChanged, this, &ZuriConnGui::wakeWaits);
    buildPanel();
    txServerIp->setText(lastAddress());
    // An empty saved port leaves the default that buildPanel put in the field.
    if (const QString port = lastPort(); !port.isEmpty()) txServerPort->setText(port);
}

ZuriConnGui::~ZuriConnGui() {
    // An export still under way is dropped without a commit, so its file never takes the final
    // name.
    closeCsv();
    // No events from here on: the host may be going too.
    m_socket->disconnect(this);
    if (m_socket->state() != QAbstractSocket::UnconnectedState) m_socket->abort();
}

// ---------------------------------------------------------------- panel

void ZuriConnGui::buildPanel() {
    setObjectName(QStringLiteral("ZuriConnGui"));
    setAutoFillBackground(true);
    // 5670 x 5250 twips make 378 x 350 pixels.
    setMinimumSize(kPanelMinWidth / kTwipsPerPixel, kPanelMinHeight / kTwipsPerPixel);

    auto label = [](QWidget* parent, const char* name, const QString& text, const QRect& place) {
        auto* l = new QLabel(text, parent);
        l->setObjectName(QLatin1String(name));
        l->setGeometry(place);
        return l;
    };
    auto frame = [](QWidget* parent, const char* name, const QString& caption, const QRect& place) {
        auto* f = new QGroupBox(caption, parent);
        f->setObjectName(QLatin1String(name));
        f->setGeometry(place);
        return f;
    };
    auto yellowBox = [](QLabel* l) {
        l->setFrameShape(QFrame::Box);
        l->setAutoFillBackground(true);
        QPalette p = l->palette();
        // The colour keeps red in its low byte and blue in its high one: 0xC0FFFF is red 255,
        // green 255, blue 192.
        p.setColor(QPalette::Window, vbColor(0xC0FFFF));
        // Dark text on the pale yellow, whatever colours the host's windows use.
        p.setColor(QPalette::WindowText, Qt::black);
        l->setPalette(p);
    };
    auto statusBox = [](QLabel* l) {
        l->setFrameShape(QFrame::Box);
        l->setAlignment(Qt::AlignCenter);
        l->setAutoFillBackground(true);
        QPalette p = l->palette();
        p.setColor(QPalette::Window, QApplication::palette().color(QPalette::Base));
        p.setColor(QPalette::WindowText, QApplication::palette().color(QPalette::Text));
        l->setPalette(p);
    };

    lbTitle = label(this, "lbTitle", QStringLiteral("ZuriConn Bridge"), twips(0, 0, 7035, 495));
    lbTitle->setAlignment(Qt::AlignCenter);
    lbTitle->setAutoFillBackground(true);
    QFont titleFont(QStringLiteral("MS Sans Serif"));
    titleFont.setPointSizeF(9.75);
    titleFont.setBold(true);
    lbTitle->setFont(titleFont);

    frMain = frame(this, "frMain", QString(), twips(60, kMainFrameTop, 5535, 4215));
    // The groups keep the ordinary window colours on the coloured panel.
    frMain->setAutoFillBackground(true);
    // Child widgets inherit the panel's palette; roles set explicitly here stay as they are when
    // setZuriConnBackColor changes the panel later.
    QPalette plain = frMain->palette();
    const QPalette system = QApplication::palette();
    for (auto role : {QPalette::Window, QPalette::WindowText, QPalette::Base, QPalette::Text})
        plain.setColor(role, system.color(role));
    frMain->setPalette(plain);
    QFont small = frMain->font();
    small.setPointSizeF(8);
    frMain->setFont(small);

    frConnessione = frame(frMain, "frConnessione", QStringLiteral("connessione "), twips(120, 240, 5295, 1455));
    Label2 = label(frConnessione, "Label2", QStringLiteral("indirizzo IP:"), twips(30, 420, 1080, 255));
    Label2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    txServerIp = new QLineEdit(frConnessione);
    txServerIp->setObjectName(QStringLiteral("txServerIp"));
    txServerIp->setGeometry(twips(1140, 300, 2115, 375));
    Label3 = label(frConnessione, "Label3", QStringLiteral("porta:"), twips(3300, 420, 870, 255));
    Label3->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    txServerPort = new QLineEdit(QStringLiteral("12345"), frConnessione);
    txServerPort->setObjectName(QStringLiteral("txServerPort"));
    txServerPort->setGeometry(twips(4200, 300, 855, 375));
    txServerPort->setAlignment(Qt::AlignRight);
    cmdDisconnect = new stMultiButton(frConnessione);
    cmdDisconnect->setObjectName(QStringLiteral("cmdDisconnect"));
    cmdDisconnect->setCaption(QStringLiteral("disconnetti"));
    cmdDisconnect->setGeometry(twips(1500, 900, 1755, 375));
    cmdConnect = new stMultiButton(frConnessione);
    cmdConnect->setObjectName(QStringLiteral("cmdConnect"));
    cmdConnect->setCaption(QStringLiteral("connetti"));
    cmdConnect->setGeometry(twips(3360, 900, 1755, 375));

    frPgmInfo = frame(frMain, "frPgmInfo", QStringLiteral("programma "), twips(120, 1740, 5295, 795));
    lbRemotePgm = label(frPgmInfo, "lbRemotePgm", QString(), twips(180, 300, 3075, 315));
    yellowBox(lbRemotePgm);
    Label1 = label(frPgmInfo, "Label1", QStringLiteral("vers.:"), twips(3480, 360, 600, 255));
    lbRemotePgmVer = label(frPgmInfo, "lbRemotePgmVer", QString(), twips(4080, 300, 735, 315));
    yellowBox(lbRemotePgmVer);

    frOps = frame(frMain, "frOps", QStringLiteral("operazioni "), twips(120, 2520, 5295, 1575));
    lbOp1 = label(frOps, "lbOp1", QString(), twips(120, 240, 4995, 315));
    statusBox(lbOp1);
    lbOp2 = label(frOps, "lbOp2", QString(), twips(120, 900, 4995, 555));
    statusBox(lbOp2);
    // Shown again by SetMsg2 or by SetStatus when rows start to arrive, and hidden on return to
    // Idle.
    lbOp2->hide();

    connect(cmdConnect, &stMultiButton::Click, this, &ZuriConnGui::cmdConnect_Click);
    connect(cmdDisconnect, &stMultiButton::Click, this, &ZuriConnGui::cmdDisconnect_Click);
    // Enter connects from the address field only; the port field has no such link.
    connect(txServerIp, &QLineEdit::returnPressed, this, &ZuriConnGui::cmdConnect_Click);

    // Must follow the creation of lbTitle, whose palette this call changes too.
    setZuriConnBackColor(kDefaultBackColor);
    resize(kPanelMinWidth / kTwipsPerPixel, kPanelMinHeight / kTwipsPerPixel);
}

void ZuriConnGui::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutPanel();
}

void ZuriConnGui::layoutPanel() {
    // The minimum size keeps the panel at least 5670 x 5250 twips.
    lbTitle->resize(width(), lbTitle->height());
    frMain->setGeometry(mainFrameRect(width(), height(), m_borderSize));
}

void ZuriConnGui::clearProgramLabels() {
    lbRemotePgm->clear();
    lbRemotePgmVer->clear();
}

// Shares lbOp2 with the row counter: a selection clears this text when its rows begin and then
// overwrites it with the count. An empty message only hides the label. The explicit repaint draws
// the text at once, even if the caller keeps the thread busy afterwards.
void ZuriConnGui::SetMsg2(const QString& Msg2) {
    if (Msg2.isEmpty()) {
        lbOp2->hide();
        return;
    }
    lbOp2->setText(Msg2);
    if (lbOp2->isHidden()) lbOp2->show();
    lbOp2->repaint();
}

void ZuriConnGui::cmdConnect_Click() {
    const QString address = txServerIp->text();
    // Checked before the cursor changes and before anything is saved, so unusable input leaves no
    // trace in the settings.
    if (const auto problem = connectInputProblem(address, txServerPort->text())) {
        MsgBoxSistema(*problem);
        return;
    }
    // Override cursors are stacked, so each one set needs exactly one restore. The failure paths
    // restore before their message box, which would otherwise appear under the wait cursor.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    saveLastAddress(address);
    saveLastPort(txServerPort->text().trimmed());
    lbOp1->setText(QStringLiteral("Tentativo di connessione..."));
    if (m_status == S::Idle) {
        try {
            // Assigned directly, since setRemoteHostIP refuses while a socket left over from an
            // earlier attempt is not yet closed; the reset comes just below.
            m_remoteHostIP = address;
            // A port such as "12a" got past connectInputProblem and throws here, which ends in the
            // catch block below.
            m_remotePort = CLng(txServerPort->text());
            // A connection the terminal closed, refused or never answered
            // leaves its socket behind: the operator's key starts afresh.
            if (socketState() != kSockClosed) resetSocket();
            // ReportError fills this during OpenConn; clearing it keeps an older error out of the
            // failure message.
            m_lastError.clear();
            if (!OpenConn()) {
                // No stale "trying" on the panel, and the operator is told why.
                lbOp1->clear();
                QApplication::restoreOverrideCursor();
                MsgBoxSistema(connectFailureText(m_lastError));
                return;
            }
        } catch (const RuntimeError& e) {
            lbOp1->clear();
            QApplication::restoreOverrideCursor();
            MsgBoxSistema(e.description());
            CloseConn();
            return;
        }
    }
    QApplication::restoreOverrideCursor();
}

void ZuriConnGui::cmdDisconnect_Click() { CloseConn(); }

// Aborts without telling anyone: m_closing mutes the error and disconnect handlers while abort()
// raises their signals. Unlike CloseConn it leaves the status alone and emits no Disconnected.
// Clearing m_faultState lets socketState report the real socket again.
void ZuriConnGui::resetSocket() {
    m_closing = true;
    m_socket->abort();
    m_closing = false;
    m_faultState = 0;
}

// ---------------------------------------------------------------- properties

void ZuriConnGui::setBorderSize(int16_t twips) {
    // A negative margin is ignored without an error or a PropertyChanged.
    if (twips < 0) return;
    m_borderSize = twips;
    layoutPanel();
    emit PropertyChanged(QStringLiteral("BorderSize"));
}

// The title fills its own background, so it needs the colour separately from the panel.
void ZuriConnGui::setZuriConnBackColor(int32_t color) {
    m_backColor = color;
    QPalette p = palette();
    p.setColor(QPalette::Window, vbColor(color));
    setPalette(p);
    QPalette t = lbTitle->palette();
    t.setColor(QPalette::Window, vbColor(color));
    t.setColor(QPalette::WindowText, Qt::white);
    lbTitle->setPalette(t);
    emit PropertyChanged(QStringLiteral("BackColor"));
}

void ZuriConnGui::setCmdSep(const QString& sep) {
    m_cmdSep = sep;
    emit PropertyChanged(QStringLiteral("CmdSep"));
}

void ZuriConnGui::setRemoteHostIP(const QString& address) {
    // A fault left by a lost connection also counts as not closed here, so the address stays
    // locked until CloseConn or resetSocket clears it.
    if (socketState() != kSockClosed) {
        ReportError(tErrCodes::ERR_SERVER_ADDR, QString());
        return;
    }
    m_remoteHostIP = address;
    emit PropertyChanged(QStringLiteral("RemoteHostIP"));
}

void ZuriConnGui::setRemotePort(int32_t port) {
    if (socketState() != kSockClosed) {
        ReportError(tErrCodes::ERR_SERVER_PORT, QString());
        return;
    }
    m_remotePort = port;
    emit PropertyChanged(QStringLiteral("RemotePort"));
}

void ZuriConnGui::setTimeout(int32_t seconds) {
    // Zero would make every wait expire before its first round. A new value also applies to a wait
    // already running, which reads m_timeout on each round.
    if (seconds <= 0) {
        ReportError(tErrCodes::ERR_NO_VALID_VALUE, QStringLiteral("Timeout"));
        return;
    }
    m_timeout = seconds;
    emit PropertyChanged(QStringLiteral("Timeout"));
}

void ZuriConnGui::InitProperties() {
    ReadProperties(QVariantMap());
}

// Values go straight into the fields, past the checks of the setters, so a stored timeout is not
// tested for being above 0. An absent key takes its default, which is how InitProperties resets
// the panel with an empty map.
void ZuriConnGui::ReadProperties(const QVariantMap& bag) {
    m_backColor = bag.value(QStringLiteral("BackColor"), kDefaultBackColor).toInt();
    setZuriConnBackColor(m_backColor);
    m_borderSize = static_cast<int16_t>(bag.value(QStringLiteral("BorderSize"), kDefaultBorderSize).toInt());
    layoutPanel();
    m_remoteHostIP = bag.value(QStringLiteral("RemoteHostIP"), QString()).toString();
    m_remotePort = bag.value(QStringLiteral("RemotePort"), 0).toInt();
    m_timeout = bag.value(QStringLiteral("Timeout"), 10).toInt();
}

QVariantMap ZuriConnGui::WriteProperties() const {
    QVariantMap bag;
    // Only values that differ from their default are stored. The fallbacks must match those in
    // ReadProperties: if one side changed its timeout of 10 alone, a panel saved with the default
    // would come back with another value.
    auto put = [&bag](const char* key, const QVariant& value, const QVariant& fallback) {
        if (value != fallback) bag.insert(QLatin1String(key), value);
    };
    put("BackColor", m_backColor, kDefaultBackColor);
    put("BorderSize", static_cast<int>(m_borderSize), kDefaultBorderSize);
    put("RemoteHostIP", m_remoteHostIP, QString());
    put("RemotePort", m_remotePort, 0);
    put("Timeout", m_timeout, 10);
    return bag;
}

// ---------------------------------------------------------------- status and errors

int ZuriConnGui::socketState() const {
    // A recorded fault hides the live socket state until CloseConn or resetSocket clears it. While
    // it stands, SetStatus can only produce Idle.
    if (m_faultState != 0) return m_faultState;
    return socketStateNumber(m_socket->state(), false);
}

// Any status asked for without a connected socket becomes Idle. For example, SendCmd on an idle
// panel asks for WaitingACKCmd, gets Idle, and SendFrame then reports ERR_NO_CONN. Asking for the
// current status does nothing at all, not even waking the waits.
void ZuriConnGui::SetStatus(tStatoSistema next) {
    if (next == m_status) return;
    m_status = socketState() == kSockConnected ? next : S::Idle;
    // Leaving the selection drops an uncommitted file. A file that is to be kept must be moved out
    // of CsvFile before this call, as the EOT branch of dispatch does.
    if (!isSelectStatus(m_status)) closeCsv();
    tStatoSistema shown = m_status;
    // Handlers get a local copy, and may change the status themselves; the lines below therefore
    // read m_status again.
    emit StatusChanged(shown);
    if (const auto line = statusLine(m_status)) lbOp1->setText(*line);
    if (m_status == S::Idle) lbOp2->hide();
    if (m_status == S::ReceivingSEL) {
        lbOp2->clear();
        lbOp2->show();
    }
    wakeWaits();
}

void ZuriConnGui::ReportError(tErrCodes code, const QString& text) {
    if (code == tErrCodes::OK) return;
    // An error also ends a CSV export: its file is closed uncommitted before the host hears of the
    // error.
    QString msg = errorText(code) + text;
    closeCsv();
    emit Warning(msg);
    // Set after the signal, so that an error reported from inside a Warning handler does not
    // replace this one.
    m_lastError = errorText(code) + text;
}

void ZuriConnGui::closeCsv() {
    CsvFile.reset();
}

// ---------------------------------------------------------------- sending and waiting

// Kept to the whole second, so that the silence is counted in whole seconds.
void ZuriConnGui::touchActivity() { LastActivity = Clock::now().toSecsSinceEpoch(); }

// Both ends are cut to whole seconds: activity at 100.9 and a check at 110.0 count as 10, so a
// limit of 10 seconds can be reached after little more than 9.
qint64 ZuriConnGui::silentSeconds() const { return Clock::now().toSecsSinceEpoch() - LastActivity; }

// quit() only marks a loop to end; it returns once the current handler has unwound. Waits can be
// nested, so all are woken and each checks its own condition again.
void ZuriConnGui::wakeWaits() {
    for (QEventLoop* loop : m_waits) loop->quit();
}

// Returns after any wake or tick and says nothing about the reason, so callers must loop on their
// own condition.
void ZuriConnGui::waitForEvent() {
    QEventLoop loop;
    QTimer tick;
    tick.setSingleShot(true);
    connect(&tick, &QTimer::timeout, &loop, &QEventLoop::quit);
    // With activity at second 1000 and a limit of 10, at 1005 there are 5000 ms left, cut to 100;
    // at 1009.95 the 50 ms left are used as they are. A deadline already past gives 1 ms.
    const qint64 left = (LastActivity + m_timeout) * 1000 - Clock::now().toMSecsSinceEpoch();
    tick.start(static_cast<int>(std::clamp<qint64>(left, 1, kTickMs)));
    // The loop lives on this stack frame, so its pointer must leave m_waits before the return.
    m_waits.push_back(&loop);
    loop.exec();
    m_waits.erase(std::find(m_waits.begin(), m_waits.end(), &loop));
}

// Sends only in a status that awaits an ACK, so the caller must call SetStatus first. Connected,
// SendFLD and ReceivingSEL are refused with ERR_IN_COMM.
bool ZuriConnGui::SendFrame(const QString& payload, const char* tok) {
    switch (m_status) {
    case S::Init:
    case S::Idle: ReportError(tErrCodes::ERR_NO_CONN, QString()); return false;
    case S::WaitingACKCmd:
    case S::WaitingACKAsyncCmd:
    case S::WaitingACKSQL:
    case S::WaitingACKFld: break;
    default: ReportError(tErrCodes::ERR_IN_COMM, QString()); return false;
    }
    const QByteArray frame = EncodeFrame(QLatin1String(tok) + payload);
    // A full count means that the socket took the bytes into its buffer, not that the terminal
    // received them.
    if (m_socket->write(frame) != frame.size()) {
        SetStatus(S::Connected);
        ReportError(tErrCodes::ERR_WINSOCK, m_socket->errorString());
        return false;
    }
    return true;
}

// Blocks until dispatch moves the status out of waiting, while the event loop keeps running.
// Success and refusal both end in Connected, and m_refused tells them apart. The limit counts
// silence, not total time: processArrived renews it on any arriving bytes, so a long selection can
// outlast it many times over.
bool ZuriConnGui::SendString(const QString& payload, const char* tok) {
    touchActivity();
    m_refused = false;
    if (!SendFrame(payload, tok)) return false;
    for (;;) {
        switch (m_status) {
        case S::Connected:
        case S::SendFLD:
            // An exchange the terminal refused (ERR, CAN) or whose rows could
            // not be handed on has ended, but not well.
            return !m_refused;
        case S::WaitingACKCmd:
        case S::WaitingACKSQL:
        case S::WaitingACKFld:
        case S::ReceivingSEL:
            if (silentSeconds() < m_timeout) {
                waitForEvent();
                continue;
            }
            // Back to Connected so that a new exchange can start after the time-out.
            SetStatus(S::Connected);
            ReportError(tErrCodes::ERR_TIMEOUT, QString());
            return false;
        default:
            ReportError(tErrCodes::ERR_INVALID_STATUS,
                        QStringLiteral(" (SendString, stato: ") + Str(static_cast<double>(m_status)) +
                            QLatin1Char(')'));
            return false;
        }
    }
}

bool ZuriConnGui::SendCmd(const QString& Cmd, const QString& Data) {
    // Must come before SendString, which neither sets the waiting status nor sends without one.
    SetStatus(S::WaitingACKCmd);
    return SendString(Data.isEmpty() ? Cmd : Cmd + m_cmdSep + Data, token::CMD);
}

// The answer is the text of the last ACK. An empty result can be a real answer or a failure; a
// failure is reported twice, first by its cause and then as ERR_INTERNAL naming the parameter.
QString ZuriConnGui::DeviceGet(const QString& Param) {
    SetStatus(S::WaitingACKCmd);
    if (SendString(Param, token::GET)) return m_lastGet;
    ReportError(tErrCodes::ERR_INTERNAL, QStringLiteral("Param: ") + Param);
    return QString();
}

// Returns once the frame is written. No time-out runs here: the status stays WaitingACKAsyncCmd
// until an answer arrives, and ACKRcv tells the host of the ACK. The separator is sent even when
// Data is empty, unlike in SendCmd.
bool ZuriConnGui::SendCmdAsync(const QString& Cmd, const QString& Data) {
    SetStatus(S::WaitingACKAsyncCmd);
    return SendFrame(Cmd + m_cmdSep + Data, token::CMD);
}

bool ZuriConnGui::SQLiteExecute(const QString& SQLCommand) {
    // Uses the plain command status because a single ACK completes it; WaitingACKSQL would lead on
    // to the field step of a selection.
    SetStatus(S::WaitingACKCmd);
    return SendString(SQLCommand, token::SQL);
}

bool ZuriConnGui::SetParam(const QString& Param, const QString& Value) {
    SetStatus(S::WaitingACKCmd);
    return SendString(Param + QLatin1Char('=') + Value, token::SET);
}

bool ZuriConnGui::SQLiteSelect(const QString& SQLCommand, const QString& SQLFieldsTypes) {
    // Mode 1 sends rows to the host through RxRecord, mode 0 writes them to CsvFile.
    SelectMode = 1;
    if (m_status != S::Connected) {
        ReportError(tErrCodes::ERR_INVALID_STATUS, QString());
        return false;
    }
    return runSelect(SQLCommand, SQLFieldsTypes);
}

bool ZuriConnGui::SQLiteSelectCSV(const QString& SQLCommand, const QString& SQLFieldsTypes, const QString& FileName) {
    if (m_status != S::Connected) {
        ReportError(tErrCodes::ERR_INVALID_STATUS, QString());
        return false;
    }
    SelectMode = 0;
    // The file takes its name only once the selection ended well: a file of
    // that name from before stays otherwise.
    auto file = std::make_unique<FileWriter>(FileName);
    if (!file->open()) {
        ReportError(tErrCodes::ERR_INTERNAL, QStringLiteral(": ") + file->errorString());
        return false;
    }
    // Set before runSelect, whose statuses all pass isSelectStatus, so the file stays open from
    // the first frame to the EOT.
    CsvFile = std::move(file);
    return runSelect(SQLCommand, SQLFieldsTypes);
}

// Two exchanges in a row. The ACK to SEL moves WaitingACKSQL to SendFLD, which ends the first
// SendString; the ACK to FLD moves WaitingACKFld to ReceivingSEL, where the second keeps waiting.
// It returns only when EOT, a refusal, an error or silence ends the rows.
bool ZuriConnGui::runSelect(const QString& sql, const QString& types) {
    RxCount = 0;
    FieldsTypes = types;
    SetStatus(S::WaitingACKSQL);
    if (!SendString(sql, token::SEL)) return false;
    SetStatus(S::WaitingACKFld);
    return SendString(FieldsTypes, token::FLD);
}

bool ZuriConnGui::SendDelay() {
    // Written in any status and without changing it.
    if (m_socket->write(FrameDLY) != FrameDLY.size()) {
        ReportError(tErrCodes::ERR_WINSOCK, m_socket->errorString());
        return false;
    }
    return true;
}

bool ZuriConnGui::OpenConn() {
    const int state = socketState();
    if (state == kSockClosed) {
        touchActivity();
        m_socket->connectToHost(m_remoteHostIP, static_cast<quint16>(m_remotePort));
        while (silentSeconds() < m_timeout) {
            waitForEvent();
            // The connected handler has run by now, GET questions included.
            if (socketState() == kSockConnected) {
                SetStatus(S::Connected);
                return true;
            }
        }
        // The socket is left trying: a later connection still raises the
        // connected handler.
        ReportError(tErrCodes::ERR_TIMEOUT, QString());
        return false;
    }
    if (state == kSockOpen) {
        ReportError(tErrCodes::ERR_ALREADY_CONNECTED, QString());
        return false;
    }
    QString detail;
    if (state == kSockClosing) detail = QStringLiteral(" socket in chiusura");
    else if (state == kSockConnecting) detail = QStringLiteral(" ancora in attesa di risposta alla connessione");
    else if (state == kSockConnectionPending) detail = QStringLiteral(" connessione pendente");
    ReportError(tErrCodes::ERR_SOCKET_NOT_AVAILABLE, detail);
    return false;
}

// Emits Disconnected on every call, even when nothing was open. m_closing keeps the socket
// handlers quiet, so a close on purpose is not also reported as a lost connection.
void ZuriConnGui::CloseConn() {
    m_closing = true;
    // abort() discards unsent bytes, so the last answer gets a chance to leave first.
    if (m_socket->state() == QAbstractSocket::ConnectedState) m_socket->flush();
    m_socket->abort();
    m_closing = false;
    m_faultState = 0;
    SetStatus(S::Idle);
    emit Disconnected();
}

// ---------------------------------------------------------------- socket events

void ZuriConnGui::onSocketConnected() {
    // Frames are small and answered one by one: never hold one back.
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    SetStatus(S::Connected);
    clearProgramLabels();
    // The questions below wait inside this slot. That works because onReadyRead queues its work
    // instead of running it within the socket's signal.
    SetStatus(S::WaitingACKCmd);
    if (!SendString(QStringLiteral("PGM"), token::GET)) return;
    lbRemotePgm->setText(m_lastGet);
    SetStatus(S::WaitingACKCmd);
    if (!SendString(QStringLiteral("VER"), token::GET)) return;
    lbRemotePgmVer->setText(m_lastGet);
    // Only after both answers, so the host finds the program name and version already on the
    // panel.
    emit Connected();
}

void ZuriConnGui::onSocketError() {
    if (m_closing) return;
    const SocketFailure failure = socketFailure(m_socket->error());
    if (failure.lost) {
        // Frames that came before the close are handled first.
        processArrived();
        // Set before ConnLost, so that the disconnected signal following this error finds a fault
        // and does not report the loss again.
        m_faultState = failure.number == 10053 ? kSockClosing : 9;
        ConnLost(failure.text);
        return;
    }
    const QString description = m_socket->errorString();
    if (m_socket->state() == QAbstractSocket::UnconnectedState) m_faultState = 9;
    ReportError(tErrCodes::ERR_WINSOCK, description);
    wakeWaits();
}

void ZuriConnGui::onSocketDisconnected() {
    // Reached only for a loss the error handler has not already dealt with.
    if (m_closing || m_faultState != 0) return;
    processArrived();
    m_faultState = kSockClosing;
    ConnLost(QStringLiteral("Disconnessione dal server"));
}

void ZuriConnGui::ConnLost(const QString& text) {
    // Taken before SetStatus changes it: it decides whether an exchange was cut short, which goes
    // through ReportError, or the line was at rest, which gives a plain Warning.
    const S before = m_status;
    SetStatus(S::Idle);
    emit Disconnected();
    clearProgramLabels();
    if (before == S::Init || before == S::Idle || before == S::Connected) {
        QString msg = text;
        emit Warning(msg);
    } else {
        ReportError(tErrCodes::ERR_WINSOCK, text);
    }
    wakeWaits();
}

void ZuriConnGui::onReadyRead() {
    // Handled from the event loop rather than inside the socket's signal:
    // the socket does not signal new data while its readyRead handler runs,
    // and the host may start a waiting exchange from the events raised here.
    if (m_processQueued) return;
    // Several signals before the queued call runs cost one pass, since processArrived takes all
    // that is available.
    m_processQueued = true;
    QMetaObject::invokeMethod(this, &ZuriConnGui::processArrived, Qt::QueuedConnection);
}

void ZuriConnGui::processArrived() {
    // Cleared first, so that data arriving while a handler below waits can queue another pass;
    // otherwise that nested wait would never see its answer.
    m_processQueued = false;
    // Exactly what has arrived: readAll() would set aside a large buffer each time.
    const qint64 count = m_socket->bytesAvailable();
    if (count <= 0) return;
    QByteArray bytes(count, Qt::Uninitialized);
    const qint64 got = m_socket->read(bytes.data(), count);
    if (got <= 0) return;
    touchActivity();
    // An incomplete frame stays in m_in until the rest arrives. The buffer can also grow while
    // dispatch runs, through a nested pass.
    m_in.append(bytes.constData(), got);
    uint32_t bad = 0;
    if (cutFrames(m_in, [this](const Frame& f) { return dispatch(f); }, &bad) == CutEnd::BadLength)
        dropForBadLength(bad);
}

void ZuriConnGui::dropForBadLength(uint32_t length) {
    // The stream cannot be resynchronised: drop it with the connection.
    m_in.clear();
    m_closing = true;
    m_socket->abort();
    m_closing = false;
    SetStatus(S::Idle);
    emit Disconnected();
    clearProgramLabels();
    ReportError(tErrCodes::ERR_DEVICE_ERR, QStringLiteral("lunghezza del frame non valida (%1)").arg(length));
}

bool ZuriConnGui::answer(const QByteArray& frame) {
    if (m_socket->write(frame) == frame.size()) return true;
    SetStatus(S::Connected);
    // Without this flag the waiting SendString would see Connected and take the failed write for
    // success.
    m_refused = true;
    ReportError(tErrCodes::ERR_WINSOCK, m_socket->errorString());
    wakeWaits();
    return false;
}

void ZuriConnGui::refuseExchange() {
    m_refused = true;
    SetStatus(S::Connected);
    // Needed besides SetStatus, which returns early when the status is already Connected.
    wakeWaits();
}

// Runs once for each complete frame. Its status changes are what release SendString, and ACK, CAN,
// RIG and EOT mean different things depending on the status they meet.
bool ZuriConnGui::dispatch(const Frame& frame) {
    // Its arrival has already renewed the silence count in processArrived; nothing more is needed.
    if (frame.is(token::DLY)) return true;
    if (frame.is(token::DIS)) {
        CloseConn();
        return true;
    }
    if (frame.is(token::ERR)) {
        refuseExchange();
        ReportError(tErrCodes::ERR_DEVICE_ERR, frame.text());
        return false;
    }
    if (frame.is(token::ACK)) {
        // Stored before the status changes, so that the released caller finds the text of its own
        // answer.
        m_lastGet = frame.text();
        switch (m_status) {
        case S::WaitingACKCmd: SetStatus(S::Connected); break;
        case S::WaitingACKAsyncCmd:
            SetStatus(S::Connected);
            emit ACKRcv();
            break;
        case S::WaitingACKSQL: SetStatus(S::SendFLD); break;
        case S::WaitingACKFld: SetStatus(S::ReceivingSEL); break;
        default: break;
        }
        return true;
    }
    if (frame.is(token::CMD)) {
        tEventArg e;
        // Acceptance is the default: a host that leaves the result untouched, or has no handler,
        // answers with ACK.
        e.ResultPkt = tResultPkt::rpAck;
        e.InMsg = frame.text();
        emit CmdRcv(e);
        if (e.ResultPkt == tResultPkt::rpCan) {
            SetStatus(S::Connected);
            answer(FrameCAN);
            return false;
        }
        if (e.ResultPkt == tResultPkt::rpErr) {
            SetStatus(S::Connected);
            answer(EncodeFrame(QLatin1String(token::ERR) + e.OutMsg));
            return false;
        }
        return answer(FrameACK);
    }
    if (frame.is(token::CAN)) {
        // A refusal ends the exchange at once instead of at the time-out.
        const S before = m_status;
        // CANRcv is emitted only when rows were already arriving. In a status with no exchange
        // under way, the refusal is ignored.
        if (before == S::ReceivingSEL) {
            refuseExchange();
            emit CANRcv();
            ReportError(tErrCodes::ERR_DEVICE_ERR, QStringLiteral("operazione annullata dal terminale"));
        } else if (before == S::WaitingACKCmd || before == S::WaitingACKAsyncCmd || before == S::WaitingACKSQL ||
                   before == S::WaitingACKFld) {
            refuseExchange();
            ReportError(tErrCodes::ERR_DEVICE_ERR, QStringLiteral("operazione annullata dal terminale"));
        }
        return true;
    }
    if (frame.is(token::RIG)) {
        // Rows outside a selection, for instance after a time-out, are dropped without an answer.
        if (m_status != S::ReceivingSEL) return true;
        return handRows(frame);
    }
    if (frame.is(token::EOT)) {
        if (CsvFile && m_status == S::ReceivingSEL) {
            // Moved out first, because SetStatus and ReportError both close whatever CsvFile
            // holds. The commit comes before Connected, so SQLiteSelectCSV returns true only with
            // the file in place.
            std::unique_ptr<FileWriter> file = std::move(CsvFile);
            if (!file->commit()) {
                refuseExchange();
                ReportError(tErrCodes::ERR_INTERNAL, QStringLiteral(": ") + file->errorString());
                return true;
            }
        }
        SetStatus(S::Connected);
        emit EOTRcv();
        return true;
    }
    // A token this side does not take (GET, SQL, SEL, FLD, SET, or noise).
    return true;
}

bool ZuriConnGui::handRows(const Frame& frame) {
    const QString rows = frame.text();
    // Ends the exchange on this side first, then sends the reason to the terminal as an ERR frame.
    auto failRows = [this](const QString& description) {
        refuseExchange();
        answer(EncodeFrame(QLatin1String(token::ERR) + description));
        return false;
    };
    if (SelectMode == 0) {
        const QByteArray line = toCp1252(rows) + "\r\n";
        // The error text is copied before failRows runs, as refuseExchange destroys the writer on
        // its status change.
        if (!CsvFile || !CsvFile->write(line))
            return failRows(CsvFile ? CsvFile->errorString() : QStringLiteral("file non aperto"));
    } else if (!rows.isEmpty()) {
        // "a\r\nb" raises RxRecord twice. A block ending in a line break also gives an empty last
        // record, while an entirely empty block gives none.
        for (const QString& part : rows.split(QStringLiteral("\r\n"))) {
            if (!answer(FrameDLY)) return false;
            tEventArg e;
            e.ResultPkt = tResultPkt::rpAck;
            e.InMsg = part;
            // A host's exception must not travel through the event loop, so it is turned into an
            // ERR answer here.
            try {
                emit RxRecord(e);
            } catch (const RuntimeError& err) {
                return failRows(err.description());
            } catch (const std::exception& err) {
                return failRows(QString::fromLocal8Bit(err.what()));
            }
            // A row the host could not store ends the selection, and the
            // terminal hears of it.
            if (e.ResultPkt == tResultPkt::rpCan) {
                refuseExchange();
                answer(FrameCAN);
                return false;
            }
            if (e.ResultPkt == tResultPkt::rpErr) return failRows(e.OutMsg);
        }
    }
    // A frame of length 112 adds 100 to the running total, which runSelect set to zero. Empty
    // blocks are counted as well.
    RxCount += static_cast<int32_t>(frame.length) - 12;
    tEventArg e;
    e.ResultPkt = tResultPkt::rpAck;
    e.Progress = RxCount;
    // The host can still stop the selection here, after the rows of this block were stored.
    emit Progress(e);
    lbOp2->setText(QString::number(RxCount));
    if (e.ResultPkt == tResultPkt::rpCan) {
        refuseExchange();
        answer(FrameCAN);
        return false;
    }
    if (e.ResultPkt == tResultPkt::rpErr) return failRows(e.OutMsg);
    // The ACK goes out last, once the rows are stored and the host has let the progress pass.
    return answer(FrameACK);
}

} // namespace bn::zurilink
