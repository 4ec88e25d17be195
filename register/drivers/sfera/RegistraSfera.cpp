/*
 * Registers one factory under model 8; each call builds a new driver.
 */
#include "register/drivers/sfera/RegistraSfera.h"

#include "register/ModelTable.h"
#include "register/drivers/sfera/SFERA.h"

namespace bn {

void RegistraDriverSfera() {
    RegistraDriver(8, [] { return std::unique_ptr<Base>(std::make_unique<SFERA>()); });
}

} // namespace bn
