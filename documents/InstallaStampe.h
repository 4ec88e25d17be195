#pragma once

#include <QString>

namespace bn {

// Puts the print windows behind the document prints of core/StampeDocumenti.
// Each window is made once and reused, as callers expect.
void InstallaStampeDocumenti();

// Copies the sample definitions shipped with the program (fattsco.mod,
// notacredito.mod, DDT.mod, buonoreso.mod) into the data folder where no file
// of that name is (in any letter case); a shop's own definitions are kept.
// True when something was copied.
bool InstallaModelliStampa(const QString& dataPath);

} // namespace bn
