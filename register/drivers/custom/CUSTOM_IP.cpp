/*
 * Carries the Custom printer's frames over a TCP socket, in place of a serial port. scambio makes
 * sure of a connection, sends the frame, then polls the socket until an answer framed by STX and
 * ETX is complete, leaving it in m_bufferRx. The remaining methods shape lottery and payment data
 * for this model or pass documents on to CustomRt.
 */
#include "register/drivers/custom/CUSTOM_IP.h"

#include "register/drivers/custom/CustomProtocol.h"

#include "base/Clock.h"
#include "register/RegisterConfig.h"

#include <QCoreApplication>

namespace bn {

using namespace custom;

namespace {
constexpr int kAttesaConnessioneMs = 5000;
constexpr int kAttesaChiusuraMs = 1000;
} // namespace

CUSTOM_IP::CUSTOM_IP() : CustomRt(27) {
    leggiImpostazioni(true);
    // A failed connection is no error here: scambio tries again at the first command.
    if (connetti()) AttesaRegCassa(20);
}

CUSTOM_IP::~CUSTOM_IP() {
    m_socket.chiudi(kAttesaChiusuraMs);
}

bool CUSTOM_IP::connetti() {
    if (gIPRDC.trimmed().isEmpty()) return false;
    if (!m_socket.connetti(gIPRDC.trimmed(), gPortIPRDC, kAttesaConnessioneMs)) return false;
    // Never set back to false; whether the link is up now is asked of m_socket.
    m_connesso = true;
    return true;
}

int32_t CUSTOM_IP::scambio(const QByteArray& frame, bool attendiRisposta) {
    // With resync on, every exchange starts on a new connection.
    if (m_imp.resync) m_socket.chiudi(kAttesaChiusuraMs);
    if (!m_socket.connesso()) {
        m_socket.chiudi(kAttesaChiusuraMs);
        if (!connetti()) return 2;
        QCoreApplication::processEvents();
    }
    // Bytes left from an earlier exchange are read and dropped, so they cannot pass for this
    // answer.
    m_socket.ricevi();
    m_bufferRx.clear();

    for (int n = 0; n <= m_imp.maxretry; ++n) {
        m_statoLink = 1;
        log(QStringLiteral("invio..."));
        dump(frame);
        m_socket.invia(frame);
        AttesaRegCassa(20);
        const float inizio = inizioAttesa();
        while (!TimeoutScaduto(inizio, m_imp.timout)) {
            if (m_socket.datiDisponibili()) {
                m_bufferRx += m_socket.ricevi();
                if (m_bufferRx.contains(NAK)) {
                    // The frame goes again only when this attempt's time is up.
                    m_bufferRx.clear();
                    AttesaRegCassa(m_imp.intermsgdelay);
                    continue;
                }
                const int ack = m_bufferRx.indexOf(ACK);
                if (ack >= 0) {
                    // What follows the ACK stays in the buffer, as the answer may arrive in the
                    // same read or in later ones.
                    m_bufferRx.remove(0, ack + 1);
                    m_socket.invia(QByteArray(1, ACK));
                    if (!attendiRisposta) return rdc::Fatto;
                }
                const int stx = m_bufferRx.indexOf(STX);
                // ETX is searched from STX onward, so a stray one before the start is skipped.
                // With STX at 1 and ETX at 4, four bytes are kept, both marks included.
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
            m_socket.attendiDati(10, true);
        }
        log(QStringLiteral("Timeout su tentativo invio n. ") + QString::number(n));
    }
    log(QStringLiteral("Errore di timeout ed esauriti retry"));
    return rdc::TimeOut;
}

QString CUSTOM_IP::datiLotteria(const QString& codice) const {
    // "08" is the length of the code that follows, so the code must be brought to exactly 8
    // characters.
    return QStringLiteral("08") + tagliaPad(codice, 8);
}

QString CUSTOM_IP::datiPagamento(int16_t numero, int16_t quante, Currency importo, const char* nome) const {
    // Number 4, count 1 and name "Bancomat" give "040108Bancomat" and the amount; without
    // descriptions the length is "00" and no name follows.
    const QString n = zeri(numero, 2) + zeri(quante, 2);
    if (!m_imp.descrTotali) return n + QStringLiteral("00") + importo9(importo);
    const QString descrizione = QString::fromLatin1(nome);
    return n + zeri(descrizione.size(), 2) + descrizione + importo9(importo);
}

int32_t CUSTOM_IP::AnnullaDocumento(QDateTime& DataSco, int16_t& NumSco, int16_t& NumChiusura, Currency& Importo,
                                    QString& LocMatricola, QString&) {
    // The lottery code is not used; the void is the same as without it.
    return CustomRt::AnnullaDocumento(DataSco, NumSco, NumChiusura, Importo, LocMatricola);
}

int32_t CUSTOM_IP::InviaAperturaPraticaReso(QDateTime& DataSco, int16_t& NumSco, int16_t& NumChiusura,
                                            QString& LocMatricola, QString&) {
    return CustomRt::InviaAperturaPraticaReso(DataSco, NumSco, NumChiusura, LocMatricola);
}

QVariant CUSTOM_IP::AnnullaDocumentoSpeciale(QDateTime& DataSco, QString& Valore, QString&) {
    // Voids and returns share one routine and differ only in this letter, 'A' or 'R'.
    return documentoSpeciale(u'A', DataSco, Valore);
}

QVariant CUSTOM_IP::InviaAperturaPraticaResoSpeciale(QDateTime& DataSco, QString& Valore, QString&) {
    return documentoSpeciale(u'R', DataSco, Valore);
}

} // namespace bn
