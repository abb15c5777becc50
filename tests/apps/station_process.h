#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>

namespace korva::test {

// One station of `korva shift`, run on its own (`korva shift --station-worker`) with its confirms
// traced, so a test can time a fault against them: its lines are read as they come.
class StationProcess {
public:
    struct Options {
        QString url;          // the database, handed over its standard input
        qint64 firstBox = 0;  // the station reads boxes firstBox .. firstBox + boxes - 1 in order
        int boxes = 0;
        QString jobsFolder;   // its label printer's jobs (and its log beside them)
        quint32 seed = 1;
        double minutes = 5;
        QString printerPort;  // a printer outside the station; empty: its own, storing in jobsFolder
    };

    explicit StationProcess(const Options& options);
    ~StationProcess();
    StationProcess(const StationProcess&) = delete;
    StationProcess& operator=(const StationProcess&) = delete;

    // Reads lines until one satisfies `wanted` (true), the process ends or the time is up (false).
    bool waitForLine(const std::function<bool(const QString&)>& wanted, int timeoutMs);
    bool waitForConfirmBegins(int timeoutMs);
    bool waitForRecordedConfirm(int timeoutMs);
    // Reads what is there without waiting.
    void drain();
    bool waitForEnd(int timeoutMs);
    void kill();

    QStringList lines() const { return m_lines; }
    QStringList told() const;
    int recordedConfirms() const { return m_recorded; }
    // When each recorded confirm's end was read (milliseconds since the epoch, to the drain).
    QList<qint64> recordedAtMs() const { return m_recordedAtMs; }
    bool inConfirm() const { return m_inConfirm; }
    // The mean time from "confirm begins" to "confirm ends" of the recorded confirms, as this side
    // sees them; 0 before the first.
    qint64 meanRecordedConfirmNs() const { return m_recorded ? m_recordedNs / m_recorded : 0; }
    QString describe() const;

private:
    void take(const QString& line);

    QProcess m_process;
    QString m_logPath;
    QByteArray m_pending;
    QStringList m_lines;
    QElapsedTimer m_clock;
    qint64 m_beganNs = 0;
    bool m_inConfirm = false;
    int m_recorded = 0;
    qint64 m_recordedNs = 0;
    QList<qint64> m_recordedAtMs;
};

} // namespace korva::test
