// SPDX-License-Identifier: MIT
// What a screen reader is told to say at once, as an update handler sees
// it go to the bridge.
#pragma once

#include <QAccessible>
#include <QString>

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
