// The command line of the real program, run with no display at all.
#include "gate/PasswordHash.h"
#include "shell/ProgramInfo.h"
#include "support/TestSettings.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

struct Run {
    int status = -1; // -1: did not end by itself
    QByteArray out;
    QByteArray err;
};

Run runProgram(const QStringList &arguments, const QByteArray &input = {})
{
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(COINGRAB_BINARY), arguments);
    program.write(input);
    program.closeWriteChannel();
    const bool ended = program.waitForFinished(20000) && program.exitStatus() == QProcess::NormalExit;
    return {ended ? program.exitCode() : -1, program.readAllStandardOutput(),
            program.readAllStandardError()};
}

// What the program at the other end of `terminal` writes until it has
// written `until`, or closed the terminal.
QByteArray readTerminal(int terminal, const QByteArray &until = {})
{
    QByteArray seen;
    const QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired() && (until.isEmpty() || !seen.contains(until))) {
        pollfd ready{terminal, POLLIN, 0};
        if (poll(&ready, 1, 100) <= 0)
            continue;
        char buffer[256];
        const ssize_t count = read(terminal, buffer, sizeof buffer);
        if (count <= 0)
            break;
        seen.append(buffer, count);
    }
    return seen;
}

} // namespace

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
    void hashPasswordDoesNotEchoAtATerminal();
    void badSettingsAreToldEvenWithoutADisplay();
};

void CommandLineTest::helpAndVersion_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("--help") << QStringList{QStringLiteral("--help")} << QByteArray("Usage: coingrab");
    QTest::newRow("-h") << QStringList{QStringLiteral("-h")} << QByteArray("--hash-password");
    QTest::newRow("--version") << QStringList{QStringLiteral("--version")}
                               << QByteArray("coingrab (Coin Grab) ") + ProgramInfo::Version + "\n";
}

void CommandLineTest::helpAndVersion()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, expected);
    const Run run = runProgram(arguments);
    QCOMPARE(run.status, 0);
    QVERIFY2(run.out.contains(expected), run.out.constData());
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
    QTest::newRow("--config without file") << QStringList{QStringLiteral("--config")}
                                           << QByteArray("--config needs a file name");
    QTest::newRow("--config= empty") << QStringList{QStringLiteral("--config=")}
                                     << QByteArray("--config needs a file name");
    QTest::newRow("--config twice")
        << QStringList{QStringLiteral("--config=a"), QStringLiteral("--config"), QStringLiteral("b")}
        << QByteArray("--config is given more than once");
    QTest::newRow("bad option beside --help")
        << QStringList{QStringLiteral("--help"), QStringLiteral("--colour")}
        << QByteArray("unknown option “--colour”");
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

void CommandLineTest::hashPasswordDoesNotEchoAtATerminal()
{
    int terminal = -1;
    const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (child < 0)
        QSKIP("this machine gives no pseudo-terminal");
    if (child == 0) {
        execl(COINGRAB_BINARY, "coingrab", "--hash-password", static_cast<char *>(nullptr));
        _exit(127);
    }
    QVERIFY(readTerminal(terminal, "Password: ").endsWith("Password: "));
    termios modes{};
    QCOMPARE(tcgetattr(terminal, &modes), 0);
    QVERIFY(!(modes.c_lflag & ECHO));
    QCOMPARE(write(terminal, "GOLDCOINS\n", 10), ssize_t(10));
    const QByteArray shown = readTerminal(terminal);
    close(terminal);
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    QVERIFY2(shown.contains("$argon2id$"), shown.constData());
    QVERIFY2(!shown.contains("GOLDCOINS"), shown.constData());
}

void CommandLineTest::badSettingsAreToldEvenWithoutADisplay()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("coingrab.ini"));
    QVERIFY(writeSettingsFile(path, "Password1 = GOLDCOINS\n"));
    // With no window system the program cannot go on, but it says why first.
    const Run run = runProgram({QStringLiteral("--config"), path});
    QVERIFY(run.status != 0);
    QVERIFY2(run.err.startsWith("coingrab: In the settings file"), run.err.constData());
    QVERIFY2(run.err.contains("Password1 is not an argon2id password hash"), run.err.constData());
    QVERIFY(!run.err.contains("GOLDCOINS"));
}

QTEST_GUILESS_MAIN(CommandLineTest)
#include "tst_commandline.moc"
