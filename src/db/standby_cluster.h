#pragma once

#include "db/connection_settings.h"
#include "db/private_cluster.h"

#include <QString>

namespace korva::db {

// The streaming standby of a private cluster: a cluster of its own in the primary's folder's
// standby/ (data, socket, log), made from the primary with pg_basebackup through a replication
// slot and fed over the primary's socket as the replication role (peer authentication: only the
// server's account gets in, and no password exists). It is synchronous: once it streams, the
// primary acknowledges a commit only when the standby has it too (synchronous_standby_names,
// synchronous_commit = on), so a weighing reported to a station survives the primary's loss.
//
// Once promoted it is the primary, and the old primary is not started again beside it.
class StandbyCluster {
public:
    static constexpr auto kName = "korva_standby"; // its application name and its slot

    explicit StandbyCluster(const PrivateCluster& primary);

    bool exists() const { return m_standby.isInitialized(); }
    bool isPromoted() const;

    // Makes the standby, starts it and makes the primary wait for it; the primary must be running.
    void create();
    void start();
    void stop() { m_standby.stop(); }
    void promote();

    // Both servers, the replication and its lag, one line each.
    QString statusText() const;
    // The primary's administrator settings naming both servers; the session goes to the one that
    // takes writes.
    ConnectionSettings adminSettings(const QString& database = QString::fromLatin1(PrivateCluster::kDatabase)) const;

    // Throws when the standby was promoted: the old primary started beside it would take writes too.
    void refuseOldPrimary() const;

    const PrivateCluster& cluster() const { return m_standby; }

private:
    void makeReplicationRole() const;
    void copyPrimary(const QString& staging) const;
    void writeStandbyConfiguration(const QString& data) const;
    void waitForReplication(const QString& wanted) const;
    void makePrimaryWait() const;
    QString replicationText() const;

    PrivateCluster m_primary;
    PrivateCluster m_standby;
};

} // namespace korva::db
