// SPDX-License-Identifier: MIT
#include "shell/toolkit/DrawingThreads.h"

#include "shell/core/Failure.h"

#include <QSemaphore>
#include <QThreadPool>
#include <QtGlobal>

#include <malloc.h>

#include <algorithm>
#include <memory>
#include <system_error>
#include <thread>
#include <utility>

namespace Toolkit {

#if QT_VERSION < QT_VERSION_CHECK(6, 5, 0)
namespace {

// Drawing waits for the last of its parts; past four threads a window of
// ours draws little faster, and each thread takes address space.
constexpr int MostDrawingThreads = 4;
// Drawing a part of an image needs little stack; 8 MiB is the default.
constexpr unsigned DrawingStackBytes = 512 * 1024;

// Whether a thread can be created now. It ends at once, and leaves its
// stack to the next thread, which the pool creates.
bool canStartThread()
{
    try {
        std::thread([] {}).join();
        return true;
    } catch (const std::system_error &) {
        return false;
    }
}

} // namespace
#endif

void drawWithoutThreadPool()
{
    mallopt(M_ARENA_MAX, 1);
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    qputenv("QT_NO_GUI_THREADPOOL", "1");
#endif
}

void startDrawingThreads()
{
#if QT_VERSION < QT_VERSION_CHECK(6, 5, 0)
    // After whichever window comes first, and before a box that ends the program.
    static bool done = false;
    if (std::exchange(done, true))
        return;
    // The pool counts a thread that it could not create as busy for ever,
    // so it is only ever asked for one that can be created.
    QThreadPool *pool = QThreadPool::globalInstance();
    pool->setExpiryTimeout(-1);
    pool->setStackSize(DrawingStackBytes);
    const int wanted = std::min(pool->maxThreadCount(), MostDrawingThreads);
    struct Gate {
        QSemaphore running;
        QSemaphore release;
    };
    const auto gate = std::make_shared<Gate>();
    int started = 0;
    // Each holds its thread until all are running, so each gets one.
    for (; started < wanted && canStartThread(); ++started)
        pool->start([gate] {
            gate->running.release();
            gate->release.acquire();
        });
    gate->running.acquire(started);
    gate->release.release(started);
    if (started == 0)
        throw Failure(ExitFailure, QStringLiteral("Could not start a thread to draw with."));
    pool->setMaxThreadCount(started);
#endif
}

} // namespace Toolkit
