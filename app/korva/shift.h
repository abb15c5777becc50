#pragma once

#include <QCoreApplication>
#include <QStringList>

// `korva shift ...`: a scripted shift of several stations on one database, checked at the end.
// Returns the process exit code.
int runShift(QCoreApplication& app, const QStringList& args);
