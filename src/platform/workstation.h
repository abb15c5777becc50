#pragma once

#include <QString>

namespace korva::platform {

// The machine's own name (the host name, at most 15 characters as the ERP's station tables hold).
QString computerName();

// The workstation name from a remote-desktop client name: the client name when it names a real
// client, the computer name otherwise; in upper case.
QString stationName(const QString& clientName, const QString& computerName);

// The user's private temporary folder, with its final separator (see privateTemporaryFolder).
QString temporaryFolder();

} // namespace korva::platform
