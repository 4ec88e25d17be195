/*
 * Wraps one TCP socket so that callers see simple, time-limited calls on top of an event-driven
 * class. Connecting, waiting for data and closing each run a local event loop that a timer or a
 * socket signal ends. The result is then read from the socket itself, not from which signal came.
 * The same socket object serves successive connections.
 */
#include "register/drivers/common/SocketLink.h"

#include <QAbstractSocket>
#include <QEventLoop>
#include <QTcpSocket>
#include <QTimer>

namespace bn::driver {

SocketLink::SocketLink() : m_socket(std::make_unique<QTcpSocket>()) {}

SocketLink::~SocketLink() {
    // No wait here: what is still unsent is dropped, so call chiudi with a time first if the last
    // bytes matter.
    chiudi(0);
}

bool SocketLink::connesso() const {
    return m_socket->state() == QAbstractSocket::ConnectedState;
}

bool SocketLink::connetti(const QString& host, int32_t porta, int attesaMs) {
    m_errore.clear();
    // The range is checked before the cast to 16 bits, which would turn 65537 into port 1.
    if (porta < 1 || porta > 65535) {
        m_errore = QStringLiteral("porta non valida");
        return false;
    }
    // A connection still open or half made is dropped, since the socket must be unconnected before
    // it can connect again.
    if (m_socket->state() != QAbstractSocket::UnconnectedState) m_socket->abort();
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    // The loop is the receiver of these connections, so they vanish with it at return and do not
    // pile up on the long-lived socket.
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(m_socket.get(), &QTcpSocket::connected, &loop, &QEventLoop::quit);
    QObject::connect(m_socket.get(), &QTcpSocket::errorOccurred, &loop, &QEventLoop::quit);
    m_socket->connectToHost(host, static_cast<quint16>(porta));
    // If the attempt has already ended, its signal has gone by and the loop would sit out the
    // whole time-out.
    if (m_socket->state() != QAbstractSocket::ConnectedState &&
        m_socket->state() != QAbstractSocket::UnconnectedState) {
        timer.start(attesaMs);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    if (connesso()) {
        // Frames are short and each waits for its answer: without this the
        // system holds a small write back for the peer's delayed ACK.
        m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        ++m_connessioni;
        return true;
    }
    m_errore = m_socket->errorString();
    m_socket->abort();
    return false;
}

bool SocketLink::ritardoBasso() const {
    return m_socket->socketOption(QAbstractSocket::LowDelayOption).toInt() == 1;
}

bool SocketLink::datiDisponibili() {
    // Buffered bytes count even after the peer has closed, so this comes before the state check.
    if (m_socket->bytesAvailable() > 0) return true;
    if (m_socket->state() == QAbstractSocket::UnconnectedState) return false;
    // Takes in what the system holds without waiting.
    m_socket->waitForReadyRead(0);
    return m_socket->bytesAvailable() > 0;
}

QByteArray SocketLink::ricevi() {
    datiDisponibili();
    return m_socket->readAll();
}

bool SocketLink::invia(const QByteArray& dati) {
    if (!connesso()) return false;
    if (m_socket->write(dati) != dati.size()) return false;
    // Pushes the bytes towards the system now, without waiting for an event loop to run.
    m_socket->flush();
    return true;
}

bool SocketLink::attendiDati(int ms, bool eventi) {
    // Bytes already buffered raise no new readyRead, so waiting for the signal first could lose
    // the whole `ms`.
    if (datiDisponibili()) return true;
    if (m_socket->state() == QAbstractSocket::UnconnectedState || ms <= 0) return false;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(m_socket.get(), &QTcpSocket::readyRead, &loop, &QEventLoop::quit);
    QObject::connect(m_socket.get(), &QTcpSocket::disconnected, &loop, &QEventLoop::quit);
    timer.start(ms);
    loop.exec(eventi ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    return m_socket->bytesAvailable() > 0;
}

void SocketLink::chiudi(int attesaMs) {
    if (m_socket->state() == QAbstractSocket::UnconnectedState) return;
    m_socket->disconnectFromHost();
    // disconnectFromHost lets pending writes go out first; this wait gives them time before the
    // abort below discards the rest.
    if (m_socket->state() != QAbstractSocket::UnconnectedState && attesaMs > 0) {
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        QObject::connect(m_socket.get(), &QTcpSocket::disconnected, &loop, &QEventLoop::quit);
        timer.start(attesaMs);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    m_socket->abort();
}

} // namespace bn::driver
