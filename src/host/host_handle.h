#pragma once

namespace korva::host {

// The contract between the host application and the library for DBSync's database handle: the
// host opens its Qt connection under a name starting with kHostConnectionPrefix and passes the
// server process id of that session (pg_backend_pid()) as the handle; the library adopts the
// connection whose session has that id.
inline constexpr auto kHostConnectionPrefix = "korva_host_session";

} // namespace korva::host
