#pragma once

namespace bn {

// Binds the DATAPROCESS printer to model 5.
void RegistraDriverDataProcess();

} // namespace bn
