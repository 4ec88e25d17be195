#pragma once

#include <QString>

namespace bn {

// Puts the print windows behind the document prints of core/StampeDocumenti.
// Each window is made once and reused, as callers expect.
void InstallaStampeDocumenti();

} // namespace bn
