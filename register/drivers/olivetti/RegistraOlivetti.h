#pragma once

namespace bn {

// Binds the Olivetti ELA drivers to their models (16: ELA GES).
void RegistraDriverOlivetti();

} // namespace bn
