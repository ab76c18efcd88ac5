#include "Settings.h"

#include <QFile>
#include <QHash>
#include <QStandardPaths>

#include <optional>

// The file is read here rather than with QSettings, which would split a
// hash at its commas into a list and silently take the last of two values
// given for one key.

namespace {

constexpr qint64 LargestFile = 64 * 1024;

const QString HowToHash = QStringLiteral(
    "Password1 and Password2 must each be set to an argon2id password hash at the top of the "
    "file, one \"Name = hash\" line each. Make a hash with:\n    coingrab --hash-password");

[[noreturn]] void refuse(const QString &problem)
{
    throw SettingsError(problem + QStringLiteral("\n\n") + HowToHash);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    const auto cannotRead = [&] {
        refuse(QStringLiteral("Cannot read the settings file “%1”: %2.").arg(path, file.errorString()));
    };
    if (!file.open(QIODevice::ReadOnly))
        cannotRead();
    // One byte more than a settings file may hold, for parseSettings to refuse.
    const QByteArray content = file.read(LargestFile + 1);
    if (file.error() != QFileDevice::NoError)
        cannotRead();
    return content;
}

// A name from the file as a message shows it: control characters, which a
// terminal would obey and which end the message where it is a C string,
// become U+FFFD.
QString shownName(const QByteArray &name)
{
    QString shown = QString::fromUtf8(name);
    for (QChar &c : shown)
        if (c.category() == QChar::Other_Control)
            c = QChar::ReplacementCharacter;
    return shown;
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
                       .arg(i + 1).arg(path));
        const QByteArray name = line.left(equals).trimmed();
        if (entries.contains(name))
            refuse(QStringLiteral("The settings file “%1” sets %2 more than once.")
                       .arg(path, shownName(name)));
        entries.insert(name, line.mid(equals + 1).trimmed());
    }
    return entries;
}

PasswordHash hashSetting(const QString &path, const QHash<QByteArray, QByteArray> &entries,
                         const char *name)
{
    const auto value = entries.constFind(name);
    if (value == entries.cend())
        refuse(QStringLiteral("The settings file “%1” does not set %2.").arg(path, QLatin1String(name)));
    const std::optional<PasswordHash> hash = PasswordHash::parse(value->toStdString());
    if (!hash)
        refuse(QStringLiteral("In the settings file “%1”, %2 is not an argon2id password hash.")
                   .arg(path, QLatin1String(name)));
    return *hash;
}

} // namespace

SettingsError::SettingsError(const QString &message)
    : std::runtime_error(message.toStdString())
    , m_message(message)
{
}

QString defaultSettingsPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/coingrab/coingrab.ini");
}

Settings parseSettings(const QByteArray &content, const QString &path)
{
    if (content.size() > LargestFile)
        refuse(QStringLiteral("The settings file “%1” is larger than %2 KiB; it cannot be a settings file.")
                   .arg(path).arg(LargestFile / 1024));
    const QHash<QByteArray, QByteArray> entries = topLevelEntries(path, content);
    return Settings{hashSetting(path, entries, "Password1"), hashSetting(path, entries, "Password2")};
}

Settings loadSettings(const QString &path)
{
    return parseSettings(readFile(path), path);
}
