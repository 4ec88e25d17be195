#pragma once

class QWidget;

namespace bn::tabulix {

// Paints a window of the library and its controls in the library's palette
// (the colours of EditorSettings): the window, text boxes, borderless labels,
// check boxes, frames and buttons; lists, combos and grids keep their own.
// Only colours change: nothing moves, shows, hides or enables.
void ApplicaColori(QWidget* window);

} // namespace bn::tabulix
