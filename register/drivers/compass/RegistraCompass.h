#pragma once

namespace bn {

// Binds the COMPASS printer to model 13.
void RegistraDriverCompass();

} // namespace bn
