// SPDX-License-Identifier: MIT
// A window that waits for work done elsewhere: it goes on drawing, but
// takes no input until the work is done.
#pragma once

#include <QObject>

class QWidget;

namespace Toolkit {

// While it lives, `window` and its controls take no keys, clicks, wheel
// turns, drops or input-method text: each is filtered out before a
// control sees it, so that nothing looks different (no control is
// disabled, none greyed) and the focus stays where it is. Close requests
// still reach the window, and it repaints as ever. After busyCursorDelayMs
// the busy cursor shows over the program's windows, until it ends; work
// shorter than that shows nothing at all.
class InputHold : public QObject {
public:
    InputHold(QWidget *window, int busyCursorDelayMs);
    ~InputHold() override;
    InputHold(const InputHold &) = delete;
    InputHold &operator=(const InputHold &) = delete;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool isInWindow(QObject *object) const;

    QWidget *const m_window;
    bool m_busyCursor = false;
};

// Loads the busy cursor on a window that is never shown, so that showing
// it later costs next to nothing: work to do ahead of time.
void prepareBusyCursor();

} // namespace Toolkit
