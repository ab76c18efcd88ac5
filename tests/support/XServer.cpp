#include "XServer.h"

#include <QDeadlineTimer>
#include <QThread>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

XServer::XServer()
{
    m_xvfb.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"),
                                          QStringLiteral("-noreset"), QStringLiteral("-nolisten"),
                                          QStringLiteral("tcp"), QStringLiteral("-screen"),
                                          QStringLiteral("0"), QStringLiteral("1600x1000x24")});
    if (!m_xvfb.waitForStarted(10000)) {
        m_error = QStringLiteral("cannot start Xvfb: ") + m_xvfb.errorString();
        return;
    }
    QByteArray number;
    const QDeadlineTimer deadline(20000);
    while (!number.contains('\n') && !deadline.hasExpired() && m_xvfb.state() == QProcess::Running) {
        m_xvfb.waitForReadyRead(100);
        number += m_xvfb.readAllStandardOutput();
    }
    if (!number.contains('\n')) {
        m_error = QStringLiteral("Xvfb gave no display number: ")
            + QString::fromLocal8Bit(m_xvfb.readAllStandardError());
        return;
    }
    m_displayName = u':' + QString::fromLatin1(number.trimmed());
    m_display = XOpenDisplay(m_displayName.toLatin1().constData());
    if (!m_display)
        m_error = QStringLiteral("cannot open display ") + m_displayName;
}

XServer::~XServer()
{
    if (m_display)
        XCloseDisplay(m_display);
    m_xvfb.terminate();
    if (!m_xvfb.waitForFinished(5000))
        m_xvfb.kill();
    m_xvfb.waitForFinished(5000);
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
    std::vector<std::pair<XWindowId, QString>> shown;
    Window root = 0;
    Window parent = 0;
    Window *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(m_display, DefaultRootWindow(m_display), &root, &parent, &children, &count))
        return shown;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(m_display, children[i], &attributes) && attributes.map_state == IsViewable)
            shown.emplace_back(children[i], titleOf(m_display, children[i]));
    }
    XFree(children);
    return shown;
}

QStringList XServer::shownWindows() const
{
    QStringList titles;
    for (const auto &[window, title] : shownTopLevels())
        titles.append(title);
    return titles;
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
    const QDeadlineTimer deadline(timeoutMs);
    do {
        if (const XWindowId window = findWindow(title))
            return window;
        QThread::msleep(20);
    } while (!deadline.hasExpired());
    return 0;
}

bool XServer::hasIcon(XWindowId window) const
{
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long remaining = 0;
    unsigned char *data = nullptr;
    const Atom icon = XInternAtom(m_display, "_NET_WM_ICON", False);
    if (XGetWindowProperty(m_display, window, icon, 0, 16, False, AnyPropertyType, &type, &format,
                           &items, &remaining, &data)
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

QImage XServer::screen() const
{
    const Window root = DefaultRootWindow(m_display);
    XWindowAttributes attributes{};
    XGetWindowAttributes(m_display, root, &attributes);
    XImage *image = XGetImage(m_display, root, 0, 0, unsigned(attributes.width),
                              unsigned(attributes.height), AllPlanes, ZPixmap);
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
    QImage previous = screen();
    for (int i = 0; i < 100; ++i) {
        QThread::msleep(60);
        QImage next = screen();
        if (next == previous)
            return next;
        previous = std::move(next);
    }
    return previous;
}

void XServer::requestClose(XWindowId window) const
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(m_display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(m_display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(m_display, window, False, NoEventMask, &event);
    XFlush(m_display);
}

bool XServer::xdotool(const QStringList &arguments) const
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_displayName);
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral("xdotool"), arguments);
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
}

bool XServer::focus(XWindowId window) const
{
    return xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(window)});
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
        && xdotool({QStringLiteral("mousemove"), QString::number(onScreen.x()),
                    QString::number(onScreen.y()), QStringLiteral("click"), QStringLiteral("1")});
}
