#pragma once

namespace bn {

// Binds the SFERA register to model 8.
void RegistraDriverSfera();

} // namespace bn
