// An Xvfb server of the test's own, and what a test needs of it: finding
// windows by title, screenshots, close requests and xdotool.
#pragma once

#include <QImage>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

using XWindowId = unsigned long;

class XServer {
public:
    // Starts Xvfb on a free display; check isRunning().
    XServer();
    ~XServer();
    XServer(const XServer &) = delete;
    XServer &operator=(const XServer &) = delete;

    bool isRunning() const { return m_display != nullptr; }
    QString displayName() const { return m_displayName; }
    QString error() const { return m_error; }

    // The shown top-level window titled `title`, or 0.
    XWindowId findWindow(const QString &title) const;
    // Waits up to timeoutMs for findWindow(title) to give a window.
    XWindowId waitForWindow(const QString &title, int timeoutMs = 10000) const;
    // Titles of all shown top-level windows.
    QStringList shownWindows() const;
    // Whether the window carries an icon for the desktop to show.
    bool hasIcon(XWindowId window) const;
    // The window's place on the screen.
    QRect geometry(XWindowId window) const;

    // The whole screen once it has stopped changing.
    QImage settledScreen() const;
    QImage screen() const;

    // What a window manager's close command sends.
    void requestClose(XWindowId window) const;

    // Runs xdotool with these arguments on this display.
    bool xdotool(const QStringList &arguments) const;
    // Each focuses the window first: clicks at `point` inside it, presses
    // a key such as "Return" or "ctrl+a", types text.
    bool click(XWindowId window, const QPoint &point) const;
    bool pressKey(XWindowId window, const QString &key) const;
    bool type(XWindowId window, const QString &text) const;

private:
    bool focus(XWindowId window) const;
    std::vector<std::pair<XWindowId, QString>> shownTopLevels() const;

    QProcess m_xvfb;
    struct _XDisplay *m_display = nullptr;
    QString m_displayName;
    QString m_error;
};
