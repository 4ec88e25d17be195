#include "register/drivers/micrelec/clsMicrelec_Edipos_LAN.h"

#include "base/Cp1252.h"
#include "base/SystemMessageBox.h"
#include "register/RegisterConfig.h"
#include "register/drivers/common/Attese.h"

#include <QCoreApplication>
#include <algorithm>

namespace bn {

using namespace micrelec;

namespace {
// The printer's usual answer time; a reply not complete by then is awaited
// up to the TIMEOUT setting.
constexpr float kAttesaBreve = 0.4f;
constexpr int kPollMs = 20;
} // namespace

clsMicrelec_Edipos_LAN::clsMicrelec_Edipos_LAN() : MicrelecDriver(42) {
    m_resync = iniNumero("RESYNC", "0") != 0;
    m_socket.setMaxReadIdleMs(iniNumero("MAXREADIDLEMS", "5000"));
    leggiImpostazioni();
}

clsMicrelec_Edipos_LAN::~clsMicrelec_Edipos_LAN() = default;

int32_t clsMicrelec_Edipos_LAN::SendComando(const QString& comando, bool) {
    log(QStringLiteral("Inizio invio comando"));
    log(QStringLiteral("Pacchetto di comando:") + comando);
    azzeraStato();
    const QByteArray p = pacchetto(comando);
    if (m_resync) m_socket.chiudi(1000);
    if (!m_socket.connesso()) {
        m_socket.chiudi(1000);
        if (!m_socket.connetti(gIPRDC, gPortIPRDC, 5000)) {
            (void)m_socket.ultimoErrore();
            return 2;
        }
        QCoreApplication::processEvents();
    }
    while (m_socket.datiDisponibili())
        m_socket.ricevi();

    const float attesa = std::max(kAttesaBreve, static_cast<float>(m_imp.timeout));
    int32_t esito = rdc::TimeOut;
    for (int tentativo = 0; tentativo <= m_imp.maxRetry; ++tentativo) {
        QByteArray rx;
        log(QStringLiteral("Invio pacchetto"));
        dump(p);
        if (!m_socket.invia(p)) {
            m_socket.chiudi(0);
            return rdc::Fallito;
        }
        const float inizio = driver::inizioAttesa();
        while (!rx.contains(ETX) && rx.size() <= kLunghezzaMassima) {
            if (m_socket.attendiDati(driver::quantoAttesa(kPollMs), false)) rx += m_socket.ricevi();
            if (rx.contains(ETX)) break;
            if (!m_socket.connesso() && !m_socket.datiDisponibili()) break;
            if (TimeoutScaduto(inizio, attesa)) break;
        }
        if (!rx.contains(ETX)) {
            // Silence is no answer; closing drops a late reply, so it never
            // counts for the next command.
            const bool perso = !m_socket.connesso();
            log(QStringLiteral("Timeout"));
            m_socket.chiudi(0);
            return perso ? rdc::Fallito : rdc::TimeOut;
        }
        rx.truncate(rx.indexOf(ETX) + 1);
        log(QStringLiteral("Status: ") + fromCp1252(rx));
        dump(rx);
        if (rx.size() > 9) log(QStringLiteral("LEN: ") + QString::number(rx.size()));
        applica(decodifica(rx, false));
        if (m_occupato) {
            AttesaRegCassa(100);
            m_occupato = false;
        }
        if (m_carta) {
            if (!f_silent) {
                // Told to the operator; not carried out, so never a done.
                MsgBoxSistema(QStringLiteral("Verificare carta"), mb::OKOnly);
                return kFineCarta;
            }
            esito = kFineCarta;
            continue;
        }
        if (m_errore) {
            log(QStringLiteral("In ERROR"));
            AttesaRegCassa(m_imp.delayOnBusy);
            continue;
        }
        return rdc::Fatto;
    }
    return esito;
}

} // namespace bn
