#pragma once

namespace bn {

// Binds models 26 (serial) and 42 (network) to the Micrelec drivers.
void RegistraDriverMicrelec();

} // namespace bn
