#pragma once

#include <QList>
#include <QString>

namespace korva::control {

// The processes of this login session (same user, same session id) running the executable of
// this process, this one included: what "logoff" of the host application ends.
QList<qint64> hostProcessesOfSession();
// Terminates those processes, this one last.
void endHostApplication();

} // namespace korva::control
