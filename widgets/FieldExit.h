#pragma once

#include <functional>

class QWidget;

namespace bn {

// Leaving a field, for every window alike. The handler runs when the operator
// moves the focus from `field` to another control of its window (Tab, a click,
// a shortcut, or the program moving it). A message box, a popup list or a
// switch to another window taking the focus is not leaving the field, and the
// focus moves that the handler's own messages cause do not start it again.
// The handler lives as long as the field.
void onFieldExit(QWidget* field, std::function<void()> handler);

// The same, for a check that can keep the operator on the field: answering
// false puts the focus back on it.
void onFieldCheck(QWidget* field, std::function<bool()> check);

// Leaving a field by the operator's own hand only (Tab, a click, a
// shortcut): the program moving the focus, a closing window's among those
// moves, does not count.
void onFieldLeftByOperator(QWidget* field, std::function<void()> handler);

} // namespace bn
