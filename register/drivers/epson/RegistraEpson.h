#pragma once

namespace bn {

// Binds the Epson FP driver to its model, 25.
void RegistraDriverEpson();

} // namespace bn
