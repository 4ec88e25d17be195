/*
 * Registers under model 30 a factory that builds a new EPSON_MATE_WEB on each call.
 */
#include "register/drivers/epson_web/RegistraEpsonWeb.h"

#include "register/ModelTable.h"
#include "register/drivers/epson_web/EPSON_MATE_WEB.h"

namespace bn {

void RegistraDriverEpsonWeb() {
    RegistraDriver(30, [] { return std::unique_ptr<Base>(std::make_unique<EPSON_MATE_WEB>()); });
}

} // namespace bn
