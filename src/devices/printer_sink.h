#pragma once

#include "devices/zpl_host_status.h"

#include <QDir>
#include <QHash>
#include <QObject>
#include <QTcpServer>

namespace korva::devices {

// A raw network printer: accepts jobs on a TCP port and stores each job (everything a connection
// sends until it closes) as a numbered file "job-NNNN.prn" in a folder, numbering on from the
// highest job already there. It answers a ZPL host status request ("~HS", taken out of the job)
// with its state; while it is not ready (out of labels, head open, paused, ...) it keeps the jobs
// it takes, as a printer keeps them in its buffer, and stores them once it is ready again.
class PrinterSink : public QObject {
    Q_OBJECT
public:
    PrinterSink(QString folder, QObject* parent = nullptr);
    // Connections still open are dropped without storing their jobs.
    ~PrinterSink() override;

    bool listen(const QHostAddress& address, quint16 port);
    quint16 port() const { return m_server.serverPort(); }
    QString errorString() const { return m_server.errorString(); }
    QString folder() const { return m_folder; }

    ZplHostStatus status() const { return m_status; }
    void setStatus(const ZplHostStatus& status);
    // A state by name: "paper out", "ribbon out", "head open", "pause", "buffer full", or "ready"
    // (every fault cleared). Returns why the command was not understood; empty when it was.
    QString apply(const QString& command);
    int heldJobs() const { return int(m_held.size()); }

Q_SIGNALS:
    void jobStored(const QString& filePath, qint64 size);
    void jobHeld(int held);

private:
    void accept();
    void receive(QTcpSocket* socket);
    void store(QTcpSocket* socket);
    void writeJob(const QByteArray& job);
    int nextJobNumber() const;

    QTcpServer m_server;
    QString m_folder;
    QHash<QTcpSocket*, QByteArray> m_jobs;
    ZplHostStatus m_status;
    QList<QByteArray> m_held;
};

} // namespace korva::devices
