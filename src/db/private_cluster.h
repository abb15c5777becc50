#pragma once

#include "db/connection_settings.h"

#include <QString>
#include <QStringList>
#include <stdexcept>

namespace korva::db {

// A failure of the private cluster, told as one clear sentence for plant IT.
class ClusterError : public std::runtime_error {
public:
    explicit ClusterError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// The private PostgreSQL cluster of a checkout: data, socket and log under one folder
// (var/ or $KORVA_VAR), listening only on a Unix socket. The administrator role korva_admin
// logs in by peer authentication (the invoking account, root or postgres); every other role
// by scram-sha-256. Run as root, the server runs as the postgres account.
//
// A cluster is made in a folder of its own and moved into place only once fully configured,
// and its configuration is checked before every start: a cluster that does not listen where
// and as this class configures it is never started.
class PrivateCluster {
public:
    static constexpr auto kAdminRole = "korva_admin";
    static constexpr auto kDatabase = "korva";
    // A standby's walreceiver logs in as this role (replication only, no password, peer map below).
    static constexpr auto kReplicationRole = "korva_replicator";
    static constexpr auto kReplicationMap = "korva_replication";

    explicit PrivateCluster(const QString& varDir);

    // Where the private cluster of a checkout lives: $KORVA_VAR when set; otherwise var/ of the
    // checkout, unless the server's account cannot reach it (run as root with the checkout in a
    // private folder): then a folder of that checkout's own under /var/tmp, and `note` says so.
    struct Location {
        QString folder;
        QString note;
    };
    static Location locate(const QString& checkout);
    static QString defaultVarDir(const QString& checkout) { return locate(checkout).folder; }

    struct Status {
        bool serving = false;   // running with our configuration, its socket in place
        QString text;
    };

    bool isInitialized() const;
    bool isRunning() const;
    Status status() const;

    void initialize();          // makes and configures the cluster; no-op when it exists
    void start();               // refuses a cluster whose configuration is not ours; no-op when running
    void stop();                // no-op when stopped
    void createDatabase(const QString& name);   // no-op when it exists
    void dropDatabase(const QString& name);     // no-op when it does not exist

    // Why the cluster's configuration is not the one initialize() writes; empty when it is.
    QString configurationProblem() const;

    QString varDir() const { return m_var; }
    QString dataDir() const;
    QString socketDir() const;
    QString logFile() const;
    ConnectionSettings adminSettings(const QString& database = QString::fromLatin1(kDatabase)) const;

private:
    friend class StandbyCluster;

    struct Run {
        bool succeeded = false;
        QString output;
    };

    QString binary(const QString& name) const;
    Run runAsServerAccount(const QStringList& command) const;
    QString runAsServerAccountOrThrow(const QStringList& command) const;
    QString serverSetting(const QString& name) const;
    void prepareFolders() const;
    void makeFolder(const QString& path, bool forServer) const;
    void checkServerAccountCanUse(const QString& folder, bool mustWrite) const;
    void refuseForeignDataFolder() const;
    void removeAbandonedSetups() const;
    void writeConfiguration(const QString& data) const;
    // Lets the server's own account stream from this cluster as the replication role.
    void admitReplication() const;
    QString logTail(int lines = 15) const;

    QString m_var;
    QString m_binDir;
};

} // namespace korva::db
