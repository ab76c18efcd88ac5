// SPDX-License-Identifier: MIT
#include "shell/SaveFile.h"

#include "shell/core/ExitStatus.h"
#include "shell/core/Failure.h"
#include "shell/core/ShownText.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <utility>

namespace {

constexpr int MostLinks = 40; // as the kernel follows

QString shown(const QByteArray &path)
{
    return shownText(path);
}

// The error number is a parameter, so that it is taken from errno before building the message can
// change it.
[[noreturn]] void cannotSave(const QByteArray &path, int error)
{
    throw Failure(ExitOutputError,
                  QStringLiteral("cannot save the settings file “%1”: %2; nothing was saved")
                      .arg(shown(path), QString::fromLocal8Bit(std::strerror(error))));
}

[[noreturn]] void refuseExisting(const QByteArray &path)
{
    throw Failure(ExitUsage,
                  QStringLiteral("the settings file “%1” exists already; nothing "
                                 "was saved. Give --force to replace it.")
                      .arg(shown(path)));
}

// The result is never empty, so a name can be joined to it with a slash: "a.ini" gives ".",
// "/a.ini" gives "/", and "/x/a.ini" gives "/x".
QByteArray folderOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    return slash == 0 ? QByteArrayLiteral("/") : path.left(slash);
}

// The file that path names once symbolic links are followed; it need not exist.
QByteArray followLinks(QByteArray path)
{
    // links counts those already followed, so 40 are followed and a 41st ends in ELOOP; this is
    // what stops a link that leads back to itself.
    for (int links = 0;; ++links) {
        struct stat status = {};
        // A failed lstat ends the search as well: a missing file is a valid target, and other
        // errors show up again when the file is created.
        if (lstat(path.constData(), &status) != 0 || !S_ISLNK(status.st_mode))
            return path;
        if (links == MostLinks)
            cannotSave(path, ELOOP);
        char target[PATH_MAX];
        const ssize_t size = readlink(path.constData(), target, sizeof target);
        // readlink cuts a long target short without an error, so a completely filled buffer is
        // treated as too long. It writes no closing NUL either, hence the explicit size below.
        if (size < 0 || size_t(size) == sizeof target)
            cannotSave(path, size < 0 ? errno : ENAMETOOLONG);
        const QByteArray link(target, size);
        // A relative target counts from the folder of the link, not from the working directory:
        // /a/x.ini pointing to ../b/y.ini becomes /a/../b/y.ini.
        path = link.startsWith('/') ? link : folderOf(path) + '/' + link;
    }
}

// Walks the path from the left and stops at each slash and at the end, so parents come first:
// "/a/b" tries "/a", then "/a/b". Starting at 1 keeps a leading slash from giving an empty prefix.
void makeFolders(const QByteArray &folder)
{
    for (qsizetype end = 1; end <= folder.size(); ++end) {
        if (end < folder.size() && folder[end] != '/')
            continue;
        const QByteArray prefix = folder.left(end);
        struct stat status = {};
        if (stat(prefix.constData(), &status) == 0)
            continue;
        // EEXIST is no failure: another process may have made the folder between the stat and the
        // mkdir.
        if (errno == ENOENT && (mkdir(prefix.constData(), 0700) == 0 || errno == EEXIST))
            continue;
        const int error = errno;
        throw Failure(ExitOutputError,
                      QStringLiteral("cannot make the folder “%1”: %2; nothing was saved")
                          .arg(shown(prefix), QString::fromLocal8Bit(std::strerror(error))));
    }
}

// A new file beside the target, removed again unless it was renamed.
class TemporaryFile {
public:
    // For /h/a.ini the name is /h/.a.ini. plus six characters that mkostemp writes into m_path in
    // place. Being in the same folder keeps the rename within one file system. m_path must stay
    // declared before m_fd, as members are initialised in that order.
    explicit TemporaryFile(const QByteArray &target)
        : m_target(target)
        , m_path(folderOf(target) + "/." + target.mid(target.lastIndexOf('/') + 1) + ".XXXXXX")
        , m_fd(mkostemp(m_path.data(), O_CLOEXEC))
    {
        if (m_fd < 0 || fchmod(m_fd, 0600) != 0)
            cannotSave(m_target, errno);
    }
    // Also runs when write or rename throws, which is how a failed save leaves no temporary file
    // behind.
    ~TemporaryFile()
    {
        if (m_fd >= 0)
            close(m_fd);
        if (!m_renamed)
            unlink(m_path.constData());
    }
    TemporaryFile(const TemporaryFile &) = delete;
    TemporaryFile &operator=(const TemporaryFile &) = delete;

    void write(const QByteArray &content)
    {
        // A write may take only part of the bytes, so the loop goes on from done. An interrupted
        // call is repeated; a count of zero becomes EIO, since retrying it could loop for ever.
        for (qsizetype done = 0; done < content.size();) {
            const ssize_t count = ::write(m_fd, content.constData() + done, size_t(content.size() - done));
            if (count < 0 && errno == EINTR)
                continue;
            if (count <= 0)
                cannotSave(m_target, count < 0 ? errno : EIO);
            done += count;
        }
        // Must come before the rename: otherwise a crash could leave the final name on a file
        // whose content never reached the disk.
        if (fsync(m_fd) != 0)
            cannotSave(m_target, errno);
        // m_fd is cleared first because Linux releases the descriptor even when close reports an
        // error; the destructor must not close that number again.
        const int fd = std::exchange(m_fd, -1);
        if (close(fd) != 0)
            cannotSave(m_target, errno);
    }

    // Gives the file its name, unless one is there and it is to be kept.
    void rename(Existing existing)
    {
        const char *from = m_path.constData();
        const char *to = m_target.constData();
        if (existing == Existing::Replace) {
            if (std::rename(from, to) != 0)
                cannotSave(m_target, errno);
            m_renamed = true;
            return;
        }
        // The kernel checks and renames in one step, so a file that appears at the last moment is
        // not overwritten.
        if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) {
            m_renamed = true;
            return;
        }
        // A file system that cannot rename without replacing can still
        // link without replacing; the temporary name then goes.
        if (errno == EINVAL || errno == ENOSYS) {
            // m_renamed stays false on purpose: the content now has two names, and the destructor
            // removes the temporary one. If link fails, its errno replaces the earlier one and
            // decides which error is reported below.
            if (link(from, to) == 0)
                return;
        }
        if (errno == EEXIST)
            refuseExisting(m_target);
        cannotSave(m_target, errno);
    }

private:
    const QByteArray m_target;
    QByteArray m_path;
    int m_fd;
    bool m_renamed = false;
};

// The rename lasts through a crash only once the folder is synced; some
// file systems cannot sync a folder, and the file is saved all the same.
void syncFolder(const QByteArray &folder)
{
    const int fd = open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

} // namespace

// Links are resolved first, so that the folders and the temporary file belong to the real file's
// place and the link itself survives. The parameter hides the function of the same name, hence the
// :: in the call.
void saveFile(const QByteArray &path, const QByteArray &content, Existing existing, bool makeFolders)
{
    const QByteArray target = followLinks(path);
    if (makeFolders)
        ::makeFolders(folderOf(target));
    TemporaryFile file(target);
    file.write(content);
    file.rename(existing);
    syncFolder(folderOf(target));
}

// A link whose target is missing does not count as existing, since the lstat looks at the place
// the link leads to.
void refuseIfExists(const QByteArray &path)
{
    const QByteArray target = followLinks(path);
    struct stat status = {};
    if (lstat(target.constData(), &status) == 0)
        refuseExisting(target);
}
