// SPDX-License-Identifier: MIT
// Says a message to the screen reader at once, where a sighted user sees a
// change that moves no focus. It is a control of its window that draws
// nothing, takes no focus and no click.
#pragma once

#include <QWidget>

namespace Toolkit {

class Announcer : public QWidget {
    Q_OBJECT

public:
    explicit Announcer(QWidget *window);

    void announce(const QString &message);
};

} // namespace Toolkit
