#pragma once

#include <QString>

namespace korva::host {

// The contract between the host application and the library for DBSync's database handle.
// The host opens its Qt connection under the name hostConnectionName(handle), where handle is the
// server process id of that session (pg_backend_pid()); the library adopts that very connection.
inline QString hostConnectionName(qint32 handle)
{
    return QStringLiteral("korva_host_session_%1").arg(handle);
}

} // namespace korva::host
