#pragma once

#include <QString>
#include <cstdint>

namespace bn {

// Small rules of the grid and list print dialog.

// A margin box's text after leaving it: the number read from its start
// (blanks ignored, "." as decimal point, 0 when it does not start with one)
// in plain form: "07" gives "7", "5x" "5", "x" and "" give "0".
QString normalizzaMargine(const QString& text);

// The margin in centimetres that a margin box's millimetres give.
float margineCm(const QString& text);

// The default extension of an export: ".csv" for format 3, ".htm" for 4,
// ".txt" for any other.
QString estensioneEsportazione(int32_t format);

// The export file name: the default extension is appended unless the name's
// last four characters already are that extension (any letter case).
QString nomeEsportazione(const QString& name, int32_t format);

} // namespace bn
