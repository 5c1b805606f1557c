// SPDX-License-Identifier: GPL-3.0-or-later
// Running a program of the build to its end in a test and collecting what it said.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

struct ProgramRun
{
    int exitCode = -1; // -1 when the program crashed or did not finish
    QByteArray out;
    QByteArray err;
};

// Starts program in process (its environment and the like already set) and waits for it.
// A program still running after timeoutMs is killed, and that is a test failure.
inline ProgramRun runToEnd(
    QProcess &process, const QString &program, const QStringList &arguments, int timeoutMs = 60000)
{
    process.start(program, arguments);
    ProgramRun result;
    if (!process.waitForFinished(timeoutMs)) {
        ADD_FAILURE() << program.toStdString() << " did not finish: " << process.errorString().toStdString();
        process.kill();
        process.waitForFinished();
        return result;
    }
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}
