#pragma once

namespace bn {

// Binds model 30 to the Epson web-service driver.
void RegistraDriverEpsonWeb();

} // namespace bn
