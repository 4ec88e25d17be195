#pragma once

class QWidget;

namespace bn::manutenzione {

// The maintenance windows are drawn from fixed design positions made for a
// narrower font than this system's. Scales the window and its controls
// alike, by the least factor that gives every caption its whole room with
// the control's own font (never below 1, never beyond the screen's free
// area), and fixes the window at that size. Called once the controls have
// their captions and fonts.
void AdattaAiTesti(QWidget& window);

} // namespace bn::manutenzione
