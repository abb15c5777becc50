#pragma once

#include <QString>

#include <vector>

// The figures a shift reports beside its invariants: latency percentiles of the stations' timings.

// Nearest-rank percentile of unsorted values; 0 for none.
double shiftPercentile(std::vector<double> values, double p);

// "n=…, p50 … ms, p95 … ms, p99 … ms, max … ms".
QString latencyLine(const std::vector<double>& ms);

// Milliseconds parsed from "v,v,v".
std::vector<double> parseSamples(const QString& text);
