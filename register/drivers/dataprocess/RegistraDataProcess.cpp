/*
 * Supplies the factory for model 5, which builds a new driver at each call.
 */
#include "register/drivers/dataprocess/RegistraDataProcess.h"

#include "register/ModelTable.h"
#include "register/drivers/dataprocess/DATAPROCESS.h"

namespace bn {

void RegistraDriverDataProcess() {
    RegistraDriver(5, [] { return std::unique_ptr<Base>(std::make_unique<DATAPROCESS>()); });
}

} // namespace bn
