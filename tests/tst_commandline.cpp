// The command line of the real program, run with no display at all.
#include "gate/PasswordHash.h"

#include <QProcess>
#include <QTest>

namespace {

struct Run {
    int status = -1;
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
    if (!program.waitForFinished(20000) || program.exitStatus() != QProcess::NormalExit)
        return {};
    return {program.exitCode(), program.readAllStandardOutput(), program.readAllStandardError()};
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
};

void CommandLineTest::helpAndVersion_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("--help") << QStringList{QStringLiteral("--help")} << QByteArray("Usage: coingrab");
    QTest::newRow("-h") << QStringList{QStringLiteral("-h")} << QByteArray("--hash-password");
    QTest::newRow("--version") << QStringList{QStringLiteral("--version")}
                               << QByteArray("coingrab (Coin Grab) " COINGRAB_VERSION "\n");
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

QTEST_GUILESS_MAIN(CommandLineTest)
#include "tst_commandline.moc"
