// SPDX-License-Identifier: MIT
// An Xvfb server of the test's own, and what a test needs of it: finding
// windows by title, screenshots, close requests and xdotool; optionally
// with openbox managing its windows, with frames, title bars and close boxes.
#pragma once

#include "tests/support/DisplayWaits.h"

#include <QImage>
#include <QMargins>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <utility>
#include <vector>

using XWindowId = unsigned long;

// Sends `window` what a window manager's close command sends, on the
// connection `display`, after what was sent on it before, and flushes it.
void sendCloseRequest(struct _XDisplay *display, XWindowId window);

class XServer {
public:
    enum class WindowManager { None, Openbox };
    // The buttons of a frame's title bar.
    enum class TitleButton { Close, Maximize, Iconify };

    // Starts Xvfb on a free display, and the window manager on it once it
    // is up; check isRunning().
    explicit XServer(WindowManager windowManager = WindowManager::None);
    // What of the server, the window manager and xdotool, or of `tools`
    // besides, is not installed, said in a line; empty when all are.
    static QString missing(WindowManager windowManager, const QStringList &tools = {});
    ~XServer();
    XServer(const XServer &) = delete;
    XServer &operator=(const XServer &) = delete;

    bool isRunning() const { return m_display != nullptr && m_error.isEmpty(); }
    bool hasWindowManager() const { return m_windowManager.state() == QProcess::Running; }
    QString displayName() const { return m_displayName; }
    QString error() const { return m_error; }

    // The environment for a program that is to show its windows on this
    // server: an X11 desktop session's, with one home for all of them
    // (openbox keeps one of its own), and Qt told to use X11.
    QProcessEnvironment clientEnvironment() const;
    // The shown top-level window titled `title`, or 0.
    XWindowId findWindow(const QString &title) const;
    // Waits up to timeoutMs for findWindow(title) to give a window.
    XWindowId waitForWindow(const QString &title, int timeoutMs = WindowWaitMs) const;
    // Whether no window titled `title` is shown within timeoutMs.
    bool waitUntilGone(const QString &title, int timeoutMs = WindowWaitMs) const;
    // Titles of all shown top-level windows.
    QStringList shownWindows() const;
    // Whether the window carries an icon for the desktop to show.
    bool hasIcon(XWindowId window) const;
    // The window's place on the screen: its client area, inside any frame.
    QRect geometry(XWindowId window) const;
    // How far the window manager's frame reaches out of the client area.
    QMargins frameExtents(XWindowId window) const;
    // What the window manager lets the user do with the window, as the
    // names of _NET_WM_ACTION_ atoms without the prefix: "MAXIMIZE_HORZ".
    QStringList allowedActions(XWindowId window) const;
    // Whether the window manager has iconified the window.
    bool isIconic(XWindowId window) const;

    // The whole screen once it has stopped changing.
    QImage settledScreen() const;
    QImage screen() const;

    // What a window manager's close command sends.
    void requestClose(XWindowId window) const;
    // Clicks a button of the window's title bar, as openbox draws it.
    bool clickTitleButton(XWindowId window, TitleButton button) const;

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

    bool startWindowManager();

    QProcess m_xvfb;
    QProcess m_windowManager;
    QTemporaryDir m_home; // of the programs shown here
    QTemporaryDir m_windowManagerHome;
    struct _XDisplay *m_display = nullptr;
    QString m_displayName;
    QString m_error;
};
