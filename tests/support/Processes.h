// SPDX-License-Identifier: MIT
// Starting and ending the programs that tests start.
#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <csignal>

// The environment for every program a test starts, the program itself and
// the helpers alike: what a desktop session gives its programs, and none of
// the variables of whoever runs the tests. A UTF-8 locale (in the C locale
// Qt 6.8 warns on stderr), the system's PATH, and `home` as HOME and as
// XDG_RUNTIME_DIR, so a folder that only its owner may enter, as a
// QTemporaryDir is. Only the sanitizers' options are passed on: they belong
// to the build under test.
inline QProcessEnvironment sessionEnvironment(const QString &home)
{
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/local/bin:/usr/bin:/bin:/usr/games"));
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home);
    const QProcessEnvironment caller = QProcessEnvironment::systemEnvironment();
    for (const char *sanitizer : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"}) {
        const QString name = QString::fromLatin1(sanitizer);
        if (caller.contains(name))
            environment.insert(name, caller.value(name));
    }
    return environment;
}

// Gives the calling process, a child between fork and exec, the signals a
// desktop session gives the programs it starts: none ignored, none
// blocked. Exec passes on both, so without this the program would take
// them from whoever runs the tests (an ignored SIGALRM, a blocked SIGTERM)
// and, in a child process modifier, from Qt: Qt 6.8 and later run the
// modifier with SIGPIPE ignored, and set it back only at their own exec.
// Async-signal-safe.
inline void giveSessionSignals()
{
    struct sigaction byDefault = {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    // SIGKILL, SIGSTOP and the C library's own refuse, and need not.
    for (int number = 1; number < NSIG; ++number)
        sigaction(number, &byDefault, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
}

// Asks `process` to end, and kills it when it has not within 5 s.
inline void stopProcess(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000))
        process.kill();
    process.waitForFinished(5000);
}

// The first line that `process` writes on its standard output, without
// its end, as a server tells where it listens; empty when no whole line
// came within timeoutMs, or the process ended first.
inline QByteArray firstLine(QProcess &process, int timeoutMs)
{
    QByteArray output;
    const QDeadlineTimer deadline(timeoutMs);
    while (!output.contains('\n') && !deadline.hasExpired() && process.state() == QProcess::Running) {
        process.waitForReadyRead(100);
        output += process.readAllStandardOutput();
    }
    return output.contains('\n') ? output.left(output.indexOf('\n')).trimmed() : QByteArray();
}
