/*
 * Ties model 998 to a factory that makes a new ESCPOS on each call.
 */
#include "register/drivers/escpos/RegistraEscPos.h"

#include "register/ModelTable.h"
#include "register/drivers/escpos/ESCPOS.h"

namespace bn {

void RegistraDriverEscPos() {
    RegistraDriver(998, [] { return std::unique_ptr<Base>(std::make_unique<ESCPOS>()); });
}

} // namespace bn
