#pragma once

namespace bn {

// Binds the polled registers: FASY EKO to model 14.
void RegistraDriverFasyEko();

} // namespace bn
