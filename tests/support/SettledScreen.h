// A test display's screen once what it shows has stopped changing.
#pragma once

#include <QImage>
#include <QThread>

#include <utility>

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
