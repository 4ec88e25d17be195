#pragma once

#include "register/drivers/common/SocketLink.h"
#include "register/drivers/rch/RCH_PRINTF.h"

namespace bn {

// The RCH printf printer on the network (model 41): the same frames and
// replies over a TCP connection opened when a command needs it. A NAK is
// answered at once, each reply wait has its own window, and the printer
// opens its receipts without the key and header commands. Settings: section
// [41] of TILLBOX2.INI, TIME_OUT and MAXTEXTLEN from [34].
class RCH_PRINTF_ETH : public RCH_PRINTF {
public:
    RCH_PRINTF_ETH();
    ~RCH_PRINTF_ETH() override;

    const driver::SocketLink& socket() const { return m_socket; }

    // Connection waits, in milliseconds.
    static constexpr int kAttesaChiusura = 1000;
    static constexpr int kAttesaConnessione = 5000;

protected:
    void scrivi(const QByteArray& byte) override;
    QByteArray leggi() override;
    void attendi(int ms, bool eventi) override;
    int32_t preparaLinea() override;
    QString nomeLinea() const override { return QStringLiteral("TCP"); }
    double pausaDopoNak() const override { return 0; }
    bool finestraPerAttesa() const override { return true; }
    bool chiaveAllApertura() const override { return false; }
    QStringView codiceBuoni() const override { return u"TK"; }
    QString testoOmaggio() const override { return QStringLiteral("OMAGGIO ") + m_descrizioneUltimaRiga; }

private:
    driver::SocketLink m_socket;
};

} // namespace bn
