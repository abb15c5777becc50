#pragma once

#include <QDateTime>
#include <functional>

namespace korva::platform {

// The workstation's local clock; tests replace it to put the workstation ahead of or behind the
// server.
QDateTime workstationNow();
void setWorkstationClock(std::function<QDateTime()> clock); // empty function: the real clock

} // namespace korva::platform
