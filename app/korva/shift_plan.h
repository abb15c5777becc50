#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QVariant>

// What a scripted shift puts into the database before its stations start, and takes back after:
// fresh boxes copied from the demo plant's box 1 (so the stations have raw material to race for),
// and line 1's label switched to a layout that prints the order and the weighing number, so every
// label job names its weighing.
struct ShiftPlan {
    qint64 lastWeighingBefore = 0; // weighings of the shift have higher ids
    qint64 firstBox = 0;           // box numbers firstBox .. firstBox + boxCount - 1 (8 digits)
    int boxCount = 0;
    QVariant previousLineLayout;
    bool lineLabels = false;       // line 1 prints a label for every weighing

    static constexpr int kLine = 1;
    static constexpr int kLabelLayout = 9001;

    static ShiftPlan prepare(const QSqlDatabase& admin, int boxCount);
    void restore(const QSqlDatabase& admin) const;
};
