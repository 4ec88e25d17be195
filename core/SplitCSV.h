#pragma once

#include <QStringList>

namespace bn {

// Splits one line of comma-separated values with double-quoted fields: at
// least one field, in line order. A field is trimmed of blanks; a field
// written in quotes loses them and its doubled quotes become single ones,
// while a field that does not begin with a single quote keeps its text
// ("" stays ""). A line of more than 32,767 characters raises run-time
// error 6, as the positions are 16-bit.
QStringList SplitCSV(const QString& line);

} // namespace bn
