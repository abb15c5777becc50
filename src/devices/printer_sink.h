#pragma once

#include <QDir>
#include <QHash>
#include <QObject>
#include <QTcpServer>

namespace korva::devices {

// A raw network printer: accepts jobs on a TCP port and stores each job (everything a connection
// sends until it closes) as a numbered file "job-NNNN.prn" in a folder, numbering on from the
// highest job already there.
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

Q_SIGNALS:
    void jobStored(const QString& filePath, qint64 size);

private:
    void accept();
    void store(QTcpSocket* socket);
    int nextJobNumber() const;

    QTcpServer m_server;
    QString m_folder;
    QHash<QTcpSocket*, QByteArray> m_jobs;
};

} // namespace korva::devices
