#pragma once

#include <QString>
#include <cstdint>

class QWidget;

namespace bn {

// Gives a window the program's colour scheme (the palette globals of
// ProgramState.h), the way every window's load handler asks for it:
// - the window: background gColWindow and text gColTextOnWindow, except for
//   the window named "frmMain", which keeps its own background;
// - then every control, parents before their children, by kind:
//   QLineEdit, QPlainTextEdit (text boxes): background gColTextBack, text
//     gColTextFore;
//   QLabel holding a picture (the picture box): background gColWindow;
//   other QLabel without a frame or without its own background:
//     transparent, text gColTextOnWindow; framed opaque labels keep theirs;
//   QPushButton: the button colour of its name (coloreBottone);
//   stMultiButton: ButtonType 4 when gFastButtons, ColorScheme 2, BackColor
//     by its name or caption (coloreBottoneDisegnato), ForeColor
//     gColTextOnWindow;
//   QGroupBox (the frame): background gColWindowEvid, text gColTextOnWindow;
//   a plain QFrame (the shape): filled and bordered with gColWindowEvid;
//   QCheckBox, QRadioButton: text gColTextOnWindow on the background of
//     their container;
//   QDateTimeEdit with a calendar pop-up: calendar and its title
//     gColWindowEvid, their text gColTextOnWindow, other months' days grey
//     (144, 144, 144);
//   a chart view: white backdrop;
//   anything else (lists, grids, combos, rich text, tab strips): nothing.
// A control that refuses a value shows "Errore <n>: <description>" in a
// plain OK box and styling goes on.
void ImpostaStileForm(QWidget& window);

// The background of a standard push button by the words in its name, and
// of an owner-drawn button by the words in its name or caption: confirm
// gColOK, cancel gColCancel, new gColNew, search gColSearch, otherwise
// gColButtons. Words match anywhere, without regard to case; the first
// group that matches decides.
int32_t coloreBottone(const QString& name);
int32_t coloreBottoneDisegnato(const QString& name, const QString& caption);

} // namespace bn
