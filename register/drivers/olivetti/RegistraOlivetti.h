#pragma once

namespace bn {

// Binds the Olivetti ELA drivers to their models (9: ELA 1.6, 15: ELA 2.0,
// 16: ELA GES) and the RT registers (35: serial, 36: TCP).
void RegistraDriverOlivetti();

} // namespace bn
