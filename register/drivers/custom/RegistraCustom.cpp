/*
 * Supplies two factories, for models 40 and 27, each of which builds a new driver object that the
 * caller owns.
 */
#include "register/drivers/custom/RegistraCustom.h"

#include "register/ModelTable.h"
#include "register/drivers/custom/CUSTOM_IP.h"
#include "register/drivers/custom/CUSTOM_RT_RS232.h"

namespace bn {

void RegistraDriverCustom() {
    RegistraDriver(40, [] { return std::unique_ptr<Base>(std::make_unique<CUSTOM_RT_RS232>()); });
    RegistraDriver(27, [] { return std::unique_ptr<Base>(std::make_unique<CUSTOM_IP>()); });
}

} // namespace bn
