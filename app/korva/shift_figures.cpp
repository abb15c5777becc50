/*
 * Turns lists of timings into the latency figures of the report and reads such lists back from
 * text.
 */
#include "shift_figures.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

double shiftPercentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    // Ten values at p 95 give ceil(9.5) = 10, the largest; p 0 is raised to rank 1.
    const auto rank = std::max<std::size_t>(1, std::size_t(std::ceil(p / 100.0 * double(values.size()))));
    return values[std::min(rank, values.size()) - 1];
}

QString latencyLine(const std::vector<double>& ms)
{
    if (ms.empty())
        return QStringLiteral("n=0");
    // The maximum is percentile 100, whose rank is the number of values.
    return QStringLiteral("n=%1, p50 %2 ms, p95 %3 ms, p99 %4 ms, max %5 ms")
        .arg(ms.size())
        .arg(shiftPercentile(ms, 50), 0, 'f', 1)
        .arg(shiftPercentile(ms, 95), 0, 'f', 1)
        .arg(shiftPercentile(ms, 99), 0, 'f', 1)
        .arg(shiftPercentile(ms, 100), 0, 'f', 1);
}

std::vector<double> parseSamples(const QString& text)
{
    std::vector<double> values;
    for (const QString& word : text.split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const double value = word.toDouble(&ok);
        // Words that are not numbers are dropped without notice.
        if (ok)
            values.push_back(value);
    }
    return values;
}
