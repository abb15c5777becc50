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

// The label jobs of the stations' printers: the weighing each names (order and number, and the
// weighing's id when the label prints it), and the jobs that name none.
struct LabelJobs {
    QMap<WeighingKey, int> perWeighing;
    QMap<qint64, int> perId;
    QMap<qint64, WeighingKey> keyOfId;
    QStringList unreadable;
};

LabelJobs readLabelJobs(const QStringList& folders);

// A hook of several pieces a station recorded: the pieces took the order's numbers
// lastNumber - pieces + 1 .. lastNumber, and the hook's one label names the last piece.
struct HookRecord {
    qint64 order = 0;
    qint64 lastNumber = 0;
    int pieces = 0;
};

// What the stations reported: the rows their recorded confirms wrote, the weighings they
// reversed, their hooks and the returns they recorded.
struct ShiftReport {
    int weighings = 0;
    QList<qint64> reversed;
    QList<HookRecord> hooks;
    int returns = 0;
};

QList<ShiftCheck> checkShift(const QSqlDatabase& admin, const ShiftPlan& plan, const ShiftReport& report,
                             const LabelJobs& jobs);
