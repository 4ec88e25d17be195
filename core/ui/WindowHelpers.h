#pragma once

#include <cstdint>

class QWidget;

namespace bn {

// Puts a window above all other windows (true) or takes it back into the
// normal order (false), without moving or resizing it. Answers 1 when the
// window was set on top, 0 otherwise.
int32_t SempreInPrimoPiano(QWidget* window, bool onTop);

} // namespace bn
