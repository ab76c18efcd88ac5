// SPDX-License-Identifier: MIT
// What a screen reader is told, as an update handler sees it go to the
// bridge. Its users link Qt6::GuiPrivate.
#pragma once

#include "shell/toolkit/Accessibility.h"

#include <QAccessible>
#include <QString>
#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

// Installs `recorder` under the program's own handler, which passes each
// event on to it as it would to the bridge, and turns accessibility on as
// a screen reader's bridge does: the offscreen platform has none, and while
// it is off Qt gives no handler an event. Returns whether it is on.
inline bool listenAsTheBridge(QAccessible::UpdateHandler recorder)
{
    QAccessible::installUpdateHandler(recorder);
    Toolkit::installAccessibility();
    QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(true);
    return QAccessible::isActive();
}

// The message `event` tells, or a null string: on Qt 6.8 an announcement,
// which Orca 48 speaks; on Qt 6.4 a notification shown, which Orca 43
// speaks by its name.
inline QString announcedBy(QAccessibleEvent *event)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    if (event->type() == QAccessible::Announcement)
        return static_cast<QAccessibleAnnouncementEvent *>(event)->message();
#else
    if (event->type() == QAccessible::ObjectShow && event->accessibleInterface()
        && event->accessibleInterface()->role() == QAccessible::Notification)
        return event->accessibleInterface()->text(QAccessible::Name);
#endif
    return {};
}
