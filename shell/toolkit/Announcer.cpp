// SPDX-License-Identifier: MIT
#include "shell/toolkit/Announcer.h"

#include <QAccessible>

namespace Toolkit {

// Of no size, and hidden until the first message.
Announcer::Announcer(QWidget *window)
    : QWidget(window)
{
    setGeometry(0, 0, 0, 0);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    hide();
}

void Announcer::announce(const QString &message)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    // Sent as AT-SPI's announcement, which Orca 48 speaks.
    QAccessibleAnnouncementEvent event(parentWidget(), message);
    QAccessible::updateAccessibility(&event);
#else
    // Orca 43 speaks a notification when it is shown, and has no ear for
    // announcements.
    setAccessibleName(message);
    hide();
    show();
#endif
}

} // namespace Toolkit
