#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QVariant>

// What a scripted shift puts into the database before its stations start, and takes back after:
// fresh boxes copied from the demo plant's box 1 (so the stations have raw material to race for),
// a pallet of such boxes per station when asked, an expired box line 1 refuses, and line 1's label switched to a layout that
// prints the order, the weighing number and the weighing's id, so every label job names its
// weighing.
struct ShiftPlan {
    qint64 lastWeighingBefore = 0; // weighings of the shift have higher ids
    qint64 firstBox = 0;           // box numbers firstBox .. firstBox + boxCount - 1 (8 digits)
    int boxCount = 0;              // the boxes the stations read one by one
    qint64 firstPallet = 0;        // pallets firstPallet .. firstPallet + pallets - 1
    int pallets = 0;
    int boxesPerPallet = 0;        // numbered on after the single boxes
    QVariant previousLineLayout;
    QVariant previousExpiredBlock; // line 1's refusal of expired raw material before the shift
    bool lineLabels = false;       // line 1 prints a label for every weighing

    static constexpr int kLine = 1;
    static constexpr int kLabelLayout = 9002;
    // A box past its validity, refused while the shift runs (line 1 refuses expired raw material).
    static constexpr const char* kExpiredBox = "79999999";
    static constexpr const char* kBlockedBox = "00000003"; // the demo plant's blocked box

    static ShiftPlan prepare(const QSqlDatabase& admin, int boxCount, int pallets = 0, int boxesPerPallet = 3);
    void restore(const QSqlDatabase& admin) const;

    // Every box of the shift, single and on pallets: firstBox .. firstBox + allBoxes() - 1.
    int allBoxes() const { return boxCount + pallets * boxesPerPallet; }
};
