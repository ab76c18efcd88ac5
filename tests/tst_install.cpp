// SPDX-License-Identifier: MIT
// The build installed into a DESTDIR of the test's own under /usr, and the
// installed files as a desktop reads them: each where it belongs, checked
// by the desktop's own validators.
#include "shell/ProgramInfo.h"
#include "tests/support/Processes.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString DesktopId = QLatin1String(ProgramInfo::DesktopId);
// Where the build installs the program: usr/bin, or usr/games for Debian.
const QString ProgramFile = QStringLiteral("usr/" COINGRAB_INSTALL_BINDIR "/coingrab");

QString desktopFile()
{
    return QStringLiteral("usr/share/applications/") + DesktopId + QStringLiteral(".desktop");
}

// Where a desktop file's value comes from.
enum class Source { DesktopId, ProgramName };

// Every value of `key` in the [Desktop Entry] group of a desktop file.
QStringList desktopEntryValues(const QByteArray &file, const QString &key)
{
    QStringList values;
    bool inEntry = false;
    for (const QByteArray &line : file.split('\n')) {
        if (line.startsWith('['))
            inEntry = line == "[Desktop Entry]";
        else if (inEntry && line.startsWith(key.toUtf8() + '='))
            values.append(QString::fromUtf8(line.mid(key.size() + 1)));
    }
    return values;
}

} // namespace

Q_DECLARE_METATYPE(Source)

class InstallTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void installsEveryFile_data();
    void installsEveryFile();
    void validatorsAcceptTheFiles_data();
    void validatorsAcceptTheFiles();
    void desktopEntryNamesTheProgram_data();
    void desktopEntryNamesTheProgram();
    void iconsHaveTheirSizes_data();
    void iconsHaveTheirSizes();
    void manualPageCoversTheOptions_data();
    void manualPageCoversTheOptions();
    void programRunsFromWhereItIsInstalled();

private:
    QString installed(const QString &file) const { return m_destdir.filePath(file); }
    // Runs `program` with a desktop session's environment; false when it
    // cannot be run or does not end with status 0.
    bool run(const QString &program, const QStringList &arguments, QByteArray *output = nullptr,
             QByteArray *errors = nullptr, const QStringList &extraEnvironment = {});
    // The name that the installed program gives itself, as `--version` says.
    QString programName();

    QTemporaryDir m_home;
    QTemporaryDir m_destdir;
};

bool InstallTest::run(const QString &program, const QStringList &arguments, QByteArray *output,
                      QByteArray *errors, const QStringList &extraEnvironment)
{
    QProcessEnvironment environment = sessionEnvironment(m_home.path());
    for (const QString &variable : extraEnvironment)
        environment.insert(variable.section(u'=', 0, 0), variable.section(u'=', 1));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    const bool ended = process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit;
    const QByteArray out = process.readAllStandardOutput();
    const QByteArray err = process.readAllStandardError();
    if (output)
        *output = out;
    if (errors)
        *errors = err;
    if (ended && process.exitCode() == 0)
        return true;
    qWarning("%s ended with %d:\n%s%s", qPrintable(program), process.exitCode(), out.constData(),
             err.constData());
    return false;
}

QString InstallTest::programName()
{
    QByteArray version;
    if (!run(installed(ProgramFile), {QStringLiteral("--version")}, &version))
        return {};
    return QString::fromUtf8(version.left(version.indexOf(' ')));
}

void InstallTest::initTestCase()
{
    QVERIFY(m_home.isValid() && m_destdir.isValid());
    QVERIFY(run(QStringLiteral(CMAKE_COMMAND),
                {QStringLiteral("--install"), QStringLiteral(COINGRAB_BUILD_DIR), QStringLiteral("--prefix"),
                 QStringLiteral("/usr")},
                nullptr, nullptr, {QStringLiteral("DESTDIR=") + m_destdir.path()}));
}

void InstallTest::installsEveryFile_data()
{
    QTest::addColumn<QString>("file");
    for (const QString &file :
         {ProgramFile, desktopFile(),
          QStringLiteral("usr/share/metainfo/") + DesktopId + QStringLiteral(".metainfo.xml"),
          QStringLiteral("usr/share/icons/hicolor/scalable/apps/") + DesktopId + QStringLiteral(".svg"),
          QStringLiteral("usr/share/man/man6/coingrab.6.gz"),
          QStringLiteral("usr/share/doc/coingrab/README.md"),
          QStringLiteral("usr/share/doc/coingrab/docs/security.md")})
        QTest::newRow(qPrintable(file)) << file;
}

void InstallTest::installsEveryFile()
{
    QFETCH(QString, file);
    QVERIFY2(QFileInfo(installed(file)).isFile(), qPrintable(file));
}

void InstallTest::validatorsAcceptTheFiles_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("file");
    QTest::newRow("desktop file") << QStringLiteral("desktop-file-validate") << QStringList()
                                  << desktopFile();
    QTest::newRow("AppStream metainfo")
        << QStringLiteral("appstreamcli")
        << QStringList{QStringLiteral("validate"), QStringLiteral("--no-net")}
        << QStringLiteral("usr/share/metainfo/") + DesktopId + QStringLiteral(".metainfo.xml");
    QTest::newRow("manual page") << QStringLiteral("man")
                                 << QStringList{QStringLiteral("--warnings"), QStringLiteral("-l")}
                                 << QStringLiteral("usr/share/man/man6/coingrab.6.gz");
}

// Accepted, and without a complaint on standard error.
void InstallTest::validatorsAcceptTheFiles()
{
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(QString, file);
    QByteArray errors;
    QVERIFY(run(program, arguments << installed(file), nullptr, &errors, {QStringLiteral("MANWIDTH=80")}));
    QVERIFY2(errors.isEmpty(), errors.constData());
}

void InstallTest::desktopEntryNamesTheProgram_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<Source>("source");
    // The desktop ID, which names the icon files too.
    QTest::newRow("Icon") << QStringLiteral("Icon") << Source::DesktopId;
    // The class of the windows' WM_CLASS on X11, by which docks match the
    // windows to the menu entry: Qt's X11 windows carry the application's
    // name there.
    QTest::newRow("StartupWMClass") << QStringLiteral("StartupWMClass") << Source::ProgramName;
}

void InstallTest::desktopEntryNamesTheProgram()
{
    QFETCH(QString, key);
    QFETCH(Source, source);
    QFile file(installed(desktopFile()));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString expected = source == Source::DesktopId ? DesktopId : programName();
    QVERIFY(!expected.isEmpty());
    QCOMPARE(desktopEntryValues(file.readAll(), key), QStringList{expected});
}

void InstallTest::iconsHaveTheirSizes_data()
{
    QTest::addColumn<int>("size");
    for (const int size : {16, 24, 32, 48, 64, 128, 256})
        QTest::newRow(qPrintable(QStringLiteral("%1x%1").arg(size))) << size;
}

// A PNG of its size in pixels, beside the vector, for the docks and menus
// that read no SVG: the coin on a transparent ground.
void InstallTest::iconsHaveTheirSizes()
{
    QFETCH(int, size);
    const QString file = installed(QStringLiteral("usr/share/icons/hicolor/%1x%1/apps/").arg(size) + DesktopId
                                   + QStringLiteral(".png"));
    QImageReader reader(file);
    QCOMPARE(reader.format(), QByteArray("png"));
    const QImage icon = reader.read();
    QVERIFY2(!icon.isNull(), qPrintable(file + QStringLiteral(": ") + reader.errorString()));
    QCOMPARE(icon.size(), QSize(size, size));
    QVERIFY(icon.hasAlphaChannel());
    for (const QPoint corner :
         {QPoint(0, 0), QPoint(size - 1, 0), QPoint(0, size - 1), QPoint(size - 1, size - 1)})
        QCOMPARE(qAlpha(icon.pixel(corner)), 0);
    const QColor middle = icon.pixelColor(size / 2, size / 2);
    QCOMPARE(middle.alpha(), 255);
    // Gold: more red than green, more green than blue.
    QVERIFY2(middle.red() > middle.green() && middle.green() > middle.blue(), qPrintable(middle.name()));
}

void InstallTest::manualPageCoversTheOptions_data()
{
    QTest::addColumn<QString>("topic");
    for (const char *topic :
         {"--set-passwords", "--force", "--config", "--hash-password", "Password1", "Password2",
          "coingrab.ini", "EXIT STATUS", "74", "78", "ENVIRONMENT", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS",
          "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "EXAMPLES"})
        QTest::newRow(topic) << QString::fromLatin1(topic);
}

void InstallTest::manualPageCoversTheOptions()
{
    QFETCH(QString, topic);
    QByteArray page;
    QVERIFY(run(QStringLiteral("man"),
                {QStringLiteral("-l"), installed(QStringLiteral("usr/share/man/man6/coingrab.6.gz"))}, &page,
                nullptr, {QStringLiteral("MANWIDTH=80")}));
    QVERIFY2(page.contains(topic.toUtf8()), qPrintable(topic));
}

void InstallTest::programRunsFromWhereItIsInstalled()
{
    QByteArray version;
    QVERIFY(run(installed(ProgramFile), {QStringLiteral("--version")}, &version));
    QVERIFY2(version.startsWith("coingrab (Coin Grab) "), version.constData());
}

QTEST_GUILESS_MAIN(InstallTest)
#include "tst_install.moc"
