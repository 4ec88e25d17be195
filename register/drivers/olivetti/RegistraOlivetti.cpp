/*
 * Binds each model number to a factory lambda, so a driver object is built when its factory is
 * called, not at registration.
 */
#include "register/drivers/olivetti/RegistraOlivetti.h"

#include "register/ModelTable.h"
#include "register/drivers/olivetti/OLIVETTIELA16.h"
#include "register/drivers/olivetti/OLIVETTIELA20.h"
#include "register/drivers/olivetti/OLIVETTIELAGES10.h"
#include "register/drivers/olivetti/OLIVETTIELAGESRT.h"
#include "register/drivers/olivetti/OLIVETTIELAGESRT_IP.h"

namespace bn {

void RegistraDriverOlivetti() {
    // The explicit std::unique_ptr<Base> gives each lambda the same return type, although
    // make_unique yields a pointer to the concrete driver.
    RegistraDriver(9, [] { return std::unique_ptr<Base>(std::make_unique<OLIVETTIELA16>()); });
    RegistraDriver(15, [] { return std::unique_ptr<Base>(std::make_unique<OLIVETTIELA20>()); });
    RegistraDriver(16, [] { return std::unique_ptr<Base>(std::make_unique<OLIVETTIELAGES10>()); });
    RegistraDriver(35, [] { return std::unique_ptr<Base>(std::make_unique<OLIVETTIELAGESRT>()); });
    RegistraDriver(36, [] { return std::unique_ptr<Base>(std::make_unique<OLIVETTIELAGESRT_IP>()); });
}

} // namespace bn
