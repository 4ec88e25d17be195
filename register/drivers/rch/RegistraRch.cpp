/*
 * Fills the model table with five RCH drivers, each under its own model number. Every entry is a
 * lambda that builds a new driver when called and hands it over as a unique_ptr to Base, so the
 * caller owns it.
 */
#include "register/drivers/rch/RegistraRch.h"

#include "register/ModelTable.h"
#include "register/drivers/rch/RCHG2000.h"
#include "register/drivers/rch/RCH_MIZAR.h"
#include "register/drivers/rch/RCH_ONDA.h"
#include "register/drivers/rch/RCH_PRINTF.h"
#include "register/drivers/rch/RCH_PRINTF_ETH.h"

namespace bn {

void RegistraDriverRch() {
    RegistraDriver(34, [] { return std::unique_ptr<Base>(std::make_unique<RCH_PRINTF>()); });
    RegistraDriver(22, [] { return std::unique_ptr<Base>(std::make_unique<RCH_ONDA>()); });
    RegistraDriver(18, [] { return std::unique_ptr<Base>(std::make_unique<RCH_MIZAR>()); });
    RegistraDriver(4, [] { return std::unique_ptr<Base>(std::make_unique<RCHG2000>()); });
    RegistraDriver(41, [] { return std::unique_ptr<Base>(std::make_unique<RCH_PRINTF_ETH>()); });
}

} // namespace bn
