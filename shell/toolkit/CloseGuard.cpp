// SPDX-License-Identifier: MIT
#include "shell/toolkit/CloseGuard.h"

#include <QCoreApplication>
#include <QEvent>
#include <QList>
#include <QPointer>
#include <QWindow>

namespace Toolkit {
namespace {

// Follows what Qt tells each window of its blocking, and refuses the close
// of a window while it is blocked.
class CloseGuard : public QObject {
public:
    explicit CloseGuard(QCoreApplication *application)
        : QObject(application)
    {
        application->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::WindowBlocked:
            if (auto *window = qobject_cast<QWindow *>(watched)) {
                m_blocked.removeAll(nullptr);
                m_blocked.append(window);
            }
            return false;
        case QEvent::WindowUnblocked:
            if (auto *window = qobject_cast<QWindow *>(watched))
                m_blocked.removeAll(window);
            return false;
        case QEvent::Close:
            if (auto *window = qobject_cast<QWindow *>(watched); window && m_blocked.contains(window)) {
                event->ignore();
                return true;
            }
            return false;
        default:
            return false;
        }
    }

private:
    // A window destroyed while blocked leaves a null here.
    QList<QPointer<QWindow>> m_blocked;
};

} // namespace

void refuseClosingBlockedWindows()
{
    // Ends with the application that it belongs to.
    static QPointer<CloseGuard> guard;
    if (!guard)
        guard = new CloseGuard(QCoreApplication::instance());
}

} // namespace Toolkit
