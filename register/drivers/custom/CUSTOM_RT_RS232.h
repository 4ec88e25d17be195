#pragma once

#include "register/drivers/custom/CustomRt.h"

namespace bn {

// The Custom RT printer on a serial line (model 40), on the port control
// the front lends it. Settings: section [40] of TILLBOX2.INI.
class CUSTOM_RT_RS232 : public CustomRt {
public:
    CUSTOM_RT_RS232();
    ~CUSTOM_RT_RS232() override;

protected:
    int32_t scambio(const QByteArray& frame, bool attendiRisposta) override;
    int32_t codiceValoreNonValido() const override { return 10; }

private:
    SerialControl& porta();
    void svuota();
};

} // namespace bn
