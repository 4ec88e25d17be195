#pragma once

#include <QObject>
#include <cstdint>
#include <functional>

class QTcpSocket;

namespace bn {

// The handlers of the main window's TCP socket (its "Winsock"): a
// connection sets gSocketConnesso; arriving data go to the reply readers of
// RegisterReplies.h by the register model set on the register front (27 or
// 30; any other model leaves the data unread); a socket error reads what is
// pending as a model-27 reply. The globals of RegisterReplies.h are updated;
// with register debugging on, traffic is logged to gLog. A failure is shown
// in the plain system box. The socket itself belongs to the main window.
class RegisterSocket : public QObject {
    Q_OBJECT
public:
    // `modello` answers the model set on the register front now.
    RegisterSocket(QTcpSocket& socket, std::function<int32_t()> modello, QObject* parent = nullptr);

    void Winsock_Connect();
    void Winsock_DataArrival();
    void Winsock_Error();
    void Winsock_SendComplete();

private:
    void rispostaTcp(const char* procedura);
    void rispostaSoap();

    QTcpSocket& m_socket;
    std::function<int32_t()> m_modello;
};

} // namespace bn
