/*
 * Translates the link's error codes into Italian texts, and Qt's socket states and errors into the
 * numbers the link uses. The socket translations search small tables and fall back to a fixed
 * answer when no row matches. Nothing here keeps state between calls.
 */
#include "components/zurilink/LinkTypes.h"

namespace bn::zurilink {

// The texts ending in a colon or a space expect the detail to be appended directly, so that ending
// must stay. A value outside the enumeration passes the switch and gives an empty text, just like
// OK.
QString errorText(tErrCodes code) {
    switch (code) {
    case tErrCodes::OK: return QString();
    case tErrCodes::ERR_INTERNAL: return QStringLiteral("Errore interno");
    case tErrCodes::ERR_NOT_IMPLEMENTED: return QStringLiteral("Funzione non ancora implementata");
    case tErrCodes::ERR_DEVICE_ERR: return QStringLiteral("Device error: ");
    case tErrCodes::ERR_NO_VALID_VALUE: return QStringLiteral("Valore non valido: ");
    case tErrCodes::ERR_WINSOCK: return QStringLiteral("Errore Winsock: ");
    case tErrCodes::ERR_TIMEOUT: return QStringLiteral("Timeout ");
    case tErrCodes::ERR_IN_COMM: return QStringLiteral("Comunicazione già in corso");
    case tErrCodes::ERR_INVALID_STATUS: return QStringLiteral("Stato sistema non valido");
    case tErrCodes::ERR_NO_CONN: return QStringLiteral("Connessione non attiva");
    case tErrCodes::ERR_ALREADY_CONNECTED: return QStringLiteral("Connessione già aperta");
    case tErrCodes::ERR_SERVER_ADDR:
        return QStringLiteral("Impossibile modificare l'indirizzo del server: socket non pronto");
    case tErrCodes::ERR_SERVER_PORT:
        return QStringLiteral("Impossibile modificare la porta di comunicazione del server: socket non pronto");
    case tErrCodes::ERR_SOCKET_NOT_AVAILABLE: return QStringLiteral("Socket per la connessione non disponibile");
    }
    return QString();
}

namespace {

// Qt's socket states and errors against the numbers the link reasons with.
struct StateRow {
    QAbstractSocket::SocketState qt;
    int number;
};
// No row yields kSockConnectionPending, so socketStateNumber never returns it.
constexpr StateRow kStates[] = {
    {QAbstractSocket::UnconnectedState, kSockClosed},
    {QAbstractSocket::HostLookupState, kSockResolvingHost},
    {QAbstractSocket::ConnectingState, kSockConnecting},
    {QAbstractSocket::ConnectedState, kSockConnected},
    {QAbstractSocket::BoundState, kSockOpen},
    {QAbstractSocket::ListeningState, 2},
    {QAbstractSocket::ClosingState, kSockClosing},
};

struct ErrorRow {
    QAbstractSocket::SocketError qt;
    int number;
    const char* lostText; // a lost connection, or nullptr
};
// A refused connection is listed beside a remote close, so both are reported as lost although the
// first was never established.
constexpr ErrorRow kErrors[] = {
    {QAbstractSocket::RemoteHostClosedError, 10053, "Disconnessione dal server"},
    {QAbstractSocket::ConnectionRefusedError, 10061, "Rifiuto di connessione o server irraggiungibile"},
};

} // namespace

int socketStateNumber(QAbstractSocket::SocketState state, bool lostNotClosed) {
    // Tested before the table, because the flag must win over whatever Qt reports: an
    // UnconnectedState socket gives 8 with the flag set and 0 without it.
    if (lostNotClosed) return kSockClosing;
    for (const auto& row : kStates)
        if (row.qt == state) return row.number;
    return kSockClosed;
}

// Finding a row is what marks the failure as lost; adding an error to kErrors therefore changes
// how it is classified, not just its text.
SocketFailure socketFailure(QAbstractSocket::SocketError error) {
    for (const auto& row : kErrors)
        if (row.qt == error) return {row.number, true, QString::fromUtf8(row.lostText)};
    // Every other error shares the number 5 (ERR_WINSOCK) and leaves the text empty, so the
    // particular Qt error can't be told from this result.
    return {static_cast<int>(tErrCodes::ERR_WINSOCK), false, QString()};
}

} // namespace bn::zurilink
