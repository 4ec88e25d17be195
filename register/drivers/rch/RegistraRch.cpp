#include "register/drivers/rch/RegistraRch.h"

#include "register/ModelTable.h"
#include "register/drivers/rch/RCH_PRINTF.h"
#include "register/drivers/rch/RCH_PRINTF_ETH.h"

namespace bn {

void RegistraDriverRch() {
    RegistraDriver(34, [] { return std::unique_ptr<Base>(std::make_unique<RCH_PRINTF>()); });
    RegistraDriver(41, [] { return std::unique_ptr<Base>(std::make_unique<RCH_PRINTF_ETH>()); });
}

} // namespace bn
