/*
 * Ties model 23 to a factory that makes a new MACCHI_S750 per call.
 */
#include "register/drivers/macchi/RegistraMacchi.h"

#include "register/ModelTable.h"
#include "register/drivers/macchi/MACCHI_S750.h"

namespace bn {

void RegistraDriverMacchi() {
    RegistraDriver(23, [] { return std::unique_ptr<Base>(std::make_unique<MACCHI_S750>()); });
}

} // namespace bn
