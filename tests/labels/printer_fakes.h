#pragma once

#include "devices/port_map.h"
#include "devices/printer_sink.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QMutex>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QtTest>
#include <functional>
#include <memory>

namespace korva::test {

// A stand-in for the default print queue's program: stores each job it is given on its standard
// input as "<script>.job-N" and ends with the code in "<script>.code" (0 when absent).
class FakePrintQueue {
public:
    FakePrintQueue()
    {
        m_previous = qgetenv("KORVA_LP_COMMAND");
        m_script = m_folder.filePath(QStringLiteral("lp"));
        QFile script(m_script);
        if (script.open(QIODevice::WriteOnly)) {
            script.write("#!/bin/sh\nn=$(ls \"$0\".job-* 2>/dev/null | wc -l)\ncat > \"$0.job-$n\"\n"
                         "[ -f \"$0.code\" ] && exit $(cat \"$0.code\")\nexit 0\n");
            script.close();
        }
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("KORVA_LP_COMMAND", m_script.toUtf8());
    }
    ~FakePrintQueue()
    {
        if (m_previous.isNull())
            qunsetenv("KORVA_LP_COMMAND");
        else
            qputenv("KORVA_LP_COMMAND", m_previous);
    }
    void failWith(int code)
    {
        QFile file(m_script + QStringLiteral(".code"));
        if (file.open(QIODevice::WriteOnly))
            file.write(QByteArray::number(code));
    }
    int jobs() const
    {
        return int(QDir(m_folder.path()).entryList({QStringLiteral("lp.job-*")}, QDir::Files).size());
    }
    QByteArray printed(int job = 0) const
    {
        QFile file(m_script + QStringLiteral(".job-%1").arg(job));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    QTemporaryDir m_folder;
    QString m_script;
    QByteArray m_previous;
};

// The port map of a test, the environment's again afterwards.
class ScopedPortMap {
public:
    explicit ScopedPortMap(const QString& entries) { devices::installPortMap(devices::PortMap::parse(entries)); }
    ~ScopedPortMap() { devices::installPortMap(devices::PortMap::fromEnvironment()); }
};

// A raw network printer on the loopback interface that keeps each job as a file.
class NetworkPrinter {
public:
    NetworkPrinter() : m_sink(m_folder.path()) { m_listening = m_sink.listen(QHostAddress::LocalHost, 0); }
    bool listening() const { return m_listening; }
    QString port() const { return QStringLiteral("tcp://127.0.0.1:%1").arg(m_sink.port()); }
    // Its state, as `korva sim printer` takes it ("paper out", ..., "ready").
    void apply(const QString& state) { m_sink.apply(state); }
    QStringList jobs() const
    {
        return QDir(m_folder.path()).entryList({QStringLiteral("job-*.prn")}, QDir::Files, QDir::Name);
    }
    QByteArray job(int index) const
    {
        QFile file(m_folder.filePath(jobs().value(index)));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    QTemporaryDir m_folder;
    devices::PrinterSink m_sink;
    bool m_listening = false;
};

// A raw network printer that takes one job and goes away: on a thread of its own it stops
// listening the moment the first connection arrives, so the next one is refused, and reads that
// first job to its end.
class OneJobPrinter {
public:
    OneJobPrinter()
    {
        m_thread.reset(QThread::create([this] { serve(); }));
        m_thread->start();
        m_ready.acquire();
    }
    ~OneJobPrinter()
    {
        m_thread->requestInterruption();
        m_thread->wait();
    }
    QString port() const { return QStringLiteral("tcp://127.0.0.1:%1").arg(m_port); }
    bool listening() const { return m_port != 0; }
    // The job received, once its connection has closed.
    QByteArray job() const
    {
        QMutexLocker locker(&m_mutex);
        return m_job;
    }

private:
    void serve()
    {
        QTcpServer server;
        if (server.listen(QHostAddress::LocalHost, 0))
            m_port = server.serverPort();
        m_ready.release();
        while (server.isListening() && !server.waitForNewConnection(100)) {
            if (QThread::currentThread()->isInterruptionRequested())
                return;
        }
        std::unique_ptr<QTcpSocket> socket(server.nextPendingConnection());
        server.close();
        if (!socket)
            return;
        QByteArray job;
        while (socket->waitForReadyRead(5000))
            job += socket->readAll();
        job += socket->readAll();
        QMutexLocker locker(&m_mutex);
        m_job = job;
    }

    std::unique_ptr<QThread> m_thread;
    QSemaphore m_ready;
    quint16 m_port = 0;
    mutable QMutex m_mutex;
    QByteArray m_job;
};

// Runs a blocking send on a thread of its own while this thread serves the sockets; true when it
// ended in time.
inline bool runWhileServing(const std::function<void()>& send)
{
    std::unique_ptr<QThread> thread(QThread::create(send));
    thread->start();
    const bool ended = QTest::qWaitFor([&] { return thread->isFinished(); }, 20000);
    thread->wait();
    return ended;
}

// A loopback port nobody listens on.
inline quint16 closedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

} // namespace korva::test
