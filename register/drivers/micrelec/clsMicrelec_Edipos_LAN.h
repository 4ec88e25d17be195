#pragma once

#include "register/drivers/common/SocketLink.h"
#include "register/drivers/micrelec/MicrelecDriver.h"

namespace bn {

// The Micrelec RT printer over TCP (model 42), at gIPRDC:gPortIPRDC: the
// commands of the serial model without framing, one packet and its reply.
// It voids and refunds only its own documents. Settings: section [42].
class clsMicrelec_Edipos_LAN : public MicrelecDriver {
public:
    clsMicrelec_Edipos_LAN();
    ~clsMicrelec_Edipos_LAN() override;

    bool resync() const { return m_resync; }
    driver::SocketLink& socket() { return m_socket; }

protected:
    int32_t SendComando(const QString& comando, bool attendiRisposta) override;
    bool soloDocumentiPropri() const override { return true; }
    bool matricolaNelResoProprio() const override { return true; }

private:
    driver::SocketLink m_socket;
    bool m_resync = false;
};

} // namespace bn
