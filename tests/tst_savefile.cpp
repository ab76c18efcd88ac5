// SPDX-License-Identifier: MIT
// Saving a file in the test's own process, where the system calls that
// saving makes can be watched or made to fail: the test program's own
// definitions of them stand in for the C library's.
#include "shell/commands/SaveFile.h"
#include "shell/core/Failure.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <optional>
#include <utility>

namespace {

bool noUnnamedFiles = false; // as on a file system without O_TMPFILE
bool fchmodFails = false;
// Which fsync fails: the new file's, or its folder's.
enum class Sync { None, File, Folder };
Sync failingSync = Sync::None;
// What saving did, in turn: "the file synced", "a name given" and "the
// folder synced", each once however often it came in a row.
QStringList steps;
// What chattr set, as the kernel keeps it: no name is taken from an
// append-only folder (renameat, unlinkat), and an immutable file is not
// replaced (renameat). statx shows it unless it is unseen.
enum class Attribute { None, AppendOnlyFolder, ImmutableFile };
Attribute attribute = Attribute::None;
bool attributeUnseen = false;
// As in a chroot or a container without /proc: linking /proc/self/fd/N
// fails, and so, before Linux 6.10 and without CAP_DAC_READ_SEARCH, does
// linking the descriptor itself (AT_EMPTY_PATH).
bool noProc = false;
bool emptyPathRefused = false;
int namedFiles = 0; // files made under a name (O_CREAT)
// A signal sent at one step of a save, to the thread that saves or to
// another thread of the process, as strace -e inject=SYSCALL:signal=TERM
// sends it. The test's handler counts the names in the folder when the
// signal comes: only the saved file's may be there.
enum class Step { None, Fchmod, Made, TemporaryLink, FileSynced, Rename };
Step signalAt = Step::None;
int signalSent = 0;
bool toOtherThread = false;
pthread_t otherThread;
int poke[2] = {-1, -1}; // to the other thread, which answers when it has run
int answer[2] = {-1, -1};
int watchedFd = -1; // the folder the handler looks into
volatile std::sig_atomic_t deliveries = 0;
volatile std::sig_atomic_t namesAtDelivery = -1;

// The names in watchedFd besides . and .., with only what a signal
// handler may call.
int namesNow()
{
    const int fd = int(syscall(SYS_openat, watchedFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd < 0)
        return -1;
    int names = 0;
    alignas(8) char buffer[4096];
    for (long size; (size = syscall(SYS_getdents64, fd, buffer, sizeof buffer)) > 0;)
        for (long at = 0; at < size;) {
            const char *name = buffer + at + 19; // d_name, after d_ino, d_off, d_reclen, d_type
            if (qstrcmp(name, ".") != 0 && qstrcmp(name, "..") != 0)
                ++names;
            unsigned short length = 0;
            memcpy(&length, buffer + at + 16, sizeof length);
            at += length;
        }
    close(fd);
    return names;
}

extern "C" void noteDelivery(int)
{
    deliveries = deliveries + 1;
    namesAtDelivery = namesNow();
}

void *answerEachPoke(void *)
{
    for (char c = 0;;) {
        const ssize_t got = read(poke[0], &c, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0 || c == 'q' || write(answer[1], "a", 1) != 1)
            return nullptr;
    }
}

// Sends the signal when `step` comes. The other thread, woken by the
// signal, runs its handler before it reads the poke and answers.
void signalIfAt(Step step)
{
    if (signalAt != step)
        return;
    signalAt = Step::None;
    if (!toOtherThread) {
        pthread_kill(pthread_self(), signalSent);
        return;
    }
    pthread_kill(otherThread, signalSent);
    char c = 0;
    if (write(poke[1], "s", 1) != 1)
        qFatal("cannot poke the other thread");
    while (read(answer[0], &c, 1) < 0 && errno == EINTR) { }
}

QString watchedFolder; // whose entries are taken at the first naming
std::optional<QStringList> entriesAtNaming;
QString madeAtNaming; // a file that another program saves just then
// Another user's doing, at the moment a folder is made or a link is read:
// the name then becomes a link to `swapTarget`.
enum class Swap { None, MadeFolder, LinkRead };
Swap swapAt = Swap::None;
QString swapped; // the name swapped for a link
QString swapTarget;
const QByteArray OtherContent = "Password1 = another program's\n";

QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

void step(const QString &what)
{
    if (steps.isEmpty() || steps.constLast() != what)
        steps.append(what);
}

// A file is given a name: by a link or a rename.
void naming()
{
    step(QStringLiteral("a name given"));
    if (!madeAtNaming.isEmpty()) {
        QFile other(std::exchange(madeAtNaming, {}));
        if (!other.open(QIODevice::WriteOnly | QIODevice::NewOnly) || other.write(OtherContent) < 0)
            qFatal("cannot save the other program's file");
    }
    if (!watchedFolder.isEmpty() && !entriesAtNaming)
        entriesAtNaming = entriesOf(watchedFolder);
}

// Puts a link to swapTarget at `swapped` when `moment` comes.
void swapIfAt(Swap moment)
{
    if (swapAt != moment)
        return;
    swapAt = Swap::None;
    const QByteArray name = QFile::encodeName(swapped);
    const QByteArray temporary = name + ".swap";
    if (symlink(QFile::encodeName(swapTarget).constData(), temporary.constData()) != 0)
        qFatal("cannot make the link to swap in");
    if (moment == Swap::MadeFolder && rmdir(name.constData()) != 0)
        qFatal("cannot remove the folder just made");
    if (rename(temporary.constData(), name.constData()) != 0)
        qFatal("cannot swap the link in");
}

template <typename Function>
Function real(const char *name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

qsizetype openFiles()
{
    return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size();
}

} // namespace

extern "C" int openat(int folder, const char *path, int flags, ...)
{
    mode_t mode = 0;
    if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list arguments;
        va_start(arguments, flags);
        mode = mode_t(va_arg(arguments, unsigned));
        va_end(arguments);
    }
    if (noUnnamedFiles && (flags & O_TMPFILE) == O_TMPFILE) {
        errno = EOPNOTSUPP;
        return -1;
    }
    static const auto call = real<int (*)(int, const char *, int, ...)>("openat");
    const int fd = call(folder, path, flags, mode);
    if (fd >= 0 && (flags & O_CREAT)) {
        ++namedFiles;
        signalIfAt(Step::Made);
    }
    return fd;
}

extern "C" int fchmod(int fd, mode_t mode) noexcept
{
    if (fchmodFails) {
        errno = EIO;
        return -1;
    }
    signalIfAt(Step::Fchmod);
    static const auto call = real<int (*)(int, mode_t)>("fchmod");
    return call(fd, mode);
}

extern "C" int fsync(int fd)
{
    struct stat status = {};
    const bool folder = fstat(fd, &status) == 0 && S_ISDIR(status.st_mode);
    step(folder ? QStringLiteral("the folder synced") : QStringLiteral("the file synced"));
    if (failingSync == (folder ? Sync::Folder : Sync::File)) {
        errno = EIO;
        return -1;
    }
    if (!folder)
        signalIfAt(Step::FileSynced);
    static const auto call = real<int (*)(int)>("fsync");
    return call(fd);
}

extern "C" int statx(int folder, const char *path, int flags, unsigned mask, struct statx *status) noexcept
{
    static const auto call = real<int (*)(int, const char *, int, unsigned, struct statx *)>("statx");
    const int result = call(folder, path, flags, mask, status);
    if (result == 0 && attribute != Attribute::None && !attributeUnseen) {
        status->stx_attributes_mask |= STATX_ATTR_APPEND | STATX_ATTR_IMMUTABLE;
        if (attribute == Attribute::AppendOnlyFolder && *path == '\0')
            status->stx_attributes |= STATX_ATTR_APPEND;
        if (attribute == Attribute::ImmutableFile && *path != '\0')
            status->stx_attributes |= STATX_ATTR_IMMUTABLE;
    }
    return result;
}

extern "C" int unlinkat(int folder, const char *path, int flags) noexcept
{
    if (attribute == Attribute::AppendOnlyFolder) {
        errno = EPERM;
        return -1;
    }
    static const auto call = real<int (*)(int, const char *, int)>("unlinkat");
    return call(folder, path, flags);
}

extern "C" int mkdirat(int folder, const char *path, mode_t mode) noexcept
{
    static const auto call = real<int (*)(int, const char *, mode_t)>("mkdirat");
    const int made = call(folder, path, mode);
    if (made == 0)
        swapIfAt(Swap::MadeFolder);
    return made;
}

extern "C" ssize_t readlinkat(int folder, const char *path, char *buffer, size_t size) noexcept
{
    swapIfAt(Swap::LinkRead);
    static const auto call = real<ssize_t (*)(int, const char *, char *, size_t)>("readlinkat");
    return call(folder, path, buffer, size);
}

extern "C" int linkat(int fromFolder, const char *from, int toFolder, const char *to, int flags) noexcept
{
    naming();
    if ((noProc && qstrncmp(from, "/proc/", 6) == 0) || (emptyPathRefused && (flags & AT_EMPTY_PATH))) {
        errno = ENOENT;
        return -1;
    }
    static const auto call = real<int (*)(int, const char *, int, const char *, int)>("linkat");
    const int linked = call(fromFolder, from, toFolder, to, flags);
    if (linked == 0 && *to == '.')
        signalIfAt(Step::TemporaryLink);
    return linked;
}

extern "C" int renameat(int fromFolder, const char *from, int toFolder, const char *to) noexcept
{
    naming();
    signalIfAt(Step::Rename);
    if (attribute != Attribute::None) {
        errno = EPERM;
        return -1;
    }
    static const auto call = real<int (*)(int, const char *, int, const char *)>("renameat");
    return call(fromFolder, from, toFolder, to);
}

extern "C" int renameat2(int fromFolder, const char *from, int toFolder, const char *to,
                         unsigned flags) noexcept
{
    naming();
    if (attribute == Attribute::AppendOnlyFolder) {
        errno = EPERM;
        return -1;
    }
    static const auto call = real<int (*)(int, const char *, int, const char *, unsigned)>("renameat2");
    return call(fromFolder, from, toFolder, to, flags);
}

Q_DECLARE_METATYPE(Existing)
Q_DECLARE_METATYPE(Swap)
Q_DECLARE_METATYPE(Attribute)
Q_DECLARE_METATYPE(Step)
Q_DECLARE_METATYPE(Sync)

class SaveFileTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void nothingHasANameUntilItIsWhole_data();
    void nothingHasANameUntilItIsWhole();
    void keepsAFileMadeAtTheLastMoment_data();
    void keepsAFileMadeAtTheLastMoment();
    void failureLeavesNothing_data();
    void failureLeavesNothing();
    void fileSizeLimitIsSaid_data();
    void fileSizeLimitIsSaid();
    void attributesAreReadBeforeAnyName_data();
    void attributesAreReadBeforeAnyName();
    void savesWithoutProc_data();
    void savesWithoutProc();
    void signalsWaitForTheTemporaryName_data();
    void signalsWaitForTheTemporaryName();
    void onlySureLeftoversAreRemoved_data();
    void onlySureLeftoversAreRemoved();
    void linkSwappedInIsNotFollowed_data();
    void linkSwappedInIsNotFollowed();

private:
    std::optional<QTemporaryDir> m_dir;
};

void SaveFileTest::init()
{
    m_dir.emplace();
    QVERIFY(m_dir->isValid());
}

void SaveFileTest::cleanup()
{
    noUnnamedFiles = false;
    fchmodFails = false;
    failingSync = Sync::None;
    steps.clear();
    watchedFolder.clear();
    entriesAtNaming.reset();
    madeAtNaming.clear();
    swapAt = Swap::None;
    attribute = Attribute::None;
    attributeUnseen = false;
    noProc = false;
    emptyPathRefused = false;
    namedFiles = 0;
    m_dir.reset();
}

void SaveFileTest::nothingHasANameUntilItIsWhole_data()
{
    QTest::addColumn<Existing>("existing");
    QTest::addColumn<bool>("unnamed");
    QTest::addColumn<Sync>("failing");
    QTest::newRow("a new file") << Existing::Keep << true << Sync::None;
    QTest::newRow("a file replaced") << Existing::Replace << true << Sync::None;
    // Where the file system has no O_TMPFILE.
    QTest::newRow("a new file, named") << Existing::Keep << false << Sync::None;
    QTest::newRow("a file replaced, named") << Existing::Replace << false << Sync::None;
    // Some file systems cannot sync a folder: the file is saved all the same.
    QTest::newRow("a new file, its folder not synced") << Existing::Keep << true << Sync::Folder;
}

// Killed at any moment before the file is named, the program leaves no
// file behind: it was written under no name, or under a temporary name
// beside the file, which then goes. It is synced before it is named, so
// that a crash never leaves it short or empty, and its folder after, so
// that the name lasts.
void SaveFileTest::nothingHasANameUntilItIsWhole()
{
    QFETCH(Existing, existing);
    QFETCH(bool, unnamed);
    QFETCH(Sync, failing);
    const QString path = m_dir->filePath(QStringLiteral("c.ini"));
    if (unnamed) {
        const int probe = open(QFile::encodeName(m_dir->path()).constData(), O_TMPFILE | O_WRONLY, 0600);
        if (probe < 0)
            QSKIP("the test's file system has no O_TMPFILE");
        close(probe);
    }
    if (existing == Existing::Replace)
        QVERIFY(QFile(path).open(QIODevice::WriteOnly));
    const QStringList before = entriesOf(m_dir->path());
    watchedFolder = m_dir->path();
    noUnnamedFiles = !unnamed;
    failingSync = failing;

    saveFile(QFile::encodeName(path), "Password1 = new\n", existing, false);
    QCOMPARE(steps,
             (QStringList{QStringLiteral("the file synced"), QStringLiteral("a name given"),
                          QStringLiteral("the folder synced")}));
    QVERIFY(entriesAtNaming.has_value());
    if (unnamed)
        QCOMPARE(*entriesAtNaming, before);
    else
        QCOMPARE(entriesAtNaming->size(), before.size() + 1);
    QCOMPARE(entriesOf(m_dir->path()), QStringList{QStringLiteral("c.ini")});
    QFile saved(path);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), QByteArray("Password1 = new\n"));
}

void SaveFileTest::keepsAFileMadeAtTheLastMoment_data()
{
    QTest::addColumn<bool>("unnamed");
    QTest::newRow("an unnamed file") << true;
    QTest::newRow("a named one") << false;
}

// Existing::Keep: the naming itself refuses to replace, so a file that
// another program saves after every check is kept all the same.
void SaveFileTest::keepsAFileMadeAtTheLastMoment()
{
    QFETCH(bool, unnamed);
    const QString path = m_dir->filePath(QStringLiteral("c.ini"));
    noUnnamedFiles = !unnamed;
    madeAtNaming = path;
    try {
        saveFile(QFile::encodeName(path), "Password1 = new\n", Existing::Keep, false);
        QFAIL("saved over the other program's file");
    } catch (const Failure &error) {
        QCOMPARE(error.status(), int(ExitUsage));
        QVERIFY2(error.message().contains(QStringLiteral("exists already")), qPrintable(error.message()));
    }
    QCOMPARE(entriesOf(m_dir->path()), QStringList{QStringLiteral("c.ini")});
    QFile kept(path);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), OtherContent);
}

void SaveFileTest::failureLeavesNothing_data()
{
    QTest::addColumn<bool>("unnamed");
    QTest::addColumn<bool>("syncFails"); // the file's fsync, else fchmod
    QTest::newRow("fchmod fails on an unnamed file") << true << false;
    QTest::newRow("fchmod fails on a named one") << false << false;
    // A file that may not have reached the disk is never given its name.
    QTest::newRow("fsync fails on an unnamed file") << true << true;
    QTest::newRow("fsync fails on a named one") << false << true;
}

// Neither the temporary file, nor its descriptor, nor the folders made
// for it outlive a failed save.
void SaveFileTest::failureLeavesNothing()
{
    QFETCH(bool, unnamed);
    QFETCH(bool, syncFails);
    const QString path = m_dir->filePath(QStringLiteral("new/folders/c.ini"));
    const qsizetype files = openFiles();
    noUnnamedFiles = !unnamed;
    fchmodFails = !syncFails;
    failingSync = syncFails ? Sync::File : Sync::None;
    try {
        saveFile(QFile::encodeName(path), "Password1 = new\n", Existing::Keep, true);
        QFAIL("saved all the same");
    } catch (const Failure &error) {
        QCOMPARE(error.status(), int(ExitOutputError));
        QVERIFY2(error.message().contains(QStringLiteral("nothing was saved")), qPrintable(error.message()));
    }
    fchmodFails = false;
    failingSync = Sync::None;
    QCOMPARE(entriesOf(m_dir->path()), QStringList());
    QCOMPARE(openFiles(), files);
}

void SaveFileTest::fileSizeLimitIsSaid_data()
{
    QTest::addColumn<bool>("unnamed");
    QTest::newRow("an unnamed file") << true;
    QTest::newRow("a named one") << false;
}

// Under a limit on the size of a file (ulimit -f), the kernel raises
// SIGXFSZ at the write past it, which would end the program with no word
// and, where the file system has no O_TMPFILE, leave a part of the file
// under its temporary name. The save says why it failed instead.
void SaveFileTest::fileSizeLimitIsSaid()
{
    QFETCH(bool, unnamed);
    const QString path = m_dir->filePath(QStringLiteral("c.ini"));
    noUnnamedFiles = !unnamed;
    rlimit saved = {};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = 10;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::optional<Failure> failure;
    try {
        saveFile(QFile::encodeName(path), "Password1 = new\n", Existing::Keep, false);
    } catch (const Failure &error) {
        failure = error;
    }
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &saved), 0);
    QVERIFY2(failure, "saved all the same");
    QCOMPARE(failure->status(), int(ExitOutputError));
    const QString message = failure->message();
    QVERIFY2(message.contains(path), qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("its limit on the size of a file is 10 bytes")),
             qPrintable(message));
    QCOMPARE(entriesOf(m_dir->path()), QStringList());
}

void SaveFileTest::attributesAreReadBeforeAnyName_data()
{
    QTest::addColumn<Existing>("existing");
    QTest::addColumn<bool>("unnamed");
    QTest::addColumn<Attribute>("attribute");
    QTest::addColumn<bool>("unseen");
    QTest::addColumn<QString>("message"); // empty: saved
    QTest::addColumn<QString>("left"); // what is left beside c.ini, a pattern
    const QString none;
    // A temporary name linked there could never go again.
    QTest::newRow("an append-only folder, replaced")
        << Existing::Replace << true << Attribute::AppendOnlyFolder << false
        << QStringLiteral("its folder is append-only (lsattr -d shows “a”), so a file can be added to it but "
                          "none replaced; nothing was saved")
        << none;
    QTest::newRow("an append-only folder, replaced, named")
        << Existing::Replace << false << Attribute::AppendOnlyFolder << false
        << QStringLiteral("its folder is append-only") << none;
    // Linked straight to its name, a new file needs no name removed.
    QTest::newRow("an append-only folder, a new file")
        << Existing::Keep << true << Attribute::AppendOnlyFolder << false << QString() << none;
    QTest::newRow("an append-only folder, a new file, named")
        << Existing::Keep << false << Attribute::AppendOnlyFolder << false
        << QStringLiteral(
               "its folder is append-only (lsattr -d shows “a”), and the file could be saved there "
               "only under a temporary name first")
        << none;
    QTest::newRow("an immutable file, replaced")
        << Existing::Replace << true << Attribute::ImmutableFile << false
        << QStringLiteral("it is immutable (lsattr shows “i”), so it cannot be replaced") << none;
    // Where the file system does not tell, the rename's refusal is said
    // as it is, after the temporary name has gone.
    QTest::newRow("an immutable file unseen, replaced")
        << Existing::Replace << true << Attribute::ImmutableFile << true
        << QStringLiteral(": Operation not permitted; nothing was saved") << none;
    // Where it cannot go, the message says what is left.
    QTest::newRow("an append-only folder unseen, replaced")
        << Existing::Replace << true << Attribute::AppendOnlyFolder << true
        << QStringLiteral(": Operation not permitted, and the temporary file “.c.ini.")
        << QStringLiteral(".c.ini.*");
}

// What chattr forbids is read before the file is given any name, since a
// temporary name given in an append-only folder cannot be removed again.
void SaveFileTest::attributesAreReadBeforeAnyName()
{
    QFETCH(Existing, existing);
    QFETCH(bool, unnamed);
    QFETCH(Attribute, attribute);
    QFETCH(bool, unseen);
    QFETCH(QString, message);
    QFETCH(QString, left);
    const QString path = m_dir->filePath(QStringLiteral("c.ini"));
    if (existing == Existing::Replace) {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write(OtherContent) > 0);
    }
    noUnnamedFiles = !unnamed;
    ::attribute = attribute;
    attributeUnseen = unseen;
    QString said;
    try {
        saveFile(QFile::encodeName(path), "Password1 = new\n", existing, false);
    } catch (const Failure &error) {
        QCOMPARE(error.status(), int(ExitOutputError));
        said = error.message();
    }
    ::attribute = Attribute::None;
    if (message.isEmpty())
        QVERIFY2(said.isEmpty(), qPrintable(said));
    else
        QVERIFY2(said.contains(message) && said.contains(path), qPrintable(said));
    QStringList entries = entriesOf(m_dir->path());
    const bool kept = existing == Existing::Replace || message.isEmpty();
    QCOMPARE(entries.removeAll(QStringLiteral("c.ini")), qsizetype(kept));
    if (left.isEmpty())
        QCOMPARE(entries, QStringList());
    else
        QVERIFY2(entries.size() == 1 && QDir::match(left, entries.constFirst()),
                 qPrintable(entries.join(u' ')));
    if (kept) {
        QFile saved(path);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), message.isEmpty() ? QByteArray("Password1 = new\n") : OtherContent);
    }
}

void SaveFileTest::savesWithoutProc_data()
{
    QTest::addColumn<Existing>("existing");
    QTest::addColumn<bool>("emptyPathRefused");
    QTest::newRow("a new file") << Existing::Keep << false;
    QTest::newRow("a file replaced") << Existing::Replace << false;
    // The file is then written again under a temporary name.
    QTest::newRow("a new file, AT_EMPTY_PATH refused") << Existing::Keep << true;
    QTest::newRow("a file replaced, AT_EMPTY_PATH refused") << Existing::Replace << true;
}

// Without /proc the unnamed file cannot be linked through /proc/self/fd;
// the save goes on in the ways that are left, and leaves nothing else.
void SaveFileTest::savesWithoutProc()
{
    QFETCH(Existing, existing);
    QFETCH(bool, emptyPathRefused);
    const QString path = m_dir->filePath(QStringLiteral("c.ini"));
    const int probe = open(QFile::encodeName(m_dir->path()).constData(), O_TMPFILE | O_WRONLY, 0600);
    if (probe < 0)
        QSKIP("the test's file system has no O_TMPFILE");
    close(probe);
    if (existing == Existing::Replace) {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write(OtherContent) > 0);
    }
    noProc = true;
    ::emptyPathRefused = emptyPathRefused;
    namedFiles = 0;
    try {
        saveFile(QFile::encodeName(path), "Password1 = new\n", existing, false);
    } catch (const Failure &error) {
        QFAIL(qPrintable(error.message()));
    }
    noProc = false;
    // Linked from its descriptor where the kernel allows it, else named.
    QCOMPARE(namedFiles, int(emptyPathRefused));
    QCOMPARE(entriesOf(m_dir->path()), QStringList{QStringLiteral("c.ini")});
    QFile saved(path);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), QByteArray("Password1 = new\n"));
    struct stat status = {};
    QCOMPARE(stat(QFile::encodeName(path).constData(), &status), 0);
    QCOMPARE(status.st_mode & 07777, mode_t(0600));
}

void SaveFileTest::signalsWaitForTheTemporaryName_data()
{
    QTest::addColumn<bool>("unnamed");
    QTest::addColumn<Step>("step");
    QTest::addColumn<int>("signal");
    QTest::addColumn<bool>("otherThread");
    const std::pair<const char *, Step> unnamedSteps[] = {
        {"fchmod, before any name", Step::Fchmod},
        {"the temporary link", Step::TemporaryLink},
        {"the rename", Step::Rename},
    };
    const std::pair<const char *, Step> namedSteps[] = {
        {"the temporary file made", Step::Made},
        {"fchmod", Step::Fchmod},
        {"fsync", Step::FileSynced},
        {"the rename", Step::Rename},
    };
    for (const bool other : {false, true}) {
        const char *thread = other ? "another thread" : "the saving thread";
        for (const auto &[name, step] : unnamedSteps)
            QTest::addRow("SIGTERM at %s, to %s", name, thread) << true << step << SIGTERM << other;
        for (const auto &[name, step] : namedSteps)
            QTest::addRow("SIGTERM at %s, named, to %s", name, thread) << false << step << SIGTERM << other;
    }
    const std::pair<const char *, int> others[] = {{"SIGINT", SIGINT},   {"SIGHUP", SIGHUP},
                                                   {"SIGALRM", SIGALRM}, {"SIGPIPE", SIGPIPE},
                                                   {"SIGUSR1", SIGUSR1}, {"SIGRTMIN", SIGRTMIN}};
    for (const auto &[name, signal] : others)
        QTest::addRow("%s at the temporary link, to another thread", name)
            << true << Step::TemporaryLink << signal << true;
}

// A signal that comes while the new file has a temporary name waits until
// it has none, renamed over the old file or removed, and then takes its
// course: killed so, the program leaves no copy beside the old file. The
// thread that saves is not the only one: any other may take the signal.
void SaveFileTest::signalsWaitForTheTemporaryName()
{
    QFETCH(bool, unnamed);
    QFETCH(Step, step);
    QFETCH(int, signal);
    QFETCH(bool, otherThread);
    const QString path = m_dir->filePath(QStringLiteral("c.ini"));
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly) && old.write(OtherContent) > 0);
    old.close();
    QVERIFY(pipe(poke) == 0 && pipe(answer) == 0);
    QCOMPARE(pthread_create(&::otherThread, nullptr, answerEachPoke, nullptr), 0);
    watchedFd = open(QFile::encodeName(m_dir->path()).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    struct sigaction noting = {};
    noting.sa_handler = noteDelivery;
    sigemptyset(&noting.sa_mask);
    struct sigaction saved = {};
    QCOMPARE(sigaction(signal, &noting, &saved), 0);
    const auto restore = qScopeGuard([&] {
        sigaction(signal, &saved, nullptr);
        signalAt = Step::None;
        if (write(poke[1], "q", 1) == 1)
            pthread_join(::otherThread, nullptr);
        for (int *fd : {&poke[0], &poke[1], &answer[0], &answer[1], &watchedFd})
            close(std::exchange(*fd, -1));
    });
    deliveries = 0;
    namesAtDelivery = -1;
    noUnnamedFiles = !unnamed;
    signalAt = step;
    signalSent = signal;
    toOtherThread = otherThread;

    saveFile(QFile::encodeName(path), "Password1 = new\n", Existing::Replace, false);
    QCOMPARE(signalAt, Step::None);
    QCOMPARE(int(deliveries), 1);
    QCOMPARE(int(namesAtDelivery), 1);
    QCOMPARE(entriesOf(m_dir->path()), QStringList{QStringLiteral("c.ini")});
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("Password1 = new\n"));
}

void SaveFileTest::onlySureLeftoversAreRemoved_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("others"); // nobody's
    QTest::addColumn<bool>("locked"); // as a save in progress holds it
    QTest::addColumn<bool>("linked"); // with a second name
    QTest::addColumn<bool>("removed");
    const QString leftover = QStringLiteral(".c.ini.Ab3dE9");
    QTest::newRow("a leftover") << leftover << 0600 << false << false << false << true;
    // Parallel saves are allowed: another may be at its rename.
    QTest::newRow("one that a save holds") << leftover << 0600 << false << true << false << false;
    // A save's file named first is 0000 until it holds its lock.
    QTest::newRow("mode 0000") << leftover << 0 << false << false << false << false;
    QTest::newRow("mode 0644") << leftover << 0644 << false << false << false << false;
    QTest::newRow("another user's") << leftover << 0600 << true << false << false << false;
    QTest::newRow("one with a second name") << leftover << 0600 << false << false << true << false;
    QTest::newRow("another file's") << QStringLiteral(".d.ini.Ab3dE9") << 0600 << false << false << false
                                    << false;
    QTest::newRow("a name one short")
        << QStringLiteral(".c.ini.Ab3dE") << 0600 << false << false << false << false;
    QTest::newRow("a name with a stray byte")
        << QStringLiteral(".c.ini.Ab3d-9") << 0600 << false << false << false << false;
}

// A save killed with SIGKILL between naming the new file and renaming it
// leaves it under its temporary name; the next save of that file removes
// it, and only what is surely such a leftover.
void SaveFileTest::onlySureLeftoversAreRemoved()
{
    QFETCH(QString, name);
    QFETCH(int, mode);
    QFETCH(bool, others);
    QFETCH(bool, locked);
    QFETCH(bool, linked);
    QFETCH(bool, removed);
    const QString path = m_dir->filePath(QStringLiteral("c.ini"));
    const QString left = m_dir->filePath(name);
    for (const QString &file : {path, left}) {
        QFile made(file);
        QVERIFY(made.open(QIODevice::WriteOnly) && made.write(OtherContent) > 0);
    }
    const QByteArray leftName = QFile::encodeName(left);
    QCOMPARE(chmod(leftName.constData(), mode_t(mode)), 0);
    if (others) {
        const passwd *nobody = getpwnam("nobody");
        if (geteuid() != 0 || !nobody)
            QSKIP("giving a file to another user needs root and a user nobody");
        QCOMPARE(chown(leftName.constData(), nobody->pw_uid, nobody->pw_gid), 0);
    }
    if (linked)
        QCOMPARE(link(leftName.constData(),
                      QFile::encodeName(m_dir->filePath(QStringLiteral("b"))).constData()),
                 0);
    const int holder = open(leftName.constData(), O_PATH | O_CLOEXEC);
    const int held = locked ? open(leftName.constData(), O_RDONLY | O_CLOEXEC) : -1;
    QVERIFY(holder >= 0 && (!locked || flock(held, LOCK_EX) == 0));
    struct stat before = {};
    QCOMPARE(fstat(holder, &before), 0);

    saveFile(QFile::encodeName(path), "Password1 = new\n", Existing::Replace, false);
    struct stat after = {};
    const bool there = lstat(leftName.constData(), &after) == 0;
    close(holder);
    if (held >= 0)
        close(held);
    QCOMPARE(!there, removed);
    if (there)
        QCOMPARE(after.st_ino, before.st_ino);
    QFile saved(path);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), QByteArray("Password1 = new\n"));
}

void SaveFileTest::linkSwappedInIsNotFollowed_data()
{
    QTest::addColumn<Swap>("swap");
    QTest::addColumn<QString>("path"); // in the test's folder
    QTest::addColumn<QString>("name"); // what becomes a link
    QTest::addColumn<QString>("saved"); // where the file is saved; empty: refused
    // In a folder that another user may write, a folder just made is
    // set to its mode as a folder, not through a link put in its place.
    QTest::newRow("a folder just made")
        << Swap::MadeFolder << QStringLiteral("new/c.ini") << QStringLiteral("new") << QString();
    // The link followed is the one whose owner was checked.
    QTest::newRow("a link, after its owner was checked")
        << Swap::LinkRead << QStringLiteral("c.ini") << QStringLiteral("c.ini") << QStringLiteral("a.ini");
}

void SaveFileTest::linkSwappedInIsNotFollowed()
{
    QFETCH(Swap, swap);
    QFETCH(QString, path);
    QFETCH(QString, name);
    QFETCH(QString, saved);
    const QString other = m_dir->filePath(QStringLiteral("other.ini"));
    QFile otherFile(other);
    QVERIFY(otherFile.open(QIODevice::WriteOnly) && otherFile.write(OtherContent) > 0);
    otherFile.close();
    QVERIFY(chmod(QFile::encodeName(other).constData(), 0644) == 0);
    if (swap == Swap::LinkRead)
        QVERIFY(symlink("a.ini", QFile::encodeName(m_dir->filePath(name)).constData()) == 0);
    swapAt = swap;
    swapped = m_dir->filePath(name);
    swapTarget = other;
    try {
        saveFile(QFile::encodeName(m_dir->filePath(path)), "Password1 = new\n", Existing::Replace, true);
        QVERIFY2(!saved.isEmpty(), "saved all the same");
    } catch (const Failure &error) {
        QVERIFY2(saved.isEmpty(), qPrintable(error.message()));
        QCOMPARE(error.status(), int(ExitOutputError));
    }
    QCOMPARE(swapAt, Swap::None);
    QVERIFY(otherFile.open(QIODevice::ReadOnly));
    QCOMPARE(otherFile.readAll(), OtherContent);
    struct stat status = {};
    QCOMPARE(stat(QFile::encodeName(other).constData(), &status), 0);
    QCOMPARE(status.st_mode & 07777, mode_t(0644));
    if (!saved.isEmpty()) {
        QFile file(m_dir->filePath(saved));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("Password1 = new\n"));
    }
}

QTEST_GUILESS_MAIN(SaveFileTest)
#include "tst_savefile.moc"
