#pragma once

#include <QRect>
#include <QSize>
#include <QStringList>

class QComboBox;
class QWidget;

namespace bn {

// What keeps a window from being used whole on a screen, one line a fault:
// a visible control lying outside the screen or out of view in its
// container (a scroll area showing only part of it, a parent cutting it
// off), and a caption that its control cannot show whole, measured with the
// control's own font (labels, buttons, check boxes, radio buttons, the
// owner-drawn buttons, group box titles, tab texts, placeholders of text
// boxes and combo boxes, the text an editable combo box opens with, the
// texts of date and number boxes). Each line
// names the control and what is wrong. The window is looked at as it stands:
// show it (and let its layout settle) before asking.
QStringList screenFitProblems(const QWidget& window, const QRect& screen);

// The size of a window designed at `design` pixels on a screen of the given
// available size: the design size where it fits, otherwise scaled down in
// proportion until it does.
QSize fitDesignSize(const QSize& design, const QSize& available);

// Fits a top-level window to its screen as it shows: a window larger than
// the screen's free area shrinks in proportion (not below what its layout
// needs), a window its opener did not place is centred over the window it
// opens from, and the whole window is kept on the screen.
void fitWindowToScreen(QWidget& window);
// Does that for every window of the program from now on (false: no more);
// and every text box shows its text from the start whenever the program
// sets it or the user leaves the box, not the end of a text longer than it.
void setScreenFitForAllWindows(bool on);

// Lets the boxes of a window laid out by layouts narrow to the screen: a
// combo box asks for room for a few characters, not for its longest entry
// (a supplier's name, say), so the layout can give the rest to the others.
void letBoxesShrink(QWidget& window);

// Makes a combo box at least wide enough to show `text` whole in its box.
void makeRoomForText(QComboBox& box, const QString& text);

// A caption on two lines: the blank nearest its middle becomes a line break
// (a caption without blanks stays as it is).
QString twoLines(const QString& caption);

// Places a top-level window centred over its owner, or over the screen's
// available area without one, and keeps it inside that area.
void centreOverOwner(QWidget& window, const QWidget* owner);

} // namespace bn
