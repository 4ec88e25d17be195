/*
 * Hands over one factory for each model number; a factory builds a new driver when it is called,
 * so registering creates no driver.
 */
#include "register/drivers/micrelec/RegistraMicrelec.h"

#include "register/ModelTable.h"
#include "register/drivers/micrelec/clsMicrelec_Edipos_2_0.h"
#include "register/drivers/micrelec/clsMicrelec_Edipos_LAN.h"

namespace bn {

void RegistraDriverMicrelec() {
    RegistraDriver(26, [] { return std::unique_ptr<Base>(std::make_unique<clsMicrelec_Edipos_2_0>()); });
    RegistraDriver(42, [] { return std::unique_ptr<Base>(std::make_unique<clsMicrelec_Edipos_LAN>()); });
}

} // namespace bn
