#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace korva::test {

// One finished run of a program: how it ended and what it printed.
struct ProgramRun {
    bool crashed = false;
    int exitCode = -1;
    QString out;
    QString err;

    QString describe() const;   // for failure messages
};

ProgramRun runProgram(const QString& program, const QStringList& arguments,
                      const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
                      int timeoutMs = 180000, const QByteArray& input = {});

} // namespace korva::test
