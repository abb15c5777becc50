/*
 * Names the machine and the workstation it is used from, and hands out the private temporary
 * folder.
 */
#include "platform/workstation.h"

#include "platform/private_folder.h"

#include <QSysInfo>

namespace korva::platform {

QString computerName()
{
    constexpr int kMaxComputerName = 15;
    return QSysInfo::machineHostName().section(u'.', 0, 0).left(kMaxComputerName);
}

QString stationName(const QString& clientName, const QString& computerName)
{
    const QString trimmed = clientName.trimmed();
    // A client name of 3 characters or fewer is taken as no real name, so "PC1" gives the computer
    // name.
    const bool useComputer = trimmed.isEmpty() || trimmed == u"Console" || trimmed == u"MS Sans Serif"
                             || trimmed.size() < 4 || clientName.contains(u'?') || clientName.contains(u'ÿ');
    return (useComputer ? computerName : clientName).toUpper();
}

QString temporaryFolder() { return privateTemporaryFolder(); }

} // namespace korva::platform
