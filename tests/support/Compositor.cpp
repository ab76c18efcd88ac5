// SPDX-License-Identifier: MIT
#include "tests/support/Compositor.h"

#include "tests/support/DisplayWaits.h"
#include "tests/support/Processes.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QThread>

#include <grp.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>

namespace {

// Runs a headless sway and drives it through command-line tools: swaymsg for queries and closing,
// wtype for keys, grim for pictures. The constructor goes from start() to waitForSockets() to
// attachKeyboard(), and the first failure fills m_error. waitForSockets() finds m_display and
// m_ipcSocket, which the later tool calls need. Window lookups parse sway's JSON tree afresh each
// time, and the waits repeat such a lookup until it answers or time runs out.
constexpr int HelperTimeoutMs = 10000;

// Every window floats, so that each keeps the size it asks for.
constexpr char SwayConfig[] = "xwayland disable\n"
                              "for_window [app_id=\".*\"] floating enable\n";

QRect rectOf(const QJsonValue &value)
{
    const QJsonObject rect = value.toObject();
    return QRect(rect.value(QLatin1String("x")).toInt(), rect.value(QLatin1String("y")).toInt(),
                 rect.value(QLatin1String("width")).toInt(), rect.value(QLatin1String("height")).toInt());
}

// Walks the tree depth first. Only nodes with a pid are windows; outputs, workspaces and plain
// containers are just passed through. Tiled children come before floating ones, which keeps the
// list bottom first.
void collectWindows(const QJsonObject &node, std::vector<ShownWindow> &windows)
{
    if (node.contains(QLatin1String("pid"))) {
        ShownWindow window;
        window.title = node.value(QLatin1String("name")).toString();
        window.appId = node.value(QLatin1String("app_id")).toString();
        window.shell = node.value(QLatin1String("shell")).toString();
        const QRect rect = rectOf(node.value(QLatin1String("rect")));
        // window_rect is relative to rect: with rect at (100, 80) and window_rect at (2, 0), the
        // client area starts at (102, 80) on the screen.
        window.clientArea = rectOf(node.value(QLatin1String("window_rect"))).translated(rect.topLeft());
        // A floating window's title bar is given on the screen, above its rect.
        window.frame = rect.united(rectOf(node.value(QLatin1String("deco_rect"))));
        window.focused = node.value(QLatin1String("focused")).toBool();
        windows.push_back(window);
    }
    for (const char *children : {"nodes", "floating_nodes"})
        for (const QJsonValue &child : node.value(QLatin1String(children)).toArray())
            collectWindows(child.toObject(), windows);
}

} // namespace

Compositor::Compositor()
{
    for (const char *tool : {"sway", "swaymsg", "wtype", "grim"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
            m_error = QStringLiteral("%1 is not installed").arg(QLatin1String(tool));
            return;
        }
    if (!m_swayRuntime.isValid() || !m_clientRuntime.isValid()) {
        m_error = QStringLiteral("cannot make runtime directories");
        return;
    }
    if (start() && waitForSockets())
        attachKeyboard();
}

Compositor::~Compositor()
{
    // The keyboard is a client of sway, so it ends first.
    stopProcess(m_keyboard);
    stopProcess(m_sway);
}

bool Compositor::start()
{
    const QString config = m_swayRuntime.filePath(QStringLiteral("sway.conf"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly) || file.write(SwayConfig) < 0) {
        m_error = QStringLiteral("cannot write ") + config;
        return false;
    }
    file.close();
    if (geteuid() == 0) {
        const passwd *nobody = getpwnam("nobody");
        if (!nobody) {
            m_error = QStringLiteral("sway refuses to run as root, and there is no user nobody to run it as");
            return false;
        }
        const uid_t uid = nobody->pw_uid;
        const gid_t gid = nobody->pw_gid;
        // A QTemporaryDir is open to its owner alone; as nobody, sway must own it to read the
        // config and create its sockets there.
        for (const QString &path : {m_swayRuntime.path(), config})
            if (chown(QFile::encodeName(path).constData(), uid, gid) != 0) {
                m_error = QStringLiteral("cannot give %1 to the user nobody").arg(path);
                return false;
            }
        // The parent-death signal is set after the change of user, which clears it.
        m_sway.setChildProcessModifier([uid, gid] {
            // Runs in the child between fork and exec. The groups go before the user, since after
            // setuid() the process has no right left to change them. _exit() leaves without
            // running the test's own exit handlers in the child.
            if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0)
                _exit(126);
            prctl(PR_SET_PDEATHSIG, SIGTERM);
        });
    } else {
        endWithTest(m_sway);
    }
    QProcessEnvironment environment = sessionEnvironment(m_swayRuntime.path());
    // No screen, input device or GPU is needed: the outputs are virtual and pixman draws in
    // software.
    environment.insert(QStringLiteral("WLR_BACKENDS"), QStringLiteral("headless"));
    environment.insert(QStringLiteral("WLR_LIBINPUT_NO_DEVICES"), QStringLiteral("1"));
    environment.insert(QStringLiteral("WLR_RENDERER"), QStringLiteral("pixman"));
    m_sway.setProcessEnvironment(environment);
    m_sway.setStandardOutputFile(QProcess::nullDevice());
    // The log goes to a file, which swayLog() can read at any time and which cannot fill up as an
    // unread pipe would.
    m_sway.setStandardErrorFile(m_clientRuntime.filePath(QStringLiteral("sway.log")));
    m_sway.start(QStringLiteral("sway"), {QStringLiteral("--config"), config});
    if (!m_sway.waitForStarted(HelperTimeoutMs)) {
        m_error = QStringLiteral("cannot start sway: ") + m_sway.errorString();
        return false;
    }
    return true;
}

QString Compositor::swayLog() const
{
    QFile log(m_clientRuntime.filePath(QStringLiteral("sway.log")));
    if (!log.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLocal8Bit(log.readAll().right(2000));
}

bool Compositor::waitForSockets()
{
    const QDir runtime(m_swayRuntime.path());
    const QDeadlineTimer deadline(HelperTimeoutMs);
    while (m_sway.state() == QProcess::Running && !deadline.hasExpired()) {
        // Sockets only, not the lock files beside them.
        const QStringList displays = runtime.entryList({QStringLiteral("wayland-*")}, QDir::System);
        const QStringList ipc = runtime.entryList({QStringLiteral("sway-ipc.*.sock")}, QDir::System);
        if (!displays.isEmpty() && !ipc.isEmpty()) {
            m_display = runtime.filePath(displays.first());
            m_ipcSocket = runtime.filePath(ipc.first());
            // A socket file can exist before sway answers on it, so a real reply decides.
            // swaymsg() reads m_ipcSocket, which is why the members are set before the test; a
            // failed try just sets them again in the next round.
            if (swaymsg({QStringLiteral("-t"), QStringLiteral("get_version")}))
                return true;
        }
        // Serves as the pause between tries, and lets QProcess notice without an event loop that
        // sway has ended.
        m_sway.waitForFinished(20);
    }
    m_error = QStringLiteral("sway did not start:\n") + swayLog();
    return false;
}

void Compositor::endWithTest(QProcess &process)
{
    // A process holds one such modifier, and setting another replaces it. That is why the root
    // branch of start() makes the prctl() call in its own modifier instead of calling this.
    process.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
}

bool Compositor::attachKeyboard()
{
    m_keyboard.setProcessEnvironment(clientEnvironment());
    endWithTest(m_keyboard);
    // The virtual keyboard exists only while its wtype is connected. This one types nothing and
    // sleeps 86400000 ms, which is 24 hours, to keep it there between the short wtype runs.
    m_keyboard.start(QStringLiteral("wtype"), {QStringLiteral("-s"), QStringLiteral("86400000")});
    const QDeadlineTimer deadline(HelperTimeoutMs);
    while (m_keyboard.state() != QProcess::NotRunning && !deadline.hasExpired()) {
        QByteArray inputs;
        // The headless backend brings no input devices, so the first entry in the list is the
        // keyboard.
        if (swaymsg({QStringLiteral("-t"), QStringLiteral("get_inputs")}, &inputs)
            && !QJsonDocument::fromJson(inputs).array().isEmpty())
            return true;
        m_keyboard.waitForFinished(20);
    }
    m_error = QStringLiteral("wtype attached no keyboard: ")
        + QString::fromLocal8Bit(m_keyboard.readAllStandardError());
    return false;
}

QProcessEnvironment Compositor::clientEnvironment() const
{
    QProcessEnvironment environment = sessionEnvironment(m_clientRuntime.path());
    // libwayland takes an absolute path to another user's socket.
    environment.insert(QStringLiteral("WAYLAND_DISPLAY"), m_display);
    environment.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
    environment.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("sway"));
    return environment;
}

bool Compositor::run(const QString &program, const QStringList &arguments, QByteArray *output) const
{
    QProcess process;
    process.setProcessEnvironment(clientEnvironment());
    process.start(program, arguments);
    // waitForFinished() is false also for a program that could not start, so a missing tool, a
    // timeout, a crash and a non-zero exit all count as failure. The output is handed over even
    // then.
    const bool ran = process.waitForFinished(HelperTimeoutMs) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
    if (!ran)
        qWarning("%s %s failed: %s", qPrintable(program), qPrintable(arguments.join(u' ')),
                 process.readAllStandardError().constData());
    if (output)
        *output = process.readAllStandardOutput();
    return ran;
}

bool Compositor::swaymsg(const QStringList &arguments, QByteArray *output) const
{
    return run(QStringLiteral("swaymsg"), QStringList{QStringLiteral("--socket"), m_ipcSocket} + arguments,
               output);
}

std::vector<ShownWindow> Compositor::windows() const
{
    std::vector<ShownWindow> windows;
    QByteArray tree;
    if (swaymsg({QStringLiteral("-t"), QStringLiteral("get_tree")}, &tree))
        collectWindows(QJsonDocument::fromJson(tree).object(), windows);
    return windows;
}

QStringList Compositor::titles() const
{
    QStringList titles;
    for (const ShownWindow &window : windows())
        titles.append(window.title);
    // Sorted, so that a comparison does not depend on the stacking order.
    titles.sort();
    return titles;
}

std::optional<ShownWindow> Compositor::findWindow(const QString &title) const
{
    for (const ShownWindow &window : windows())
        if (window.title == title)
            return window;
    return std::nullopt;
}

std::optional<ShownWindow> Compositor::waitForWindow(const QString &title, int timeoutMs) const
{
    return waitFor(timeoutMs, [&] { return findWindow(title); });
}

bool Compositor::waitUntilGone(const QString &title, int timeoutMs) const
{
    return waitFor(timeoutMs, [&] { return !findWindow(title); });
}

bool Compositor::requestClose(const QString &title) const
{
    // The criterion is a regular expression, anchored so that "Coin Grab" does not match a longer
    // title holding those words. Characters special to it are not escaped.
    return swaymsg({QStringLiteral("[title=\"^%1$\"] kill").arg(title)});
}

bool Compositor::wtype(const QStringList &arguments) const
{
    return run(QStringLiteral("wtype"), arguments);
}

QImage Compositor::screen() const
{
    QByteArray picture;
    if (!run(QStringLiteral("grim"), {QStringLiteral("-t"), QStringLiteral("ppm"), QStringLiteral("-")},
             &picture))
        return {};
    // One fixed format lets settledScreen() and the pixel counts compare images directly.
    return QImage::fromData(picture, "PPM").convertToFormat(QImage::Format_RGB32);
}

QImage Compositor::settledScreen() const
{
    // The leading :: picks the free template; a plain name would find this member instead.
    return ::settledScreen([this] { return screen(); });
}
