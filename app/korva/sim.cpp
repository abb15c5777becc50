#include "sim.h"

#include <QTextStream>

int runSim(QCoreApplication&, const QStringList&)
{
    QTextStream(stderr) << "korva sim: the device simulators are not built yet.\n";
    return 2;
}
