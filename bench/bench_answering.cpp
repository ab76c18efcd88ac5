// SPDX-License-Identifier: MIT
// How long the password window goes without answering while "Check" runs,
// in an Xvfb of its own. A password is typed and "Check" clicked; from the
// click until the answer's window is mapped, the benchmark sends the
// password window one _NET_WM_PING after another, each as soon as the last
// is answered, as a desktop asks whether a window still responds, and
// keeps the longest wait for an answer. At the program's own cost (19 MiB,
// 2 passes) and at the costliest hash the settings accept (1 GiB, 4
// passes: a wrong password's two derivations then need 2 GiB at once).
//
//   bench_answering COINGRAB [RUNS [OTHER...]]
//
// RUNS is how many checks of each kind are timed (5). Each OTHER is another
// build of coingrab, measured in the same turns as a column of its own.
#include "bench/Quantile.h"
#include "tests/support/TestSettings.h"
#include "tests/support/XServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <poll.h>
#include <sodium.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace {

// Where the password window's controls are, inside it.
const QPoint CheckButton(328, 216);
const QPoint PasswordBox(200, 100);
// Once the password window is shown: for the work it does ahead of time.
constexpr unsigned long IdleMs = 1500;

PasswordHash hashAt(const QString &password, unsigned long long passes, size_t memory)
{
    const QByteArray bytes = password.toUtf8();
    std::array<char, crypto_pwhash_STRBYTES> text{};
    if (sodium_init() < 0
        || crypto_pwhash_argon2id_str(text.data(), bytes.constData(), size_t(bytes.size()), passes, memory)
            != 0)
        throw std::runtime_error("cannot hash the passwords");
    return PasswordHash::parse(text.data()).value();
}

// A connection of the benchmark's own: it clicks with XTest and pings.
class Pinger {
public:
    explicit Pinger(const QString &display)
        : m_display(XOpenDisplay(display.toLatin1().constData()))
    {
        if (!m_display)
            throw std::runtime_error("cannot open the display");
        // The answers to pings go to the root window's structure, and
        // the windows mapped to its substructure.
        XSelectInput(m_display, DefaultRootWindow(m_display), StructureNotifyMask | SubstructureNotifyMask);
        m_protocols = XInternAtom(m_display, "WM_PROTOCOLS", False);
        m_ping = XInternAtom(m_display, "_NET_WM_PING", False);
    }
    ~Pinger() { XCloseDisplay(m_display); }
    Pinger(const Pinger &) = delete;
    Pinger &operator=(const Pinger &) = delete;

    // Clicks at `point`, then pings `window` until a window is mapped;
    // gives the longest wait for an answer, in ms, and how long the click
    // took to be answered.
    std::pair<double, double> clickAndPing(const QPoint &point, XWindowId window)
    {
        XTestFakeMotionEvent(m_display, -1, point.x(), point.y(), CurrentTime);
        XSync(m_display, True);
        QElapsedTimer clock;
        clock.start();
        XTestFakeButtonEvent(m_display, 1, True, CurrentTime);
        XTestFakeButtonEvent(m_display, 1, False, CurrentTime);
        double longest = 0;
        for (long serial = 1;; ++serial) {
            const qint64 sent = clock.nsecsElapsed();
            ping(window, serial);
            bool answered = false;
            bool mapped = false;
            while (!answered && !mapped) {
                pollfd connection{ConnectionNumber(m_display), POLLIN, 0};
                if (XPending(m_display) == 0 && poll(&connection, 1, 10000) <= 0)
                    throw std::runtime_error("the program stopped answering");
                while (XPending(m_display) > 0) {
                    XEvent event;
                    XNextEvent(m_display, &event);
                    mapped = mapped || event.type == MapNotify;
                    answered = answered
                        || (event.type == ClientMessage && event.xclient.message_type == m_protocols
                            && Atom(event.xclient.data.l[0]) == m_ping && event.xclient.data.l[1] == serial);
                }
            }
            longest = std::max(longest, double(clock.nsecsElapsed() - sent) / 1e6);
            if (mapped)
                return {longest, double(clock.nsecsElapsed()) / 1e6};
        }
    }

private:
    void ping(XWindowId window, long serial)
    {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = m_protocols;
        event.xclient.format = 32;
        event.xclient.data.l[0] = long(m_ping);
        // The ping's timestamp, which the answer carries back.
        event.xclient.data.l[1] = serial;
        event.xclient.data.l[2] = long(window);
        XSendEvent(m_display, window, False, NoEventMask, &event);
        XFlush(m_display);
    }

    Display *m_display;
    Atom m_protocols;
    Atom m_ping;
};

struct Case {
    const char *name;
    QString settings;
    QString typed;
    QString answer; // the title of the window that answers
};

struct Figures {
    std::vector<double> longest;
    std::vector<double> checks;
};

// One check: start, type, click, ping until the answer; the program is killed after.
void measure(XServer &x, const QString &program, const Case &check, Figures &figures)
{
    QProcess coingrab;
    coingrab.setProcessEnvironment(x.clientEnvironment());
    coingrab.start(program, {QStringLiteral("--config"), check.settings});
    if (!coingrab.waitForStarted())
        throw std::runtime_error("cannot start " + program.toStdString());
    const XWindowId form2 = x.waitForWindow(QStringLiteral("Password"));
    if (!form2)
        throw std::runtime_error("no password window");
    QThread::msleep(IdleMs);
    if (!x.click(form2, PasswordBox) || !x.type(form2, check.typed))
        throw std::runtime_error("cannot type the password");
    Pinger pinger(x.displayName());
    const auto [longest, checkMs] = pinger.clickAndPing(x.geometry(form2).topLeft() + CheckButton, form2);
    if (!x.waitForWindow(check.answer))
        throw std::runtime_error("no answer " + check.answer.toStdString());
    figures.longest.push_back(longest);
    figures.checks.push_back(checkMs);
    coingrab.kill();
    coingrab.waitForFinished();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_answering COINGRAB [RUNS [OTHER...]]\n");
        return 2;
    }
    QStringList programs{QString::fromLocal8Bit(argv[1])};
    for (int i = 3; i < argc; ++i)
        programs.append(QString::fromLocal8Bit(argv[i]));
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    try {
        XServer x;
        if (!x.isRunning())
            throw std::runtime_error(x.error().toStdString());
        QTemporaryDir dir;
        const QString own = dir.filePath(QStringLiteral("own.ini"));
        const QString largest = dir.filePath(QStringLiteral("largest.ini"));
        const size_t gib = size_t(1) << 30;
        if (!writeSettingsFile(own, testSettings())
            || !writeSettingsFile(largest,
                                  Settings{hashAt(TestPassword1, 4, gib), hashAt(TestPassword2, 4, gib)}))
            throw std::runtime_error("cannot write the settings");
        const std::array<Case, 4> cases{{
            {"wrong password, the program's own cost", own, QStringLiteral("WRONGPASS"),
             QStringLiteral("Coin Grab")},
            {"first password, the program's own cost", own, TestPassword1, QStringLiteral("Form1")},
            {"wrong password, 1 GiB x 4 passes", largest, QStringLiteral("WRONGPASS"),
             QStringLiteral("Coin Grab")},
            {"first password, 1 GiB x 4 passes", largest, TestPassword1, QStringLiteral("Form1")},
        }};
        std::vector<std::array<Figures, 4>> figures(size_t(programs.size()));
        for (int run = 0; run < runs; ++run)
            for (size_t c = 0; c < cases.size(); ++c)
                for (qsizetype p = 0; p < programs.size(); ++p)
                    measure(x, programs[p], cases[c], figures[size_t(p)][c]);

        std::printf("Longest wait for the password window's answer to a ping during \"Check\",\n"
                    "from the click until the answer's window is mapped (%d checks each; the\n"
                    "longest of them, and the median check in brackets). Goal: under 50 ms.\n\n",
                    runs);
        std::printf("%-42s", "");
        for (const QString &program : programs)
            std::printf(" | %-30s", qPrintable(program.section(u'/', -2)));
        std::printf("\n");
        for (size_t c = 0; c < cases.size(); ++c) {
            std::printf("%-42s", cases[c].name);
            for (const auto &perProgram : figures) {
                const Figures &f = perProgram[c];
                std::printf(" | %8.1f ms (check %7.1f ms)",
                            *std::max_element(f.longest.begin(), f.longest.end()), median(f.checks));
            }
            std::printf("\n");
        }
    } catch (const std::exception &error) {
        std::fprintf(stderr, "bench_answering: %s\n", error.what());
        return 1;
    }
    return 0;
}
