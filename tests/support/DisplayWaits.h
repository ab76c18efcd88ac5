// SPDX-License-Identifier: MIT
// How tests wait on a display that the program draws on.
#pragma once

#include <QDeadlineTimer>
#include <QImage>
#include <QThread>

#include <utility>

// How long a test waits for a window to come or go: what starting the
// program may take on a machine loaded by other builds. The wait ends as
// soon as the window is there, so a generous figure costs nothing.
inline constexpr int WindowWaitMs = 30000;

// Asks `probe` every 20 ms until its answer is true, as a window found, or
// timeoutMs have passed, and gives that last answer.
template <typename Probe>
auto waitFor(int timeoutMs, const Probe &probe)
{
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        auto answer = probe();
        if (answer || deadline.hasExpired())
            return answer;
        QThread::msleep(20);
    }
}

// What `screen()` gives once two screenshots 60 ms apart are the same, or
// the last of 100 of them when the screen never settles.
template <typename Screenshot>
QImage settledScreen(const Screenshot &screen)
{
    QImage previous = screen();
    for (int i = 0; i < 100; ++i) {
        QThread::msleep(60);
        QImage next = screen();
        if (next == previous)
            return next;
        previous = std::move(next);
    }
    return previous;
}
