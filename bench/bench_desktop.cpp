// Coin Grab as a person meets it, in an Xvfb of its own, beside the
// baseline Qt program: the time from start until the first window is
// drawn, the peak memory by then, and each "Check" click until its answer
// is drawn.
//
//   bench_desktop COINGRAB BASELINE [RUNS]
//
// With BENCH_SAMPLES set it also prints every sample, and when each window
// was mapped, on stderr.
#include "Median.h"
#include "support/TestSettings.h"
#include "support/XServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <poll.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <stdexcept>
#include <vector>

namespace {

// Long enough to see a text cursor blink on and off (Qt's 1000 ms cycle).
constexpr qint64 SettledNs = 1100'000'000;
constexpr qint64 RecordNs = 1400'000'000;
// After a program has gone, for the server to be done with it.
constexpr unsigned long SettlePauseMs = 300;
// Between two looks at the screen, so that looking does not slow the program.
constexpr unsigned long PollPauseUs = 500;

// Where the password window's controls are, inside it.
const QPoint CheckButton(328, 216);
const QPoint PasswordBox(200, 100);

struct Sample {
    double ms = 0;
    double peakMiB = 0;
};

struct Frame {
    qint64 ns;
    size_t picture;
    double peakMiB;
};

double peakMiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').constFirst().toDouble() / 1024;
    return 0;
}

// A connection of the benchmark's own, to hear of windows being mapped
// without asking the server, to read the screen and to press the mouse
// button without starting a process.
class Screen {
public:
    explicit Screen(const QString &display)
        : m_display(XOpenDisplay(display.toLatin1().constData()))
    {
        if (!m_display)
            throw std::runtime_error("cannot open the display");
        XSelectInput(m_display, DefaultRootWindow(m_display), SubstructureNotifyMask);
    }
    ~Screen() { XCloseDisplay(m_display); }
    Screen(const Screen &) = delete;
    Screen &operator=(const Screen &) = delete;

    // A fingerprint of what the screen shows in `area`.
    size_t picture(const QRect &area) const
    {
        XImage *image = XGetImage(m_display, DefaultRootWindow(m_display), area.x(), area.y(),
                                  unsigned(area.width()), unsigned(area.height()), AllPlanes, ZPixmap);
        if (!image)
            return 0;
        const size_t fingerprint = qHashBits(image->data, size_t(image->bytes_per_line) * image->height);
        XDestroyImage(image);
        return fingerprint;
    }

    // Forgets the windows mapped so far.
    void forgetMapped() const { XSync(m_display, True); }

    // Waits until some top-level window is mapped, or for timeoutMs.
    bool waitForMapped(int timeoutMs) const
    {
        while (XPending(m_display)) {
            XEvent event;
            XNextEvent(m_display, &event);
            if (event.type == MapNotify)
                return true;
        }
        pollfd connection{ConnectionNumber(m_display), POLLIN, 0};
        return poll(&connection, 1, timeoutMs) > 0;
    }

    void releaseButton() const
    {
        XTestFakeButtonEvent(m_display, 1, False, CurrentTime);
        XFlush(m_display);
    }

private:
    Display *m_display;
};

class Bench {
public:
    Bench()
    {
        if (!m_x.isRunning())
            throw std::runtime_error(m_x.error().toStdString());
        m_screen = std::make_unique<Screen>(m_x.displayName());
    }

    // Starts the program and returns when its window titled `title` is drawn.
    Sample start(QProcess &program, const QString &path, const QStringList &arguments,
                 const QString &title)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), m_x.displayName());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        program.setProcessEnvironment(environment);
        m_screen->forgetMapped();
        m_clock.start();
        program.start(path, arguments);
        if (!program.waitForStarted())
            throw std::runtime_error("cannot start " + path.toStdString());
        return untilDrawn(title, program.processId());
    }

    // Clicks the password window's "Check" and returns when the window
    // titled `answer` is drawn.
    Sample check(XWindowId passwordWindow, const QString &typed, const QString &answer, qint64 pid)
    {
        const QPoint onScreen = m_x.geometry(passwordWindow).topLeft() + CheckButton;
        if (!m_x.click(passwordWindow, PasswordBox) || !m_x.pressKey(passwordWindow, QStringLiteral("ctrl+a"))
            || !m_x.type(passwordWindow, typed)
            || !m_x.xdotool({QStringLiteral("mousemove"), QString::number(onScreen.x()),
                             QString::number(onScreen.y()), QStringLiteral("mousedown"), QStringLiteral("1")}))
            throw std::runtime_error("cannot drive the password window");
        QThread::msleep(100);
        m_screen->forgetMapped();
        m_clock.start();
        m_screen->releaseButton();
        return untilDrawn(answer, pid);
    }

    XServer &x() { return m_x; }

private:
    // Nothing is asked of the server until a window is mapped. Then the
    // window's frames are recorded until it has settled; it was drawn when
    // it first showed a picture that it still shows while settled.
    Sample untilDrawn(const QString &title, qint64 pid)
    {
        XWindowId window = 0;
        while (!(window = m_x.findWindow(title))) {
            if (m_clock.elapsed() > 10000)
                throw std::runtime_error("no window " + title.toStdString());
            m_screen->waitForMapped(100);
        }
        const double mappedMs = double(m_clock.nsecsElapsed()) / 1e6;
        const QRect area = m_x.geometry(window);
        std::vector<Frame> frames;
        const qint64 end = m_clock.nsecsElapsed() + RecordNs;
        for (qint64 now = m_clock.nsecsElapsed(); now < end; now = m_clock.nsecsElapsed()) {
            frames.push_back({now, m_screen->picture(area), peakMiB(pid)});
            QThread::usleep(PollPauseUs);
        }
        std::set<size_t> settled;
        for (const Frame &frame : frames)
            if (frame.ns >= end - SettledNs)
                settled.insert(frame.picture);
        const Frame &drawn = *std::find_if(frames.begin(), frames.end(),
                                           [&](const Frame &frame) { return settled.count(frame.picture); });
        if (m_showSamples)
            std::fprintf(stderr, "%-9s mapped %6.1f ms, drawn %6.1f ms\n", qPrintable(title), mappedMs,
                         double(drawn.ns) / 1e6);
        return {double(drawn.ns) / 1e6, drawn.peakMiB};
    }

    const bool m_showSamples = qEnvironmentVariableIsSet("BENCH_SAMPLES");
    XServer m_x;
    std::unique_ptr<Screen> m_screen;
    QElapsedTimer m_clock;
};

QString writeSettings(const QTemporaryDir &dir)
{
    const QString path = dir.filePath(QStringLiteral("coingrab.ini"));
    if (!writeSettingsFile(path))
        throw std::runtime_error("cannot write the settings");
    return path;
}

void stop(QProcess &program)
{
    program.kill();
    program.waitForFinished();
    QThread::msleep(SettlePauseMs);
}

struct Figures {
    std::vector<double> baselineStart, baselinePeak, start, peak, wrongCheck, firstCheck;
};

void measureBaseline(Bench &bench, const QString &path, Figures &figures)
{
    QProcess baseline;
    const Sample started = bench.start(baseline, path, {}, QStringLiteral("Baseline"));
    figures.baselineStart.push_back(started.ms);
    figures.baselinePeak.push_back(started.peakMiB);
    stop(baseline);
}

void measureCoinGrab(Bench &bench, const QString &path, const QString &settings, Figures &figures)
{
    QProcess coingrab;
    const Sample started = bench.start(coingrab, path, {QStringLiteral("--config"), settings},
                                       QStringLiteral("Password"));
    figures.start.push_back(started.ms);
    figures.peak.push_back(started.peakMiB);
    stop(coingrab);
}

void measureChecks(Bench &bench, const QString &path, const QString &settings, Figures &figures)
{
    QProcess coingrab;
    bench.start(coingrab, path, {QStringLiteral("--config"), settings}, QStringLiteral("Password"));
    const XWindowId passwordWindow = bench.x().findWindow(QStringLiteral("Password"));
    figures.wrongCheck.push_back(bench.check(passwordWindow, QStringLiteral("WRONGPASS"),
                                             QStringLiteral("Coin Grab"), coingrab.processId()).ms);
    bench.x().pressKey(bench.x().findWindow(QStringLiteral("Coin Grab")), QStringLiteral("Return"));
    while (bench.x().findWindow(QStringLiteral("Coin Grab")))
        QThread::msleep(10);
    figures.firstCheck.push_back(bench.check(passwordWindow, QStringLiteral("GOLDCOINS"),
                                             QStringLiteral("Form1"), coingrab.processId()).ms);
    stop(coingrab);
}

void print(const Figures &figures, int runs)
{
    const double baseStart = median(figures.baselineStart);
    const double baseMemory = median(figures.baselinePeak);
    const double start = median(figures.start);
    const double memory = median(figures.peak);
    std::printf("Medians of %d runs in Xvfb:\n", runs);
    std::printf("%-48s %9s %9s %7s   %s\n", "", "baseline", "coingrab", "ratio", "goal");
    std::printf("%-48s %6.1f ms %6.1f ms %6.2f×   ≤ 1.10×\n", "start until the first window is drawn",
                baseStart, start, start / baseStart);
    std::printf("%-48s %5.1f MiB %5.1f MiB %6.2f×   ≤ 1.10×\n", "peak resident memory by then",
                baseMemory, memory, memory / baseMemory);
    std::printf("%-48s %9s %6.1f ms %7s   < 120 ms\n", "\"Check\", wrong password, until its box is drawn",
                "", median(figures.wrongCheck), "");
    std::printf("%-48s %9s %6.1f ms\n", "\"Check\", first password, until Form1 is drawn", "",
                median(figures.firstCheck));
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 3) {
        std::fprintf(stderr, "usage: bench_desktop COINGRAB BASELINE [RUNS]\n");
        return 2;
    }
    const int runs = arguments.size() > 3 ? arguments[3].toInt() : 15;
    try {
        const QTemporaryDir dir;
        const QString settings = writeSettings(dir);
        Bench bench;
        Figures figures;
        // The two take turns at going first, each into a server that has
        // settled after the last program left it.
        for (int run = 0; run < runs; ++run) {
            if (run % 2 == 0)
                measureBaseline(bench, arguments[2], figures);
            measureCoinGrab(bench, arguments[1], settings, figures);
            if (run % 2 == 1)
                measureBaseline(bench, arguments[2], figures);
        }
        for (int run = 0; run < runs; ++run)
            measureChecks(bench, arguments[1], settings, figures);
        print(figures, runs);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "bench_desktop: %s\n", error.what());
        return 1;
    }
    return 0;
}
