#pragma once

#include "shift_plan.h"

#include <QList>
#include <QMap>
#include <QPair>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// The invariants of a scripted shift, checked on the database and the label jobs once every
// station has finished.
struct ShiftCheck {
    QString name;
    bool holds = false;
    QString detail;
};

// A weighing as its label names it: order and weighing number.
using WeighingKey = QPair<qint64, qint64>;

// The label jobs of the stations' printers: the weighing each names, and the jobs that name none.
struct LabelJobs {
    QMap<WeighingKey, int> perWeighing;
    QStringList unreadable;
};

LabelJobs readLabelJobs(const QStringList& folders);

QList<ShiftCheck> checkShift(const QSqlDatabase& admin, const ShiftPlan& plan, int recordedByStations,
                             const LabelJobs& jobs);
