#pragma once

class QWidget;

namespace bn::manutenzione {

// The start-up the windows of the maintenance programs share: the colour
// scheme (the program palette), the message-box object gMsg in the same
// colours, then SetFormColors on the window.
void AvvioFinestra(QWidget& window);

// The program's form styling (core's ImpostaStileForm: labels, text boxes,
// buttons by the words of their name and caption, frames, check boxes),
// except that date pickers keep their own colours, calendar included.
void SetFormColors(QWidget& window);

} // namespace bn::manutenzione
