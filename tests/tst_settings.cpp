// SPDX-License-Identifier: MIT
#include "gate/PasswordCheck.h"
#include "gate/Settings.h"
#include "tests/support/TestSettings.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace {

// What stands at a settings path that cannot be read.
enum class Unreadable { Missing, Folder, Fifo, Terminal, Pipe };

// The hashes of the test's two passwords. Asked for by the data functions
// too, which run without initTestCase when the rows are only listed.
QByteArray hash1()
{
    return QByteArray::fromStdString(testSettings().Password1.text());
}

QByteArray hash2()
{
    return QByteArray::fromStdString(testSettings().Password2.text());
}

// `hash` with its cost, "m=19456,t=2" as the program makes it, replaced.
QByteArray withCost(const QByteArray &hash, const QByteArray &cost)
{
    const QByteArray made = "m=19456,t=2";
    if (!hash.contains(made))
        qFatal("the test hash is not of the program's own cost");
    return QByteArray(hash).replace(made, cost);
}

// `hash` with the unused low bits of its last base64 digit set: the same
// 32 bytes to a lenient decoder, but not what an encoder writes.
QByteArray withLastDigitUncanonical(const QByteArray &hash)
{
    const QByteArray digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    QByteArray changed = hash;
    changed.back() = digits[digits.indexOf(hash.back()) | 1];
    return changed;
}

// Both settings, then a comment that makes the file `size` bytes long once
// %1 and %2 are replaced by the hashes.
QByteArray settingsOfSize(qsizetype size)
{
    const QByteArray settings = "Password1=%1\nPassword2=%2\n";
    const qsizetype filled = settings.size() - 4 + hash1().size() + hash2().size();
    return settings + ';' + QByteArray(size - filled - 2, ';') + '\n';
}

// `text` in `encoding`, starting with its byte-order mark.
QByteArray withByteOrderMark(QStringConverter::Encoding encoding, QStringView text)
{
    QStringEncoder encoder(encoding, QStringConverter::Flag::WriteBom);
    return encoder(text);
}

// `hash` with the first digit of its salt replaced by `digit`.
QByteArray withFirstSaltDigit(const QByteArray &hash, char digit)
{
    QByteArray changed = hash;
    changed[hash.indexOf(",p=1$") + 5] = digit;
    return changed;
}

} // namespace

Q_DECLARE_METATYPE(Unreadable)

class SettingsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void readsBothHashes_data();
    void readsBothHashes();
    void refusesBadFiles_data();
    void refusesBadFiles();
    void acceptsCostsUpToSensitive_data();
    void acceptsCostsUpToSensitive();
    void refusesMissingAndUnreadableFiles_data();
    void refusesMissingAndUnreadableFiles();
    void userPathFollowsXdgConfigHome_data();
    void userPathFollowsXdgConfigHome();
    void findsTheFileToRead_data();
    void findsTheFileToRead();

private:
    // Writes the file `name` in the test's folder.
    QString write(const QByteArray &content, const QString &name = QStringLiteral("coingrab.ini"));
    // A null string where the machine gives no pseudo-terminal.
    QString unreadable(Unreadable kind);

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_startDir;
    QHash<const char *, QByteArray> m_startEnvironment; // a null value: unset
    std::vector<int> m_openFiles;
};

void SettingsTest::initTestCase()
{
    m_startDir = QDir::currentPath();
    for (const char *variable : {"HOME", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS"})
        m_startEnvironment.insert(variable,
                                  qEnvironmentVariableIsSet(variable) ? qgetenv(variable) : QByteArray());
}

void SettingsTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    // Where the user's file is looked for: in the test's folder, never the runner's own.
    qputenv("HOME", m_dir->filePath(QStringLiteral("home")).toUtf8());
    qunsetenv("XDG_CONFIG_HOME");
    qunsetenv("XDG_CONFIG_DIRS");
}

void SettingsTest::cleanup()
{
    for (int file : m_openFiles)
        ::close(file);
    m_openFiles.clear();
    QDir::setCurrent(m_startDir);
    for (auto [variable, value] : m_startEnvironment.asKeyValueRange()) {
        if (value.isNull())
            qunsetenv(variable);
        else
            qputenv(variable, value);
    }
}

QString SettingsTest::write(const QByteArray &content, const QString &name)
{
    const QString path = m_dir->filePath(name);
    if (!writeSettingsFile(path, content))
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

void SettingsTest::readsBothHashes_data()
{
    QTest::addColumn<QByteArray>("layout"); // %1 and %2 stand for the two hashes
    QTest::newRow("plain") << QByteArray("Password1=%1\nPassword2=%2\n");
    QTest::newRow("blanks and comments")
        << QByteArray("; demo\n# another\n\n  Password1 = %1  \nPassword2\t=\t%2");
    QTest::newRow("CRLF and BOM") << QByteArray("\xEF\xBB\xBFPassword1=%1\r\nPassword2=%2\r\n");
    QTest::newRow("other keys and a section after")
        << QByteArray("Colour=gold\nPassword2=%2\nPassword1=%1\n[More]\nPassword1=nothing\n");
    QTest::newRow("exactly 64 KiB") << settingsOfSize(64 * 1024);
}

void SettingsTest::readsBothHashes()
{
    QFETCH(QByteArray, layout);
    const QByteArray content = layout.replace("%1", hash1()).replace("%2", hash2());
    const Settings settings = loadSettings(write(content).toUtf8());
    QCOMPARE(PasswordCheck(settings, TestPassword1), CheckResult::FirstPassword);
    QCOMPARE(PasswordCheck(settings, TestPassword2), CheckResult::SecondPassword);
    // The same bytes given, not read, are the same settings.
    const Settings parsed = parseSettings(content, QStringLiteral("given.ini"));
    QCOMPARE(parsed.Password1.text(), settings.Password1.text());
    QCOMPARE(parsed.Password2.text(), settings.Password2.text());
}

void SettingsTest::refusesBadFiles_data()
{
    QTest::addColumn<QByteArray>("layout");
    QTest::addColumn<QString>("problem");
    QTest::addColumn<QByteArray>("secret"); // must never appear in the message

    QTest::newRow("empty file") << QByteArray("") << QStringLiteral("does not set Password1") << QByteArray();
    QTest::newRow("Password2 missing")
        << QByteArray("Password1=%1\n") << QStringLiteral("does not set Password2") << QByteArray();
    QTest::newRow("only inside a section") << QByteArray("[General]\nPassword1=%1\nPassword2=%2\n")
                                           << QStringLiteral("does not set Password1") << QByteArray();
    QTest::newRow("plain password") << QByteArray("Password1=GOLDCOINS\nPassword2=%2\n")
                                    << QStringLiteral("Password1 is not an argon2id password hash")
                                    << QByteArray("GOLDCOINS");
    QTest::newRow("empty value") << QByteArray("Password1=%1\nPassword2=\n")
                                 << QStringLiteral("Password2 is not an argon2id password hash")
                                 << QByteArray();
    QTest::newRow("argon2i, not argon2id")
        << QByteArray("Password1=%1\nPassword2=$argon2i$v=19$m=4096,t=3,p=1$c2FsdHNhbHQ$aGFzaGhhc2hoYXNo\n")
        << QStringLiteral("Password2 is not an argon2id password hash")
        << QByteArray("$argon2i$v=19$m=4096,t=3,p=1$c2FsdHNhbHQ$aGFzaGhhc2hoYXNo");
    QTest::newRow("truncated hash") << QByteArray("Password1=") + hash1().left(40)
            + QByteArray("\nPassword2=%2\n")
                                    << QStringLiteral("Password1 is not an argon2id password hash")
                                    << hash1().left(40);
    QTest::newRow("hash with garbage after")
        << QByteArray("Password1=%1\nPassword2=%2garbage\n")
        << QStringLiteral("Password2 is not an argon2id password hash") << QByteArray("garbage");
    QTest::newRow("set twice") << QByteArray("Password1=%1\nPassword1=%2\nPassword2=%2\n")
                               << QStringLiteral("sets Password1 more than once") << QByteArray();
    QTest::newRow("set twice, a control character in the name")
        << QByteArray("Password1=%1\nPassword2=%2\nPass\x1b[2Jword=1\nPass\x1b[2Jword=2\n")
        << QStringLiteral("sets Pass\uFFFD[2Jword more than once") << QByteArray("\x1b");
    QTest::newRow("set twice, a next-line character in the name")
        << QStringLiteral("Password1=%1\nA\u0085B=1\nA\u0085B=2\nPassword2=%2\n").toUtf8()
        << QStringLiteral("sets A\uFFFDB more than once") << QStringLiteral("\u0085").toUtf8();
    // UTF-32LE's byte-order mark begins with UTF-16LE's.
    QTest::newRow("UTF-32LE with a byte-order mark")
        << withByteOrderMark(QStringConverter::Utf32LE, u"Password1=%1\nPassword2=%2\n")
        << QStringLiteral("is not UTF-8 text: it is UTF-32.") << QByteArray();
    QTest::newRow("UTF-32BE with a byte-order mark")
        << withByteOrderMark(QStringConverter::Utf32BE, u"Password1=%1\nPassword2=%2\n")
        << QStringLiteral("is not UTF-8 text: it is UTF-32.") << QByteArray();
    QTest::newRow("Latin-1, not UTF-8") << QByteArray("; caf\xE9\nPassword1=%1\nPassword2=%2\n")
                                        << QStringLiteral("is not UTF-8 text") << QByteArray();
    QTest::newRow("not key = value") << QByteArray("Password1=%1\nTREASURES\nPassword2=%2\n")
                                     << QStringLiteral("Line 2 of the settings file")
                                     << QByteArray("TREASURES");
    QTest::newRow("an empty name") << QByteArray("Password1=%1\nPassword2=%2\n= TREASURES\n")
                                   << QStringLiteral("Line 3 of the settings file")
                                   << QByteArray("TREASURES");
    // What libsodium's own parser lets through, though it never made it.
    QTest::newRow("a byte 0x80 after the hash")
        << QByteArray("Password1=%1\xC2\x80\nPassword2=%2\n")
        << QStringLiteral("Password1 is not an argon2id password hash") << hash1();
    QTest::newRow("hash cut to 30 bytes, still base64")
        << QByteArray("Password1=") + hash1().chopped(3) + QByteArray("\nPassword2=%2\n")
        << QStringLiteral("Password1 is not an argon2id password hash") << hash1().chopped(3);
    QTest::newRow("last digit with its unused bits set")
        << QByteArray("Password1=%1\nPassword2=") + withLastDigitUncanonical(hash2()) + QByteArray("\n")
        << QStringLiteral("Password2 is not an argon2id password hash") << withLastDigitUncanonical(hash2());
    QTest::newRow("a number with a leading zero")
        << QByteArray("Password1=") + withCost(hash1(), "m=019456,t=2") + QByteArray("\nPassword2=%2\n")
        << QStringLiteral("Password1 is not an argon2id password hash") << QByteArray("019456");
    QTest::newRow("passes past 2^32")
        << QByteArray("Password1=") + withCost(hash1(), "m=19456,t=4294967296")
            + QByteArray("\nPassword2=%2\n")
        << QStringLiteral("Password1 is not an argon2id password hash") << QByteArray("4294967296");
    // Costs below libsodium's least, which it never writes and cannot check.
    QTest::newRow("no passes") << QByteArray("Password1=") + withCost(hash1(), "m=19456,t=0")
            + QByteArray("\nPassword2=%2\n")
                               << QStringLiteral("Password1 is not an argon2id password hash")
                               << withCost(hash1(), "m=19456,t=0");
    QTest::newRow("less than 8 KiB of memory")
        << QByteArray("Password1=%1\nPassword2=") + withCost(hash2(), "m=7,t=2") + QByteArray("\n")
        << QStringLiteral("Password2 is not an argon2id password hash") << withCost(hash2(), "m=7,t=2");
    QTest::newRow("two lanes") << QByteArray("Password1=") + QByteArray(hash1()).replace(",p=1$", ",p=2$")
            + QByteArray("\nPassword2=%2\n")
                               << QStringLiteral("Password1 is not an argon2id password hash")
                               << QByteArray();
    QTest::newRow("URL-safe base64 in the salt")
        << QByteArray("Password1=") + withFirstSaltDigit(hash1(), '-') + QByteArray("\nPassword2=%2\n")
        << QStringLiteral("Password1 is not an argon2id password hash") << QByteArray();
    // Costs past libsodium's "sensitive" limits would freeze "Check".
    QTest::newRow("passes at their largest")
        << QByteArray("Password1=") + withCost(hash1(), "m=19456,t=4294967295")
            + QByteArray("\nPassword2=%2\n")
        << QStringLiteral("the cost of the Password1 hash is too high") << QByteArray("4294967295");
    QTest::newRow("4 GiB of memory") << QByteArray("Password1=%1\nPassword2=")
            + withCost(hash2(), "m=4194304,t=1") + QByteArray("\n")
                                     << QStringLiteral("the cost of the Password2 hash is too high")
                                     << QByteArray("4194304");
    QTest::newRow("1 GiB, one pass more than sensitive")
        << QByteArray("Password1=") + withCost(hash1(), "m=1048576,t=5") + QByteArray("\nPassword2=%2\n")
        << QStringLiteral("Make a new hash for Password1") << QByteArray("1048576");
    QTest::newRow("too large") << QByteArray("Password1=%1\nPassword2=%2\n") + QByteArray(70000, ';')
                               << QStringLiteral("is larger than 64 KiB") << QByteArray();
    QTest::newRow("one byte more than 64 KiB")
        << settingsOfSize(64 * 1024 + 1) << QStringLiteral("is larger than 64 KiB") << QByteArray();
}

void SettingsTest::refusesBadFiles()
{
    QFETCH(QByteArray, layout);
    QFETCH(QString, problem);
    QFETCH(QByteArray, secret);
    const QByteArray content = layout.replace("%1", hash1()).replace("%2", hash2());
    // Named as QString::arg would read a place for text, which the message
    // shows as it is all the same.
    const QString path = write(content, QStringLiteral("100%1 coingrab.ini"));
    QString message;
    try {
        loadSettings(path.toUtf8());
        QFAIL("the settings were accepted");
    } catch (const Failure &error) {
        QCOMPARE(error.status(), int(ExitSettings));
        message = error.message();
    }
    QVERIFY2(message.contains(problem), qPrintable(message));
    QVERIFY2(message.contains(path), qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("coingrab --hash-password")), qPrintable(message));
    if (!secret.isEmpty())
        QVERIFY2(!message.contains(QString::fromUtf8(secret)), qPrintable(message));
    // The same bytes given, not read, are refused alike.
    try {
        parseSettings(content, path);
        QFAIL("the given settings were accepted");
    } catch (const Failure &error) {
        QCOMPARE(error.message(), message);
    }
}

void SettingsTest::acceptsCostsUpToSensitive_data()
{
    QTest::addColumn<QByteArray>("cost");
    QTest::newRow("OWASP's minimum, 19 MiB and 2 passes") << QByteArray("m=19456,t=2");
    QTest::newRow("libsodium's lowest") << QByteArray("m=8,t=1");
    QTest::newRow("libsodium's interactive") << QByteArray("m=65536,t=2");
    QTest::newRow("libsodium's moderate") << QByteArray("m=262144,t=3");
    QTest::newRow("libsodium's sensitive") << QByteArray("m=1048576,t=4");
    QTest::newRow("half the memory, twice the passes") << QByteArray("m=524288,t=8");
}

void SettingsTest::acceptsCostsUpToSensitive()
{
    QFETCH(QByteArray, cost);
    const QByteArray hash = withCost(hash1(), cost);
    const Settings settings = loadSettings(
        write("Password1 = " + hash + "\nPassword2 = " + hash2() + "\n").toUtf8());
    QCOMPARE(QByteArray::fromStdString(settings.Password1.text()), hash);
}

void SettingsTest::refusesMissingAndUnreadableFiles_data()
{
    QTest::addColumn<Unreadable>("kind");
    QTest::addColumn<QString>("problem");
    QTest::newRow("missing") << Unreadable::Missing << QStringLiteral("No such file or directory");
    QTest::newRow("a folder") << Unreadable::Folder << QStringLiteral("it is a folder");
    // Each of these blocked the open or the read for good.
    QTest::newRow("a FIFO") << Unreadable::Fifo << QStringLiteral("it is not a regular file");
    QTest::newRow("a terminal") << Unreadable::Terminal << QStringLiteral("it is not a regular file");
    QTest::newRow("a pipe, as /dev/stdin can be")
        << Unreadable::Pipe << QStringLiteral("it is not a regular file");
}

QString SettingsTest::unreadable(Unreadable kind)
{
    switch (kind) {
    case Unreadable::Missing:
        return m_dir->filePath(QStringLiteral("missing.ini"));
    case Unreadable::Folder:
        return m_dir->path();
    case Unreadable::Fifo: {
        const QString path = m_dir->filePath(QStringLiteral("fifo.ini"));
        if (::mkfifo(QFile::encodeName(path).constData(), 0600) != 0)
            qFatal("cannot make a FIFO");
        return path;
    }
    case Unreadable::Terminal: {
        // A terminal with nothing typed: a read would wait for a line.
        const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (terminal >= 0)
            m_openFiles.push_back(terminal);
        if (terminal < 0 || ::grantpt(terminal) != 0 || ::unlockpt(terminal) != 0)
            return {};
        return QString::fromLocal8Bit(::ptsname(terminal));
    }
    case Unreadable::Pipe: {
        // Its writing end stays open, so a read would wait for more.
        int ends[2];
        if (::pipe(ends) != 0)
            qFatal("cannot make a pipe");
        m_openFiles.insert(m_openFiles.end(), {ends[0], ends[1]});
        return QStringLiteral("/dev/fd/%1").arg(ends[0]);
    }
    }
    return {};
}

void SettingsTest::refusesMissingAndUnreadableFiles()
{
    QFETCH(Unreadable, kind);
    QFETCH(QString, problem);
    const QString path = unreadable(kind);
    if (path.isNull())
        QSKIP("this machine gives no pseudo-terminal");
    try {
        loadSettings(path.toUtf8());
        QFAIL("the settings were accepted");
    } catch (const Failure &error) {
        QVERIFY2(error.message().contains(QStringLiteral("Cannot read the settings file")),
                 qPrintable(error.message()));
        QVERIFY2(error.message().contains(problem), qPrintable(error.message()));
        QVERIFY2(error.message().contains(path), qPrintable(error.message()));
        QVERIFY2(error.message().contains(QStringLiteral("Password1 and Password2")),
                 qPrintable(error.message()));
    }
}

void SettingsTest::userPathFollowsXdgConfigHome_data()
{
    // % stands for the test's folder, ~ for the home folder that the
    // password database gives; a null value is unset.
    QTest::addColumn<QByteArray>("configHome");
    QTest::addColumn<QByteArray>("home");
    QTest::addColumn<QByteArray>("expected");
    const QByteArray home("%/home");
    const QByteArray unset;
    QTest::newRow("absolute") << QByteArray("%/config") << home
                              << QByteArray("%/config/coingrab/coingrab.ini");
    QTest::newRow("unset") << unset << home << QByteArray("%/home/.config/coingrab/coingrab.ini");
    // Not taken against the current folder.
    QTest::newRow("relative") << QByteArray("config") << home
                              << QByteArray("%/home/.config/coingrab/coingrab.ini");
    // Neither the filesystem's root nor the current folder.
    QTest::newRow("HOME unset") << unset << unset << QByteArray("~/.config/coingrab/coingrab.ini");
    QTest::newRow("HOME empty") << unset << QByteArray("") << QByteArray("~/.config/coingrab/coingrab.ini");
    QTest::newRow("HOME relative") << unset << QByteArray("home")
                                   << QByteArray("~/.config/coingrab/coingrab.ini");
    // The same bytes, whatever they are.
    QTest::newRow("HOME not UTF-8") << unset << QByteArray("%/h\xf6me\xff")
                                    << QByteArray("%/h\xf6me\xff/.config/coingrab/coingrab.ini");
    QTest::newRow("XDG_CONFIG_HOME not UTF-8")
        << QByteArray("%/lat\xe9") << home << QByteArray("%/lat\xe9/coingrab/coingrab.ini");
}

void SettingsTest::userPathFollowsXdgConfigHome()
{
    QFETCH(QByteArray, configHome);
    QFETCH(QByteArray, home);
    QFETCH(QByteArray, expected);
    const QByteArray root = QFile::encodeName(m_dir->path());
    QDir::setCurrent(m_dir->path());
    if (!configHome.isNull())
        qputenv("XDG_CONFIG_HOME", configHome.replace('%', root));
    if (home.isNull())
        qunsetenv("HOME");
    else
        qputenv("HOME", home.replace('%', root));
    if (expected.startsWith('~')) {
        const passwd *entry = getpwuid(getuid());
        if (!entry || entry->pw_dir[0] != '/')
            QSKIP("the password database gives this user no home folder");
        expected.replace('~', entry->pw_dir);
    }
    QCOMPARE(userSettingsPath(), expected.replace('%', root));
}

void SettingsTest::findsTheFileToRead_data()
{
    // In the test's folder (%), which is also the current one: home/ is
    // $HOME, and each of system1/ to system3/ and relative/ may hold a
    // coingrab/coingrab.ini.
    QTest::addColumn<QString>("userFile"); // "none", "file" or "folder"
    QTest::addColumn<QStringList>("systemFiles");
    QTest::addColumn<QString>("configDirs");
    QTest::addColumn<QString>("named"); // what --config names
    QTest::addColumn<QString>("expected");
    const QString user = QStringLiteral("%/home/.config/coingrab/coingrab.ini");
    const QStringList all{QStringLiteral("system1"), QStringLiteral("system2"), QStringLiteral("relative")};
    QTest::newRow("the user's file wins")
        << QStringLiteral("file") << all << QStringLiteral("%/system1") << QString() << user;
    QTest::newRow("else the first in XDG_CONFIG_DIRS, relative ones skipped")
        << QStringLiteral("none")
        << QStringList{QStringLiteral("system2"), QStringLiteral("system3"), QStringLiteral("relative")}
        << QStringLiteral("relative::%/system1:%/system2:%/system3") << QString()
        << QStringLiteral("%/system2/coingrab/coingrab.ini");
    QTest::newRow("an unreadable user's file is not passed over")
        << QStringLiteral("folder") << all << QStringLiteral("%/system1") << QString() << user;
    QTest::newRow("no file at all names the user's")
        << QStringLiteral("none") << QStringList{QStringLiteral("relative")}
        << QStringLiteral("relative:%/system1") << QString() << user;
    QTest::newRow("--config is never passed over")
        << QStringLiteral("none") << all << QStringLiteral("%/system1") << QStringLiteral("%/missing.ini")
        << QStringLiteral("%/missing.ini");
}

void SettingsTest::findsTheFileToRead()
{
    QFETCH(QString, userFile);
    QFETCH(QStringList, systemFiles);
    QFETCH(QString, configDirs);
    QFETCH(QString, named);
    QFETCH(QString, expected);
    const QString root = m_dir->path();
    QDir::setCurrent(root);
    const auto place = [&](const QString &folder) {
        return QDir(root).mkpath(folder + QStringLiteral("/coingrab"))
            && writeSettingsFile(root + u'/' + folder + QStringLiteral("/coingrab/coingrab.ini"));
    };
    for (const QString &folder : systemFiles)
        QVERIFY(place(folder));
    if (userFile == QStringLiteral("file"))
        QVERIFY(place(QStringLiteral("home/.config")));
    else if (userFile == QStringLiteral("folder"))
        QVERIFY(QDir(root).mkpath(QStringLiteral("home/.config/coingrab/coingrab.ini")));
    qputenv("XDG_CONFIG_DIRS", configDirs.replace(u'%', root).toUtf8());

    QCOMPARE(findSettingsFile(named.replace(u'%', root).toUtf8()), expected.replace(u'%', root).toUtf8());
}

QTEST_GUILESS_MAIN(SettingsTest)
#include "tst_settings.moc"
