/*
 * Carries one command frame to a printer on a serial port and brings its answer back. An exchange
 * first empties the line, sends the frame until the printer acknowledges it, then gathers bytes up
 * to an ETX. The answer cut out by estraiRisposta is left in m_bufferRx, where the base class
 * reads it by position. m_statoLink follows the progress of the exchange, and the return value
 * tells done, failed or timed out.
 */
#include "register/drivers/custom/CUSTOM_RT_RS232.h"

#include "register/drivers/custom/CustomProtocol.h"

#include "base/Clock.h"
#include "register/RegisterConfig.h"
#include "register/SerialControl.h"


namespace bn {

using namespace custom;

namespace {
// A line that never stops sending is drained this many reads at most.
constexpr int kLettureSvuotamento = 1000;
} // namespace

CUSTOM_RT_RS232::CUSTOM_RT_RS232() : CustomRt(40) {
    leggiImpostazioni(false);
}

CUSTOM_RT_RS232::~CUSTOM_RT_RS232() = default;

// Throws instead of handing back null, so callers can use the reference without a check.
SerialControl& CUSTOM_RT_RS232::porta() {
    SerialControl* p = CommObj();
    if (!p) throw RuntimeError::standard(err::ObjectNotSet);
    return *p;
}

void CUSTOM_RT_RS232::svuota() {
    SerialControl& p = porta();
    for (int i = 0; i < kLettureSvuotamento; ++i) {
        p.Input();
        if (p.InBufferCount() == 0) break;
    }
}

int32_t CUSTOM_RT_RS232::scambio(const QByteArray& frame, bool attendiRisposta) {
    SerialControl& p = porta();
    m_statoLink = 1;
    svuota();
    m_bufferRx.clear();

    // One start time bounds the whole sending phase, repetitions included.
    const float inizio = inizioAttesa();
    bool ack = false;
    // The first send is not counted as a repetition: with maxretry 3 the frame goes out at most
    // four times.
    for (int n = 0; n <= m_imp.maxretry && !ack; ++n) {
        m_statoLink = 1;
        log(QStringLiteral("invio..."));
        dump(frame);
        p.Output(frame);
        AttesaRegCassa(m_imp.delayrs232);
        for (;;) {
            const QByteArray arrivato = p.Input();
            if (!arrivato.isEmpty()) m_bufferRx = arrivato;
            if (TimeoutScaduto(inizio, m_imp.timout)) return rdc::TimeOut;
            if (arrivato.isEmpty()) {
                p.AttendiDati(10);
                continue;
            }
            // An ACK may arrive together with the first bytes of the answer. They stay in
            // m_bufferRx, and the answer phase appends to them.
            if (m_bufferRx.at(0) == ACK) {
                m_statoLink = 3;
                ack = true;
                break;
            }
            if (m_bufferRx.at(0) == NAK) {
                // Reads on until a read comes back empty, so that leftovers of the refusal are not
                // taken for the reply to the next send.
                for (int i = 0; i < kLettureSvuotamento; ++i) {
                    AttesaRegCassa(m_imp.delayrs232);
                    if (p.Input().isEmpty()) break;
                }
                log(QStringLiteral("Ricevuto NAK: ripeto invio n. ") + QString::number(n));
                p.Output(QByteArray(1, ACK));
                break;
            }
            m_statoLink = 7;
            log(QStringLiteral("ricevuto:"));
            dump(m_bufferRx);
            gUltimoErroreRDC = QStringLiteral("Ricevuti da ECR caratteri anomali");
        }
    }
    if (m_statoLink == 1) {
        log(QStringLiteral("Superato Max num. tentativi"));
        gUltimoErroreRDC = QStringLiteral("Superato il massimo numero di tentativi");
        return rdc::Fallito;
    }
    if (ack && !attendiRisposta) {
        p.Output(QByteArray(1, ACK));
        log(QStringLiteral("Ok"));
        return rdc::Fatto;
    }

    m_statoLink = 5;
    for (int m = 0; m <= m_imp.maxretry; ++m) {
        const float inizioRisposta = inizioAttesa();
        while (!m_bufferRx.contains(ETX) && m_bufferRx.size() <= kRispostaMassima) {
            if (TimeoutScaduto(inizioRisposta, m_imp.timout)) {
                log(QStringLiteral("Timeout"));
                return rdc::TimeOut;
            }
            const QByteArray arrivato = p.Input();
            if (arrivato.isEmpty())
                p.AttendiDati(10);
            else
                m_bufferRx += arrivato;
        }
        m_statoLink = 6;
        log(QStringLiteral("Ok"));
        dump(m_bufferRx);
        const std::optional<QByteArray> risposta = estraiRisposta(m_bufferRx);
        if (!risposta) {
            // Refused: the printer sends its answer again.
            p.Output(QByteArray(1, NAK));
            // The old ETX has to go, or the wait for the repeated answer would end at once on the
            // refused bytes.
            m_bufferRx.clear();
            continue;
        }
        p.Output(QByteArray(1, ACK));
        // From here position 1 of the buffer is the STX, which the positions used by risposta()
        // count on.
        m_bufferRx = *risposta;
        return rdc::Fatto;
    }
    log(QStringLiteral("Errore di timeout ed esauriti retry"));
    return rdc::TimeOut;
}

} // namespace bn
