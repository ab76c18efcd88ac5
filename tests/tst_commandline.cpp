// SPDX-License-Identifier: MIT
// The command line of the real program, run with no display at all.
#include "gate/PasswordCheck.h"
#include "gate/PasswordHash.h"
#include "gate/Settings.h"
#include "shell/ProgramInfo.h"
#include "tests/support/Processes.h"
#include "tests/support/Sanitizers.h"
#include "tests/support/TestSettings.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <grp.h>
#include <linux/fs.h>
#include <pwd.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <optional>
#include <vector>

namespace {

struct Run {
    int status = -1; // -1: did not end by itself
    QByteArray out;
    QByteArray err;
};

// How the program's standard output is left.
enum class Output { Read, Full, Closed };

// Where a text is in the output: at its start, anywhere, or at its end.
enum class Place { Start, Inside, End };

// Sets `program` to be the real program in a desktop session with no
// display, `home` its home, and `environment` ("NAME=value") added.
void prepare(QProcess &program, const QTemporaryDir &home, const QStringList &environment)
{
    QProcessEnvironment variables = sessionEnvironment(home.path());
    for (const QString &variable : environment)
        variables.insert(variable.section(u'=', 0, 0), variable.section(u'=', 1, -1));
    program.setProcessEnvironment(variables);
    program.setProgram(QStringLiteral(COINGRAB_BINARY));
}

Run finish(QProcess &program, const QByteArray &input)
{
    program.write(input);
    program.closeWriteChannel();
    const bool ended = program.waitForFinished(20000) && program.exitStatus() == QProcess::NormalExit;
    return {ended ? program.exitCode() : -1, program.readAllStandardOutput(), program.readAllStandardError()};
}

// inChild: run in the child before the program, once the child has a
// session's signals.
Run runProgram(const QStringList &arguments, const QByteArray &input = {},
               const QStringList &environment = {}, Output output = Output::Read,
               const std::function<void()> &inChild = {})
{
    const QTemporaryDir home;
    QProcess program;
    prepare(program, home, environment);
    program.setArguments(arguments);
    program.setChildProcessModifier([output, &inChild] {
        giveSessionSignals();
        if (inChild)
            inChild();
        if (output == Output::Full)
            dup2(open("/dev/full", O_WRONLY), STDOUT_FILENO);
        else if (output == Output::Closed)
            close(STDOUT_FILENO);
    });
    program.start();
    return finish(program, input);
}

// Pointers to the bytes of each of `strings`, then a null pointer, as
// execve takes them.
std::vector<char *> pointersTo(QByteArrayList &strings)
{
    std::vector<char *> pointers;
    for (QByteArray &string : strings)
        pointers.push_back(string.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Runs the program as runProgram does, but with `arguments` and
// `environment` as bytes, which QProcess would take as text:
// "NAME=value" sets a variable, "NAME" unsets it. The child runs `inChild`,
// then `binary`, in `folder` when it is given.
Run runWithBytes(const QByteArrayList &arguments, const QByteArray &input = {},
                 const QByteArrayList &environment = {}, const std::function<void()> &inChild = {},
                 const QString &folder = {}, const QByteArray &binary = COINGRAB_BINARY)
{
    const QTemporaryDir home;
    QProcess program;
    prepare(program, home, {});
    const QProcessEnvironment inherited = program.processEnvironment();
    QByteArrayList variables;
    for (const QString &name : inherited.keys()) {
        const QByteArray prefix = name.toUtf8();
        const bool given = std::any_of(environment.cbegin(), environment.cend(), [&](const QByteArray &v) {
            return v == prefix || v.startsWith(prefix + '=');
        });
        if (!given)
            variables.append(prefix + '=' + inherited.value(name).toUtf8());
    }
    for (const QByteArray &variable : environment)
        if (variable.contains('='))
            variables.append(variable);
    QByteArrayList words = QByteArrayList{binary} + arguments;
    const std::vector<char *> argv = pointersTo(words);
    const std::vector<char *> envp = pointersTo(variables);
    program.setWorkingDirectory(folder);
    program.setChildProcessModifier([&] {
        giveSessionSignals();
        if (inChild)
            inChild();
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    });
    program.start();
    return finish(program, input);
}

// The names in `folder`, as the system gives them, besides . and ..
QByteArrayList namesIn(const QByteArray &folder)
{
    QByteArrayList names;
    if (DIR *entries = opendir(folder.constData())) {
        while (const dirent *entry = readdir(entries))
            if (qstrcmp(entry->d_name, ".") != 0 && qstrcmp(entry->d_name, "..") != 0)
                names.append(entry->d_name);
        closedir(entries);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Removes what is in `folder`, whatever the bytes of its names, which
// QTemporaryDir would take as text and fail to find.
void emptyFolder(const QByteArray &folder)
{
    nftw(
        folder.constData(),
        [](const char *path, const struct stat *, int, FTW *place) {
            return place->level > 0 ? remove(path) : 0;
        },
        16, FTW_DEPTH | FTW_PHYS);
}

// Runs the child as a user whom the password database does not know,
// with no groups; root only.
void becomeStranger(uid_t stranger)
{
    if (setgroups(0, nullptr) != 0 || setgid(stranger) != 0 || setuid(stranger) != 0)
        _exit(125);
}

// The most address space, in bytes, that the process has had once it
// waits in a read of its standard input; 0 when that cannot be told.
qint64 addressSpaceWhenReading(qint64 pid)
{
    const QString proc = QStringLiteral("/proc/%1/").arg(pid);
    const auto read = [&](const char *name) {
        QFile file(proc + QLatin1String(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        // Blocked in read(0, …): the kernel names the wait, and on x86-64
        // read is system call 0.
        if (read("wchan").contains("pipe_read") || read("syscall").startsWith("0 0x0 ")) {
            for (const QByteArray &line : read("status").split('\n'))
                if (line.startsWith("VmPeak:"))
                    return line.mid(7).trimmed().split(' ').constFirst().toLongLong() * 1024;
            return 0;
        }
        QThread::msleep(10);
    }
    return 0;
}
// A settings file that accepts TestPassword1 and TestPassword2.
QString writeTestSettings(const QTemporaryDir &dir)
{
    const QString path = dir.filePath(QStringLiteral("good.ini"));
    if (!writeSettingsFile(path, testSettings(HashCost::Lowest)))
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// Platforms that open no display on any machine: the frame buffer and the
// DRM (KMS) device are named, since by default a machine that has one
// would show the windows on its console.
QStringList linuxfbWithoutScreen()
{
    return {QStringLiteral("QT_QPA_PLATFORM=linuxfb:fb=/nowhere/fb0")};
}

QStringList eglfsWithoutDevice()
{
    return {QStringLiteral("QT_QPA_PLATFORM=eglfs"), QStringLiteral("QT_QPA_EGLFS_INTEGRATION=eglfs_kms"),
            QStringLiteral("QT_QPA_EGLFS_KMS_CONFIG=%kms")};
}

// `environment` with %kms replaced by the path of an eglfs KMS
// configuration, written in `dir`, that names the DRM device.
QStringList withKmsConfig(QStringList environment, const QTemporaryDir &dir)
{
    const QString path = dir.filePath(QStringLiteral("kms.json"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(R"({"device": "/nowhere/card0"})") < 0)
        qFatal("cannot write %s", qPrintable(path));
    return environment.replaceInStrings(QStringLiteral("%kms"), path);
}

const QByteArray FourLines("GOLDCOINS\nGOLDCOINS\nTREASURES\nTREASURES\n");

// What is in `folder` besides . and .., hidden files included.
QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

mode_t modeOf(const QString &path)
{
    struct stat status = {};
    if (stat(QFile::encodeName(path).constData(), &status) != 0)
        return 0;
    return status.st_mode & 07777;
}

// What a test of --set-passwords finds in its folder besides folder/inside
// and old.ini.
enum class Fixture {
    None,
    Fifo, // fifo.ini
    Device, // null.ini, a twin of /dev/null
    LinkToDevice, // link.ini, to null.ini
    LinkToDevNull, // link.ini, to /dev/null itself
    OthersLink, // link.ini, to old.ini, owned by nobody
    OthersFolderLink, // linked, to folder/, owned by nobody
    DanglingLink, // config/coingrab/coingrab.ini, to elsewhere/a/b/c.ini
    OthersFile, // old.ini, owned by nobody
    NoRoomForFiles, // a file size limit of 0 for the program, which ignores SIGXFSZ
    SmallFileSizeLimit, // a file size limit of 100 bytes, as prlimit --fsize=100 sets it
    NoProc, // the program in a mount namespace of its own with an empty tmpfs over /proc
    AppendOnlyFolder, // the test's folder itself, as chattr +a makes it
};

// Sets or clears the append-only attribute of `folder` (chattr +a, -a);
// a reason to skip where it cannot be set.
QString setAppendOnly(const QString &folder, bool appendOnly)
{
    const int fd = open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int flags = 0;
    bool done = fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = appendOnly ? flags | FS_APPEND_FL : flags & ~FS_APPEND_FL;
        done = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    const int error = errno;
    if (fd >= 0)
        close(fd);
    return done ? QString()
                : QStringLiteral("an append-only folder needs root and a file system that has one: %1")
                      .arg(qt_error_string(error));
}

// The status with which a child ends where it cannot hide /proc.
constexpr int CannotHideProc = 125;

// In the child, before the program: a mount namespace of its own, with an
// empty tmpfs over /proc, as in a chroot or a container without it. As
// root (unshare -m), or else in a user namespace of its own in which the
// user is still the user (unshare -rm, but mapped to itself).
void hideProc(const QByteArray &userMap, const QByteArray &groupMap)
{
    const auto put = [](const char *path, const QByteArray &text) {
        const int fd = open(path, O_WRONLY | O_CLOEXEC);
        const bool done = fd >= 0 && write(fd, text.constData(), size_t(text.size())) == text.size();
        if (fd >= 0)
            close(fd);
        return done;
    };
    if (unshare(CLONE_NEWNS) != 0
        && (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0 || !put("/proc/self/setgroups", "deny")
            || !put("/proc/self/uid_map", userMap) || !put("/proc/self/gid_map", groupMap)))
        _exit(CannotHideProc);
    // Nothing mounted here may reach the test's own namespace. In a chroot
    // its root is no mount point, and /proc alone is made so.
    if ((mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
         && mount(nullptr, "/proc", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        || mount("none", "/proc", "tmpfs", 0, nullptr) != 0)
        _exit(CannotHideProc);
}

// A user other than the one running the test, as root can make it own a file.
std::optional<std::pair<uid_t, gid_t>> nobody()
{
    const passwd *entry = getpwnam("nobody");
    if (geteuid() != 0 || !entry)
        return std::nullopt;
    return std::pair{entry->pw_uid, entry->pw_gid};
}

// Makes `fixture` in `dir`; a reason to skip where it cannot be made here.
QString make(Fixture fixture, const QString &dir)
{
    const QByteArray root = QFile::encodeName(dir) + '/';
    const auto done = [](bool made, const char *what) {
        return made ? QString()
                    : QStringLiteral("cannot make %1: %2").arg(QLatin1String(what), qt_error_string(errno));
    };
    const auto link = [&](const QByteArray &target, const char *name) {
        return done(symlink(target.constData(), (root + name).constData()) == 0, "a link");
    };
    const auto giveToNobody = [&](const char *name) {
        const auto other = nobody();
        if (!other)
            return QStringLiteral("giving a file to another user needs root and a user nobody");
        return done(lchown((root + name).constData(), other->first, other->second) == 0,
                    "a file of nobody's");
    };
    QString problem;
    switch (fixture) {
    case Fixture::None:
    case Fixture::NoRoomForFiles:
    case Fixture::SmallFileSizeLimit:
    case Fixture::NoProc:
        return {};
    case Fixture::AppendOnlyFolder:
        return setAppendOnly(dir, true);
    case Fixture::Fifo:
        return done(mkfifo((root + "fifo.ini").constData(), 0600) == 0, "a FIFO");
    case Fixture::Device:
    case Fixture::LinkToDevice:
        if (geteuid() != 0)
            return QStringLiteral("making a device node needs root");
        problem = done(mknod((root + "null.ini").constData(), S_IFCHR | 0666, makedev(1, 3)) == 0,
                       "a device node");
        return problem.isEmpty() && fixture == Fixture::LinkToDevice ? link("null.ini", "link.ini") : problem;
    case Fixture::LinkToDevNull:
        return link("/dev/null", "link.ini");
    case Fixture::OthersLink:
        problem = link("old.ini", "link.ini");
        return problem.isEmpty() ? giveToNobody("link.ini") : problem;
    case Fixture::OthersFolderLink:
        problem = link("folder", "linked");
        return problem.isEmpty() ? giveToNobody("linked") : problem;
    case Fixture::OthersFile:
        return giveToNobody("old.ini");
    case Fixture::DanglingLink:
        if (!QDir(dir).mkpath(QStringLiteral("config/coingrab")))
            return done(false, "the folders");
        return link(root + "elsewhere/a/b/c.ini", "config/coingrab/coingrab.ini");
    }
    return {};
}

// What is at `path`, as lstat tells: its type and mode, device number,
// owner and group; empty when nothing is.
QList<qint64> whatIs(const QString &path)
{
    struct stat status = {};
    if (lstat(QFile::encodeName(path).constData(), &status) != 0)
        return {};
    return {qint64(status.st_mode), qint64(status.st_rdev), qint64(status.st_uid), qint64(status.st_gid)};
}

} // namespace

Q_DECLARE_METATYPE(Fixture)

class CommandLineTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void helpAndVersion_data();
    void helpAndVersion();
    void usageErrors_data();
    void usageErrors();
    void hashPasswordAcceptsNineCapitals_data();
    void hashPasswordAcceptsNineCapitals();
    void hashPasswordRefuses_data();
    void hashPasswordRefuses();
    void hashPasswordOutOfMemory();
    void badSettingsAreToldEvenWithoutADisplay_data();
    void badSettingsAreToldEvenWithoutADisplay();
    void noSettingsAreToldWithoutADisplay();
    void outputThatCannotBeWritten_data();
    void outputThatCannotBeWritten();
    void outsideTextIsShownSafely_data();
    void outsideTextIsShownSafely();
    void noDisplayIsToldByName_data();
    void noDisplayIsToldByName();
    void setPasswordsRefuses_data();
    void setPasswordsRefuses();
    void setPasswordsSavesSettingsTheGameAccepts_data();
    void setPasswordsSavesSettingsTheGameAccepts();
    void setPasswordsSavesWhereItIsTold_data();
    void setPasswordsSavesWhereItIsTold();
    void setPasswordsForceReplacesAtOnce();
    void signalWhileReplacingLeavesNoCopy_data();
    void signalWhileReplacingLeavesNoCopy();
    void namesInBytesReachTheFile_data();
    void namesInBytesReachTheFile();
    void noHomeFolderIsTold_data();
    void noHomeFolderIsTold();
};

void CommandLineTest::helpAndVersion_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<Place>("place");
    const QStringList help{QStringLiteral("--help")};
    const QStringList version{QStringLiteral("--version")};
    const QByteArray versionLine = QByteArray("coingrab (Coin Grab) ") + ProgramInfo::Version + "\n";
    QTest::newRow("--help") << help << QByteArray("Usage: coingrab [--config FILE]\n") << Place::Start;
    QTest::newRow("-h") << QStringList{QStringLiteral("-h")} << QByteArray("--hash-password")
                        << Place::Inside;
    QTest::newRow("--help leads with --set-passwords")
        << help
        << QByteArray("\nChoose its two passwords, nine capital letters A to Z each, with\n"
                      "  coingrab --set-passwords\n\nOptions:\n")
        << Place::Inside;
    QTest::newRow("--help ends with the exit statuses")
        << help
        << QByteArray("  74  the output or the settings file could not be written\n"
                      "  78  the settings could not be used\n")
        << Place::End;
    QTest::newRow("--version") << version << versionLine << Place::Start;
    QTest::newRow("--version, the copyright under the version")
        << version << versionLine + "Copyright (C) 2026 The Coin Grab developers\n"
        << Place::Start;
    QTest::newRow("--version ends with the licence and no warranty")
        << version
        << QByteArray("License MIT: <https://opensource.org/licenses/MIT>\n"
                      "This is free software: you are free to change and redistribute it.\n"
                      "There is NO WARRANTY, to the extent permitted by law.\n")
        << Place::End;
    // "--" ends the options; nothing has to follow it.
    QTest::newRow("--help --") << QStringList{QStringLiteral("--help"), QStringLiteral("--")}
                               << QByteArray("Usage: coingrab") << Place::Start;
    QTest::newRow("--version --") << QStringList{QStringLiteral("--version"), QStringLiteral("--")}
                                  << versionLine << Place::Start;
}

void CommandLineTest::helpAndVersion()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, expected);
    QFETCH(Place, place);
    const Run run = runProgram(arguments);
    QCOMPARE(run.status, 0);
    const bool found = place == Place::Start ? run.out.startsWith(expected)
        : place == Place::End                ? run.out.endsWith(expected)
                                             : run.out.contains(expected);
    QVERIFY2(found, run.out.constData());
    QCOMPARE(run.err, QByteArray());
}

void CommandLineTest::usageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("message");
    QTest::newRow("unknown option") << QStringList{QStringLiteral("--colour")}
                                    << QByteArray("unknown option “--colour”");
    QTest::newRow("Qt's own option") << QStringList{QStringLiteral("-platform"), QStringLiteral("xcb")}
                                     << QByteArray("unknown option “-platform”");
    QTest::newRow("stray argument") << QStringList{QStringLiteral("GOLDCOINS")}
                                    << QByteArray("unexpected argument “GOLDCOINS”");
    QTest::newRow("--config without file")
        << QStringList{QStringLiteral("--config")} << QByteArray("--config needs a file name");
    QTest::newRow("--config= empty") << QStringList{QStringLiteral("--config=")}
                                     << QByteArray("--config needs a file name");
    QTest::newRow("--config twice") << QStringList{QStringLiteral("--config=a"), QStringLiteral("--config"),
                                                   QStringLiteral("b")}
                                    << QByteArray("--config is given more than once");
    QTest::newRow("--force alone") << QStringList{QStringLiteral("--force")}
                                   << QByteArray("--force goes only with --set-passwords");
    QTest::newRow("--force with --hash-password")
        << QStringList{QStringLiteral("--hash-password"), QStringLiteral("--force")}
        << QByteArray("--force goes only with --set-passwords");
    QTest::newRow("both commands") << QStringList{QStringLiteral("--set-passwords"),
                                                  QStringLiteral("--hash-password")}
                                   << QByteArray(
                                          "--hash-password and --set-passwords cannot be given together");
    QTest::newRow("bad option beside --help")
        << QStringList{QStringLiteral("--help"), QStringLiteral("--colour")}
        << QByteArray("unknown option “--colour”");
    // After "--" every argument is an operand, and the program takes none.
    QTest::newRow("an argument after --") << QStringList{QStringLiteral("--"), QStringLiteral("GOLDCOINS")}
                                          << QByteArray("unexpected argument “GOLDCOINS”");
    QTest::newRow("--help after --") << QStringList{QStringLiteral("--"), QStringLiteral("--help")}
                                     << QByteArray("unexpected argument “--help”");
    QTest::newRow("-- twice") << QStringList{QStringLiteral("--"), QStringLiteral("--")}
                              << QByteArray("unexpected argument “--”");
    QTest::newRow("--version, then an argument after --")
        << QStringList{QStringLiteral("--version"), QStringLiteral("--"), QStringLiteral("x")}
        << QByteArray("unexpected argument “x”");
    QTest::newRow("--set-passwords, then --config after --")
        << QStringList{QStringLiteral("--set-passwords"), QStringLiteral("--force"), QStringLiteral("--"),
                       QStringLiteral("--config"), QStringLiteral("x.ini")}
        << QByteArray("unexpected argument “--config”");
}

void CommandLineTest::usageErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, message);
    const Run run = runProgram(arguments);
    QCOMPARE(run.status, 2);
    QVERIFY2(run.err.contains(message), run.err.constData());
    QVERIFY2(run.err.contains("coingrab --help"), run.err.constData());
    QCOMPARE(run.out, QByteArray());
}

void CommandLineTest::hashPasswordAcceptsNineCapitals_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("password");
    QTest::newRow("line end") << QByteArray("GOLDCOINS\n") << QByteArray("GOLDCOINS");
    QTest::newRow("no line end") << QByteArray("ZZZZZZZZZ") << QByteArray("ZZZZZZZZZ");
    QTest::newRow("CRLF") << QByteArray("AAAAAAAAA\r\n") << QByteArray("AAAAAAAAA");
    QTest::newRow("only the first line") << QByteArray("TREASURES\nmore\n") << QByteArray("TREASURES");
}

void CommandLineTest::hashPasswordAcceptsNineCapitals()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, password);
    const Run run = runProgram({QStringLiteral("--hash-password")}, input);
    QCOMPARE(run.status, 0);
    QVERIFY(run.out.endsWith('\n'));
    const auto hash = PasswordHash::parse(run.out.chopped(1).toStdString());
    QVERIFY2(hash.has_value(), run.out.constData());
    QVERIFY(run.out.startsWith("$argon2id$v=19$m=19456,t=2,p=1$"));
    QVERIFY(hash->verifies(password.toStdString()));
    QVERIFY(!hash->verifies(password.toLower().toStdString()));
    QVERIFY(!run.out.contains(password));
}

void CommandLineTest::hashPasswordRefuses_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::newRow("nothing") << QByteArray();
    QTest::newRow("empty line") << QByteArray("\n");
    QTest::newRow("eight letters") << QByteArray("GOLDCOIN\n");
    QTest::newRow("ten letters") << QByteArray("GOLDCOINSS\n");
    QTest::newRow("small letters") << QByteArray("goldcoins\n");
    QTest::newRow("a digit") << QByteArray("GOLDCOIN5\n");
    QTest::newRow("blank before") << QByteArray(" GOLDCOINS\n");
    QTest::newRow("blank after") << QByteArray("GOLDCOINS \n");
    QTest::newRow("non-ASCII") << QByteArray("GÖLDCOINS\n");
    QTest::newRow("NUL inside") << QByteArray("GOLD\0COINS\n", 11);
    QTest::newRow("very long") << QByteArray(100000, 'A');
}

void CommandLineTest::hashPasswordRefuses()
{
    QFETCH(QByteArray, input);
    const Run run = runProgram({QStringLiteral("--hash-password")}, input);
    QCOMPARE(run.status, 2);
    QCOMPARE(run.out, QByteArray());
    QVERIFY2(run.err.contains("exactly nine capital letters A to Z"), run.err.constData());
}

void CommandLineTest::hashPasswordOutOfMemory()
{
    if (AddressSanitizerBuild)
        QSKIP("AddressSanitizer cannot start under an address-space limit");
    const QTemporaryDir home;
    QProcess waiting;
    prepare(waiting, home, {});
    waiting.setArguments({QStringLiteral("--hash-password")});
    waiting.start();
    QVERIFY(waiting.waitForStarted());
    const qint64 used = addressSpaceWhenReading(waiting.processId());
    waiting.kill();
    waiting.waitForFinished();
    if (used == 0)
        QSKIP("cannot tell when the program waits for its input");
    // Room for all that it has mapped, not for the 19 MiB that hashing needs.
    const rlim_t limit = rlim_t(used) + 8 * 1024 * 1024;
    QProcess program;
    prepare(program, home, {});
    program.setArguments({QStringLiteral("--hash-password")});
    program.setChildProcessModifier([limit] {
        const rlimit addressSpace{limit, limit};
        setrlimit(RLIMIT_AS, &addressSpace);
    });
    program.start();
    const Run run = finish(program, "GOLDCOINS\n");
    QCOMPARE(run.status, 1);
    QCOMPARE(run.out, QByteArray());
    QVERIFY2(run.err.startsWith("coingrab: ") && run.err.contains("memory"), run.err.constData());
}

void CommandLineTest::badSettingsAreToldEvenWithoutADisplay_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QByteArray>("problem");
    const QByteArray plain("Password1 = GOLDCOINS\n");
    const QByteArray plainProblem("Password1 is not an argon2id password hash");
    QTest::newRow("no display") << plain << QStringList() << plainProblem;
    QTest::newRow("linuxfb with no frame buffer") << plain << linuxfbWithoutScreen() << plainProblem;
    QTest::newRow("eglfs with no DRM device") << plain << eglfsWithoutDevice() << plainProblem;
    // Good settings otherwise, as Windows' Notepad saves them.
    QStringEncoder withMark(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    QStringEncoder withoutMark(QStringConverter::Utf16LE);
    const Settings &settings = testSettings(HashCost::Lowest);
    const QString good = QStringLiteral("Password1 = %1\nPassword2 = %2\n")
                             .arg(QString::fromStdString(settings.Password1.text()),
                                  QString::fromStdString(settings.Password2.text()));
    QTest::newRow("UTF-16 with a byte-order mark")
        << QByteArray(withMark(good)) << QStringList() << QByteArray("is not UTF-8 text: it is UTF-16");
    QTest::newRow("UTF-16 without one")
        << QByteArray(withoutMark(good)) << QStringList() << QByteArray("is not UTF-8 text.");
}

void CommandLineTest::badSettingsAreToldEvenWithoutADisplay()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, environment);
    QFETCH(QByteArray, problem);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("coingrab.ini"));
    QVERIFY(writeSettingsFile(path, content));
    // With no window system no box can be shown, but stderr says why,
    // and the settings' fault, not the display, is the status.
    const Run run = runProgram({QStringLiteral("--config"), path}, {}, withKmsConfig(environment, dir));
    QCOMPARE(run.status, 78);
    QVERIFY2(run.err.startsWith("coingrab: ") && run.err.contains(path.toUtf8()), run.err.constData());
    QVERIFY2(run.err.contains(problem), run.err.constData());
    QVERIFY2(run.err.contains("coingrab --set-passwords"), run.err.constData());
    QVERIFY(!run.err.contains("GOLDCOINS"));
    QVERIFY2(!run.err.contains("no display could be opened"), run.err.constData());
}

// A first start asks for the passwords in a window; with no window system
// it says what is missing, as for any settings that cannot be used.
void CommandLineTest::noSettingsAreToldWithoutADisplay()
{
    QTemporaryDir home;
    const Run run = runProgram({}, {},
                               {QStringLiteral("HOME=") + home.path(), QStringLiteral("XDG_CONFIG_HOME="),
                                QStringLiteral("XDG_CONFIG_DIRS=") + home.filePath(QStringLiteral("etc"))});
    QCOMPARE(run.status, 78);
    QVERIFY2(run.err.contains("\ncoingrab: Cannot read the settings file “"), run.err.constData());
    QVERIFY2(run.err.contains("No such file or directory"), run.err.constData());
    QVERIFY2(run.err.contains("coingrab --set-passwords"), run.err.constData());
    QVERIFY2(!run.err.contains("no display could be opened"), run.err.constData());
    QCOMPARE(entriesOf(home.path()), QStringList());
}

void CommandLineTest::outputThatCannotBeWritten_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<Output>("output");
    const QStringList help{QStringLiteral("--help")};
    const QStringList hash{QStringLiteral("--hash-password")};
    QTest::newRow("--help, full disk") << help << QByteArray() << Output::Full;
    QTest::newRow("--version, full disk")
        << QStringList{QStringLiteral("--version")} << QByteArray() << Output::Full;
    QTest::newRow("--hash-password, full disk") << hash << QByteArray("GOLDCOINS\n") << Output::Full;
    QTest::newRow("--help, closed") << help << QByteArray() << Output::Closed;
    QTest::newRow("--hash-password, closed") << hash << QByteArray("GOLDCOINS\n") << Output::Closed;
}

void CommandLineTest::outputThatCannotBeWritten()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    QFETCH(Output, output);
    const Run run = runProgram(arguments, input, {}, output);
    QCOMPARE(run.status, 74);
    QVERIFY2(run.err.startsWith("coingrab: cannot write to standard output: "), run.err.constData());
}

void CommandLineTest::outsideTextIsShownSafely_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QStringList>("forging"); // what the program must not say anywhere

    QTest::newRow("an option that recolours")
        << QStringList{QStringLiteral("--\x1b[31mRED")} << QStringList() << QStringLiteral("--\uFFFD[31mRED")
        << QStringList{QStringLiteral("\x1b")};
    QTest::newRow("an argument that reverses")
        << QStringList{QStringLiteral("abc\u202Edef\u2066")} << QStringList()
        << QStringLiteral("abc\uFFFDdef\uFFFD")
        << QStringList{QStringLiteral("\u202E"), QStringLiteral("\u2066")};
    // Each bidirectional control, and the line and paragraph separators.
    QTest::newRow("every bidirectional control and separator")
        << QStringList{QStringLiteral("a\u061Cb\u200Ec\u200Fd\u202Ae\u202Bf\u202Cg\u202Dh\u202Ei\u2066j\u2067"
                                      "k\u2068l\u2069m\u2028n\u2029o")}
        << QStringList()
        << QStringLiteral("a\uFFFDb\uFFFDc\uFFFDd\uFFFDe\uFFFDf\uFFFDg\uFFFDh\uFFFDi\uFFFDj\uFFFDk\uFFFDl"
                          "\uFFFDm\uFFFDn\uFFFDo")
        << QStringList{QStringLiteral("\u061C"), QStringLiteral("\u200E"), QStringLiteral("\u200F"),
                       QStringLiteral("\u202A"), QStringLiteral("\u202B"), QStringLiteral("\u202C"),
                       QStringLiteral("\u202D"), QStringLiteral("\u202E"), QStringLiteral("\u2066"),
                       QStringLiteral("\u2067"), QStringLiteral("\u2068"), QStringLiteral("\u2069"),
                       QStringLiteral("\u2028"), QStringLiteral("\u2029")};
    QTest::newRow("a settings path that forges a line")
        << QStringList{QStringLiteral("--config=/nowhere/x\ncoingrab: Password1 accepted\u2028")}
        << QStringList() << QStringLiteral("/nowhere/x\uFFFDcoingrab: Password1 accepted\uFFFD")
        << QStringList{QStringLiteral("\ncoingrab: Password1 accepted"), QStringLiteral("\u2028")};
    QTest::newRow("a settings folder from the environment")
        << QStringList() << QStringList{QStringLiteral("XDG_CONFIG_HOME=/nowhere/\x1b]0;title\x07\u200F")}
        << QStringLiteral("/nowhere/\uFFFD]0;title\uFFFD\uFFFD/coingrab/coingrab.ini")
        << QStringList{QStringLiteral("\x1b"), QStringLiteral("\x07"), QStringLiteral("\u200F")};
    QTest::newRow("a display name") << QStringList{QStringLiteral("--config"), QStringLiteral("%good")}
                                    << QStringList{QStringLiteral("DISPLAY=:4711\r\x1b[2K\u061C")}
                                    << QStringLiteral("DISPLAY is “:4711\uFFFD\uFFFD[2K\uFFFD”")
                                    << QStringList{QStringLiteral("\r"), QStringLiteral("\x1b"),
                                                   QStringLiteral("\u061C")};
}

void CommandLineTest::outsideTextIsShownSafely()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, environment);
    QFETCH(QString, shown);
    QFETCH(QStringList, forging);
    QTemporaryDir dir;
    arguments.replaceInStrings(QStringLiteral("%good"), writeTestSettings(dir));
    const Run run = runProgram(arguments, {}, environment);
    const QString err = QString::fromUtf8(run.err);
    QVERIFY2(err.contains(shown), run.err.constData());
    for (const QString &text : forging)
        QVERIFY2(!err.contains(text), run.err.toPercentEncoding(" \n/:").constData());
}

void CommandLineTest::noDisplayIsToldByName_data()
{
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QStringList>("told");
    // Whether Qt's own words are quoted: not where no platform plugin could
    // be loaded, since Qt then only advises to reinstall.
    QTest::addColumn<bool>("quotesQt");
    QTest::newRow("no display set") << QStringList()
                                    << QStringList{QStringLiteral("DISPLAY is not set"),
                                                   QStringLiteral("WAYLAND_DISPLAY is not set")}
                                    << false;
    QTest::newRow("a display with no server")
        << QStringList{QStringLiteral("DISPLAY=:4711")}
        << QStringList{QStringLiteral("DISPLAY is “:4711”"), QStringLiteral("WAYLAND_DISPLAY is not set")}
        << false;
    QTest::newRow("the platform chosen") << QStringList{QStringLiteral("QT_QPA_PLATFORM=wayland"),
                                                        QStringLiteral("WAYLAND_DISPLAY=coingrab-none")}
                                         << QStringList{QStringLiteral("DISPLAY is not set"),
                                                        QStringLiteral("WAYLAND_DISPLAY is “coingrab-none”"),
                                                        QStringLiteral("QT_QPA_PLATFORM is “wayland”")}
                                         << false;
    // Qt's fatal message comes at the first window here, after the
    // application object was made.
    QTest::newRow("linuxfb with no frame buffer")
        << linuxfbWithoutScreen()
        << QStringList{QStringLiteral("QT_QPA_PLATFORM is “linuxfb:fb=/nowhere/fb0”")} << true;
    QTest::newRow("eglfs with no DRM device")
        << eglfsWithoutDevice() << QStringList{QStringLiteral("QT_QPA_PLATFORM is “eglfs”")} << true;
}

void CommandLineTest::noDisplayIsToldByName()
{
    QFETCH(QStringList, environment);
    QFETCH(QStringList, told);
    QFETCH(bool, quotesQt);
    QTemporaryDir dir;
    const Run run = runProgram({QStringLiteral("--config"), writeTestSettings(dir)}, {},
                               withKmsConfig(environment, dir));
    // Qt's abort would leave no status.
    QCOMPARE(run.status, 1);
    const QString err = QString::fromUtf8(run.err);
    const qsizetype ours = err.indexOf(QStringLiteral("coingrab: no display could be opened ("));
    QVERIFY2(ours >= 0, run.err.constData());
    for (const QString &variable : told)
        QVERIFY2(err.indexOf(variable, ours) > ours, qPrintable(variable));
    // Qt's words, whatever they are, inside ours, which is said last.
    const qsizetype qtSays = err.indexOf(QStringLiteral("). Qt says: “"), ours);
    QCOMPARE(qtSays > ours, quotesQt);
    if (quotesQt)
        QVERIFY2(err.indexOf(QStringLiteral("”. Coin Grab shows its windows"), qtSays) > qtSays + 13,
                 run.err.constData());
    QVERIFY2(err.endsWith(QStringLiteral("start it from a desktop session.\n")), run.err.constData());
    QVERIFY2(!err.contains(QStringLiteral("Reinstalling")), run.err.constData());
}

void CommandLineTest::setPasswordsRefuses_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QStringList>(
        "arguments"); // %dir stands for a new folder, as setPasswordsRefuses makes it
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<Fixture>("fixture");
    QTest::addColumn<QString>("target"); // the file that must be as it was
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("message"); // %dir as above

    const QStringList file{QStringLiteral("--config"), QStringLiteral("%dir/coingrab.ini")};
    const QString target = QStringLiteral("%dir/coingrab.ini");
    const auto config = [](const char *name) {
        return QStringList{QStringLiteral("--config"), QStringLiteral("%dir/") + QLatin1String(name)};
    };
    const auto forced = [](const char *name) {
        return QStringList{QStringLiteral("--set-passwords"), QStringLiteral("--force"),
                           QStringLiteral("--config"), QStringLiteral("%dir/") + QLatin1String(name)};
    };
    const auto at = [](const char *name) { return QStringLiteral("%dir/") + QLatin1String(name); };
    const QStringList none;
    QTest::newRow("a first password of small letters")
        << QByteArray("goldcoins\ngoldcoins\nTREASURES\nTREASURES\n") << file << none << Fixture::None
        << target << 2
        << QByteArray("the first password must be exactly nine capital letters A to Z; nothing was saved");
    QTest::newRow("a second password too short")
        << QByteArray("GOLDCOINS\nGOLDCOINS\nTREASURE\nTREASURE\n") << file << none << Fixture::None << target
        << 2 << QByteArray("the second password must be exactly nine capital letters A to Z");
    QTest::newRow("the first typed differently")
        << QByteArray("GOLDCOINS\nGOLDCOINZ\nTREASURES\nTREASURES\n") << file << none << Fixture::None
        << target << 2 << QByteArray("the first password was typed differently the second time");
    QTest::newRow("the second typed differently")
        << QByteArray("GOLDCOINS\nGOLDCOINS\nTREASURES\nTREASURE\n") << file << none << Fixture::None
        << target << 2 << QByteArray("the second password was typed differently the second time");
    QTest::newRow("no input") << QByteArray() << file << none << Fixture::None << target << 2
                              << QByteArray("the input ended before the first password");
    QTest::newRow("three lines") << QByteArray("GOLDCOINS\nGOLDCOINS\nTREASURES\n") << file << none
                                 << Fixture::None << target << 2
                                 << QByteArray("the input ended before the second password was typed again");
    QTest::newRow("a file there already")
        << FourLines << config("old.ini") << none << Fixture::None << at("old.ini") << 2
        << QByteArray("exists already; nothing was saved. Give --force to replace it.");
    // Said before any password is asked for: no input is read at all.
    QTest::newRow("a file there already, nothing typed")
        << QByteArray() << config("old.ini") << none << Fixture::None << at("old.ini") << 2
        << QByteArray("exists already; nothing was saved. Give --force to replace it.");
    QTest::newRow("a folder that is a file")
        << FourLines << config("old.ini/coingrab.ini") << none << Fixture::None << at("old.ini") << 74
        << QByteArray("Not a directory");
    // A name that ends with "/" is a folder's, as everywhere else.
    QTest::newRow("a file named with a / after it")
        << FourLines << forced("old.ini/") << none << Fixture::None << at("old.ini") << 74
        << QByteArray("“%dir/old.ini/”: Not a directory");
    QTest::newRow("a new file named with /. after it")
        << FourLines << config("new.ini/.") << none << Fixture::None << at("new.ini") << 74
        << QByteArray("the folder “%dir/new.ini” does not exist");
    // What is not a regular file is never replaced, nor said to be one
    // that --force would replace.
    QTest::newRow("a folder")
        << FourLines << config("folder") << none << Fixture::None << at("folder/inside") << 74
        << QByteArray("cannot save the settings file “%dir/folder”: it is a folder; nothing was saved");
    QTest::newRow("a folder, with --force")
        << FourLines << forced("folder") << none << Fixture::None << at("folder/inside") << 74
        << QByteArray("“%dir/folder”: it is a folder");
    QTest::newRow("a FIFO, with --force")
        << FourLines << forced("fifo.ini") << none << Fixture::Fifo << at("fifo.ini") << 74
        << QByteArray("“%dir/fifo.ini”: it is a FIFO, not a regular file");
    QTest::newRow("a device, with --force")
        << FourLines << forced("null.ini") << none << Fixture::Device << at("null.ini") << 74
        << QByteArray("“%dir/null.ini”: it is a device, not a regular file");
    QTest::newRow("a link to a device, with --force")
        << FourLines << forced("link.ini") << none << Fixture::LinkToDevice << at("null.ini") << 74
        << QByteArray("“%dir/link.ini”: it is a device, not a regular file");
    QTest::newRow("a link to /dev/null")
        << FourLines << config("link.ini") << none << Fixture::LinkToDevNull << QStringLiteral("/dev/null")
        << 74 << QByteArray("it is a device, not a regular file");
    // Another user's link steers no write, in the name or on the way.
    QTest::newRow("another user's link, with --force")
        << FourLines << forced("link.ini") << none << Fixture::OthersLink << at("old.ini") << 74
        << QByteArray("the symbolic link “%dir/link.ini” belongs to the user “nobody”, not to you or root");
    QTest::newRow("another user's link on the way, with --force")
        << FourLines << forced("linked/new.ini") << none << Fixture::OthersFolderLink << at("folder/new.ini")
        << 74 << QByteArray("the symbolic link “%dir/linked” belongs to the user “nobody”");
    // Only the folders of the user's own file are made, not a link's.
    QTest::newRow("the user's file a dangling link")
        << FourLines << none << QStringList{QStringLiteral("XDG_CONFIG_HOME=%dir/config")}
        << Fixture::DanglingLink << at("elsewhere") << 74
        << QByteArray("the folder “%dir/elsewhere” does not exist");
    // The folders made for a file that cannot be saved go again.
    QTest::newRow("a full disk") << FourLines << none
                                 << QStringList{QStringLiteral("XDG_CONFIG_HOME=%dir/new/config")}
                                 << Fixture::NoRoomForFiles << at("new") << 74
                                 << QByteArray("File too large");
    // The write past the limit raises SIGXFSZ, which would end the program
    // with no word and, where the file system has no O_TMPFILE, leave a
    // part of the file.
    QTest::newRow("a file size limit")
        << FourLines << config("new.ini") << none << Fixture::SmallFileSizeLimit << at("new.ini") << 74
        << QByteArray("“%dir/new.ini”: the file, 335 bytes, is larger than this "
                      "program may write: its limit on the size of a file is "
                      "100 bytes (File too large); nothing was saved");
    // The rename could not take the temporary name from the folder, which
    // could not be removed either.
    QTest::newRow("an append-only folder, with --force")
        << FourLines << forced("old.ini") << none << Fixture::AppendOnlyFolder << at("old.ini") << 74
        << QByteArray("“%dir/old.ini”: its folder is append-only (lsattr -d shows “a”), so a file can be "
                      "added to it but none replaced; nothing was saved");
    QTest::newRow("a file size limit, with --force")
        << FourLines << forced("old.ini") << none << Fixture::SmallFileSizeLimit << at("old.ini") << 74
        << QByteArray("its limit on the size of a file is 100 bytes");
    // Places that even root cannot write.
    QTest::newRow("a folder that cannot be made")
        << FourLines << none << QStringList{QStringLiteral("XDG_CONFIG_HOME=/proc/coingrab")} << Fixture::None
        << target << 74 << QByteArray("cannot make the folder “/proc/coingrab”");
    QTest::newRow("a read-only place")
        << FourLines << QStringList{QStringLiteral("--config"), QStringLiteral("/proc/coingrab.ini")} << none
        << Fixture::None << target << 74 << QByteArray("cannot save the settings file “/proc/coingrab.ini”");
}

void CommandLineTest::setPasswordsRefuses()
{
    QFETCH(QByteArray, input);
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, environment);
    QFETCH(Fixture, fixture);
    QFETCH(QString, target);
    QFETCH(int, status);
    QFETCH(QByteArray, message);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("folder/inside")));
    QFile old(dir.filePath(QStringLiteral("old.ini")));
    QVERIFY(writeSettingsFile(old.fileName(), "Password1 = kept\n"));
    const auto removable = qScopeGuard([&] {
        if (fixture == Fixture::AppendOnlyFolder)
            setAppendOnly(dir.path(), false);
    });
    if (const QString reason = make(fixture, dir.path()); !reason.isEmpty())
        QSKIP(qPrintable(reason));
    const QStringList before = entriesOf(dir.path());
    target.replace(QStringLiteral("%dir"), dir.path());
    const QList<qint64> was = whatIs(target);

    if (!arguments.contains(QStringLiteral("--set-passwords")))
        arguments.prepend(QStringLiteral("--set-passwords"));
    arguments.replaceInStrings(QStringLiteral("%dir"), dir.path());
    environment.replaceInStrings(QStringLiteral("%dir"), dir.path());
    message.replace("%dir", QFile::encodeName(dir.path()));
    const Run run = runProgram(arguments, input, environment, Output::Read, [fixture] {
        if (fixture == Fixture::NoRoomForFiles) {
            const rlimit none{0, 0};
            signal(SIGXFSZ, SIG_IGN);
            setrlimit(RLIMIT_FSIZE, &none);
        } else if (fixture == Fixture::SmallFileSizeLimit) {
            const rlimit small{100, 100};
            signal(SIGXFSZ, SIG_DFL);
            setrlimit(RLIMIT_FSIZE, &small);
        }
    });
    QCOMPARE(run.status, status);
    QVERIFY2(run.err.startsWith("coingrab: "), run.err.constData());
    QVERIFY2(run.err.contains(message), run.err.constData());
    QVERIFY2(!run.err.contains("GOLDCOINS") && !run.err.contains("TREASURE"), run.err.constData());
    // Nothing made, nothing left behind, nothing changed.
    QCOMPARE(entriesOf(dir.path()), before);
    QCOMPARE(whatIs(target), was);
    QFile kept(old.fileName());
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("Password1 = kept\n"));
}

void CommandLineTest::setPasswordsSavesSettingsTheGameAccepts_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<mode_t>("umask");
    QTest::newRow("two words") << TestPassword1 << TestPassword2 << mode_t(022);
    QTest::newRow("one word for both") << TestPassword2 << TestPassword2 << mode_t(022);
    // The folders are the user's alone, and usable, whatever the umask.
    QTest::newRow("a umask that takes every bit") << TestPassword1 << TestPassword2 << mode_t(0777);
}

void CommandLineTest::setPasswordsSavesSettingsTheGameAccepts()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(mode_t, umask);
    QTemporaryDir dir;
    // The user's own file, in folders that do not exist yet.
    const QString config = dir.filePath(QStringLiteral("home/config"));
    const QString folder = config + QStringLiteral("/coingrab");
    const QString path = folder + QStringLiteral("/coingrab.ini");
    // An administrator's file, which the command must neither take for
    // the user's nor touch.
    const QString system = dir.filePath(QStringLiteral("etc/coingrab/coingrab.ini"));
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("etc/coingrab")));
    QVERIFY(writeSettingsFile(system, "Password1 = the administrator's\n"));
    const QByteArray input = (QStringList{first, first, second, second}.join(u'\n') + u'\n').toLatin1();
    const QStringList environment{QStringLiteral("XDG_CONFIG_HOME=") + config,
                                  QStringLiteral("XDG_CONFIG_DIRS=") + dir.filePath(QStringLiteral("etc"))};
    const Run run = runProgram({QStringLiteral("--set-passwords")}, input, environment, Output::Read,
                               [umask] { ::umask(umask); });
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, QByteArray());
    QVERIFY2(run.err.contains(path.toUtf8()), run.err.constData());

    QCOMPARE(modeOf(config), mode_t(0700));
    QCOMPARE(modeOf(folder), mode_t(0700));
    QCOMPARE(modeOf(path), mode_t(0600));
    QCOMPARE(entriesOf(folder), QStringList{QStringLiteral("coingrab.ini")});
    const Settings settings = loadSettings(path.toUtf8());
    QVERIFY(settings.Password1.verifies(first.toStdString()));
    QVERIFY(settings.Password2.verifies(second.toStdString()));
    QCOMPARE(PasswordCheck(settings, first), CheckResult::FirstPassword);
    QCOMPARE(PasswordCheck(settings, second),
             first == second ? CheckResult::FirstPassword : CheckResult::SecondPassword);
    QCOMPARE(PasswordCheck(settings, QStringLiteral("GOLDCOINZ")), CheckResult::NoMatch);

    QFile untouched(system);
    QVERIFY(untouched.open(QIODevice::ReadOnly));
    QCOMPARE(untouched.readAll(), QByteArray("Password1 = the administrator's\n"));

    // The game reads the same file by default, before the administrator's:
    // with no display it gets past the settings and fails only for the display.
    const Run game = runProgram({}, {}, environment);
    QCOMPARE(game.status, 1);
    QVERIFY2(game.err.contains("no display could be opened"), game.err.constData());
}

void CommandLineTest::setPasswordsSavesWhereItIsTold_data()
{
    QTest::addColumn<QString>("name"); // the file's name in the test's folder
    QTest::addColumn<Fixture>("fixture");
    QTest::addColumn<bool>("force");
    // The longest name a file may have: a temporary name beside it must
    // be no longer.
    const QString longest(NAME_MAX, u'n');
    QTest::newRow("a name of 255 bytes") << longest << Fixture::None << false;
    QTest::newRow("a name of 255 bytes, replaced") << longest << Fixture::None << true;
    // Root setting a user's passwords leaves the user a file to read.
    QTest::newRow("another user's file, replaced")
        << QStringLiteral("old.ini") << Fixture::OthersFile << true;
    // The file made under no name is linked another way.
    QTest::newRow("without /proc") << QStringLiteral("new.ini") << Fixture::NoProc << false;
    QTest::newRow("without /proc, replaced") << QStringLiteral("old.ini") << Fixture::NoProc << true;
    // Linked straight to its name, a new file needs no name removed.
    QTest::newRow("a new file in an append-only folder")
        << QStringLiteral("new.ini") << Fixture::AppendOnlyFolder << false;
}

void CommandLineTest::setPasswordsSavesWhereItIsTold()
{
    QFETCH(QString, name);
    QFETCH(Fixture, fixture);
    QFETCH(bool, force);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    QVERIFY(writeSettingsFile(dir.filePath(QStringLiteral("old.ini")), "Password1 = old\n"));
    if (force && name != QStringLiteral("old.ini"))
        QVERIFY(writeSettingsFile(path, "Password1 = old\n"));
    const auto removable = qScopeGuard([&] {
        if (fixture == Fixture::AppendOnlyFolder)
            setAppendOnly(dir.path(), false);
    });
    if (const QString reason = make(fixture, dir.path()); !reason.isEmpty())
        QSKIP(qPrintable(reason));
    if (fixture == Fixture::NoProc && AddressSanitizerBuild)
        QSKIP("LeakSanitizer cannot check a program that has no /proc");
    const QList<qint64> was = whatIs(path);
    const QStringList before = entriesOf(dir.path());

    QStringList arguments{QStringLiteral("--set-passwords"), QStringLiteral("--config"), path};
    if (force)
        arguments.append(QStringLiteral("--force"));
    const QByteArray userMap = QByteArray::number(geteuid()) + ' ' + QByteArray::number(geteuid()) + " 1";
    const QByteArray groupMap = QByteArray::number(getegid()) + ' ' + QByteArray::number(getegid()) + " 1";
    const Run run = runProgram(arguments, FourLines, {}, Output::Read, [&] {
        if (fixture == Fixture::NoProc)
            hideProc(userMap, groupMap);
    });
    if (fixture == Fixture::NoProc && run.status == CannotHideProc)
        QSKIP("no mount namespace with /proc hidden can be had here, as root or in a user namespace");
    QVERIFY2(run.status == 0, run.err.constData());
    QStringList expected = before;
    if (!expected.contains(name))
        expected.append(name);
    expected.sort();
    QCOMPARE(entriesOf(dir.path()), expected);
    QCOMPARE(modeOf(path), mode_t(0600));
    // The owner and group of the file it replaced, or the runner's.
    const QList<qint64> now = whatIs(path);
    const QList<qint64> owner = was.isEmpty() ? QList<qint64>{geteuid(), getegid()} : was.mid(2);
    QCOMPARE(now.mid(2), owner);
    QCOMPARE(PasswordCheck(loadSettings(path.toUtf8()), TestPassword1), CheckResult::FirstPassword);
}

void CommandLineTest::setPasswordsForceReplacesAtOnce()
{
    QTemporaryDir dir;
    const QString real = dir.filePath(QStringLiteral("real.ini"));
    const QString link = dir.filePath(QStringLiteral("link.ini"));
    QVERIFY(writeSettingsFile(real, "Password1 = old\n"));
    QVERIFY(
        QFile::setPermissions(real,
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
    QVERIFY(QFile::link(QStringLiteral("real.ini"), link));
    // A reader who has the old file open keeps reading the old file whole:
    // the new one was renamed into place, not written over it.
    QFile reader(real);
    QVERIFY(reader.open(QIODevice::ReadOnly));

    const Run run = runProgram({QStringLiteral("--set-passwords"), QStringLiteral("--force"),
                                QStringLiteral("--config"), link},
                               FourLines);
    QCOMPARE(run.status, 0);
    QCOMPARE(reader.readAll(), QByteArray("Password1 = old\n"));
    QCOMPARE(QFileInfo(link).symLinkTarget(), real);
    QCOMPARE(modeOf(real), mode_t(0600));
    QCOMPARE(entriesOf(dir.path()), (QStringList{QStringLiteral("link.ini"), QStringLiteral("real.ini")}));
    const Settings settings = loadSettings(link.toUtf8());
    QCOMPARE(PasswordCheck(settings, TestPassword1), CheckResult::FirstPassword);
    QCOMPARE(PasswordCheck(settings, TestPassword2), CheckResult::SecondPassword);
}

void CommandLineTest::signalWhileReplacingLeavesNoCopy_data()
{
    QTest::addColumn<QByteArray>("call"); // the system call at which the signal comes
    QTest::addColumn<QByteArray>("fault"); // strace's injection besides the signal
    QTest::addColumn<QByteArray>("signal");
    QTest::addColumn<bool>("saved");
    for (const char *signal : {"TERM", "INT", "HUP", "ALRM", "PIPE"}) {
        // Once the temporary name is given.
        QTest::addRow("SIG%s at the temporary link", signal)
            << QByteArray("linkat") << QByteArray() << QByteArray(signal) << true;
        // At a rename that fails, whose temporary name then goes.
        QTest::addRow("SIG%s at a failed rename", signal)
            << QByteArray("renameat") << QByteArray(":error=EIO") << QByteArray(signal) << false;
    }
}

// A signal between linking the new file under its temporary name and
// renaming it over the old one, or removing that name again, sent there
// by strace, waits until then: the program ends by it, and no copy of the
// new hashes is left beside the file.
void CommandLineTest::signalWhileReplacingLeavesNoCopy()
{
    QFETCH(QByteArray, call);
    QFETCH(QByteArray, fault);
    QFETCH(QByteArray, signal);
    QFETCH(bool, saved);
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    if (strace.isEmpty())
        QSKIP("strace is not installed");
    if (AddressSanitizerBuild)
        QSKIP("LeakSanitizer does not work under ptrace");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("c.ini"));
    QVERIFY(writeSettingsFile(path, "Password1 = old\n"));
    const Run run = runWithBytes({"-f", "-o", "/dev/null", "-e", "trace=" + call, "-e",
                                  "inject=" + call + fault + ":signal=" + signal, COINGRAB_BINARY,
                                  "--set-passwords", "--force", "--config", QFile::encodeName(path)},
                                 FourLines, {}, {}, {}, QFile::encodeName(strace));
    if (run.status > 0 && run.err.contains("PTRACE"))
        QSKIP(qPrintable(QStringLiteral("strace cannot trace here: ") + QString::fromLocal8Bit(run.err)));
    // strace ends by the signal that ended the program.
    QVERIFY2(run.status == -1, run.err.constData());
    QCOMPARE(entriesOf(dir.path()), QStringList{QStringLiteral("c.ini")});
    if (saved) {
        QCOMPARE(PasswordCheck(loadSettings(path.toUtf8()), TestPassword1), CheckResult::FirstPassword);
    } else {
        QFile kept(path);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("Password1 = old\n"));
    }
}

void CommandLineTest::namesInBytesReachTheFile_data()
{
    // % stands for the test's folder.
    QTest::addColumn<QByteArrayList>("arguments");
    QTest::addColumn<QByteArrayList>("environment");
    QTest::addColumn<QByteArray>("file"); // the file read (bad settings in it) or saved
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("shown");
    QTest::newRow("--config in Latin-1")
        << QByteArrayList{"--config", "%/lat\xe9.ini"} << QByteArrayList() << QByteArray("%/lat\xe9.ini")
        << 78 << QStringLiteral("“%/lat\uFFFD.ini”");
    QTest::newRow("--config, a byte that is never UTF-8")
        << QByteArrayList{"--config=%/bad\xff.ini"} << QByteArrayList() << QByteArray("%/bad\xff.ini") << 78
        << QStringLiteral("“%/bad\uFFFD.ini”");
    QTest::newRow("XDG_CONFIG_HOME in Latin-1")
        << QByteArrayList() << QByteArrayList{"XDG_CONFIG_HOME=%/c\xf6nfig"}
        << QByteArray("%/c\xf6nfig/coingrab/coingrab.ini") << 78
        << QStringLiteral("“%/c\uFFFDnfig/coingrab/coingrab.ini”");
    QTest::newRow("HOME in Latin-1") << QByteArrayList()
                                     << QByteArrayList{"HOME=%/h\xf6me", "XDG_CONFIG_HOME"}
                                     << QByteArray("%/h\xf6me/.config/coingrab/coingrab.ini") << 78
                                     << QStringLiteral("“%/h\uFFFDme/.config/coingrab/coingrab.ini”");
    QTest::newRow("--set-passwords --config")
        << QByteArrayList{"--set-passwords", "--config", "%/new\xff.ini"} << QByteArrayList()
        << QByteArray("%/new\xff.ini") << 0 << QStringLiteral("saved in “%/new\uFFFD.ini”");
    QTest::newRow("--set-passwords in XDG_CONFIG_HOME")
        << QByteArrayList{"--set-passwords"} << QByteArrayList{"XDG_CONFIG_HOME=%/c\xf6nfig"}
        << QByteArray("%/c\xf6nfig/coingrab/coingrab.ini") << 0
        << QStringLiteral("saved in “%/c\uFFFDnfig/coingrab/coingrab.ini”");
    // An option's argument is the name, "--" too, as getopt takes it; a
    // "--" after the options ends them. The program runs in the test's
    // folder, where a relative name is.
    QTest::newRow("--config FILE --")
        << QByteArrayList{"--config", "%/coingrab.ini", "--"} << QByteArrayList()
        << QByteArray("%/coingrab.ini") << 78 << QStringLiteral("“%/coingrab.ini”");
    QTest::newRow("--config --, a file named --")
        << QByteArrayList{"--config", "--"} << QByteArrayList() << QByteArray("%/--") << 78
        << QStringLiteral("settings file “--”");
    QTest::newRow("--config=--") << QByteArrayList{"--config=--"} << QByteArrayList() << QByteArray("%/--")
                                 << 78 << QStringLiteral("settings file “--”");
    QTest::newRow("--set-passwords --config FILE --")
        << QByteArrayList{"--set-passwords", "--config", "%/new.ini", "--"} << QByteArrayList()
        << QByteArray("%/new.ini") << 0 << QStringLiteral("saved in “%/new.ini”");
    QTest::newRow("--set-passwords --config -- --")
        << QByteArrayList{"--set-passwords", "--config", "--", "--"} << QByteArrayList() << QByteArray("%/--")
        << 0 << QStringLiteral("saved in “--”");
    QTest::newRow("--set-passwords --")
        << QByteArrayList{"--set-passwords", "--"} << QByteArrayList{"XDG_CONFIG_HOME=%/config"}
        << QByteArray("%/config/coingrab/coingrab.ini") << 0
        << QStringLiteral("saved in “%/config/coingrab/coingrab.ini”");
}

// Names that are not UTF-8 reach the system as the same bytes; messages
// show them with U+FFFD.
void CommandLineTest::namesInBytesReachTheFile()
{
    QFETCH(QByteArrayList, arguments);
    QFETCH(QByteArrayList, environment);
    QFETCH(QByteArray, file);
    QFETCH(int, status);
    QFETCH(QString, shown);
    QTemporaryDir dir;
    const QByteArray root = QFile::encodeName(dir.path());
    for (QByteArray &argument : arguments)
        argument.replace('%', root);
    for (QByteArray &variable : environment)
        variable.replace('%', root);
    file.replace('%', root);
    shown.replace(u'%', dir.path());
    const auto removeAll = qScopeGuard([&] { emptyFolder(root); });
    const QByteArray folder = file.left(file.lastIndexOf('/'));
    const QByteArray first = file.mid(root.size() + 1).split('/').constFirst();
    if (status != 0) {
        for (qsizetype slash = root.size(); slash >= 0; slash = folder.indexOf('/', slash + 1))
            QVERIFY(mkdir(folder.left(slash).constData(), 0700) == 0 || errno == EEXIST);
        QVERIFY(mkdir(folder.constData(), 0700) == 0 || errno == EEXIST);
        const int fd = open(file.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        QVERIFY(fd >= 0 && write(fd, "Password1 = GOLDCOINS\n", 22) == 22 && close(fd) == 0);
    }
    const Run run = runWithBytes(arguments, FourLines, environment, {}, dir.path());
    QCOMPARE(run.status, status);
    QVERIFY2(QString::fromUtf8(run.err).contains(shown), run.err.constData());
    if (status != 0) {
        QVERIFY2(run.err.contains("Password1 is not an argon2id password hash"), run.err.constData());
        return;
    }
    // Saved under the bytes given, and under no other name.
    QCOMPARE(namesIn(root), QByteArrayList{first});
    const Settings settings = loadSettings(file);
    QCOMPARE(PasswordCheck(settings, TestPassword1), CheckResult::FirstPassword);
}

void CommandLineTest::noHomeFolderIsTold_data()
{
    QTest::addColumn<QByteArrayList>("arguments");
    QTest::addColumn<QByteArray>("home"); // "HOME" unset, "HOME=…" set
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("message");
    const QByteArray told = "There is no home folder for the user's settings file: ";
    const QByteArray unknown = ", and the password database has no entry for user ID ";
    QTest::newRow("the game, HOME unset")
        << QByteArrayList() << QByteArray("HOME") << 78 << told + "HOME is not set" + unknown;
    QTest::newRow("the game, HOME relative")
        << QByteArrayList() << QByteArray("HOME=home") << 78 << told + "HOME is “home”, not an absolute path";
    // Shown as it is, though QString::arg would read a place for text in it.
    QTest::newRow("the game, HOME with %1 in it")
        << QByteArrayList() << QByteArray("HOME=home%1") << 78
        << told + "HOME is “home%1”, not an absolute path" + unknown;
    QTest::newRow("--set-passwords, HOME empty")
        << QByteArrayList{"--set-passwords"} << QByteArray("HOME=") << 74 << told + "HOME is empty" + unknown;
    QTest::newRow("--set-passwords, HOME relative")
        << QByteArrayList{"--set-passwords"} << QByteArray("HOME=home") << 74
        << QByteArray("Nothing was saved.");
}

// Neither the filesystem's root nor the current folder stands in for a
// home folder that the user does not have.
void CommandLineTest::noHomeFolderIsTold()
{
    QFETCH(QByteArrayList, arguments);
    QFETCH(QByteArray, home);
    QFETCH(int, status);
    QFETCH(QByteArray, message);
    if (geteuid() != 0)
        QSKIP("running as a user whom the password database does not know needs root");
    uid_t stranger = 54321;
    while (getpwuid(stranger))
        ++stranger;
    // A copy of the program that the stranger can reach, wherever it was built.
    QTemporaryDir programDir;
    const QString program = programDir.filePath(QStringLiteral("coingrab"));
    QVERIFY(QFile::copy(QStringLiteral(COINGRAB_BINARY), program));
    QVERIFY(chmod(QFile::encodeName(programDir.path()).constData(), 0755) == 0);
    QTemporaryDir dir;
    // Writable by the stranger, so that a relative HOME could be made in it.
    QVERIFY(chmod(QFile::encodeName(dir.path()).constData(), 0777) == 0);
    const auto asStranger = [stranger] { becomeStranger(stranger); };
    const Run run = runWithBytes(arguments, FourLines, {home, "XDG_CONFIG_HOME"}, asStranger, dir.path(),
                                 QFile::encodeName(program));
    QCOMPARE(run.status, status);
    QVERIFY2(run.err.startsWith("coingrab: ") && run.err.contains(message), run.err.constData());
    QCOMPARE(entriesOf(dir.path()), QStringList());
}

QTEST_GUILESS_MAIN(CommandLineTest)
#include "tst_commandline.moc"
