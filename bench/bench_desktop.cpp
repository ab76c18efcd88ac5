// SPDX-License-Identifier: MIT
// Coin Grab as a person meets it, in an Xvfb of its own: the time from
// start until the first window is drawn and the peak memory by then, beside
// the least Qt program that shows the same password window (the peer) and a
// minimal one; and each "Check" click until its answer is drawn, beside the
// key derivations of the same hashes timed in the same run (bench_derivation).
//
//   bench_desktop COINGRAB PEER MINIMAL [RUNS [OTHER...]]
//
// RUNS is how many times each program is started (21). Each OTHER is
// another build of coingrab, measured in the same turns as a row of its
// own, to compare a change with the code before it. With BENCH_SAMPLES set
// it also prints every sample, and when each window was mapped, on stderr.
#include "bench/Quantile.h"
#include "tests/support/Processes.h"
#include "tests/support/TestSettings.h"
#include "tests/support/XServer.h"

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
    Sample start(QProcess &program, const QString &path, const QStringList &arguments, const QString &title)
    {
        program.setProcessEnvironment(m_x.clientEnvironment());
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
                             QString::number(onScreen.y()), QStringLiteral("mousedown"),
                             QStringLiteral("1")}))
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

// A program that start-up is measured for, and its samples.
struct Program {
    QString row;
    QString path;
    QStringList arguments;
    QString title;
    std::vector<double> startMs;
    std::vector<double> peakMiB;
};

void measureStart(Bench &bench, Program &program)
{
    QProcess process;
    const Sample started = bench.start(process, program.path, program.arguments, program.title);
    program.startMs.push_back(started.ms);
    program.peakMiB.push_back(started.peakMiB);
    stop(process);
}

// The programs in run `run`'s turn: over 2n runs each of n programs goes
// in every place, and for three programs every order comes once.
std::vector<Program *> turn(std::vector<Program> &programs, int run)
{
    const size_t n = programs.size();
    std::vector<Program *> order;
    for (size_t i = 0; i < n; ++i)
        order.push_back(&programs[(i + size_t(run)) % n]);
    if ((size_t(run) / n) % 2 == 1)
        std::reverse(order.begin(), order.end());
    return order;
}

// The "Check" clicks of one build of coingrab, and the key derivations
// that they wait for, timed in the same turns.
struct Checks {
    Program *program;
    std::vector<double> wrong, first, wrongDerivation, firstDerivation;
};

// The derivations of a wrong and then the first password, timed by
// bench_derivation in a process of its own: coingrab's first "Check" is
// also the first in its process, when none of the memory is in use yet.
std::pair<double, double> derivationsMs(const QString &settingsPath)
{
    const QTemporaryDir home;
    QProcess derivation;
    derivation.setProcessEnvironment(sessionEnvironment(home.path()));
    derivation.start(QCoreApplication::applicationDirPath() + QStringLiteral("/bench_derivation"),
                     {settingsPath});
    if (!derivation.waitForFinished() || derivation.exitCode() != 0)
        throw std::runtime_error("cannot time the key derivation");
    const QList<QByteArray> times = derivation.readAllStandardOutput().trimmed().split(' ');
    if (times.size() != 2)
        throw std::runtime_error("bench_derivation printed no times");
    return {times[0].toDouble(), times[1].toDouble()};
}

void measureChecks(Bench &bench, const QString &settingsPath, Checks &checks, int run)
{
    // The derivations go before the clicks in one run and after them in the next.
    const auto derive = [&] {
        const auto [wrong, first] = derivationsMs(settingsPath);
        checks.wrongDerivation.push_back(wrong);
        checks.firstDerivation.push_back(first);
    };
    if (run % 2 == 0)
        derive();
    QProcess coingrab;
    bench.start(coingrab, checks.program->path, checks.program->arguments, checks.program->title);
    const XWindowId passwordWindow = bench.x().findWindow(checks.program->title);
    checks.wrong.push_back(bench
                               .check(passwordWindow, QStringLiteral("WRONGPASS"),
                                      QStringLiteral("Coin Grab"), coingrab.processId())
                               .ms);
    if (!bench.x().pressKey(bench.x().findWindow(QStringLiteral("Coin Grab")), QStringLiteral("Return"))
        || !bench.x().waitUntilGone(QStringLiteral("Coin Grab")))
        throw std::runtime_error("the wrong password's box did not close");
    checks.first.push_back(
        bench
            .check(passwordWindow, QStringLiteral("GOLDCOINS"), QStringLiteral("Form1"), coingrab.processId())
            .ms);
    stop(coingrab);
    if (run % 2 == 1)
        derive();
}

// "41.2 ms +1.8": the lower quartile, and the spread up to the upper one.
QString figure(const std::vector<double> &samples, const char *unit)
{
    return QStringLiteral("%1 %2 +%3")
        .arg(lowerQuartile(samples), 0, 'f', 1)
        .arg(QLatin1StringView(unit))
        .arg(upperQuartile(samples) - lowerQuartile(samples), 0, 'f', 1);
}

QString ratio(const std::vector<double> &samples, const std::vector<double> &peer)
{
    return QStringLiteral("%1×").arg(lowerQuartile(samples) / lowerQuartile(peer), 0, 'f', 3);
}

void printStartUp(const std::vector<Program> &programs, int runs)
{
    const Program &peer = programs[1];
    std::printf("Start-up in Xvfb, %d starts of each in turns: lower quartile +spread up to\n"
                "the upper quartile, and the ratio of the lower quartiles to the peer's.\n",
                runs);
    std::printf("%-34s %-29s %s\n", "", "start until the window is drawn", "peak resident memory by then");
    for (const Program &program : programs)
        std::printf("%-34s %-21s %7s %-21s %7s\n", qPrintable(program.row),
                    qPrintable(figure(program.startMs, "ms")),
                    qPrintable(ratio(program.startMs, peer.startMs)),
                    qPrintable(figure(program.peakMiB, "MiB")),
                    qPrintable(ratio(program.peakMiB, peer.peakMiB)));
    std::printf("%-34s %-21s %7s %-21s %7s\n", "goal", "", "≤ 1.03×", "", "≤ 1.03×");
}

void printChecks(const Checks &checks, int runs)
{
    std::printf("\"Check\" in %s, %d runs: lower quartile +spread up to the upper quartile,\n"
                "on the screen and for the key derivation of the same hashes in a process of\n"
                "its own, and what the click adds to the derivation.\n",
                qPrintable(checks.program->row), runs);
    std::printf("%-42s %-21s %-21s %8s   %s\n", "", "until drawn", "key derivation", "added", "goal");
    const auto row = [](const char *what, const std::vector<double> &clicks,
                        const std::vector<double> &derivations, const char *goal) {
        std::printf("%-42s %-21s %-21s %5.1f ms   %s\n", what, qPrintable(figure(clicks, "ms")),
                    qPrintable(figure(derivations, "ms")), lowerQuartile(clicks) - lowerQuartile(derivations),
                    goal);
    };
    row("wrong password, until its box is drawn", checks.wrong, checks.wrongDerivation, "≤ 10 ms");
    row("first password, until Form1 is drawn", checks.first, checks.firstDerivation, "≤ 15 ms");
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 4) {
        std::fprintf(stderr, "usage: bench_desktop COINGRAB PEER MINIMAL [RUNS [OTHER...]]\n");
        return 2;
    }
    const int runs = arguments.size() > 4 ? arguments[4].toInt() : 21;
    try {
        const QTemporaryDir dir;
        const QString settingsPath = writeSettings(dir);
        const QStringList withSettings{QStringLiteral("--config"), settingsPath};
        std::vector<Program> programs{
            {QStringLiteral("coingrab"), arguments[1], withSettings, QStringLiteral("Password"), {}, {}},
            {QStringLiteral("peer, the same password window"),
             arguments[2],
             {},
             QStringLiteral("Peer"),
             {},
             {}},
            {QStringLiteral("minimal, a line edit and a button"),
             arguments[3],
             {},
             QStringLiteral("Baseline"),
             {},
             {}},
        };
        for (int other = 5; other < arguments.size(); ++other)
            programs.push_back({QStringLiteral("other: ") + arguments[other],
                                arguments[other],
                                withSettings,
                                QStringLiteral("Password"),
                                {},
                                {}});
        Bench bench;
        // One start of each that is not counted, for the disk caches.
        for (Program &program : programs) {
            Program warmUp = program;
            measureStart(bench, warmUp);
        }
        // Each start goes into a server that has settled after the last
        // program left it.
        for (int run = 0; run < runs; ++run)
            for (Program *program : turn(programs, run))
                measureStart(bench, *program);

        std::vector<Checks> checks;
        for (Program &program : programs)
            if (program.arguments == withSettings)
                checks.push_back({&program, {}, {}, {}, {}});
        for (int run = 0; run < runs; ++run)
            for (size_t i = 0; i < checks.size(); ++i)
                measureChecks(bench, settingsPath, checks[(i + size_t(run)) % checks.size()], run);

        printStartUp(programs, runs);
        for (const Checks &each : checks) {
            std::printf("\n");
            printChecks(each, runs);
        }
    } catch (const std::exception &error) {
        std::fprintf(stderr, "bench_desktop: %s\n", error.what());
        return 1;
    }
    return 0;
}
