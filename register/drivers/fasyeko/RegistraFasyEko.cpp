/*
 * Hands RegistraDriver one factory for model 7 and one for model 14, each building a new driver on
 * every call.
 */
#include "register/drivers/fasyeko/RegistraFasyEko.h"

#include "register/ModelTable.h"
#include "register/drivers/fasyeko/ER400SMART.h"
#include "register/drivers/fasyeko/FASY_EKO.h"

namespace bn {

void RegistraDriverFasyEko() {
    RegistraDriver(7, [] { return std::unique_ptr<Base>(std::make_unique<ER400SMART>()); });
    RegistraDriver(14, [] { return std::unique_ptr<Base>(std::make_unique<FASY_EKO>()); });
}

} // namespace bn
