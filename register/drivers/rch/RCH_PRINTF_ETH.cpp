/*
 * Puts the command exchange inherited from RCH_PRINTF on one TCP connection, which preparaLinea
 * opens on demand and the other overrides write to, read from and wait on.
 */
#include "register/drivers/rch/RCH_PRINTF_ETH.h"

#include "register/RegisterConfig.h"
#include "register/drivers/common/Attese.h"

#include <QCoreApplication>

namespace bn {

RCH_PRINTF_ETH::RCH_PRINTF_ETH() : RCH_PRINTF(41) {
    m_socket.setMaxReadIdleMs(iniNumero("MAXREADIDLEMS", "5000"));
    leggiImpostazioni(QStringLiteral("34"), "2", "40");
}

RCH_PRINTF_ETH::~RCH_PRINTF_ETH() = default;

int32_t RCH_PRINTF_ETH::preparaLinea() {
    // An open connection is reused; otherwise the old socket is closed before connecting, and a
    // failed connect gives the command result 2.
    if (m_socket.connesso()) return rdc::Fatto;
    m_socket.chiudi(kAttesaChiusura);
    if (!m_socket.connetti(gIPRDC, gPortIPRDC, kAttesaConnessione)) {
        log(QStringLiteral("Connessione: ") + m_socket.ultimoErrore());
        return 2;
    }
    QCoreApplication::processEvents();
    return rdc::Fatto;
}

void RCH_PRINTF_ETH::scrivi(const QByteArray& byte) {
    m_socket.invia(byte);
}

QByteArray RCH_PRINTF_ETH::leggi() {
    return m_socket.datiDisponibili() ? m_socket.ricevi() : QByteArray();
}

void RCH_PRINTF_ETH::attendi(int ms, bool eventi) {
    m_socket.attendiDati(driver::quantoAttesa(ms), eventi);
}

} // namespace bn
