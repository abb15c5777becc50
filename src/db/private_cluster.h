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
class PrivateCluster {
public:
    static constexpr auto kAdminRole = "korva_admin";
    static constexpr auto kDatabase = "korva";

    explicit PrivateCluster(const QString& varDir);

    // The folder from $KORVA_VAR, or var/ under the given checkout.
    static QString defaultVarDir(const QString& checkout);

    bool isInitialized() const;
    bool isRunning() const;

    void initialize();          // initdb and our configuration; no-op when already done
    void start();               // no-op when running
    void stop();                // no-op when stopped
    void createDatabase(const QString& name);   // no-op when it exists
    void dropDatabase(const QString& name);     // no-op when it does not exist

    QString socketDir() const;
    QString logFile() const;
    ConnectionSettings adminSettings(const QString& database = QString::fromLatin1(kDatabase)) const;
    QString statusText() const;

private:
    QString binary(const QString& name) const;
    QString runAsServerAccount(const QStringList& command, bool mustSucceed = true) const;
    void prepareFolders() const;
    void writeConfiguration() const;
    QString logTail(int lines = 15) const;
    bool runningAsRoot() const;

    QString m_var;
    QString m_binDir;
};

} // namespace korva::db
