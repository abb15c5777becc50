#pragma once

#include <QSqlDatabase>
#include <QString>

#include <vector>

// The figures a shift reports beside its invariants: latency percentiles of the stations' timings,
// and the CPU the database server spent, read from /proc when the server runs on this machine.

// Nearest-rank percentile of unsorted values; 0 for none.
double shiftPercentile(std::vector<double> values, double p);

// "n=…, p50 … ms, p95 … ms, p99 … ms, max … ms".
QString latencyLine(const std::vector<double>& ms);

// Milliseconds parsed from "v,v,v".
std::vector<double> parseSamples(const QString& text);

// CPU seconds (user and system) of a local PostgreSQL server: its postmaster, the processes it
// runs now and those it reaped. Empty when the server is not on this machine.
class ServerCpu {
public:
    explicit ServerCpu(const QSqlDatabase& admin);
    bool available() const { return m_postmaster > 0; }
    double seconds() const;

private:
    long m_postmaster = 0;
};
