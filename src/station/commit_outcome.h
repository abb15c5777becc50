#pragma once

namespace korva::station {

// What became of a confirm whose commit was sent and whose answer was lost with the session (the
// server crashed or failed over, the network dropped): read from the database, never assumed.
enum class CommitOutcome { Recorded, NotRecorded, Unknown };

// Whether the weighing `idPesagem` of the order is in the database, read on a session opened anew
// (after a failover, on the server that is the primary now). The lost transaction holds the
// order's numbering until it ends, so the read waits for it instead of taking a commit still under
// way for one that failed. While no server takes the session the read is tried again, for up to
// `patienceMs`; Unknown when it could not be read.
CommitOutcome readCommitOutcome(double idPesagem, double idOrdemProducao, int patienceMs);

// How long a station waits for the outcome: a failover manager promotes a standby within seconds.
inline constexpr int kCommitOutcomePatienceMs = 30000;

} // namespace korva::station
