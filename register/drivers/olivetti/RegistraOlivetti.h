#pragma once

namespace bn {

// Binds the Olivetti ELA drivers to their models (9: ELA 1.6, 15: ELA 2.0,
// 16: ELA GES).
void RegistraDriverOlivetti();

} // namespace bn
