// SPDX-License-Identifier: MIT
// A headless sway of the test's own, with a virtual keyboard attached for
// its whole life, and what a test needs of it: the shown windows' titles
// and client areas, close requests, typing with wtype and screenshots with
// grim. sway refuses to run as root; under root it runs as the user nobody.
#pragma once

#include "tests/support/DisplayWaits.h"

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>
#include <vector>

struct ShownWindow {
    QString title;
    QString appId;
    // "xdg_shell" for a native Wayland window, "xwayland" for an X11 one.
    QString shell;
    // On the screen: inside the frame, and with the frame and title bar.
    QRect clientArea;
    QRect frame;
    bool focused = false;
};

class Compositor {
public:
    // Starts sway and the keyboard; check isRunning(), or error() for why not.
    Compositor();
    ~Compositor();
    Compositor(const Compositor &) = delete;
    Compositor &operator=(const Compositor &) = delete;

    bool isRunning() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }

    // What a client of this compositor runs with: a Wayland desktop
    // session's environment, with its display and a home and runtime
    // directory that the clients share, and no X display.
    QProcessEnvironment clientEnvironment() const;
    // Makes a process about to start end with the test, however the test ends.
    static void endWithTest(QProcess &process);

    // The shown top-level windows, bottom first.
    std::vector<ShownWindow> windows() const;
    // Their titles, sorted.
    QStringList titles() const;
    // The shown window titled `title`, waiting up to timeoutMs for it.
    std::optional<ShownWindow> findWindow(const QString &title) const;
    std::optional<ShownWindow> waitForWindow(const QString &title, int timeoutMs = WindowWaitMs) const;
    // Whether no window titled `title` is shown within timeoutMs.
    bool waitUntilGone(const QString &title, int timeoutMs = WindowWaitMs) const;

    // What a title bar's close button sends to the window titled `title`
    // (letters, digits and spaces only); false when there is none.
    bool requestClose(const QString &title) const;
    // Types as wtype does with these arguments: text, "-k KEY" for a key,
    // "-M MOD" and "-m MOD" to press and release a modifier.
    bool wtype(const QStringList &arguments) const;

    // The whole screen, and the whole screen once it has stopped changing.
    QImage screen() const;
    QImage settledScreen() const;

private:
    bool start();
    bool waitForSockets();
    bool attachKeyboard();
    bool run(const QString &program, const QStringList &arguments, QByteArray *output = nullptr) const;
    bool swaymsg(const QStringList &arguments, QByteArray *output = nullptr) const;
    QString swayLog() const;

    QTemporaryDir m_swayRuntime;
    QTemporaryDir m_clientRuntime;
    QProcess m_sway;
    QProcess m_keyboard;
    QString m_display;
    QString m_ipcSocket;
    QString m_error;
};
