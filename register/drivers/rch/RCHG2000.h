#pragma once

#include "register/drivers/rch/RCH_MIZAR.h"

namespace bn {

// The RCH G2000 register (model 4): the Mizar's commands on another keyboard
// layout. Amounts always as whole cents, quantities and percentages in their
// shortest form; no settings and no debug log; no busy probe, no keyboard
// lock, and a register that keeps answering busy ends the exchange with 60.
class RCHG2000 : public RCH_MIZAR {
public:
    RCHG2000();
    ~RCHG2000() override;

protected:
    bool occupatoSeH() const override { return false; }
    int32_t esitoOccupato() const override { return rdc::TimeOut; }
};

} // namespace bn
