// SPDX-License-Identifier: MIT
#include "tests/support/EventLoop.h"

#include <QApplication>
#include <QTimer>

#include <memory>

int runUntilProgramEnds(const std::function<void()> &start, int watchdogMs)
{
    // Scoped to this run, so a timer cannot fire into a later test.
    const auto scope = std::make_unique<QObject>();
    QTimer::singleShot(0, scope.get(), start);
    QTimer::singleShot(watchdogMs, scope.get(), [] { QCoreApplication::exit(-1); });
    const int status = QApplication::exec();
    QApplication::setQuitOnLastWindowClosed(true);
    return status;
}

void doWorkAhead(const std::vector<Toolkit::WorkStep> &steps)
{
    for (const Toolkit::WorkStep &step : steps)
        while (step()) { }
}
