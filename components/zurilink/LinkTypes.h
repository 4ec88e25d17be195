#pragma once

#include <QAbstractSocket>
#include <QString>

#include <cstdint>
#include <optional>

namespace bn::zurilink {

// The status of the link. Init and waitingACKSel are never entered; they
// keep their numbers because hosts read the status as a number.
enum class tStatoSistema : int32_t {
    Init = 0,
    Idle = 1,
    Connected = 2,
    WaitingACKCmd = 3,
    WaitingACKAsyncCmd = 4,
    WaitingACKSQL = 5,
    SendFLD = 6,
    WaitingACKFld = 7,
    waitingACKSel = 8,
    ReceivingSEL = 9,
};

// The host's answer in an event argument.
enum class tResultPkt : int32_t { rpNone = 0, rpAck = 1, rpCan = 2, rpErr = 3 };

enum class tErrCodes : int32_t {
    OK = 0,
    ERR_INTERNAL = 1,
    ERR_NOT_IMPLEMENTED = 2,
    ERR_DEVICE_ERR = 3,
    ERR_NO_VALID_VALUE = 4,
    ERR_WINSOCK = 5,
    ERR_TIMEOUT = 6,
    ERR_IN_COMM = 7,
    ERR_INVALID_STATUS = 8,
    ERR_NO_CONN = 9,
    ERR_ALREADY_CONNECTED = 10,
    ERR_SERVER_ADDR = 11,
    ERR_SERVER_PORT = 12,
    ERR_SOCKET_NOT_AVAILABLE = 13,
};

// The text a code puts in front of the detail (empty for OK).
QString errorText(tErrCodes code);

// Passed to the host by reference so that it can answer in it.
struct tEventArg {
    tResultPkt ResultPkt = tResultPkt::rpNone;
    QString InMsg;
    QString OutMsg;
    int32_t Progress = 0;
};

// The socket's states as the link numbers them.
inline constexpr int kSockClosed = 0;
inline constexpr int kSockOpen = 1;
inline constexpr int kSockConnectionPending = 3;
inline constexpr int kSockResolvingHost = 4;
inline constexpr int kSockConnecting = 6;
inline constexpr int kSockConnected = 7;
inline constexpr int kSockClosing = 8;

// The state number of a socket; a connection lost and not yet closed by the
// link counts as closing, as the peer's close leaves it.
int socketStateNumber(QAbstractSocket::SocketState state, bool lostNotClosed);

// A socket error as the link sees it: a lost connection (with its text) or
// another failure, reported with the socket's own description.
struct SocketFailure {
    int number = 0;
    bool lost = false;
    QString text; // the lost connection's text; empty for the others
};
SocketFailure socketFailure(QAbstractSocket::SocketError error);

} // namespace bn::zurilink
