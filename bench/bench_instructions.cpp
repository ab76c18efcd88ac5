// SPDX-License-Identifier: MIT
// Coin Grab beside the peer (the least Qt program that shows the same
// password window), each stopped at its first full frame by the FrameStop
// library, in an Xvfb of its own:
// - under callgrind, the instructions from exec to the first frame, and of
//   each "Check" click from just before the button's release to the first
//   frame of its answer, outside libsodium (beyond the key derivations);
// - natively, the minor page faults, peak resident memory and address space
//   (VmPeak) at that frame, VmPeak once the password window idles, and the
//   wall-clock and CPU time to the first frame;
// - whether the first password opens the game window under an address-space
//   limit.
//
//   bench_instructions FRAMESTOP COINGRAB PEER [RUNS [TIMED_RUNS [OTHER...]]]
//
// RUNS callgrind runs of each (3), TIMED_RUNS native starts of each (60),
// in turns. Each OTHER is another coingrab build, measured as a column of
// its own. libsodium's instructions are those of its shared library's
// object, internal functions included. For an OTHER that links it
// statically, BENCH_SODIUM_SYMBOLS names a file of libsodium.a's function
// names, one a line, which then count inside that program's own object.
#include "bench/Quantile.h"
#include "tests/support/TestSettings.h"
#include "tests/support/XServer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <signal.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <vector>

namespace {

// Where the password window's controls are, inside it.
const QPoint CheckButton(328, 216);
// Like the button's position, this is relative to the window's top left corner. Bench::pressCheck
// adds the window's place on the screen where xdotool needs absolute coordinates.
const QPoint PasswordBox(200, 100);
// The least widths of the windows that a run stops at.
constexpr int PasswordWindowWidth = 600;
// An answer box is narrower than the other windows, so the wrong password needs a threshold of its
// own. The password and game windows share the same value, so what sets those two stops apart is
// the click count passed along with the width.
constexpr int MessageBoxWidth = 200;
constexpr int GameWindowWidth = 600;
// An option for prlimit, which takes bytes: 550 MB in the decimal units of the VmPeak rows. The
// same text labels the table row, so a change here shows up in both places.
constexpr const char *AddressSpaceLimit = "--as=550000000";

// CLOCK_MONOTONIC counts from the same origin in every process on the machine. That lets
// measureNativeStart subtract this value from a time stamp taken inside the measured program.
qint64 monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // The seconds are widened to 64 bits before the multiplication, so 12 s and 5 ns give
    // 12000000005 without overflow.
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// CPU time of the process so far, in clock ticks.
qint64 cpuTicks(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // The second field of the stat line is the program's name in parentheses, and it may itself
    // hold spaces or parentheses. Splitting therefore starts two characters after the last ')',
    // which makes index 0 the process state, the third field of the line.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    // Counted from the state, indexes 11 and 12 are the user and system time, fields 14 and 15 of
    // the whole line. A shorter line gives -1, the same as a file that cannot be opened.
    return fields.size() > 12 ? fields[11].toLongLong() + fields[12].toLongLong() : -1;
}

// Reads one memory figure from the status file. The key must include its colon: with "VmPeak:" a
// line such as "VmPeak:   540000 kB" gives 540000. It returns -1 when the file cannot be opened or
// has no such line.
long statusKiB(qint64 pid, const QByteArray &key)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').constFirst().toLong();
    return -1;
}

// Waits until the process has used at most 2 % of a core for half a second.
void waitUntilIdle(const QProcess &process)
{
    // Two minutes, since the program may be running under callgrind, which slows it many times
    // over.
    const QDeadlineTimer deadline(120000);
    qint64 before = cpuTicks(process.processId());
    while (!deadline.hasExpired() && process.state() != QProcess::NotRunning) {
        QThread::msleep(500);
        const qint64 now = cpuTicks(process.processId());
        // At the usual 100 ticks a second, one tick in 500 ms is 2 % of a core. A larger step
        // moves the baseline forward, so only the latest half second counts and not the whole
        // wait.
        if (now - before <= 1)
            return;
        before = now;
    }
    throw std::runtime_error("the program did not settle");
}

// Self costs of the functions in callgrind's dump files, split by whether
// they are libsodium's: any function of its shared library, or one of
// `sodiumFunctions` in the program's own object, where a static libsodium is.
struct Instructions {
    // The total includes libsodium's share, so callers get the cost beyond the derivations as
    // total minus sodium.
    double total = 0;
    double sodium = 0;
};

// Reads one callgrind file. The name tables and the current object persist in the instance, and
// the set of function names is held by reference, so it must outlive the dump.
class CallgrindDump {
public:
    CallgrindDump(const QSet<QByteArray> &sodiumFunctions, QByteArray programObject)
        : m_sodiumFunctions(sodiumFunctions)
        , m_programObject(std::move(programObject))
    {
    }

    Instructions read(const QString &path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error("cannot read " + path.toStdString());
        Instructions counted;
        // Set anew at each "fn=" line and valid for all cost lines up to the next one.
        bool sodium = false;
        bool callCost = false;
        while (!file.atEnd()) {
            const QByteArray line = file.readLine().trimmed();
            if (line.isEmpty())
                continue;
            const char first = line[0];
            // A cost line starts with its position: an absolute number, or a relative one written
            // as "+3", "-2" or "*" for unchanged. The field after it is the first event's cost,
            // which is the instruction count.
            if ((first >= '0' && first <= '9') || first == '+' || first == '-' || first == '*') {
                const QList<QByteArray> fields = line.split(' ');
                const double cost = fields.size() > 1 ? fields[1].toDouble() : 0;
                // The cost line right after "calls=" holds the inclusive cost of the called
                // function, whose own lines already count it. Adding it would count that work
                // twice, so the flag skips exactly one line and clears itself.
                if (!std::exchange(callCost, false)) {
                    counted.total += cost;
                    if (sodium)
                        counted.sodium += cost;
                }
            } else if (line.startsWith("calls=")) {
                callCost = true;
            } else if (line.startsWith("ob=")) {
                // Objects are written only when they change, so the last one stays in force for
                // later functions. The new object affects the classification at the next "fn="
                // line.
                m_object = name(m_objects, line.mid(3));
            } else if (line.startsWith("cob=")) {
                // The result is dropped, but the call is needed: a called object's name may be
                // defined here, and a later "ob=" line may then give only its number.
                name(m_objects, line.mid(4));
            } else if (line.startsWith("fn=")) {
                const QByteArray function = name(m_functions, line.mid(3));
                // Only the file name is compared, so the directory of the shared library does not
                // matter and a version suffix such as "libsodium.so.23" still matches. The listed
                // names count only inside the program's own object, so a function of the same name
                // in another library is not taken for libsodium's.
                sodium = m_object.mid(m_object.lastIndexOf('/') + 1).startsWith("libsodium.so")
                    || (m_object == m_programObject && m_sodiumFunctions.contains(function));
            } else if (line.startsWith("cfn=")) {
                // As with "cob=", this is called only to record a name that a later "fn=" line may
                // refer to by number.
                name(m_functions, line.mid(4));
            }
        }
        return counted;
    }

private:
    // "(7) name" defines name 7, "(7)" refers to it.
    static QByteArray name(QHash<QByteArray, QByteArray> &names, const QByteArray &text)
    {
        if (!text.startsWith('('))
            return text;
        // The first ')' closes the number, while a C++ name after it can hold parentheses of its
        // own. For "(7) main" the key is "(7)" and the name starts two characters after the ')',
        // past the space.
        const qsizetype close = text.indexOf(')');
        const QByteArray id = text.left(close + 1);
        if (close + 1 < text.size())
            names.insert(id, text.mid(close + 2));
        return names.value(id);
    }

    const QSet<QByteArray> &m_sodiumFunctions;
    const QByteArray m_programObject;
    QHash<QByteArray, QByteArray> m_objects;
    QHash<QByteArray, QByteArray> m_functions;
    QByteArray m_object;
};

// One sample per run in each vector. The click vectors stay empty for a program without clicks.
// Resident memory is kept in MiB (1024 × 1024 bytes), the VmPeak figures in MB (1000000 bytes).
struct Figures {
    std::vector<double> startInstructions, wrongBeyond, wrongSodium, firstBeyond, firstSodium;
    std::vector<double> faults, peakRssMiB, vmPeakMB, idleVmPeakMB, cpuMs, wallMs;
    bool firstUnderLimit = false;
};

// One column of the tables. The title is what the X server helper waits for to find the password
// window, and `clicks` says whether the program has a "Check" to press.
struct Program {
    QString column;
    QString path;
    QStringList arguments;
    QString title;
    bool clicks;
    Figures figures;
};

// Runs the programs one at a time on its own X server and collects their figures. Methods throw
// std::runtime_error when a measurement fails, which ends the whole benchmark; firstUnderLimit
// instead reports a failure as its result.
class Bench {
public:
    Bench(QString frameStop, QSet<QByteArray> sodiumFunctions)
        : m_frameStop(std::move(frameStop))
        , m_sodiumFunctions(std::move(sodiumFunctions))
    {
        if (!m_x.isRunning())
            throw std::runtime_error(m_x.error().toStdString());
    }

    // Instructions from exec to the first frame.
    double startInstructions(const Program &program)
    {
        QProcess process;
        startUnderCallgrind(process, program, PasswordWindowWidth, 0);
        // The pid names callgrind's files, and QProcess forgets it once the process has finished,
        // so it is read before finish().
        const qint64 pid = process.processId();
        finish(process);
        return partsFrom(program, pid, 0).total;
    }

    // The instructions of a "Check" with `typed`, beyond libsodium's, and libsodium's.
    Instructions checkInstructions(const Program &program, const QString &typed, int answerWidth)
    {
        QProcess process;
        startUnderCallgrind(process, program, answerWidth, 1);
        const qint64 pid = process.processId();
        const XWindowId window = m_x.waitForWindow(program.title, 120000);
        if (!window)
            throw std::runtime_error("no password window");
        // The program must be at rest before typing and again before the part is cut, so that work
        // left over from start-up or from the key presses does not land in the parts counted for
        // the click.
        waitUntilIdle(process);
        pressCheck(window, typed);
        waitUntilIdle(process);
        ::kill(pid_t(pid), SIGUSR1);
        // The mouse button is still held down here. Releasing it before callgrind has written the
        // part would put some of the click's work into that part, which is left out of the sum.
        const QDeadlineTimer deadline(60000);
        int clickPart = 0;
        while (!(clickPart = partAtClick(pid)))
            if (deadline.hasExpired())
                throw std::runtime_error("callgrind wrote no part at the click");
            else
                QThread::msleep(20);
        releaseButton();
        finish(process);
        // If the part cut at the click is number 1, counting starts at part 2 and also takes in
        // the unnumbered file that callgrind writes at exit.
        return partsFrom(program, pid, clickPart + 1);
    }

    // Minor faults, peak memory and times at the first frame, natively.
    void measureNativeStart(Program &program)
    {
        QProcess process;
        const QString report = m_dir.filePath(QStringLiteral("report"));
        // Without this, a program that exits without writing a report would be credited with the
        // figures of the run before it.
        QFile::remove(report);
        QProcessEnvironment environment = frameStopEnvironment(PasswordWindowWidth, 0);
        environment.insert(QStringLiteral("BENCH_REPORT"), report);
        process.setProcessEnvironment(environment);
        // Taken right before the start, so the wall time includes creating the process and loading
        // its libraries.
        const qint64 started = monotonicNs();
        process.start(program.path, program.arguments);
        finish(process);
        QFile file(report);
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error("no report from " + program.path.toStdString());
        const QList<QByteArray> values = file.readAll().trimmed().split(' ');
        if (values.size() != 5)
            throw std::runtime_error("a report of the wrong form");
        // The values arrive as a count, two sizes in KiB, microseconds of CPU time and a monotonic
        // time stamp in nanoseconds. A VmPeak of 500000 KiB becomes 500000 × 1024 / 1e6 = 512 MB.
        Figures &figures = program.figures;
        figures.faults.push_back(values[0].toDouble());
        figures.peakRssMiB.push_back(values[1].toDouble() / 1024);
        figures.vmPeakMB.push_back(values[2].toDouble() * 1024 / 1e6);
        figures.cpuMs.push_back(values[3].toDouble() / 1000);
        figures.wallMs.push_back(double(values[4].toLongLong() - started) / 1e6);
    }

    // VmPeak once the password window has been drawn and the program idles.
    void measureIdleAddressSpace(Program &program)
    {
        // This start goes without the preloaded library, so the program runs on past its first
        // frame and has to be killed at the end.
        QProcess process;
        process.setProcessEnvironment(m_x.clientEnvironment());
        process.start(program.path, program.arguments);
        if (!process.waitForStarted() || !m_x.waitForWindow(program.title))
            throw std::runtime_error("no password window");
        QThread::msleep(200);
        waitUntilIdle(process);
        program.figures.idleVmPeakMB.push_back(double(statusKiB(process.processId(), "VmPeak:")) * 1024
                                               / 1e6);
        process.kill();
        process.waitForFinished();
    }

    // Whether the first password opens the game window under the limit.
    bool firstUnderLimit(const Program &program)
    {
        QProcess process;
        process.setProcessEnvironment(m_x.clientEnvironment());
        // prlimit sets the limit on itself and then executes the program in its place, so killing
        // this process ends the program too. The "--" keeps the program's own options from being
        // read as prlimit's.
        process.start(QStringLiteral("prlimit"),
                      QStringList{QString::fromLatin1(AddressSpaceLimit), QStringLiteral("--"), program.path}
                          + program.arguments);
        const XWindowId window = m_x.waitForWindow(program.title);
        // Each step runs only if the one before it succeeded. A program that never shows its
        // window under the limit gives false here instead of an exception.
        const bool opened = window && m_x.click(window, PasswordBox) && m_x.type(window, TestPassword1)
            && m_x.click(window, CheckButton) && m_x.waitForWindow(QStringLiteral("Form1"));
        process.kill();
        process.waitForFinished();
        return opened;
    }

private:
    // Extends the X client environment with the library to preload and its stop condition: the
    // least window width, and the number of clicks, 0 for a start and 1 for an answer.
    QProcessEnvironment frameStopEnvironment(int stopWidth, int stopClicks) const
    {
        QProcessEnvironment environment = m_x.clientEnvironment();
        environment.insert(QStringLiteral("LD_PRELOAD"), m_frameStop);
        environment.insert(QStringLiteral("BENCH_STOP_WIDTH"), QString::number(stopWidth));
        environment.insert(QStringLiteral("BENCH_STOP_CLICKS"), QString::number(stopClicks));
        return environment;
    }

    // Empties the parts directory first, because files are later picked by pid alone and a reused
    // pid would mix in an earlier run. arg() fills in only %1; %p stays in the text for valgrind,
    // which puts the pid there.
    void startUnderCallgrind(QProcess &process, const Program &program, int stopWidth, int stopClicks)
    {
        const QString parts = m_dir.filePath(QStringLiteral("callgrind"));
        QDir(parts).removeRecursively();
        QDir().mkpath(parts);
        process.setProcessEnvironment(frameStopEnvironment(stopWidth, stopClicks));
        process.start(QStringLiteral("valgrind"),
                      QStringList{QStringLiteral("--tool=callgrind"),
                                  QStringLiteral("--callgrind-out-file=%1/out.%p").arg(parts), program.path}
                          + program.arguments);
        if (!process.waitForStarted())
            throw std::runtime_error("cannot start valgrind");
    }

    // Waits up to five minutes. Only a normal exit with code 0 counts as having stopped at the
    // frame; otherwise the end of the program's error output goes into the exception.
    void finish(QProcess &process)
    {
        if (!process.waitForFinished(300000) || process.exitStatus() != QProcess::NormalExit
            || process.exitCode() != 0)
            throw std::runtime_error("the program did not stop at its frame: "
                                     + process.readAllStandardError().right(2000).toStdString());
    }

    // The number of the part that ends at the click, once callgrind has written it, or 0.
    int partAtClick(qint64 pid) const
    {
        const QDir parts(m_dir.filePath(QStringLiteral("callgrind")));
        for (const QString &name : parts.entryList({QStringLiteral("out.%1.*").arg(pid)}, QDir::Files)) {
            QFile file(parts.filePath(name));
            // The trigger stands in the header, so the first 4096 bytes are enough. A file whose
            // header is not written yet does not match, and the caller simply polls again.
            if (file.open(QIODevice::ReadOnly) && file.read(4096).contains("Trigger: Client Request: click"))
                return name.section(u'.', 2).toInt();
        }
        return 0;
    }

    // The sum of the parts numbered `first` and after, and the last one.
    Instructions partsFrom(const Program &program, qint64 pid, int first)
    {
        // callgrind names each object by its canonical path.
        const QByteArray programObject = QFileInfo(program.path).canonicalFilePath().toUtf8();
        Instructions sum;
        const QDir parts(m_dir.filePath(QStringLiteral("callgrind")));
        QStringList files = parts.entryList({QStringLiteral("out.%1.*").arg(pid)}, QDir::Files);
        // The pattern above needs a second dot, so it misses the file written at exit, "out.PID".
        // That one has no third section and gets part number 0, which the test below always lets
        // through.
        files.append(QStringLiteral("out.%1").arg(pid));
        for (const QString &file : files) {
            const int part = file.section(u'.', 2).toInt();
            if (part != 0 && part < first)
                continue;
            keepProfile(parts.filePath(file));
            // A new reader for each file, so that no name number or current object carries over
            // from one file to the next.
            CallgrindDump dump(m_sodiumFunctions, programObject);
            const Instructions counted = dump.read(parts.filePath(file));
            sum.total += counted.total;
            sum.sodium += counted.sodium;
        }
        return sum;
    }

    // Does nothing unless BENCH_KEEP_PROFILES names a directory. QFile::copy does not overwrite,
    // so a file of the same name that is already there stays as it is.
    static void keepProfile(const QString &part)
    {
        const QString kept = qEnvironmentVariable("BENCH_KEEP_PROFILES");
        if (!kept.isEmpty() && QDir().mkpath(kept))
            QFile::copy(part, QDir(kept).filePath(QFileInfo(part).fileName()));
    }

    // Fills in the password and leaves the mouse button pressed on "Check"; releaseButton()
    // completes the click. With the window at (100, 50) the pointer goes to (428, 266).
    void pressCheck(XWindowId window, const QString &typed)
    {
        const QPoint onScreen = m_x.geometry(window).topLeft() + CheckButton;
        if (!m_x.click(window, PasswordBox) || !m_x.type(window, typed)
            || !m_x.xdotool({QStringLiteral("mousemove"), QString::number(onScreen.x()),
                             QString::number(onScreen.y()), QStringLiteral("mousedown"),
                             QStringLiteral("1")}))
            throw std::runtime_error("cannot drive the password window");
    }

    void releaseButton()
    {
        if (!m_x.xdotool({QStringLiteral("mouseup"), QStringLiteral("1")}))
            throw std::runtime_error("cannot release the mouse button");
    }

    const QString m_frameStop;
    // Every CallgrindDump refers to this set instead of copying it.
    const QSet<QByteArray> m_sodiumFunctions;
    XServer m_x;
    // Holds the native report and callgrind's files, and is deleted with the Bench. Profiles that
    // should survive have to be copied out by keepProfile().
    QTemporaryDir m_dir;
};

// Without the variable or a readable file the set is empty, and only the shared library's
// functions count as libsodium's. Lines are taken as they are, so each must match callgrind's
// function name exactly.
QSet<QByteArray> sodiumFunctions()
{
    QSet<QByteArray> names;
    QFile file(qEnvironmentVariable("BENCH_SODIUM_SYMBOLS"));
    if (file.open(QIODevice::ReadOnly))
        for (const QByteArray &line : file.readAll().split('\n'))
            if (!line.isEmpty())
                names.insert(line);
    return names;
}

// Gives 0 for no samples, which avoids dividing by zero.
double mean(const std::vector<double> &samples)
{
    double sum = 0;
    for (double sample : samples)
        sum += sample;
    return samples.empty() ? 0 : sum / double(samples.size());
}

// "80.92 M ±0.04 %": the mean, and half the range as a share of it.
QString counted(const std::vector<double> &samples, double unit, const char *suffix, int decimals = 2)
{
    if (samples.empty())
        return QStringLiteral("-");
    const auto [low, high] = std::minmax_element(samples.begin(), samples.end());
    const double average = mean(samples);
    // Samples of 80 and 82 million with a unit of 1e6 give "81.00 M ±1.23 %": half the range is 1,
    // and 1 / 81 is 1.23 %. `decimals` applies to the mean only, and a mean of 0 prints a spread
    // of 0.
    return QStringLiteral("%1%2 ±%3 %")
        .arg(average / unit, 0, 'f', decimals)
        .arg(QLatin1StringView(suffix))
        .arg(average ? (*high - *low) / 2 / average * 100 : 0, 0, 'f', 2);
}

QString ratioOfMeans(const std::vector<double> &samples, const std::vector<double> &peer)
{
    return QStringLiteral("%1×").arg(mean(samples) / mean(peer), 0, 'f', 3);
}

// The ratio of the medians and its 95 % interval, by resampling both.
QString ratioOfMedians(const std::vector<double> &samples, const std::vector<double> &peer)
{
    // The fixed seed makes the interval repeatable: the same samples always print the same
    // figures.
    QRandomGenerator random(20261219);
    const auto resampled = [&](const std::vector<double> &from) {
        std::vector<double> drawn(from.size());
        for (double &each : drawn)
            each = from[random.bounded(quint32(from.size()))];
        return median(drawn);
    };
    std::vector<double> ratios;
    // Each round draws as many values as there were samples, with repeats allowed, from both
    // programs independently. The 2.5 % and 97.5 % quantiles of the 2000 ratios then bound the
    // middle 95 %.
    for (int i = 0; i < 2000; ++i)
        ratios.push_back(resampled(samples) / resampled(peer));
    return QStringLiteral("%1× (%2–%3)")
        .arg(median(samples) / median(peer), 0, 'f', 3)
        .arg(quantile(ratios, 0.025), 0, 'f', 3)
        .arg(quantile(ratios, 0.975), 0, 'f', 3);
}

void printRow(const QString &what, const QStringList &cells, const QString &goal)
{
    std::printf("| %s |", qPrintable(what));
    for (const QString &cell : cells)
        std::printf(" %s |", qPrintable(cell));
    std::printf(" %s |\n", qPrintable(goal));
}

void printTables(const std::vector<Program> &programs, int runs, int timedRuns)
{
    // The peer has to be the first program. The cells below recognise it by the address of its
    // figures, so this must stay a reference and the programs must not be copied on the way.
    const Figures &peer = programs[0].figures;
    QStringList header;
    for (const Program &program : programs)
        header.append(program.column);
    std::printf("Instructions by callgrind, mean of %d runs ±half their range; the program's\n"
                "own figures at its first frame, medians of %d starts; ratios to the peer.\n\n",
                runs, timedRuns);
    printRow(QString(), header, QStringLiteral("goal"));
    printRow(QStringLiteral("---"), QStringList(int(programs.size()), QStringLiteral("---")),
             QStringLiteral("---"));
    const auto row = [&](const QString &what, auto cell, const QString &goal) {
        QStringList cells;
        for (const Program &program : programs)
            cells.append(cell(program));
        printRow(what, cells, goal);
    };
    const auto withRatio = [&](const std::vector<double> Figures::*samples, auto text) {
        // The member pointer and the formatter are copied because the returned lambda outlives
        // this call. The peer is captured by reference: a copy would have another address, and the
        // peer's own column would then show a ratio to itself.
        return [=, &peer](const Program &program) {
            const std::vector<double> &mine = program.figures.*samples;
            return &program.figures == &peer
                ? text(mine)
                : QStringLiteral("%1 (%2)").arg(text(mine), ratioOfMeans(mine, peer.*samples));
        };
    };
    const auto medianOf = [](int decimals, const char *unit) {
        return [=](const std::vector<double> &samples) {
            return QStringLiteral("%1%2").arg(median(samples), 0, 'f', decimals).arg(QLatin1StringView(unit));
        };
    };
    row(QStringLiteral("start-up, exec → first frame"),
        withRatio(&Figures::startInstructions,
                  [](const std::vector<double> &samples) { return counted(samples, 1e6, " M"); }),
        QStringLiteral("≤ 1.025×"));
    // Differs from withRatio in comparing medians instead of means, so that a few odd starts
    // hardly move the figure.
    const auto ratioOfMediansCell = [&](const std::vector<double> Figures::*samples, int decimals,
                                        const char *unit) {
        return [=, &peer](const Program &program) {
            const std::vector<double> &mine = program.figures.*samples;
            const QString value = medianOf(decimals, unit)(mine);
            return &program.figures == &peer
                ? value
                : QStringLiteral("%1 (%2×)").arg(value).arg(median(mine) / median(peer.*samples), 0, 'f', 3);
        };
    };
    row(QStringLiteral("minor page faults by then"), ratioOfMediansCell(&Figures::faults, 0, ""),
        QStringLiteral("≤ 1.015×"));
    row(QStringLiteral("peak resident memory by then"), ratioOfMediansCell(&Figures::peakRssMiB, 1, " MiB"),
        QStringLiteral("≤ 1.025×"));
    row(QStringLiteral("address space (VmPeak) by then"), ratioOfMediansCell(&Figures::vmPeakMB, 0, " MB"),
        QString());
    row(QStringLiteral("VmPeak once the password window idles"),
        ratioOfMediansCell(&Figures::idleVmPeakMB, 0, " MB"), QStringLiteral("≤ 1.10×"));
    const auto clickCell = [](const std::vector<double> Figures::*beyond,
                              const std::vector<double> Figures::*sodium) {
        return [=](const Program &program) {
            // The peer has no password check, so its cell stays blank.
            if (!program.clicks)
                return QString();
            return QStringLiteral("%1 (derivations %2)")
                .arg(counted(program.figures.*beyond, 1e6, " M"),
                     counted(program.figures.*sodium, 1e6, " M", 1));
        };
    };
    row(QStringLiteral("wrong \"Check\" → its box's first frame, beyond the derivations"),
        clickCell(&Figures::wrongBeyond, &Figures::wrongSodium), QStringLiteral("≤ 5 M"));
    row(QStringLiteral("first password → Form1's first frame, beyond the derivations"),
        clickCell(&Figures::firstBeyond, &Figures::firstSodium), QStringLiteral("≤ 5 M"));
    row(
        QStringLiteral("first password under prlimit ") + QString::fromLatin1(AddressSpaceLimit),
        [](const Program &program) {
            return !program.clicks                ? QString()
                : program.figures.firstUnderLimit ? QStringLiteral("game window opens")
                                                  : QStringLiteral("fails");
        },
        QStringLiteral("game window opens"));

    std::printf("\nTimes to the first frame, medians of %d starts in turns, and the ratio of the\n"
                "medians to the peer's with its 95 %% interval.\n\n",
                timedRuns);
    printRow(QString(), header, QString());
    printRow(QStringLiteral("---"), QStringList(int(programs.size()), QStringLiteral("---")),
             QStringLiteral("---"));
    // Like ratioOfMediansCell, but with the resampled interval, since times vary more from start
    // to start than counts do.
    const auto timeCell = [&](const std::vector<double> Figures::*samples) {
        return [=, &peer](const Program &program) {
            const std::vector<double> &mine = program.figures.*samples;
            const QString value = QStringLiteral("%1 ms").arg(median(mine), 0, 'f', 1);
            return &program.figures == &peer
                ? value
                : QStringLiteral("%1 (%2)").arg(value, ratioOfMedians(mine, peer.*samples));
        };
    };
    row(QStringLiteral("wall clock, exec → first frame"), timeCell(&Figures::wallMs), QString());
    row(QStringLiteral("CPU time of the process by then"), timeCell(&Figures::cpuMs), QString());
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 4) {
        std::fprintf(stderr,
                     "usage: bench_instructions FRAMESTOP COINGRAB PEER [RUNS [TIMED_RUNS [OTHER...]]]\n");
        return 2;
    }
    const int runs = arguments.size() > 4 ? arguments[4].toInt() : 3;
    const int timedRuns = arguments.size() > 5 ? arguments[5].toInt() : 60;
    try {
        // Declared before the Bench, so the settings file still exists whenever a program is
        // started with it.
        const QTemporaryDir dir;
        const QString settingsPath = dir.filePath(QStringLiteral("coingrab.ini"));
        if (!writeSettingsFile(settingsPath))
            throw std::runtime_error("cannot write the settings");
        const QStringList withSettings{QStringLiteral("--config"), settingsPath};
        // The order matters: printTables takes the first entry as the peer, although the command
        // line names it after coingrab.
        std::vector<Program> programs{
            {QStringLiteral("peer"), arguments[3], {}, QStringLiteral("Peer"), false, {}},
            {QStringLiteral("coingrab"), arguments[2], withSettings, QStringLiteral("Password"), true, {}},
        };
        for (int other = 6; other < arguments.size(); ++other)
            programs.push_back(
                {arguments[other], arguments[other], withSettings, QStringLiteral("Password"), true, {}});
        Bench bench(arguments[1], sodiumFunctions());
        // One start of each that is not counted, for the disk caches.
        for (Program &program : programs) {
            // The samples go into a copy that is thrown away, so the slower first start does not
            // reach the tables.
            Program warmUp = program;
            bench.measureNativeStart(warmUp);
        }
        // The starting program moves on by one each run: with three programs the order is 0 1 2,
        // then 1 2 0, then 2 0 1. Slow changes in the machine's load are thus spread over all
        // columns.
        for (int run = 0; run < timedRuns; ++run)
            for (size_t i = 0; i < programs.size(); ++i)
                bench.measureNativeStart(programs[(i + size_t(run)) % programs.size()]);
        for (int run = 0; run < runs; ++run)
            for (Program &program : programs) {
                std::fprintf(stderr, "callgrind run %d of %s\n", run + 1, qPrintable(program.column));
                Figures &figures = program.figures;
                figures.startInstructions.push_back(bench.startInstructions(program));
                bench.measureIdleAddressSpace(program);
                if (!program.clicks)
                    continue;
                // The wrong and the first password each get a fresh process, so neither count
                // depends on what the other left behind.
                const Instructions wrong = bench.checkInstructions(program, QStringLiteral("WRONGPASS"),
                                                                   MessageBoxWidth);
                figures.wrongBeyond.push_back(wrong.total - wrong.sodium);
                figures.wrongSodium.push_back(wrong.sodium);
                const Instructions first = bench.checkInstructions(program, TestPassword1, GameWindowWidth);
                figures.firstBeyond.push_back(first.total - first.sodium);
                figures.firstSodium.push_back(first.sodium);
            }
        // Asked once for each program, as the answer is a yes or no and not a sample to average.
        for (Program &program : programs)
            if (program.clicks)
                program.figures.firstUnderLimit = bench.firstUnderLimit(program);
        printTables(programs, runs, timedRuns);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "bench_instructions: %s\n", error.what());
        return 1;
    }
    return 0;
}
