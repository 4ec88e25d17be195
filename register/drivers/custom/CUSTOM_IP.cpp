#include "register/drivers/custom/CUSTOM_IP.h"

#include "register/drivers/custom/CustomProtocol.h"

#include "base/Clock.h"
#include "register/RegisterConfig.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTcpSocket>
#include <QTimer>

namespace bn {

using namespace custom;

namespace {
constexpr int kAttesaConnessioneMs = 5000;
constexpr int kAttesaChiusuraMs = 1000;
} // namespace

CUSTOM_IP::CUSTOM_IP() : CustomRt(QStringLiteral("27")), m_socket(std::make_unique<QTcpSocket>()) {
    leggiImpostazioni(true);
    if (connetti()) AttesaRegCassa(20);
}

CUSTOM_IP::~CUSTOM_IP() {
    chiudi();
}

bool CUSTOM_IP::connetti() {
    if (gIPRDC.trimmed().isEmpty()) return false;
    m_socket->abort();
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(m_socket.get(), &QTcpSocket::connected, &loop, &QEventLoop::quit);
    QObject::connect(m_socket.get(), &QTcpSocket::errorOccurred, &loop, &QEventLoop::quit);
    m_socket->connectToHost(gIPRDC.trimmed(), static_cast<quint16>(gPortIPRDC));
    timer.start(kAttesaConnessioneMs);
    if (m_socket->state() != QAbstractSocket::ConnectedState) loop.exec();
    if (m_socket->state() != QAbstractSocket::ConnectedState) {
        m_socket->abort();
        return false;
    }
    m_connesso = true;
    return true;
}

void CUSTOM_IP::chiudi() {
    if (m_socket->state() == QAbstractSocket::UnconnectedState) return;
    m_socket->disconnectFromHost();
    if (m_socket->state() != QAbstractSocket::UnconnectedState) m_socket->waitForDisconnected(kAttesaChiusuraMs);
    m_socket->abort();
}

void CUSTOM_IP::attendiDati(int ms) {
    if (m_socket->bytesAvailable() > 0) return;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(m_socket.get(), &QTcpSocket::readyRead, &loop, &QEventLoop::quit);
    QObject::connect(m_socket.get(), &QTcpSocket::disconnected, &loop, &QEventLoop::quit);
    timer.start(ms);
    loop.exec();
}

int32_t CUSTOM_IP::scambio(const QByteArray& frame, bool attendiRisposta) {
    if (m_imp.resync) chiudi();
    if (m_socket->state() != QAbstractSocket::ConnectedState) {
        chiudi();
        if (!connetti()) return 2;
        QCoreApplication::processEvents();
    }
    m_socket->readAll();
    m_bufferRx.clear();

    for (int n = 0; n <= m_imp.maxretry; ++n) {
        m_statoLink = 1;
        log(QStringLiteral("invio..."));
        dump(frame);
        m_socket->write(frame);
        m_socket->flush();
        AttesaRegCassa(20);
        const float inizio = inizioAttesa();
        while (!TimeoutScaduto(inizio, m_imp.timout)) {
            if (m_socket->bytesAvailable() > 0) {
                m_bufferRx += m_socket->readAll();
                if (m_bufferRx.contains(NAK)) {
                    // The frame goes again only when this attempt's time is up.
                    m_bufferRx.clear();
                    AttesaRegCassa(m_imp.intermsgdelay);
                    continue;
                }
                const int ack = m_bufferRx.indexOf(ACK);
                if (ack >= 0) {
                    m_bufferRx.remove(0, ack + 1);
                    m_socket->write(QByteArray(1, ACK));
                    if (!attendiRisposta) return rdc::Fatto;
                }
                const int stx = m_bufferRx.indexOf(STX);
                const int etx = m_bufferRx.indexOf(ETX, std::max(stx, 0));
                if (stx >= 0 && etx > stx) {
                    m_bufferRx = m_bufferRx.mid(stx, etx - stx + 1);
                    log(QStringLiteral("Rx:"));
                    dump(m_bufferRx);
                    return rdc::Fatto;
                }
                // An end without a start, or more than any answer: refused at once.
                if ((etx >= 0 && (stx < 0 || etx < stx)) || m_bufferRx.size() > kRispostaMassima) {
                    gUltimoErroreRDC = QStringLiteral("Risposta non valida");
                    return 10;
                }
            }
            attendiDati(10);
        }
        log(QStringLiteral("Timeout su tentativo invio n. ") + QString::number(n));
    }
    log(QStringLiteral("Errore di timeout ed esauriti retry"));
    return rdc::TimeOut;
}

QString CUSTOM_IP::datiLotteria(const QString& codice) const {
    return QStringLiteral("08") + tagliaPad(codice, 8);
}

QString CUSTOM_IP::datiPagamento(int16_t numero, int16_t quante, Currency importo, const char* nome) const {
    const QString n = zeri(numero, 2) + zeri(quante, 2);
    if (!m_imp.descrTotali) return n + QStringLiteral("00") + importo9(importo);
    const QString descrizione = QString::fromLatin1(nome);
    return n + zeri(descrizione.size(), 2) + descrizione + importo9(importo);
}

int32_t CUSTOM_IP::AnnullaDocumento(QDateTime& DataSco, int16_t& NumSco, int16_t& NumChiusura, Currency& Importo,
                                    QString& LocMatricola, QString&) {
    return CustomRt::AnnullaDocumento(DataSco, NumSco, NumChiusura, Importo, LocMatricola);
}

int32_t CUSTOM_IP::InviaAperturaPraticaReso(QDateTime& DataSco, int16_t& NumSco, int16_t& NumChiusura,
                                            QString& LocMatricola, QString&) {
    return CustomRt::InviaAperturaPraticaReso(DataSco, NumSco, NumChiusura, LocMatricola);
}

QVariant CUSTOM_IP::AnnullaDocumentoSpeciale(QDateTime& DataSco, QString& Valore, QString&) {
    return documentoSpeciale(u'A', DataSco, Valore);
}

QVariant CUSTOM_IP::InviaAperturaPraticaResoSpeciale(QDateTime& DataSco, QString& Valore, QString&) {
    return documentoSpeciale(u'R', DataSco, Valore);
}

} // namespace bn
