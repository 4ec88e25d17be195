#pragma once

namespace bn {

// Binds the Italiana Macchi S750 to model 23.
void RegistraDriverMacchi();

} // namespace bn
