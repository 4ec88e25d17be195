#pragma once

namespace bn {

// Binds the FASY register to model 12.
void RegistraDriverFasy();

} // namespace bn
