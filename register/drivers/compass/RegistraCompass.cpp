/*
 * Registers a factory under number 13 that builds a new COMPASS at each call.
 */
#include "register/drivers/compass/RegistraCompass.h"

#include "register/ModelTable.h"
#include "register/drivers/compass/COMPASS.h"

namespace bn {

void RegistraDriverCompass() {
    RegistraDriver(13, [] { return std::unique_ptr<Base>(std::make_unique<COMPASS>()); });
}

} // namespace bn
