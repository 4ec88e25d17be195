#pragma once

#include <QByteArray>
#include <QStringList>

namespace bn::test {

// What an ESC/POS receipt printer makes of the bytes it receives, as the
// printed lines: text from code page 437, a line ended by LF (CR ignored).
// Marks at the start of a line: "<C>" centred, "<2H>" double height met on
// the line; whole lines "[CUT]", "[DRAWER]", "[EAN13 <digits>]",
// "[INIT]" and "[CODEPAGE n]". A command it does not know gives
// "[?? xx]" with its first byte, so a stray control byte shows.
QStringList righeEscPos(const QByteArray& bytes);

} // namespace bn::test
