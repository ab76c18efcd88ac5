// SPDX-License-Identifier: MIT
#include "gate/Settings.h"

#include "shell/core/ShownText.h"

#include <QHash>
#include <QScopeGuard>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

// The file is read here rather than with QSettings, which would split a
// hash at its commas into a list and silently take the last of two values
// given for one key.

namespace {

constexpr qint64 LargestFile = 64 * 1024;
const QByteArray SettingsFile = QByteArrayLiteral("/coingrab/coingrab.ini");

const QString HowToHash = QStringLiteral(
    "Choose the two passwords with:\n    coingrab --set-passwords\n"
    "Or set Password1 and Password2 to argon2id password hashes at the top of the file, one "
    "\"Name = hash\" line each, each hash made with:\n    coingrab --hash-password");

[[noreturn]] void refuse(const QString &problem)
{
    throw Failure(ExitSettings, problem + QStringLiteral("\n\n") + HowToHash);
}

[[noreturn]] void cannotRead(const QByteArray &path, const QString &why)
{
    refuse(QStringLiteral("Cannot read the settings file “%1”: %2.").arg(shownText(path), why));
}

// A FIFO, a pipe, a terminal or a device could block the open or the read
// for good: the file is opened without waiting and without becoming the
// controlling terminal, and read only once it is known to be a regular file.
QByteArray readFile(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        cannotRead(path, qt_error_string(errno));
    const auto closeFile = qScopeGuard([fd] { ::close(fd); });
    struct stat status { };
    if (::fstat(fd, &status) != 0)
        cannotRead(path, qt_error_string(errno));
    if (S_ISDIR(status.st_mode))
        cannotRead(path, QStringLiteral("it is a folder"));
    if (!S_ISREG(status.st_mode))
        cannotRead(path, QStringLiteral("it is not a regular file"));
    // One byte more than a settings file may hold, for parseSettings to refuse.
    QByteArray content(LargestFile + 1, Qt::Uninitialized);
    qsizetype filled = 0;
    while (filled < content.size()) {
        const ssize_t got = ::read(fd, content.data() + filled, size_t(content.size() - filled));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            cannotRead(path, qt_error_string(errno));
        if (got == 0)
            break;
        filled += got;
    }
    content.truncate(filled);
    return content;
}

// The XDG folders are given as absolute paths; any other value is ignored.
bool isAbsolute(const QByteArray &folder)
{
    return folder.startsWith('/');
}

// Why neither HOME nor the password database's entry gives a home folder.
[[noreturn]] void refuseHomeFolder(const QByteArray &home, const passwd *entry)
{
    QString given = QStringLiteral("HOME is “%1”, not an absolute path").arg(shownText(home));
    if (!qEnvironmentVariableIsSet("HOME"))
        given = QStringLiteral("HOME is not set");
    else if (home.isEmpty())
        given = QStringLiteral("HOME is empty");
    QString database = QStringLiteral("has no entry");
    if (entry)
        database
            = QStringLiteral("gives “%1”, not an absolute path,").arg(shownText(QByteArray(entry->pw_dir)));
    throw Failure(ExitSettings,
                  QStringLiteral("There is no home folder for the user's settings file: %1, and the "
                                 "password database %2 for user ID %3. Name the settings file with "
                                 "--config FILE, or set XDG_CONFIG_HOME.")
                      .arg(given, database, QString::number(::getuid())));
}

// HOME, unless it is unset, empty or relative; then the password
// database's home folder, as GLib takes it.
QByteArray homeFolder()
{
    const QByteArray home = qgetenv("HOME");
    if (isAbsolute(home))
        return home;
    const passwd *entry = ::getpwuid(::getuid());
    if (!entry || !isAbsolute(entry->pw_dir))
        refuseHomeFolder(home, entry);
    return entry->pw_dir;
}

// A name from the file as a message shows it.
QString shownName(const QByteArray &name)
{
    return shownText(QString::fromUtf8(name));
}

// The file is UTF-8 text: valid UTF-8 without a NUL byte, which UTF-16
// and UTF-32 have in every character of ASCII, with or without a
// byte-order mark. UTF-32LE's mark starts with UTF-16LE's, so it is
// looked for first.
void requireUtf8Text(const QByteArray &content, const QString &path)
{
    if (content.startsWith(QByteArrayView("\xFF\xFE\0\0", 4))
        || content.startsWith(QByteArrayView("\0\0\xFE\xFF", 4)))
        refuse(QStringLiteral("The settings file “%1” is not UTF-8 text: it is UTF-32.").arg(path));
    if (content.startsWith("\xFF\xFE") || content.startsWith("\xFE\xFF"))
        refuse(QStringLiteral("The settings file “%1” is not UTF-8 text: it is UTF-16.").arg(path));
    if (!content.isValidUtf8() || content.contains('\0'))
        refuse(QStringLiteral("The settings file “%1” is not UTF-8 text.").arg(path));
}

// Name = value lines before the first [section]; blank lines and lines
// starting with ; or # are comments.
QHash<QByteArray, QByteArray> topLevelEntries(const QString &path, const QByteArray &content)
{
    QHash<QByteArray, QByteArray> entries;
    const QList<QByteArray> lines = content.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QByteArray line = lines[i].trimmed();
        if (i == 0 && line.startsWith("\xEF\xBB\xBF"))
            line = line.mid(3).trimmed();
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#'))
            continue;
        if (line.startsWith('['))
            break;
        const qsizetype equals = line.indexOf('=');
        if (equals <= 0)
            refuse(QStringLiteral("Line %1 of the settings file “%2” is not of the form \"Name = value\".")
                       .arg(i + 1)
                       .arg(path));
        const QByteArray name = line.left(equals).trimmed();
        if (entries.contains(name))
            refuse(
                QStringLiteral("The settings file “%1” sets %2 more than once.").arg(path, shownName(name)));
        entries.insert(name, line.mid(equals + 1).trimmed());
    }
    return entries;
}

PasswordHash hashSetting(const QString &path, const QHash<QByteArray, QByteArray> &entries, const char *name)
{
    const auto value = entries.constFind(name);
    if (value == entries.cend())
        refuse(QStringLiteral("The settings file “%1” does not set %2.").arg(path, QLatin1String(name)));
    const std::optional<PasswordHash> hash = PasswordHash::parse(value->toStdString());
    if (!hash)
        refuse(QStringLiteral("In the settings file “%1”, %2 is not an argon2id password hash.")
                   .arg(path, QLatin1String(name)));
    if (hash->isTooCostly())
        refuse(QStringLiteral("In the settings file “%1”, the cost of the %2 hash is too high: checking a "
                              "password against it may use at most %3 GiB of memory, and its memory "
                              "times its passes may be at most %4 GiB. Make a new hash for %2.")
                   .arg(path, QLatin1String(name), QString::number(PasswordHash::LargestMemoryKiB >> 20),
                        QString::number(PasswordHash::LargestWork >> 20)));
    return *hash;
}

} // namespace

// The XDG folders are found here rather than with QStandardPaths, which in
// Qt 6.4 takes a relative XDG_CONFIG_HOME as it is and never looks in
// XDG_CONFIG_DIRS.
QByteArray userSettingsPath()
{
    const QByteArray config = qgetenv("XDG_CONFIG_HOME");
    return (isAbsolute(config) ? config : homeFolder() + "/.config") + SettingsFile;
}

QByteArray findSettingsFile(const QByteArray &named)
{
    if (!named.isEmpty())
        return named;
    const QByteArray user = userSettingsPath();
    if (!isMissingFile(user))
        return user;
    QByteArray folders = qgetenv("XDG_CONFIG_DIRS");
    if (folders.isEmpty())
        folders = QByteArrayLiteral("/etc/xdg");
    for (const QByteArray &folder : folders.split(':')) {
        if (isAbsolute(folder) && !isMissingFile(folder + SettingsFile))
            return folder + SettingsFile;
    }
    return user;
}

bool isMissingFile(const QByteArray &path)
{
    struct stat status { };
    return ::stat(path.constData(), &status) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

Settings parseSettings(const QByteArray &content, const QString &path)
{
    if (content.size() > LargestFile)
        refuse(QStringLiteral("The settings file “%1” is larger than %2 KiB; it cannot be a settings file.")
                   .arg(path, QString::number(LargestFile / 1024)));
    requireUtf8Text(content, path);
    const QHash<QByteArray, QByteArray> entries = topLevelEntries(path, content);
    return Settings{hashSetting(path, entries, "Password1"), hashSetting(path, entries, "Password2")};
}

Settings loadSettings(const QByteArray &path)
{
    return parseSettings(readFile(path), shownText(path));
}
