#pragma once

#include <QCoreApplication>
#include <QStringList>

// `korva sim ...`: the device simulators. Returns the process exit code.
int runSim(QCoreApplication& app, const QStringList& args);
