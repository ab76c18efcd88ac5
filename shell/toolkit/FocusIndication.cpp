// SPDX-License-Identifier: MIT
#include "shell/toolkit/FocusIndication.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace Toolkit {
namespace {

// Watches every object's events, and so sees the user's last action
// before the widget that takes it does.
class FocusIndicator : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            if (event->spontaneous())
                m_afterKey = true;
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::TouchBegin:
        case QEvent::TabletPress:
            if (event->spontaneous())
                m_afterKey = false;
            break;
        case QEvent::Show:
            // What Qt sets on a window at the first Tab in it.
            if (auto *window = qobject_cast<QWidget *>(watched); window && window->isWindow() && m_afterKey)
                window->setAttribute(Qt::WA_KeyboardFocusChange);
            break;
        default:
            break;
        }
        return false;
    }

private:
    // Whether the last action was a key rather than the pointer.
    bool m_afterKey = false;
};

} // namespace

void installFocusIndication()
{
    qApp->installEventFilter(new FocusIndicator(qApp));
}

} // namespace Toolkit
