#pragma once

#include "base/SystemMessageBox.h"

#include <memory>

class QAbstractButton;
class QMessageBox;

namespace bn {

// The plain system box of the program (MsgBoxSistema) as a QMessageBox:
// the program's title (or the caller's), the buttons of the run-time's
// number with their Italian captions, the picture of the 16/32/48/64 bits,
// the default button of the 256/512 bits, and the run-time's answer. The
// Escape key and closing the box give the answer that gives up (Cancel,
// Abort or No where offered, else OK).

// Shows the boxes from now on; start-up calls it first. A handler already
// installed (a test's answerer) is kept.
void InstallaMessageBoxDiSistema();

// The box for a message, not yet shown. Each button carries its answer in
// the property "risposta".
std::unique_ptr<QMessageBox> creaMessageBox(const SystemMessage& msg);
// The answer of a button of such a box; nullptr (closed without a button)
// gives the answer that gives up.
int rispostaMessageBox(const QMessageBox& box, const QAbstractButton* premuto);
// Shows the box modally and answers.
int mostraMessageBox(const SystemMessage& msg);

} // namespace bn
