#pragma once

namespace bn {

// Binds the RCH models to their driver classes in the model table.
void RegistraDriverRch();

} // namespace bn
