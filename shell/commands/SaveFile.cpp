// SPDX-License-Identifier: MIT
#include "shell/commands/SaveFile.h"

#include "shell/core/ExitStatus.h"
#include "shell/core/Failure.h"
#include "shell/core/ShownText.h"

#include <QByteArrayList>

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <pthread.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace {

constexpr int MostLinks = 40; // as the kernel follows
constexpr int MostNameTries = 100;

// A file descriptor, closed when it goes.
class Descriptor {
public:
    explicit Descriptor(int fd = -1)
        : m_fd(fd)
    {
    }
    ~Descriptor()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    Descriptor(Descriptor &&other) noexcept
        : m_fd(std::exchange(other.m_fd, -1))
    {
    }
    Descriptor &operator=(Descriptor &&other) noexcept
    {
        std::swap(m_fd, other.m_fd);
        return *this;
    }
    int get() const { return m_fd; }

private:
    int m_fd;
};

QString errorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The messages of one save, each naming the file as it was given.
class Refusal {
public:
    explicit Refusal(const QByteArray &path)
        : m_path(path)
    {
    }

    [[noreturn]] void because(const QString &why) const
    {
        throw Failure(ExitOutputError,
                      QStringLiteral("cannot save the settings file “%1”: %2; nothing was saved")
                          .arg(shownText(m_path), why));
    }
    [[noreturn]] void because(int error) const { because(errorText(error)); }
    [[noreturn]] void cannotMake(const QByteArray &folder, int error) const
    {
        throw Failure(ExitOutputError,
                      QStringLiteral("cannot make the folder “%1”: %2; nothing was saved")
                          .arg(shownText(folder), errorText(error)));
    }
    [[noreturn]] void exists() const
    {
        throw Failure(ExitUsage,
                      QStringLiteral("the settings file “%1” exists already; nothing "
                                     "was saved. Give --force to replace it.")
                          .arg(shownText(m_path)));
    }

private:
    QByteArray m_path;
};

QByteArray joined(const QByteArray &folder, const QByteArray &name)
{
    if (folder.isEmpty())
        return name;
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

// The folder above `folder`, as a name; `folder` has no links in it.
QByteArray above(const QByteArray &folder)
{
    if (folder == "/")
        return folder;
    const qsizetype slash = folder.lastIndexOf('/');
    if (folder.isEmpty() || folder == ".." || folder.endsWith("/.."))
        return joined(folder, "..");
    return slash < 0 ? QByteArray() : folder.left(qMax(slash, qsizetype(1)));
}

// The owner of a file, as a message names it.
QString userName(uid_t user)
{
    const passwd *entry = getpwuid(user);
    return entry ? QStringLiteral("the user “%1”").arg(shownText(QByteArray(entry->pw_name)))
                 : QStringLiteral("the user ID %1").arg(user);
}

// What a file that is not a regular file or a folder is.
QString kindOf(mode_t mode)
{
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("a device");
    if (S_ISFIFO(mode))
        return QStringLiteral("a FIFO");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    return QStringLiteral("of an unknown kind");
}

enum class Folders { MustExist, Make, WouldMake };

// Folders that a save made, removed again unless it succeeds.
class MadeFolders {
public:
    MadeFolders() = default;
    ~MadeFolders()
    {
        if (m_kept)
            return;
        for (auto made = m_folders.rbegin(); made != m_folders.rend(); ++made)
            unlinkat(made->first.get(), made->second.constData(), AT_REMOVEDIR);
    }
    MadeFolders(const MadeFolders &) = delete;
    MadeFolders &operator=(const MadeFolders &) = delete;

    void add(int parent, const QByteArray &name) { m_folders.emplace_back(Descriptor(dup(parent)), name); }
    void keep() { m_kept = true; }

private:
    std::vector<std::pair<Descriptor, QByteArray>> m_folders;
    bool m_kept = false;
};

// Where the file goes: its folder, held open so that nothing can move
// it away between the checks and the save, and its name there, which is
// no symbolic link.
struct Place {
    Descriptor folder;
    QByteArray name;
    std::optional<struct stat> existing; // the regular file there now
    bool reached = true; // false: a folder on the way is still to be made
};

// The names in `path` from the first, without the empty ones and ".";
// but a path that ends with "/" or "/." names a folder, as the system
// takes it, and keeps a last "." that says so.
std::deque<std::pair<QByteArray, bool>> namesOf(const QByteArray &path, bool fromLink)
{
    std::deque<std::pair<QByteArray, bool>> names;
    for (const QByteArray &name : path.split('/'))
        if (!name.isEmpty() && name != ".")
            names.emplace_back(name, fromLink);
    if (!names.empty() && (path.endsWith('/') || path.endsWith("/.")))
        names.emplace_back(".", fromLink);
    return names;
}

// Finds the place of the file at `path`, following symbolic links one
// name at a time, as the kernel would but checking each link's owner.
Place findPlace(const QByteArray &path, const Refusal &refuse, Folders folders, MadeFolders &made)
{
    const bool absolute = path.startsWith('/');
    QByteArray reached = absolute ? QByteArrayLiteral("/") : QByteArray();
    Descriptor folder(open(absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0)
        refuse.because(errno);
    std::deque<std::pair<QByteArray, bool>> names = namesOf(path, false);
    if (names.empty())
        names.emplace_back(".", false);
    const uid_t runner = geteuid();
    for (int links = 0;;) {
        const auto [name, fromLink] = names.front();
        names.pop_front();
        const bool last = names.empty();
        const QByteArray here = joined(reached, name);
        struct stat status = {};
        if (fstatat(folder.get(), name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT)
                refuse.because(errno);
            if (last)
                return Place{std::move(folder), name, std::nullopt};
            if (fromLink || folders == Folders::MustExist)
                refuse.because(QStringLiteral("the folder “%1” does not exist").arg(shownText(here)));
            // Nothing further can be in the way.
            if (folders == Folders::WouldMake)
                return Place{std::move(folder), name, std::nullopt, false};
            if (mkdirat(folder.get(), name.constData(), 0700) != 0) {
                if (errno != EEXIST)
                    refuse.cannotMake(here, errno);
                names.emplace_front(name, fromLink);
                continue;
            }
            made.add(folder.get(), name);
            // mkdir's mode is cut by the umask. The name may be another
            // user's link by now, which is not followed.
            if (fchmodat(folder.get(), name.constData(), 0700, AT_SYMLINK_NOFOLLOW) != 0)
                refuse.cannotMake(here, errno);
            status.st_mode = S_IFDIR;
        }
        if (S_ISLNK(status.st_mode)) {
            if (++links > MostLinks)
                refuse.because(ELOOP);
            // Held open, so that the link read is the one whose owner is
            // checked; one put in its place meanwhile is looked at again.
            const Descriptor held(openat(folder.get(), name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
            if (held.get() < 0 || fstat(held.get(), &status) != 0)
                refuse.because(errno);
            if (!S_ISLNK(status.st_mode)) {
                names.emplace_front(name, fromLink);
                continue;
            }
            if (status.st_uid != runner && status.st_uid != 0)
                refuse.because(
                    QStringLiteral("the symbolic link “%1” belongs to %2, not to you or root, and is "
                                   "not followed")
                        .arg(shownText(here), userName(status.st_uid)));
            char target[PATH_MAX];
            const ssize_t size = readlinkat(held.get(), "", target, sizeof target);
            if (size <= 0 || size_t(size) == sizeof target)
                refuse.because(size < 0 ? errno : size == 0 ? ENOENT : ENAMETOOLONG);
            const QByteArray link(target, size);
            auto linked = namesOf(link, true);
            names.insert(names.begin(), linked.begin(), linked.end());
            if (names.empty())
                names.emplace_back(".", true);
            if (link.startsWith('/')) {
                folder = Descriptor(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
                if (folder.get() < 0)
                    refuse.because(errno);
                reached = "/";
            }
            continue;
        }
        if (last) {
            if (S_ISDIR(status.st_mode))
                refuse.because(QStringLiteral("it is a folder"));
            if (!S_ISREG(status.st_mode))
                refuse.because(QStringLiteral("it is %1, not a regular file").arg(kindOf(status.st_mode)));
            return Place{std::move(folder), name, status};
        }
        if (!S_ISDIR(status.st_mode))
            refuse.because(ENOTDIR);
        folder = Descriptor(
            openat(folder.get(), name.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (folder.get() < 0)
            refuse.because(errno);
        reached = name == ".." ? above(reached) : here;
    }
}

// What `chattr` may forbid: a file that is append-only ("a") cannot be
// removed or replaced, nor can a name in a folder that is; a file that is
// immutable ("i") cannot be changed at all, nor a folder's names.
struct Attributes {
    bool appendOnly = false;
    bool immutable = false;
};

// The attributes of `name` in `folder`, no link, or of the folder itself
// when `name` is empty, as `lsattr -d` shows them: from statx where the
// file system reports them there, else from FS_IOC_GETFLAGS. None are
// known where neither tells.
Attributes attributesOf(int folder, const QByteArray &name)
{
    const char *path = name.isEmpty() ? "" : name.constData();
    struct statx status = {};
    constexpr auto both = quint64(STATX_ATTR_APPEND | STATX_ATTR_IMMUTABLE);
    if (statx(folder, path, AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, STATX_TYPE, &status) == 0
        && (status.stx_attributes_mask & both) == both)
        return {(status.stx_attributes & STATX_ATTR_APPEND) != 0,
                (status.stx_attributes & STATX_ATTR_IMMUTABLE) != 0};
    const Descriptor file(openat(folder, name.isEmpty() ? "." : path,
                                 O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
    int flags = 0;
    if (file.get() < 0 || ioctl(file.get(), FS_IOC_GETFLAGS, &flags) != 0)
        return {};
    return {(flags & FS_APPEND_FL) != 0, (flags & FS_IMMUTABLE_FL) != 0};
}

// Refuses, before any name is given, a save that the attributes of the
// folder or of the file it replaces forbid: nothing can be added to an
// immutable folder, and the rename that replaces a file can neither take
// a name from an append-only folder nor replace an append-only or
// immutable file. A new file in an append-only folder is linked straight
// to its name, and so is saved there (NewFile refuses it where it would
// need a temporary name).
Attributes requireChangeable(const Place &place, Existing existing, const Refusal &refuse)
{
    const Attributes folder = attributesOf(place.folder.get(), {});
    if (folder.immutable)
        refuse.because(QStringLiteral("its folder is immutable (lsattr -d shows “i”), so no file can be "
                                      "saved in it"));
    if (!place.reached || !place.existing || existing == Existing::Keep)
        return folder;
    if (folder.appendOnly)
        refuse.because(QStringLiteral("its folder is append-only (lsattr -d shows “a”), so a file can be "
                                      "added to it but none replaced"));
    const Attributes file = attributesOf(place.folder.get(), place.name);
    if (file.immutable || file.appendOnly)
        refuse.because(QStringLiteral("it is %1 (lsattr shows “%2”), so it cannot be replaced")
                           .arg(file.immutable ? QStringLiteral("immutable") : QStringLiteral("append-only"),
                                file.immutable ? QStringLiteral("i") : QStringLiteral("a")));
    return folder;
}

// A name for a temporary file beside `name`, no longer than any name may be.
QByteArray temporaryName(const QByteArray &name)
{
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char random[6] = {};
    // Early in a boot the kernel may have no randomness yet; the clock then
    // serves, as names that are taken are tried again.
    if (getrandom(random, sizeof random, GRND_NONBLOCK) != ssize_t(sizeof random)) {
        timespec now = {};
        clock_gettime(CLOCK_REALTIME, &now);
        const auto mixed = quint64(now.tv_nsec) ^ (quint64(getpid()) << 30);
        for (size_t i = 0; i < sizeof random; ++i)
            random[i] = static_cast<unsigned char>(mixed >> (6 * i));
    }
    QByteArray suffix(".");
    for (const unsigned char byte : random)
        suffix += digits[byte % (sizeof digits - 1)];
    return '.' + name.left(NAME_MAX - 1 - suffix.size()) + suffix;
}

// Whether `entry` is a temporary name that temporaryName gives beside `name`.
bool isTemporaryNameOf(const QByteArray &entry, const QByteArray &name)
{
    const QByteArray stem = '.' + name.left(NAME_MAX - 8) + '.';
    if (entry.size() != stem.size() + 6 || !entry.startsWith(stem))
        return false;
    for (const char c : entry.mid(stem.size()))
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
            return false;
    return true;
}

// Removes what a save of `name` in `folder` left under a temporary name
// when it was killed with SIGKILL, or the system went down, between
// naming the new file so and renaming it: only a file that is surely
// that, of the name temporaryName gives, the user's own, mode 0600, one
// name alone, and that no save still holds. Each save holds a lock on
// its file (flock) from before it has a name, and a file named first is
// made with mode 0000 and given 0600 only once it is locked. Where the
// folder cannot be read, nothing is removed.
void removeLeftovers(int folder, const QByteArray &name)
{
    DIR *entries = fdopendir(openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!entries)
        return;
    const int listed = dirfd(entries);
    const uid_t runner = geteuid();
    while (const dirent *entry = readdir(entries)) {
        if (!isTemporaryNameOf(QByteArray(entry->d_name), name))
            continue;
        const Descriptor file(
            openat(listed, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat status = {};
        struct stat named = {};
        // The lock first: a save's file becomes 0600 only once it holds one.
        if (file.get() < 0 || flock(file.get(), LOCK_EX | LOCK_NB) != 0 || fstat(file.get(), &status) != 0
            || !S_ISREG(status.st_mode) || status.st_uid != runner || (status.st_mode & 07777) != 0600
            || status.st_nlink != 1 || fstatat(listed, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) != 0
            || named.st_dev != status.st_dev || named.st_ino != status.st_ino)
            continue;
        unlinkat(listed, entry->d_name, 0);
    }
    closedir(entries);
}

volatile std::sig_atomic_t heldSignal[NSIG];

extern "C" void holdSignal(int signal)
{
    heldSignal[signal] = 1;
}

// Whether `signal` would end the program, and can be held off: not
// SIGKILL, not the signals of a fault in the program itself, which cannot
// wait, not SIGXFSZ, which is ignored while saving, and not those that by
// default only stop the program or are ignored.
bool endsTheProgram(int signal)
{
    switch (signal) {
    case SIGKILL:
    case SIGILL:
    case SIGTRAP:
    case SIGABRT:
    case SIGBUS:
    case SIGFPE:
    case SIGSEGV:
    case SIGSYS:
    case SIGXFSZ:
    case SIGCHLD:
    case SIGCONT:
    case SIGSTOP:
    case SIGTSTP:
    case SIGTTIN:
    case SIGTTOU:
    case SIGURG:
    case SIGWINCH:
        return false;
    default:
        // Below SIGRTMIN are the C library's own.
        return signal < 32 || (signal >= SIGRTMIN && signal <= SIGRTMAX);
    }
}

// The signals that would end the program held off while it lives, in
// every thread of the process, then let take their course. The thread
// that saves blocks them; since a signal sent to the process goes to any
// thread that does not block it, and Qt's threads run while the window
// of a first start saves, each one that is not ignored is also caught
// meanwhile, wherever it comes, and noted. At the end their dispositions
// are put back, each one noted is raised again, still blocked, and the
// thread's mask is put back: then those come as they would have.
class HeldSignals {
public:
    HeldSignals()
        : m_lock(s_oneAtATime)
    {
        sigset_t held;
        sigemptyset(&held);
        for (int signal = 1; signal < NSIG; ++signal)
            if (endsTheProgram(signal))
                sigaddset(&held, signal);
        pthread_sigmask(SIG_BLOCK, &held, &m_mask);
        struct sigaction holder = {};
        holder.sa_handler = holdSignal;
        holder.sa_flags = SA_RESTART;
        sigfillset(&holder.sa_mask);
        for (int signal = 1; signal < NSIG; ++signal) {
            if (!endsTheProgram(signal) || sigaction(signal, nullptr, &m_saved[signal]) != 0)
                continue;
            heldSignal[signal] = 0;
            m_replaced[signal] = m_saved[signal].sa_handler != SIG_IGN
                && sigaction(signal, &holder, nullptr) == 0;
        }
    }
    ~HeldSignals()
    {
        for (int signal = 1; signal < NSIG; ++signal)
            if (m_replaced[signal])
                sigaction(signal, &m_saved[signal], nullptr);
        for (int signal = 1; signal < NSIG; ++signal)
            if (m_replaced[signal] && heldSignal[signal])
                pthread_kill(pthread_self(), signal);
        pthread_sigmask(SIG_SETMASK, &m_mask, nullptr);
    }
    HeldSignals(const HeldSignals &) = delete;
    HeldSignals &operator=(const HeldSignals &) = delete;

private:
    static inline std::mutex s_oneAtATime;
    std::lock_guard<std::mutex> m_lock;
    sigset_t m_mask{};
    struct sigaction m_saved[NSIG] = {};
    bool m_replaced[NSIG] = {};
};

// A name in a folder, removed when it goes unless it is let go.
struct TemporaryName {
    int folder = -1;
    QByteArray name; // empty: none
    ~TemporaryName()
    {
        if (!name.isEmpty())
            unlinkat(folder, name.constData(), 0);
    }
};

// The new file's content, written into its folder under no name, where
// the file system allows (O_TMPFILE), or else under a temporary name that
// goes again unless the file is saved.
class NewFile {
public:
    // appendOnly: the folder is, and a temporary name could not go again.
    NewFile(const Place &place, const Refusal &refuse, bool appendOnly)
        : m_folder(place.folder.get())
        , m_refuse(refuse)
        , m_appendOnly(appendOnly)
        , m_old(place.existing)
        , m_temporary{m_folder, {}}
        , m_fd(openat(m_folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600))
    {
        if (m_fd.get() < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL))
            openNamed(place.name);
        if (m_fd.get() < 0)
            refuse.because(errno);
        // Held as long as the file is open, and so while it has a
        // temporary name: see removeLeftovers.
        flock(m_fd.get(), LOCK_EX);
        setOwnerAndMode();
    }
    NewFile(const NewFile &) = delete;
    NewFile &operator=(const NewFile &) = delete;

    void write(const QByteArray &content)
    {
        m_content = content;
        writeContent();
    }

    // Gives the file its name, unless one is there and it is to be kept.
    void name(const QByteArray &name, Existing existing)
    {
        if (m_temporary.name.isEmpty() && existing == Existing::Keep) {
            if (linkUnnamed(name))
                return;
            if (errno != ENOENT)
                refuseNaming(errno);
            fallBackToNamed(name);
        }
        if (m_temporary.name.isEmpty())
            nameTemporarily(name);
        const char *from = m_temporary.name.constData();
        if (existing == Existing::Replace) {
            if (renameat(m_folder, from, m_folder, name.constData()) != 0)
                refuseNaming(errno);
            named();
            return;
        }
        if (renameat2(m_folder, from, m_folder, name.constData(), RENAME_NOREPLACE) == 0) {
            named();
            return;
        }
        // A file system that cannot rename without replacing can still
        // link without replacing; the temporary name then goes.
        if ((errno == EINVAL || errno == ENOSYS)
            && linkat(m_folder, from, m_folder, name.constData(), 0) == 0) {
            unlinkat(m_folder, from, 0);
            named();
            return;
        }
        refuseNaming(errno);
    }

private:
    // The temporary name is gone: the signals held meanwhile come now.
    void named()
    {
        m_temporary.name.clear();
        m_held.reset();
    }

    void setOwnerAndMode()
    {
        struct stat own = {};
        if (fstat(m_fd.get(), &own) != 0)
            m_refuse.because(errno);
        if (m_old && (m_old->st_uid != own.st_uid || m_old->st_gid != own.st_gid)
            && fchown(m_fd.get(), m_old->st_uid, m_old->st_gid) != 0)
            m_refuse.because(QStringLiteral("it cannot keep the owner and group of the file it replaces (%1)")
                                 .arg(errorText(errno)));
        if (fchmod(m_fd.get(), 0600) != 0)
            m_refuse.because(errno);
    }

    void writeContent()
    {
        const QByteArray &content = m_content;
        for (qsizetype done = 0; done < content.size();) {
            const ssize_t count = ::write(m_fd.get(), content.constData() + done,
                                          size_t(content.size() - done));
            if (count < 0 && errno == EINTR)
                continue;
            if (count < 0 && errno == EFBIG)
                refuseTooLarge(content.size());
            if (count <= 0)
                m_refuse.because(count < 0 ? errno : EIO);
            done += count;
        }
        if (fsync(m_fd.get()) != 0)
            m_refuse.because(errno);
    }

    // Tries temporary names beside `name` until `take` takes one, which
    // the file then has; false, with errno saying why, when none is taken.
    template <typename Take>
    bool takeTemporaryName(const QByteArray &name, Take take)
    {
        for (int tries = 0; tries < MostNameTries; ++tries) {
            const QByteArray temporary = temporaryName(name);
            if (take(temporary)) {
                m_temporary.name = temporary;
                return true;
            }
            if (errno != EEXIST)
                return false;
        }
        errno = EEXIST;
        return false;
    }

    // Opens the file under a temporary name; m_fd stays closed when it cannot.
    void openNamed(const QByteArray &name)
    {
        requireRemovableNames();
        if (!m_held)
            m_held.emplace();
        // Mode 0000 until it is locked, so that no other save takes it
        // for a leftover meanwhile.
        takeTemporaryName(name, [this](const QByteArray &temporary) {
            m_fd = Descriptor(openat(m_folder, temporary.constData(),
                                     O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0));
            return m_fd.get() >= 0;
        });
    }

    // Links the unnamed file under a temporary name, to be renamed over
    // the file it replaces.
    void nameTemporarily(const QByteArray &name)
    {
        requireRemovableNames();
        if (!m_held)
            m_held.emplace();
        const auto link = [&](const QByteArray &temporary) { return linkUnnamed(temporary); };
        if (takeTemporaryName(name, link))
            return;
        if (errno != ENOENT)
            m_refuse.because(errno);
        fallBackToNamed(name);
    }

    // Links the unnamed file as `name`: through /proc/self/fd, or where
    // there is no /proc (a chroot or a container without it), from the
    // descriptor itself, which kernels before 6.10 allow only with
    // CAP_DAC_READ_SEARCH and refuse with ENOENT.
    bool linkUnnamed(const QByteArray &name) const
    {
        const QByteArray unnamed = "/proc/self/fd/" + QByteArray::number(m_fd.get());
        if (linkat(AT_FDCWD, unnamed.constData(), m_folder, name.constData(), AT_SYMLINK_FOLLOW) == 0)
            return true;
        return errno == ENOENT && linkat(m_fd.get(), "", m_folder, name.constData(), AT_EMPTY_PATH) == 0;
    }

    // Where the unnamed file cannot be linked, it is written again under
    // a temporary name, as on a file system without O_TMPFILE. Where the
    // folder itself is gone, that fails too, and says so.
    void fallBackToNamed(const QByteArray &name)
    {
        m_fd = Descriptor();
        openNamed(name);
        if (m_fd.get() < 0)
            m_refuse.because(errno);
        flock(m_fd.get(), LOCK_EX);
        setOwnerAndMode();
        writeContent();
    }

    // A write past the limit on the size of a file (RLIMIT_FSIZE, as
    // ulimit -f or prlimit --fsize sets it) fails with EFBIG, SIGXFSZ being
    // ignored while saving.
    [[noreturn]] void refuseTooLarge(qsizetype size) const
    {
        rlimit limit = {};
        if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
            && limit.rlim_cur < rlim_t(size))
            m_refuse.because(QStringLiteral("the file, %1 bytes, is larger than this program may write: "
                                            "its limit on the size of a file is %2 bytes (%3)")
                                 .arg(size)
                                 .arg(limit.rlim_cur)
                                 .arg(errorText(EFBIG)));
        m_refuse.because(EFBIG);
    }

    void requireRemovableNames() const
    {
        if (m_appendOnly)
            m_refuse.because(QStringLiteral("its folder is append-only (lsattr -d shows “a”), and the file "
                                            "could be saved there only under a temporary name first, "
                                            "which could not be removed again"));
    }

    // The temporary name goes first; where it cannot, the message says so.
    [[noreturn]] void refuseNaming(int error)
    {
        const QByteArray temporary = std::exchange(m_temporary.name, {});
        if (!temporary.isEmpty() && unlinkat(m_folder, temporary.constData(), 0) != 0)
            m_refuse.because(
                QStringLiteral("%1, and the temporary file “%2” beside it cannot be removed (%3)")
                    .arg(errorText(error), shownText(temporary), errorText(errno)));
        if (error == EEXIST)
            m_refuse.exists();
        m_refuse.because(error);
    }

    const int m_folder;
    const Refusal &m_refuse;
    const bool m_appendOnly;
    const std::optional<struct stat> m_old; // the file it replaces
    QByteArray m_content;
    // From before the file has a temporary name until it has none, so
    // that no signal ends the program with that name left; these go in
    // the reverse order.
    std::optional<HeldSignals> m_held;
    TemporaryName m_temporary; // the file's name until it is saved, if it has one
    Descriptor m_fd;
};

// The name lasts through a crash only once the folder is synced; some
// file systems cannot sync a folder, and the file is saved all the same.
void syncFolder(int folder)
{
    const Descriptor synced(openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (synced.get() >= 0)
        fsync(synced.get());
}

// SIGXFSZ ignored while it lives, so that a write past the limit on the
// size of a file fails with EFBIG, which is said, instead of ending the
// program with no word and maybe a part of the file left.
class FileSizeSignalIgnored {
public:
    FileSizeSignalIgnored()
    {
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGXFSZ, &ignore, &m_saved);
    }
    ~FileSizeSignalIgnored() { sigaction(SIGXFSZ, &m_saved, nullptr); }
    FileSizeSignalIgnored(const FileSizeSignalIgnored &) = delete;
    FileSizeSignalIgnored &operator=(const FileSizeSignalIgnored &) = delete;

private:
    struct sigaction m_saved = {};
};

} // namespace

void saveFile(const QByteArray &path, const QByteArray &content, Existing existing, bool makeFolders)
{
    const Refusal refuse(path);
    MadeFolders made;
    const Place place = findPlace(path, refuse, makeFolders ? Folders::Make : Folders::MustExist, made);
    if (place.existing && existing == Existing::Keep)
        refuse.exists();
    const Attributes attributes = requireChangeable(place, existing, refuse);
    removeLeftovers(place.folder.get(), place.name);
    const FileSizeSignalIgnored ignored;
    NewFile file(place, refuse, attributes.appendOnly);
    file.write(content);
    file.name(place.name, existing);
    made.keep();
    syncFolder(place.folder.get());
}

void checkSave(const QByteArray &path, Existing existing, bool makeFolders)
{
    const Refusal refuse(path);
    MadeFolders none;
    const Place place = findPlace(path, refuse, makeFolders ? Folders::WouldMake : Folders::MustExist, none);
    if (place.existing && existing == Existing::Keep)
        refuse.exists();
    if (place.reached)
        requireChangeable(place, existing, refuse);
}
