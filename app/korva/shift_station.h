#pragma once

#include <QString>

// One station of a scripted shift, run as its own process (`korva shift --station-worker ...`):
// a widget-free station core on the database whose address it reads from its standard input,
// weighing until its time is up. It prints "progress ..." lines while it works and one
// "result ..." line at the end (key=value words) and its timings ("samples confirm|scan ms,ms,..."),
// which `korva shift` collects. With every operation on, it also prints a line for each weighing
// it reversed ("reversed <weighing id>") and for each hook of several pieces it recorded
// ("hook <order> <number of the last piece> <pieces>": the hook's one label names its last piece).
struct ShiftStationOptions {
    int station = 0;          // 0-based
    double minutes = 1;
    quint32 seed = 1;
    QString jobsFolder;       // the station's label printer stores its jobs here
    qint64 firstBox = 0;      // the shift's boxes: numbers firstBox .. firstBox + boxCount - 1
    int boxCount = 0;
    int lanes = 1;            // stations of one lane read the same boxes in the same order
    bool traceConfirms = false; // "confirm begins" / "confirm ends recorded=0|1" lines around each confirm
    double rate = 0;          // steps a second (an operator's pace); 0: one after the other
    // Besides boxes, scale weighings and bad labels: typed weights, hooks of several pieces,
    // reversals of its own box weighings, raw-material returns, and its pallet read once.
    bool allOperations = false;
    qint64 pallet = 0;        // the station's pallet; 0: none
    // A printer port outside the station (a printer that outlives it); empty: the station's own
    // raw printer, storing its jobs in jobsFolder.
    QString printerPort;
};

int runShiftStation(const ShiftStationOptions& options);
