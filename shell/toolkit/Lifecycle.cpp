// SPDX-License-Identifier: MIT
#include "shell/toolkit/Lifecycle.h"

#include "shell/core/EndProcess.h"
#include "shell/toolkit/Toolkit.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <memory>
#include <utility>

namespace Toolkit {
namespace {

struct ProgramEnd {
    int status;
};

int endNow(int status)
{
    // Hiding sends no close event, so no handler of the program runs;
    // the windows are destroyed when the event loop has returned.
    QApplication::setQuitOnLastWindowClosed(false);
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows)
        window->hide();
    QCoreApplication::exit(status);
    return status;
}

// Says what failed and that the program ends, then ends it with `status`.
int fail(const QString &what, int status)
{
    const QString message = QStringLiteral("%1\n\n%2 will end now.").arg(what, programTitle());
    // The box may be the last window; its closing must not end the
    // program with status 0 before it ends with `status`.
    QApplication::setQuitOnLastWindowClosed(false);
    try {
        showMessage(nullptr, message);
    } catch (...) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(programTitle()), qPrintable(message));
    }
    return endNow(status);
}

class AfterFirstFrame : public QObject {
public:
    AfterFirstFrame(QWidget *window, std::function<void()> work, int latestMs, int delayMs)
        : QObject(window)
        , m_work(std::move(work))
        , m_delayMs(delayMs)
    {
        window->installEventFilter(this);
        QTimer::singleShot(latestMs, this, [this] { drawn(); });
    }

protected:
    bool eventFilter(QObject * /*window*/, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            drawn();
        return false;
    }

private:
    void drawn()
    {
        if (std::exchange(m_drawn, true))
            return;
        parent()->removeEventFilter(this);
        // Even at no delay, the timer fires once this paint and its flush are done.
        QTimer::singleShot(m_delayMs, this, [this] { runHandler(m_work); });
    }

    const std::function<void()> m_work;
    const int m_delayMs;
    bool m_drawn = false;
};

} // namespace

void afterFirstFrame(QWidget *window, std::function<void()> work, int latestMs, int delayMs)
{
    new AfterFirstFrame(window, std::move(work), latestMs, delayMs);
}

namespace {

void runSteps(QObject *context, std::shared_ptr<std::vector<WorkStep>> steps, size_t next)
{
    if (next >= steps->size())
        return;
    bool again = false;
    try {
        again = (*steps)[next]();
    } catch (...) {
    }
    QTimer::singleShot(0, context,
                       [context, steps, next = again ? next : next + 1] { runSteps(context, steps, next); });
}

} // namespace

void workAhead(QWidget *window, std::vector<WorkStep> steps)
{
    auto shared = std::make_shared<std::vector<WorkStep>>(std::move(steps));
    afterFirstFrame(window, [window, shared] { runSteps(window, shared, 0); });
}

namespace {

// The X11 protocol's DestroyNotify event, as xcb hands it over
// (xcb_destroy_notify_event_t), whose headers the build does not need.
struct DestroyNotify {
    quint8 responseType; // 17, with the top bit set when another client sent it
    quint8 pad;
    quint16 sequence;
    quint32 event;
    quint32 window;
};
constexpr quint8 DestroyNotifyCode = 17;

// Qt's own windows get a DestroyNotify too when Qt destroys them, but by
// then their QWindow has no platform window, or one of another ID.
class DestroyedWindowWatch : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr * /*result*/) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<const DestroyNotify *>(message);
        if ((event->responseType & 0x7f) != DestroyNotifyCode)
            return false;
        const quint32 destroyed = event->window;
        const auto windows = QGuiApplication::allWindows();
        for (const QWindow *window : windows) {
            if (!window->handle() || window->winId() != WId(destroyed))
                continue;
            // Nothing more can be done with the window, nor said in it:
            // the program ends as Qt ends it when the display is lost,
            // without tearing down windows whose X11 windows are gone.
            endProcess(ExitFailure,
                       QStringLiteral("another program destroyed the window “%1”; %2 ends.")
                           .arg(window->title(), programTitle()));
        }
        return false;
    }
};

} // namespace

void endWhenAWindowIsDestroyed()
{
    static DestroyedWindowWatch watch;
    QCoreApplication::instance()->installNativeEventFilter(&watch);
}

void EndProgram(int status)
{
    throw ProgramEnd{status};
}

std::optional<int> runHandler(const std::function<void()> &handler)
{
    try {
        handler();
        return std::nullopt;
    } catch (const ProgramEnd &end) {
        return endNow(end.status);
    } catch (const Failure &failure) {
        return fail(failure.message(), failure.status());
    } catch (const std::exception &error) {
        return fail(
            QStringLiteral("An unexpected error occurred: %1.").arg(QString::fromLocal8Bit(error.what())),
            ExitFailure);
    }
}

} // namespace Toolkit
