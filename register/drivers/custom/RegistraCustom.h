#pragma once

namespace bn {

// Binds the Custom RT drivers to their models: 40 (serial) and 27 (network).
void RegistraDriverCustom();

} // namespace bn
