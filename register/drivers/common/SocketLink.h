#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>

class QTcpSocket;

namespace bn::driver {

// The TCP link of the network drivers: connect with a bounded wait, poll
// for data, receive what is waiting, send, close. Every wait runs the event
// loop (without user input where the caller asks so), never a blocking
// read; a failure of the socket is an answer, never an exception.
class SocketLink {
public:
    SocketLink();
    ~SocketLink();
    SocketLink(const SocketLink&) = delete;
    SocketLink& operator=(const SocketLink&) = delete;

    void setMaxReadIdleMs(int32_t ms) { m_maxReadIdleMs = ms; }
    int32_t maxReadIdleMs() const { return m_maxReadIdleMs; }

    bool connesso() const;
    // True once connected within `attesaMs`; the window events run meanwhile.
    bool connetti(const QString& host, int32_t porta, int attesaMs);
    QString ultimoErrore() const { return m_errore; }
    // Bytes are waiting (takes in what the system holds first).
    bool datiDisponibili();
    // Everything received since the previous call, taken out.
    QByteArray ricevi();
    // False when the bytes could not be handed to the socket.
    bool invia(const QByteArray& dati);
    // Waits up to `ms` for bytes; with `eventi` false no user input runs.
    bool attendiDati(int ms, bool eventi);
    void chiudi(int attesaMs);
    // The number of connections made, for the tests of the link's use.
    int connessioni() const { return m_connessioni; }
    // Small writes leave at once (no waiting for the peer's ACK).
    bool ritardoBasso() const;

private:
    std::unique_ptr<QTcpSocket> m_socket;
    QString m_errore;
    int32_t m_maxReadIdleMs = 5000;
    int m_connessioni = 0;
};

} // namespace bn::driver
