#pragma once

#include <QVariant>
#include <array>
#include <cstdint>

class QBrush;
class QWidget;

namespace bn {

// Puts a window above all other windows (true) or takes it back into the
// normal order (false), without moving or resizing it. Answers 1 when the
// window was set on top, 0 otherwise.
int32_t SempreInPrimoPiano(QWidget* window, bool onTop);

// Whether a window may be brought in front of the others now: not while a
// modal window other than it (and not one of its own) is open, so that a
// box or a question is never hidden behind the window it belongs to.
bool PuoStareDavanti(const QWidget* window);

// A modal window (a box, a question, a dialog run with exec) comes in front
// of every other window of the program when it shows, also where no window
// manager keeps dialogs above their windows: installed once for every
// program as its application object is made.

// Gives a window a new background brush (a tiled picture, say): mode 1 the
// window itself, mode 2 its first tool bar; any other mode does nothing.
// The brush replaces the background of that widget and of the widgets that
// take their background from it; a tool bar also paints its panel with it.
void ImpostaSfondo(QWidget& window, const QBrush& brush, int32_t mode);

// The tab-strip painter: every tab of a sub-classed strip is drawn in the
// colour of its entry of gColoriTab (entry i for the i-th tab, counted from
// 1; entry 0 belongs to no tab), its caption centred in the caption colour,
// the band beside the tabs in the header colour and the area below the tab
// row in the background colour of the strip's parent. Colours are Long
// colours (&H00BBGGRR); an empty entry reads as 0, black. Tabs from the
// sixteenth on take the header colour.
extern std::array<QVariant, 16> gColoriTab;
// The caption colour; 0 (black) until set.
void SetTabBackColor(int32_t color);
// The header colour; while it is 0 a paint takes the background colour of
// the strip's parent window and keeps it.
void SetTabHeaderColor(int32_t color);
int32_t tabCaptionColor();
int32_t tabHeaderColor();

// Starts and ends the painter on a strip: a QTabWidget (its tab bar and the
// page area below) or a bare QTabBar. Ending it gives the strip back its own
// look; the colours stay. Deleting the strip ends it too.
void SubclassTabStrip(QWidget& strip);
void UnsubclassTabStrip(QWidget& strip);

} // namespace bn
