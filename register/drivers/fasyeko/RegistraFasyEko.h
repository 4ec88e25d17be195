#pragma once

namespace bn {

// Binds the polled registers: FASY EKO to model 14, ER400 SMART to model 7.
void RegistraDriverFasyEko();

} // namespace bn
