#include "register/drivers/rch/RCH_PRINTF_ETH.h"

#include "register/RegisterConfig.h"
#include "register/drivers/common/Attese.h"

#include <QCoreApplication>

namespace bn {

namespace {
const QString kSezioneSeriale = QStringLiteral("34");

int32_t numeroSeriale(const char* key, const char* def) {
    try {
        return numeroIni(IniRegCassa(QString::fromLatin1(key), QString::fromLatin1(def), kSezioneSeriale));
    } catch (const std::exception&) {
        return numeroIni(QString::fromLatin1(def));
    }
}
} // namespace

RCH_PRINTF_ETH::RCH_PRINTF_ETH() : RCH_PRINTF(41) {
    m_socket.setMaxReadIdleMs(iniNumero("MAXREADIDLEMS", "5000"));
    m_imp.interPktDelay = static_cast<int16_t>(std::max(2, iniNumero("INTER_PKT_DELAY", "2")));
    m_imp.interMsgDelay = static_cast<int16_t>(std::max(2, iniNumero("INTER_MSG_DELAY", "2")));
    leggiDebug();
    m_imp.cleanLevel = static_cast<int16_t>(iniNumero("CLEAN_CHARS_LEVEL", "9"));
    m_imp.toUpper = iniNumero("TO_UPPER", "1") != 0;
    m_imp.timeOut = static_cast<int16_t>(numeroSeriale("TIME_OUT", "2"));
    const int32_t larghezza = numeroSeriale("MAXTEXTLEN", "40");
    gMAXTEXTLEN = static_cast<int16_t>(larghezza < 0 ? 20 : larghezza);
    m_imp.extendTotal = static_cast<int16_t>(std::min(9, iniNumero("EXTEND_TOTAL", "9")));
    m_matricola = QStringLiteral("-----------");
    MappaTotalizzatori(41, mappaTotali());
}

RCH_PRINTF_ETH::~RCH_PRINTF_ETH() = default;

int32_t RCH_PRINTF_ETH::preparaLinea() {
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
