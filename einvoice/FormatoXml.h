#pragma once

#include <QString>

#include <cstdint>

namespace bn::fe {

// The value forms of the invoice file.

// The text escaped for the file: & > < " ' and the right single quotation
// mark become entities, every character whose Windows-1252 code is above 156
// (except 159) becomes "&#code;"; nothing else changes.
QString CleanForXML(const QString& Testo);

// The number rounded in decimal arithmetic (15 significant digits, then half
// away from zero) to exactly Decimals decimals, "." as separator, no
// grouping. A value that rounds to zero has no sign.
QString FormatDenaro(double Value, int32_t Decimals);

// The progressive after the given one: 36 symbols a position, digits before
// letters, the carry dropped past the first character (ZZZZZ -> 00000).
// Upper-cased first; a character other than a digit or letter becomes 0.
QString IncrementaProgressivo(const QString& valore);

// What every written value goes through first: C0 control characters are
// dropped (TAB, CR and LF become blanks), and the Windows-1252 characters
// that the schema's Latin text types refuse become plain ones (the euro
// sign "EUR", curly quotes straight ones, dashes "-", the ellipsis "...").
QString testoLatino(const QString& testo);

// The line rule's value forms, each over testoLatino: raw escapes only
// & < >, upper is raw in capital letters, clean is CleanForXML.
QString valoreRaw(const QString& testo);
QString valoreUpper(const QString& testo);
QString valoreClean(const QString& testo);

} // namespace bn::fe
