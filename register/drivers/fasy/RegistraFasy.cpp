/*
 * Hands RegistraDriver a factory for model 12 that builds a new FASY on each call.
 */
#include "register/drivers/fasy/RegistraFasy.h"

#include "register/ModelTable.h"
#include "register/drivers/fasy/FASY.h"

namespace bn {

void RegistraDriverFasy() {
    RegistraDriver(12, [] { return std::unique_ptr<Base>(std::make_unique<FASY>()); });
}

} // namespace bn
