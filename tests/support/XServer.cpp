// SPDX-License-Identifier: MIT
#include "tests/support/XServer.h"

#include "tests/support/DisplayWaits.h"
#include "tests/support/Processes.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// A plain openbox: one desktop, the usual theme and title bar, and the
// clicks that focus a window and press its title-bar buttons.
constexpr char OpenboxConfig[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <placement><policy>Smart</policy></placement>
  <theme><name>Clearlooks</name><titleLayout>NLIMC</titleLayout></theme>
  <desktops><number>1</number></desktops>
  <mouse>
    <context name="Client">
      <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
    </context>
    <context name="Titlebar">
      <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
    </context>
    <context name="Close">
      <mousebind button="Left" action="Click"><action name="Close"/></mousebind>
    </context>
    <context name="Maximize">
      <mousebind button="Left" action="Click"><action name="ToggleMaximize"/></mousebind>
    </context>
    <context name="Iconify">
      <mousebind button="Left" action="Click"><action name="Iconify"/></mousebind>
    </context>
  </mouse>
</openbox_config>
)";

// The centres of the Clearlooks title-bar buttons, from the top right
// corner of the frame.
QPoint titleButtonOffset(XServer::TitleButton button)
{
    switch (button) {
    case XServer::TitleButton::Close:
        return {-12, 10};
    case XServer::TitleButton::Maximize:
        return {-28, 10};
    case XServer::TitleButton::Iconify:
        return {-44, 10};
    }
    return {};
}

// The 32-bit items of a window's property, empty when it has none.
std::vector<unsigned long> cardinals(Display *display, Window window, const char *name)
{
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long remaining = 0;
    unsigned char *data = nullptr;
    std::vector<unsigned long> values;
    if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1024, False,
                           AnyPropertyType, &type, &format, &items, &remaining, &data)
            == Success
        && data && format == 32) {
        const auto *longs = reinterpret_cast<const unsigned long *>(data);
        values.assign(longs, longs + items);
    }
    if (data)
        XFree(data);
    return values;
}

using XErrorHandlerFunction = int (*)(Display *, XErrorEvent *);
XErrorHandlerFunction xlibErrorHandler = nullptr;

// A window can go between being listed and being asked about, as a box
// does when it closes; Xlib's own handler would then end the whole test.
// A request about such a window fails, and its caller sees that; every
// other error goes to Xlib's handler.
int ignoreGoneWindows(Display *display, XErrorEvent *error)
{
    if (error->error_code == BadWindow || error->error_code == BadDrawable)
        return 0;
    return xlibErrorHandler(display, error);
}

} // namespace

QString XServer::missing(WindowManager windowManager, const QStringList &tools)
{
    QStringList wanted{QStringLiteral("Xvfb"), QStringLiteral("xdotool")};
    if (windowManager == WindowManager::Openbox)
        wanted << QStringLiteral("openbox");
    QStringList absent;
    for (const QString &tool : wanted + tools)
        if (QStandardPaths::findExecutable(tool).isEmpty())
            absent << tool;
    return absent.isEmpty() ? QString()
                            : QStringLiteral("not installed: ") + absent.join(QStringLiteral(", "));
}

XServer::XServer(WindowManager windowManager)
{
    if (!xlibErrorHandler)
        xlibErrorHandler = XSetErrorHandler(ignoreGoneWindows);
    m_xvfb.setProcessEnvironment(sessionEnvironment(m_home.path()));
    m_xvfb.start(QStringLiteral("Xvfb"),
                 {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-noreset"),
                  QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-screen"),
                  QStringLiteral("0"), QStringLiteral("1600x1000x24"),
                  // A key held down for longer than this repeats: on a
                  // loaded machine xdotool can be kept from releasing a
                  // key for half a second, and the password typed then
                  // has a letter too many.
                  QStringLiteral("-ardelay"), QStringLiteral("60000")});
    if (!m_xvfb.waitForStarted(10000)) {
        m_error = QStringLiteral("cannot start Xvfb: ") + m_xvfb.errorString();
        return;
    }
    const QByteArray number = firstLine(m_xvfb, 20000);
    if (number.isEmpty()) {
        m_error = QStringLiteral("Xvfb gave no display number: ")
            + QString::fromLocal8Bit(m_xvfb.readAllStandardError());
        return;
    }
    m_displayName = u':' + QString::fromLatin1(number);
    m_display = XOpenDisplay(m_displayName.toLatin1().constData());
    if (!m_display)
        m_error = QStringLiteral("cannot open display ") + m_displayName;
    else if (windowManager == WindowManager::Openbox && !startWindowManager())
        m_error = QStringLiteral("cannot start openbox: ") + m_windowManager.errorString() + u' '
            + QString::fromLocal8Bit(m_windowManager.readAllStandardError());
}

bool XServer::startWindowManager()
{
    // Its settings and caches stay in a home of its own.
    const QString config = m_windowManagerHome.filePath(QStringLiteral("rc.xml"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly) || file.write(OpenboxConfig) < 0)
        return false;
    file.close();
    QProcessEnvironment environment = clientEnvironment();
    for (const char *variable : {"HOME", "XDG_RUNTIME_DIR"})
        environment.insert(QString::fromLatin1(variable), m_windowManagerHome.path());
    m_windowManager.setProcessEnvironment(environment);
    m_windowManager.start(QStringLiteral("openbox"), {QStringLiteral("--config-file"), config});
    if (!m_windowManager.waitForStarted(10000))
        return false;
    // Up once it names itself on the root window.
    const QDeadlineTimer deadline(10000);
    while (cardinals(m_display, DefaultRootWindow(m_display), "_NET_SUPPORTING_WM_CHECK").empty()) {
        if (deadline.hasExpired() || m_windowManager.state() != QProcess::Running)
            return false;
        QThread::msleep(20);
    }
    return true;
}

XServer::~XServer()
{
    stopProcess(m_windowManager);
    if (m_display)
        XCloseDisplay(m_display);
    stopProcess(m_xvfb);
}

namespace {

QString titleOf(Display *display, Window window)
{
    XTextProperty property{};
    if (!XGetWMName(display, window, &property) || !property.value)
        return {};
    const QString title = QString::fromUtf8(reinterpret_cast<const char *>(property.value),
                                            int(property.nitems));
    XFree(property.value);
    return title;
}

} // namespace

std::vector<std::pair<XWindowId, QString>> XServer::shownTopLevels() const
{
    // A window manager puts each window in a frame of its own, and lists them.
    std::vector<unsigned long> windows;
    if (hasWindowManager()) {
        windows = cardinals(m_display, DefaultRootWindow(m_display), "_NET_CLIENT_LIST");
    } else {
        Window root = 0;
        Window parent = 0;
        Window *children = nullptr;
        unsigned count = 0;
        if (XQueryTree(m_display, DefaultRootWindow(m_display), &root, &parent, &children, &count)) {
            windows.assign(children, children + count);
            XFree(children);
        }
    }
    std::vector<std::pair<XWindowId, QString>> shown;
    for (const unsigned long window : windows) {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(m_display, window, &attributes) && attributes.map_state == IsViewable)
            shown.emplace_back(window, titleOf(m_display, window));
    }
    return shown;
}

QStringList XServer::shownWindows() const
{
    QStringList titles;
    for (const auto &[window, title] : shownTopLevels())
        titles.append(title);
    return titles;
}

QProcessEnvironment XServer::clientEnvironment() const
{
    QProcessEnvironment environment = sessionEnvironment(m_home.path());
    environment.insert(QStringLiteral("DISPLAY"), m_displayName);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    return environment;
}

XWindowId XServer::findWindow(const QString &title) const
{
    for (const auto &[window, shownTitle] : shownTopLevels())
        if (shownTitle == title)
            return window;
    return 0;
}

XWindowId XServer::waitForWindow(const QString &title, int timeoutMs) const
{
    return waitFor(timeoutMs, [&] { return findWindow(title); });
}

bool XServer::waitUntilGone(const QString &title, int timeoutMs) const
{
    return waitFor(timeoutMs, [&] { return !findWindow(title); });
}

bool XServer::hasIcon(XWindowId window) const
{
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long remaining = 0;
    unsigned char *data = nullptr;
    const Atom icon = XInternAtom(m_display, "_NET_WM_ICON", False);
    if (XGetWindowProperty(m_display, window, icon, 0, 16, False, AnyPropertyType, &type, &format, &items,
                           &remaining, &data)
        != Success)
        return false;
    if (data)
        XFree(data);
    // Width, height and at least one pixel.
    return format == 32 && items >= 3;
}

QRect XServer::geometry(XWindowId window) const
{
    XWindowAttributes attributes{};
    Window child = 0;
    int x = 0;
    int y = 0;
    if (!XGetWindowAttributes(m_display, window, &attributes)
        || !XTranslateCoordinates(m_display, window, DefaultRootWindow(m_display), 0, 0, &x, &y, &child))
        return {};
    return QRect(x, y, attributes.width, attributes.height);
}

QMargins XServer::frameExtents(XWindowId window) const
{
    const std::vector<unsigned long> extents = cardinals(m_display, window, "_NET_FRAME_EXTENTS");
    if (extents.size() != 4)
        return {};
    return QMargins(int(extents[0]), int(extents[2]), int(extents[1]), int(extents[3]));
}

QStringList XServer::allowedActions(XWindowId window) const
{
    QStringList actions;
    for (const unsigned long atom : cardinals(m_display, window, "_NET_WM_ALLOWED_ACTIONS")) {
        char *name = XGetAtomName(m_display, atom);
        if (!name)
            continue;
        actions.append(QString::fromLatin1(name).remove(QStringLiteral("_NET_WM_ACTION_")));
        XFree(name);
    }
    return actions;
}

bool XServer::isIconic(XWindowId window) const
{
    const std::vector<unsigned long> state = cardinals(m_display, window, "WM_STATE");
    return !state.empty() && state.front() == IconicState;
}

QImage XServer::screen() const
{
    const Window root = DefaultRootWindow(m_display);
    XWindowAttributes attributes{};
    XGetWindowAttributes(m_display, root, &attributes);
    XImage *image = XGetImage(m_display, root, 0, 0, unsigned(attributes.width), unsigned(attributes.height),
                              AllPlanes, ZPixmap);
    if (!image)
        return {};
    const QImage copy = QImage(reinterpret_cast<const uchar *>(image->data), image->width, image->height,
                               image->bytes_per_line, QImage::Format_RGB32)
                            .copy();
    XDestroyImage(image);
    return copy;
}

QImage XServer::settledScreen() const
{
    return ::settledScreen([this] { return screen(); });
}

void sendCloseRequest(Display *display, XWindowId window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}

void XServer::requestClose(XWindowId window) const
{
    sendCloseRequest(m_display, window);
}

bool XServer::clickTitleButton(XWindowId window, TitleButton button) const
{
    const QRect frame = geometry(window) + frameExtents(window);
    const QPoint at = frame.topRight() + titleButtonOffset(button);
    return xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                    QStringLiteral("click"), QStringLiteral("1")});
}

bool XServer::xdotool(const QStringList &arguments) const
{
    QProcess process;
    process.setProcessEnvironment(clientEnvironment());
    process.start(QStringLiteral("xdotool"), arguments);
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
}

bool XServer::focus(XWindowId window) const
{
    // With no window manager, nothing could activate it.
    const QString how = hasWindowManager() ? QStringLiteral("windowactivate") : QStringLiteral("windowfocus");
    return xdotool({how, QStringLiteral("--sync"), QString::number(window)});
}

bool XServer::pressKey(XWindowId window, const QString &key) const
{
    return focus(window) && xdotool({QStringLiteral("key"), key});
}

bool XServer::type(XWindowId window, const QString &text) const
{
    return focus(window)
        && xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("5"), text});
}

bool XServer::click(XWindowId window, const QPoint &point) const
{
    const QPoint onScreen = geometry(window).topLeft() + point;
    return focus(window)
        // No --sync here: it waits for ever when the pointer is there already.
        && xdotool({QStringLiteral("mousemove"), QString::number(onScreen.x()), QString::number(onScreen.y()),
                    QStringLiteral("click"), QStringLiteral("1")});
}
