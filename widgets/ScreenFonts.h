#pragma once

namespace bn {

// The faces the windows are drawn with. Windows ask for the Windows faces
// (Arial above all, MS Sans Serif, Courier New...) and the platform's
// default face; a Linux machine lacks the Windows faces, and fontconfig
// answers each with what it likes best among whatever is installed, so a
// window laid out on one machine overflows on another that merely has a
// few more fonts (ghostscript's, say). Each of these faces is tied to faces
// the project installs: the metric-compatible Liberation face where there
// is one, so that a window keeps the proportions it was designed with, and
// else (or when Liberation is missing) the DejaVu face the windows have
// always been drawn with. A machine that has the real Windows face keeps
// it, as it has the designed widths. Symbol faces and unknown names are
// left to the machine.

// Ties the faces for the rest of the process. Call it before the
// application object is made, as nothing has looked a font up then. False
// when the font configuration could not be set up: the machine's own
// choice then stays.
bool installScreenFonts();

} // namespace bn
