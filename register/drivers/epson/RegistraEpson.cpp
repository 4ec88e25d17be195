/*
 * Registers a factory for model 25 that builds a new clsEpsonFP per call.
 */
#include "register/drivers/epson/RegistraEpson.h"

#include "register/ModelTable.h"
#include "register/drivers/epson/clsEpsonFP.h"

namespace bn {

void RegistraDriverEpson() {
    RegistraDriver(25, [] { return std::unique_ptr<Base>(std::make_unique<clsEpsonFP>()); });
}

} // namespace bn
