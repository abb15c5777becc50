#pragma once

#include "db/private_cluster.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QStringList>

namespace korva {

// A private cluster with the migrated demo plant, made by the korva tool in a folder of its own.
class BenchCluster {
public:
    BenchCluster()
        : m_var(QDir::tempPath() + QStringLiteral("/korva-bench-%1").arg(QCoreApplication::applicationPid()))
    {
        qputenv("KORVA_VAR", m_var.toLocal8Bit());
        m_up = korva(QStringLiteral("reset"));
        qputenv("KORVA_TEST_SOCKET", db::PrivateCluster(m_var).socketDir().toLocal8Bit());
    }
    ~BenchCluster()
    {
        korva(QStringLiteral("down"));
        QDir(m_var).removeRecursively();
    }
    bool up() const { return m_up; }

    // Runs `korva db COMMAND` on the cluster; true when it succeeded.
    static bool korva(const QString& command)
    {
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral(KORVA_CLI), {QStringLiteral("db"), command});
        process.waitForFinished(300000);
        return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }

private:
    QString m_var;
    bool m_up = false;
};

} // namespace korva
