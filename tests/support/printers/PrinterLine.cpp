/*
 * Runs one end of a serial device or a local TCP port in a worker thread. Lato lives in that
 * thread and owns the port, the sockets and the timers; PrinterLine's own calls reach it through
 * blocking queued calls, so they must not come from the line's thread, which would wait for
 * itself. Bytes that arrive go through rispondi() to the protocol, and its answers are written at
 * once or by timer. The atomic counters are read directly from the other thread.
 */
#include "tests/support/printers/PrinterLine.h"

#include <QHostAddress>
#include <QPointer>
#include <QSerialPort>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <atomic>

namespace bn::test {

class PrinterLine::Lato : public QObject {
public:
    Lato(QString device, Protocollo p, std::function<void()> c)
        : m_device(std::move(device)), m_protocollo(std::move(p)), m_connessione(std::move(c)) {}

    // Must run in the line's thread, so that what it creates belongs there. If the device or the
    // port cannot be opened, m_pronto stays false.
    void avvia() {
        if (!m_device.isEmpty()) {
            m_seriale = new QSerialPort(m_device, this);
            m_seriale->setBaudRate(9600);
            if (!m_seriale->open(QIODevice::ReadWrite)) return;
            connect(m_seriale, &QSerialPort::readyRead, this, [this] { rispondi(m_seriale, m_seriale->readAll()); });
            m_pronto = true;
            return;
        }
        m_server = new QTcpServer(this);
        // Port 0 lets the system pick a free one.
        if (!m_server->listen(QHostAddress::LocalHost, 0)) return;
        m_porta = m_server->serverPort();
        connect(m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = m_server->nextPendingConnection()) {
                // Called before the socket is wired up, so the owner hears of the connection
                // before any of its bytes.
                if (m_connessione) m_connessione();
                // Only the newest connection is reachable by invia and chiudiConnessione; older
                // ones are still answered.
                m_socket = s;
                connect(s, &QTcpSocket::readyRead, this, [this, s] { rispondi(s, s->readAll()); });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
        m_pronto = true;
    }

    void chiudiConnessione() {
        if (m_socket) m_socket->abort();
    }

    void invia(const QByteArray& bytes, int ritardoMs) {
        // A guarded pointer, since the connection may be gone when the timer fires.
        QPointer<QIODevice> dest = m_seriale ? static_cast<QIODevice*>(m_seriale) : m_socket.data();
        ++m_differiti;
        QTimer::singleShot(ritardoMs, this, [this, dest, bytes] {
            scrivi(dest, bytes);
            --m_differiti;
        });
    }

    // Runs in the line's thread too, where these objects live. Timers still pending end with this
    // object, their context.
    void ferma() {
        delete m_seriale;
        m_seriale = nullptr;
        if (m_socket) m_socket->abort();
        delete m_server;
        m_server = nullptr;
    }

    // Plain fields are enough: avvia writes them before the constructor returns and they are only
    // read afterwards.
    bool m_pronto = false;
    quint16 m_porta = 0;
    // Bytes taken in and answered, and bytes handed to the line; an answer
    // counts before the bytes that asked for it.
    std::atomic<qint64> m_ricevuti{0};
    std::atomic<qint64> m_scritti{0};
    std::atomic<int> m_differiti{0}; // bytes due later, not yet sent

private:
    void scrivi(QIODevice* verso, const QByteArray& bytes) {
        if (!verso) return;
        // Counted before the write, so whoever has read the bytes finds them counted.
        m_scritti += bytes.size();
        verso->write(bytes);
    }

    void rispondi(QIODevice* verso, const QByteArray& bytes) {
        QPointer<QIODevice> dest(verso);
        // The protocol sees each read as it came, so it has to piece frames together itself.
        for (const UscitaStampante& u : m_protocollo(bytes)) {
            if (u.bytes.isEmpty()) continue;
            if (u.ritardoMs <= 0) {
                scrivi(verso, u.bytes);
                continue;
            }
            QByteArray dopo = u.bytes;
            if (dopo.startsWith('\x06')) {
                scrivi(verso, dopo.left(1));
                dopo.remove(0, 1);
            }
            ++m_differiti;
            QTimer::singleShot(u.ritardoMs, this, [this, dest, dopo] {
                scrivi(dest, dopo);
                --m_differiti;
            });
        }
        // Last, so that once a test sees these bytes counted, the answer is either written or
        // included in m_differiti.
        m_ricevuti += bytes.size();
    }

    QString m_device;
    Protocollo m_protocollo;
    std::function<void()> m_connessione;
    QSerialPort* m_seriale = nullptr;
    QTcpServer* m_server = nullptr;
    QPointer<QTcpSocket> m_socket;
};

PrinterLine::PrinterLine(const QString& device, Protocollo protocollo, std::function<void()> connessione) {
    // No parent, because an object with a parent cannot be moved to another thread.
    m_lato = new Lato(device, std::move(protocollo), std::move(connessione));
    m_lato->moveToThread(&m_thread);
    m_thread.start();
    // Waits for avvia, so pronto() and porta() are valid as soon as the constructor returns.
    QMetaObject::invokeMethod(m_lato, [this] { m_lato->avvia(); }, Qt::BlockingQueuedConnection);
}

PrinterLine::~PrinterLine() {
    // The object is deleted in its own thread while the event loop still runs; only then is the
    // loop stopped.
    QMetaObject::invokeMethod(m_lato, [this] {
        m_lato->ferma();
        delete m_lato;
    }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

bool PrinterLine::pronto() const {
    return m_lato->m_pronto;
}

quint16 PrinterLine::porta() const {
    return m_lato->m_porta;
}

void PrinterLine::chiudiConnessione() {
    QMetaObject::invokeMethod(m_lato, [this] { m_lato->chiudiConnessione(); }, Qt::BlockingQueuedConnection);
}

qint64 PrinterLine::ricevuti() const {
    return m_lato->m_ricevuti;
}

qint64 PrinterLine::scritti() const {
    return m_lato->m_scritti;
}

int PrinterLine::differiti() const {
    return m_lato->m_differiti;
}

// Returns once the bytes are scheduled, not once they are sent; even with no delay they go through
// a timer.
void PrinterLine::invia(const QByteArray& bytes, int ritardoMs) {
    QMetaObject::invokeMethod(m_lato, [this, bytes, ritardoMs] { m_lato->invia(bytes, ritardoMs); },
                              Qt::BlockingQueuedConnection);
}

} // namespace bn::test
