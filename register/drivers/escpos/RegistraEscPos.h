#pragma once

namespace bn {

// Binds the ESC/POS receipt printer to model 998.
void RegistraDriverEscPos();

} // namespace bn
