#pragma once

#include <functional>

class QWidget;

namespace korva::forms {

// A control's exit handler (the "Edit3Exit" of a screen): runs when the focus leaves the control
// for another control of the same window. When it throws, the error goes to the application
// handler and the focus returns to the control, so the operator corrects the value first.
using ExitHandler = std::function<void(QWidget* sender)>;

void setExitHandler(QWidget* control, ExitHandler handler);
ExitHandler exitHandler(QWidget* control);
// Detaches the handler and returns it (empty when there was none).
ExitHandler takeExitHandler(QWidget* control);

// The control's own check as the focus leaves it (the numeric edit's range check). False when
// the control refused: it then keeps the focus and its exit handler does not run.
bool controlAcceptsExit(QWidget* control);

// Runs the control's exit handling now, keeping the focus where it is: its own check, then its
// exit handler. False when the control refused; an exception of the handler propagates.
bool runExitHandling(QWidget* control);

} // namespace korva::forms
