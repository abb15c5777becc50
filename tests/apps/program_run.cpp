/*
 * Runs a program to its end or to a time limit and gathers its exit state and output in a
 * ProgramRun, which describe turns into text.
 */
#include "program_run.h"

#include <QProcess>

namespace korva::test {

QString ProgramRun::describe() const
{
    return QStringLiteral("%1 %2\nstdout:\n%3\nstderr:\n%4")
        .arg(crashed ? QStringLiteral("crashed,") : QStringLiteral("exit"))
        .arg(exitCode)
        .arg(out, err);
}

ProgramRun runProgram(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment,
                      int timeoutMs, const QByteArray& input)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!input.isEmpty())
        process.write(input);
    // Closing the channel lets a program that reads standard input see its end.
    process.closeWriteChannel();
    ProgramRun run;
    // After a kill the second wait makes the exit state final, and stderr is appended behind the
    // note.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        run.err = QStringLiteral("(did not finish in time) ");
    }
    run.crashed = process.exitStatus() != QProcess::NormalExit;
    run.exitCode = process.exitCode();
    run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.err += QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

} // namespace korva::test
