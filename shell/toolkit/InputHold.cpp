// SPDX-License-Identifier: MIT
#include "shell/toolkit/InputHold.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace Toolkit {
namespace {

bool isInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::NativeGesture:
        return true;
    default:
        return false;
    }
}

} // namespace

InputHold::InputHold(QWidget *window, int busyCursorDelayMs)
    : m_window(window)
{
    // On the application, which sees an event before the window does: a
    // click reaches the window before it gives a control the focus.
    qApp->installEventFilter(this);
    QTimer::singleShot(busyCursorDelayMs, this, [this] {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_busyCursor = true;
    });
}

InputHold::~InputHold()
{
    qApp->removeEventFilter(this);
    if (m_busyCursor)
        QApplication::restoreOverrideCursor();
}

bool InputHold::isInWindow(QObject *object) const
{
    if (auto *window = qobject_cast<QWindow *>(object))
        return window == m_window->windowHandle();
    // A control, or an action or shortcut that belongs to one.
    for (; object; object = object->parent())
        if (object->isWidgetType())
            return static_cast<QWidget *>(object)->window() == m_window;
    return false;
}

bool InputHold::eventFilter(QObject *watched, QEvent *event)
{
    return isInput(event->type()) && isInWindow(watched);
}

void prepareBusyCursor()
{
    // The platform keeps each cursor it has loaded for the program's life.
    QWindow window;
    window.create();
    window.setCursor(Qt::WaitCursor);
}

} // namespace Toolkit
