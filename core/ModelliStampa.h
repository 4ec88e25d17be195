#pragma once

#include <QString>

namespace bn {

// Where the report definitions shipped with the program are kept: each area
// that prints through a definition adds its files to the program's
// resources under this folder.
inline constexpr char kCartellaModelliStampa[] = ":/modelli";

// Copies every shipped definition into the data folder where no file of
// that name is (in any letter case), readable by the user only; a shop's
// own definitions are kept. True when something was copied.
bool InstallaModelliStampa(const QString& dataPath);

} // namespace bn
