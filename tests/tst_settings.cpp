#include "gate/PasswordCheck.h"
#include "gate/Settings.h"
#include "support/TestSettings.h"

#include <QTemporaryDir>
#include <QTest>

class SettingsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void readsBothHashes_data();
    void readsBothHashes();
    void refusesBadFiles_data();
    void refusesBadFiles();
    void refusesMissingAndUnreadableFiles_data();
    void refusesMissingAndUnreadableFiles();
    void defaultPathFollowsXdgConfigHome();

private:
    QString write(const QByteArray &content);

    std::unique_ptr<QTemporaryDir> m_dir;
    QByteArray m_hash1;
    QByteArray m_hash2;
};

void SettingsTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_hash1 = QByteArray::fromStdString(testSettings().Password1.text());
    m_hash2 = QByteArray::fromStdString(testSettings().Password2.text());
}

QString SettingsTest::write(const QByteArray &content)
{
    const QString path = m_dir->filePath(QStringLiteral("coingrab.ini"));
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
}

void SettingsTest::readsBothHashes()
{
    QFETCH(QByteArray, layout);
    const QByteArray content = layout.replace("%1", m_hash1).replace("%2", m_hash2);
    const Settings settings = loadSettings(write(content));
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

    QTest::newRow("empty file") << QByteArray("") << QStringLiteral("does not set Password1")
                                << QByteArray();
    QTest::newRow("Password2 missing")
        << QByteArray("Password1=%1\n") << QStringLiteral("does not set Password2") << QByteArray();
    QTest::newRow("only inside a section")
        << QByteArray("[General]\nPassword1=%1\nPassword2=%2\n")
        << QStringLiteral("does not set Password1") << QByteArray();
    QTest::newRow("plain password")
        << QByteArray("Password1=GOLDCOINS\nPassword2=%2\n")
        << QStringLiteral("Password1 is not an argon2id password hash") << QByteArray("GOLDCOINS");
    QTest::newRow("empty value")
        << QByteArray("Password1=%1\nPassword2=\n")
        << QStringLiteral("Password2 is not an argon2id password hash") << QByteArray();
    QTest::newRow("argon2i, not argon2id")
        << QByteArray("Password1=%1\nPassword2=$argon2i$v=19$m=4096,t=3,p=1$c2FsdHNhbHQ$aGFzaGhhc2hoYXNo\n")
        << QStringLiteral("Password2 is not an argon2id password hash")
        << QByteArray("$argon2i$v=19$m=4096,t=3,p=1$c2FsdHNhbHQ$aGFzaGhhc2hoYXNo");
    QTest::newRow("truncated hash")
        << QByteArray("Password1=") + m_hash1.left(40) + QByteArray("\nPassword2=%2\n")
        << QStringLiteral("Password1 is not an argon2id password hash") << m_hash1.left(40);
    QTest::newRow("hash with garbage after")
        << QByteArray("Password1=%1\nPassword2=%2garbage\n")
        << QStringLiteral("Password2 is not an argon2id password hash") << QByteArray("garbage");
    QTest::newRow("set twice")
        << QByteArray("Password1=%1\nPassword1=%2\nPassword2=%2\n")
        << QStringLiteral("sets Password1 more than once") << QByteArray();
    QTest::newRow("set twice, a control character in the name")
        << QByteArray("Password1=%1\nPassword2=%2\nPass\x1b[2Jword=1\nPass\x1b[2Jword=2\n")
        << QStringLiteral("sets Pass\uFFFD[2Jword more than once") << QByteArray("\x1b");
    QTest::newRow("set twice, a NUL in the name")
        << QByteArrayLiteral("Password1=%1\nA\0B=1\nA\0B=2\nPassword2=%2\n")
        << QStringLiteral("sets A\uFFFDB more than once") << QByteArray("", 1);
    QTest::newRow("not key = value")
        << QByteArray("Password1=%1\nTREASURES\nPassword2=%2\n")
        << QStringLiteral("Line 2 of the settings file") << QByteArray("TREASURES");
    QTest::newRow("too large")
        << QByteArray("Password1=%1\nPassword2=%2\n") + QByteArray(70000, ';')
        << QStringLiteral("is larger than 64 KiB") << QByteArray();
}

void SettingsTest::refusesBadFiles()
{
    QFETCH(QByteArray, layout);
    QFETCH(QString, problem);
    QFETCH(QByteArray, secret);
    const QByteArray content = layout.replace("%1", m_hash1).replace("%2", m_hash2);
    const QString path = write(content);
    QString message;
    try {
        loadSettings(path);
        QFAIL("the settings were accepted");
    } catch (const SettingsError &error) {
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
    } catch (const SettingsError &error) {
        QCOMPARE(error.message(), message);
    }
}

void SettingsTest::refusesMissingAndUnreadableFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("problem");
    QTest::newRow("missing") << QStringLiteral("missing.ini") << QStringLiteral("Cannot read the settings file");
    QTest::newRow("a folder") << QStringLiteral(".") << QStringLiteral("Cannot read the settings file");
}

void SettingsTest::refusesMissingAndUnreadableFiles()
{
    QFETCH(QString, name);
    QFETCH(QString, problem);
    const QString path = m_dir->filePath(name);
    try {
        loadSettings(path);
        QFAIL("the settings were accepted");
    } catch (const SettingsError &error) {
        QVERIFY2(error.message().contains(problem), qPrintable(error.message()));
        QVERIFY2(error.message().contains(path), qPrintable(error.message()));
        QVERIFY2(error.message().contains(QStringLiteral("Password1 and Password2")),
                 qPrintable(error.message()));
    }
}

void SettingsTest::defaultPathFollowsXdgConfigHome()
{
    qputenv("XDG_CONFIG_HOME", m_dir->path().toUtf8());
    QCOMPARE(defaultSettingsPath(), m_dir->filePath(QStringLiteral("coingrab/coingrab.ini")));
}

QTEST_GUILESS_MAIN(SettingsTest)
#include "tst_settings.moc"
