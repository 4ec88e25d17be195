#pragma once

// Code 128 as the barcode fonts of the labels and the loyalty card draw it:
// each symbol value v is one character, v + 32 for 0 to 94 (194 for a 0 in
// the data or the check), v + 100 for 95 to 106 (Start A 203, Start B 204,
// Start C 205, Stop 206). One encoder for every print of the program.

#include <QList>
#include <QString>

namespace bn {

// Set B: Start B, the text (blanks as character 194), the check character,
// Stop and a blank. The caller's text is trimmed of blanks in place.
QString Code128b(QString& DataToEncode);

// Set C of the text's digits (the caller's text becomes the digit string,
// with a "0" in front when their number is odd). ReturnType 0 gives the font
// string (Start C, a character a pair of digits, check, Stop, a blank), 1 the
// digit string followed by the check value, 2 a blank and the check value,
// any other the empty text.
QString Code128c(QString& DataToEncode, int ReturnType);

// The symbol values of a font string from the encoders (a final blank after
// the Stop is no symbol). Empty when a character is none of the layout's.
QList<int> simboliFontCode128(const QString& font);

// The symbol values of the set B barcode of the text: 104, one per character,
// the check value, 106.
QList<int> simboliCode128b(const QString& testo);

// The bars of a symbol sequence, module by module ('1' bar, '0' space), with
// the stop's final bar; values outside 0 to 106 are left out.
QString moduliCode128(const QList<int>& simboli);

} // namespace bn
