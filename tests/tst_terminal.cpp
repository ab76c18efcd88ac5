// SPDX-License-Identifier: MIT
// The real program reading passwords at a terminal: a pseudo-terminal of
// its own, on which the test types and reads what the screen shows.
#include "gate/PasswordCheck.h"
#include "gate/PasswordHash.h"
#include "gate/Settings.h"
#include "tests/support/Processes.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <utility>
#include <vector>

namespace {

enum class Start {
    Alone,
    // A small shell stands between them, as bash would: the program runs
    // as a job that Ctrl-Z stops; the shell then writes "[stopped]", takes
    // the terminal back, reads a line (the "fg") and resumes the job in the
    // foreground.
    AsJob,
    // Standard error is a pipe that nobody reads: the prompt raises SIGPIPE.
    ErrorsToClosedPipe,
};

// The program, as `arguments` ask, with a terminal of its own, a desktop
// session's environment with `home` and its signals, started as `start`
// says.
// Returns the child, or -1.
pid_t startOnTerminal(const std::vector<const char *> &arguments, const QString &home, Start start,
                      int &terminal)
{
    std::vector<char *> argv{const_cast<char *>("coingrab")};
    for (const char *argument : arguments)
        argv.push_back(const_cast<char *>(argument));
    argv.push_back(nullptr);
    std::vector<QByteArray> variables;
    for (const QString &variable : sessionEnvironment(home).toStringList())
        variables.push_back(variable.toLocal8Bit());
    std::vector<char *> envp;
    for (QByteArray &variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (child != 0)
        return child;
    giveSessionSignals();
    if (start == Start::ErrorsToClosedPipe) {
        int ends[2];
        if (pipe(ends) != 0 || close(ends[0]) != 0 || dup2(ends[1], STDERR_FILENO) < 0)
            _exit(126);
    }
    if (start != Start::AsJob) {
        execve(COINGRAB_BINARY, argv.data(), envp.data());
        _exit(127);
    }
    // Only what is safe between fork and exec from here on.
    signal(SIGTTOU, SIG_IGN);
    const pid_t job = fork();
    if (job == 0) {
        setpgid(0, 0);
        tcsetpgrp(STDIN_FILENO, getpid());
        signal(SIGTTOU, SIG_DFL);
        execve(COINGRAB_BINARY, argv.data(), envp.data());
        _exit(127);
    }
    setpgid(job, job);
    tcsetpgrp(STDIN_FILENO, job);
    int status = 0;
    if (waitpid(job, &status, WUNTRACED) != job || !WIFSTOPPED(status))
        _exit(101);
    tcsetpgrp(STDIN_FILENO, getpgrp());
    const char stopped[] = "[stopped]\n";
    if (write(STDOUT_FILENO, stopped, sizeof stopped - 1) < 0)
        _exit(102);
    char c = 0;
    while (read(STDIN_FILENO, &c, 1) == 1 && c != '\n') { }
    tcsetpgrp(STDIN_FILENO, job);
    kill(job, SIGCONT);
    if (waitpid(job, &status, 0) != job)
        _exit(103);
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 104);
}

// What the other end of `terminal` writes until it has written `until`,
// or closed the terminal.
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

bool echoes(int terminal)
{
    termios modes{};
    return tcgetattr(terminal, &modes) == 0 && (modes.c_lflag & ECHO);
}

void type(int terminal, const QByteArray &keys)
{
    QCOMPARE(write(terminal, keys.constData(), size_t(keys.size())), ssize_t(keys.size()));
}

// The program on a terminal of its own, started as `start` says. However
// the test ends, the terminal is closed and the program given 10 s to
// end, then killed: a program that hangs fails the test, not the suite.
class OnTerminal {
public:
    OnTerminal(const std::vector<const char *> &arguments, Start start)
        : m_child(startOnTerminal(arguments, m_home.path(), start, m_terminal))
    {
    }
    ~OnTerminal()
    {
        closeTerminal();
        if (m_child > 0)
            awaitEnd();
    }
    OnTerminal(const OnTerminal &) = delete;
    OnTerminal &operator=(const OnTerminal &) = delete;

    // False where the machine gives no pseudo-terminal.
    bool started() const { return m_child > 0; }
    pid_t pid() const { return m_child; }
    int terminal() const { return m_terminal; }

    // How the program ended, as waitpid says, or -1 if it ran on for 10 s
    // and was killed.
    int awaitEnd()
    {
        const pid_t child = std::exchange(m_child, -1);
        const QDeadlineTimer deadline(10000);
        int status = 0;
        while (!deadline.hasExpired()) {
            if (waitpid(child, &status, WNOHANG) == child)
                return status;
            QTest::qWait(20);
        }
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        return -1;
    }

    // The program's exit status once the terminal is closed, or -1.
    int finish()
    {
        closeTerminal();
        const int status = awaitEnd();
        return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    void closeTerminal()
    {
        if (m_terminal >= 0)
            close(std::exchange(m_terminal, -1));
    }

    const QTemporaryDir m_home;
    int m_terminal = -1;
    pid_t m_child;
};

// Waits for each of the four prompts of --set-passwords, unless `shown`
// ends with it already, and answers it; `shown` gets what the terminal
// shows meanwhile.
void answerPrompts(int terminal, QByteArray &shown)
{
    const std::pair<const char *, const char *> steps[] = {{"First password: ", "GOLDCOINS\n"},
                                                           {"First password again: ", "GOLDCOINS\n"},
                                                           {"Second password: ", "TREASURES\n"},
                                                           {"Second password again: ", "TREASURES\n"}};
    for (const auto &[prompt, password] : steps) {
        if (!shown.endsWith(prompt))
            shown += readTerminal(terminal, prompt);
        QVERIFY2(shown.endsWith(prompt), shown.constData());
        QVERIFY(!echoes(terminal));
        type(terminal, password);
    }
}

} // namespace

Q_DECLARE_METATYPE(Start)

class TerminalTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void hashPasswordDoesNotEcho();
    void hashPasswordStartsOverAfterSuspend();
    void signalAtThePromptIsNotLost_data();
    void signalAtThePromptIsNotLost();
    void setPasswordsAsksTwiceForEach();
    void setPasswordsKeepsAFileMadeWhileTyping();
};

void TerminalTest::hashPasswordDoesNotEcho()
{
    OnTerminal program({"--hash-password"}, Start::Alone);
    if (!program.started())
        QSKIP("this machine gives no pseudo-terminal");
    const int terminal = program.terminal();
    QVERIFY(readTerminal(terminal, "Password: ").endsWith("Password: "));
    QVERIFY(!echoes(terminal));
    type(terminal, "GOLDCOINS\n");
    const QByteArray shown = readTerminal(terminal);
    QCOMPARE(program.finish(), 0);
    QVERIFY2(shown.contains("$argon2id$"), shown.constData());
    QVERIFY2(!shown.contains("GOLDCOINS"), shown.constData());
}

void TerminalTest::hashPasswordStartsOverAfterSuspend()
{
    OnTerminal program({"--hash-password"}, Start::AsJob);
    if (!program.started())
        QSKIP("this machine gives no pseudo-terminal");
    const int terminal = program.terminal();
    QVERIFY(readTerminal(terminal, "Password: ").endsWith("Password: "));
    type(terminal, "ABC\x1a"); // typed a little, then Ctrl-Z
    const QByteArray suspended = readTerminal(terminal, "[stopped]\r\n");
    QVERIFY2(suspended.endsWith("[stopped]\r\n"), suspended.constData());
    // Stopped, the program has given the terminal back as it was.
    QVERIFY(echoes(terminal));
    type(terminal, "fg\n");
    const QByteArray resumed = readTerminal(terminal, "Password: ");
    QVERIFY2(resumed.startsWith("fg"), resumed.constData());
    QVERIFY2(resumed.endsWith("Password: "), resumed.constData());
    QVERIFY(!echoes(terminal));
    type(terminal, "GOLDCOINS\n");
    const QByteArray shown = readTerminal(terminal);
    QCOMPARE(program.finish(), 0);
    QVERIFY2(!shown.contains("GOLDCOINS"), shown.constData());
    // What was typed before the suspend is gone: the hash is of GOLDCOINS.
    const qsizetype start = shown.indexOf("$argon2id$");
    QVERIFY2(start >= 0, shown.constData());
    const QByteArray hashLine = shown.mid(start, shown.indexOf('\n', start) - start).trimmed();
    const auto hash = PasswordHash::parse(hashLine.toStdString());
    QVERIFY2(hash.has_value(), hashLine.constData());
    QVERIFY(hash->verifies("GOLDCOINS"));
}

void TerminalTest::signalAtThePromptIsNotLost_data()
{
    QTest::addColumn<Start>("start");
    QTest::addColumn<int>("sent"); // sent once the prompt shows; 0: none
    QTest::addColumn<int>("ending");
    // One that comes before the program waits for the password, from
    // writing the prompt, ends the read at once: it is not held until a
    // line is typed.
    QTest::newRow("SIGPIPE from writing the prompt") << Start::ErrorsToClosedPipe << 0 << SIGPIPE;
    QTest::newRow("SIGALRM, as from timeout -s ALRM") << Start::Alone << SIGALRM << SIGALRM;
}

// A signal at the prompt gives the terminal back as it was, then has its
// default action.
void TerminalTest::signalAtThePromptIsNotLost()
{
    QFETCH(Start, start);
    QFETCH(int, sent);
    QFETCH(int, ending);
    OnTerminal program({"--hash-password"}, start);
    if (!program.started())
        QSKIP("this machine gives no pseudo-terminal");
    if (sent != 0) {
        QVERIFY(readTerminal(program.terminal(), "Password: ").endsWith("Password: "));
        QVERIFY(!echoes(program.terminal()));
        QCOMPARE(kill(program.pid(), sent), 0);
    }
    const int status = program.awaitEnd();
    QVERIFY2(status != -1, "still waiting for a password after the signal");
    QVERIFY(WIFSIGNALED(status));
    QCOMPARE(WTERMSIG(status), ending);
    QVERIFY(echoes(program.terminal()));
}

void TerminalTest::setPasswordsAsksTwiceForEach()
{
    QTemporaryDir dir;
    const QByteArray path = dir.filePath(QStringLiteral("coingrab.ini")).toLocal8Bit();
    OnTerminal program({"--set-passwords", "--config", path.constData()}, Start::Alone);
    if (!program.started())
        QSKIP("this machine gives no pseudo-terminal");
    const int terminal = program.terminal();
    QByteArray shown;
    answerPrompts(terminal, shown);
    if (QTest::currentTestFailed())
        return;
    shown += readTerminal(terminal);
    QCOMPARE(program.finish(), 0);
    QVERIFY2(shown.contains("the two passwords are saved in"), shown.constData());
    QVERIFY2(!shown.contains("GOLDCOINS") && !shown.contains("TREASURES"), shown.constData());
    const Settings settings = loadSettings(path);
    QCOMPARE(PasswordCheck(settings, QStringLiteral("GOLDCOINS")), CheckResult::FirstPassword);
    QCOMPARE(PasswordCheck(settings, QStringLiteral("TREASURES")), CheckResult::SecondPassword);
}

// Without --force, a file that another program saves while the passwords
// are typed is kept: the check before the prompts is made again, with the
// naming itself.
void TerminalTest::setPasswordsKeepsAFileMadeWhileTyping()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("coingrab.ini"));
    const QByteArray name = QFile::encodeName(path);
    OnTerminal program({"--set-passwords", "--config", name.constData()}, Start::Alone);
    if (!program.started())
        QSKIP("this machine gives no pseudo-terminal");
    const int terminal = program.terminal();
    QByteArray shown = readTerminal(terminal, "First password: ");
    QVERIFY2(shown.endsWith("First password: "), shown.constData());
    QFile other(path);
    QVERIFY(other.open(QIODevice::WriteOnly | QIODevice::NewOnly));
    QVERIFY(other.write("Password1 = another program's\n") > 0 && other.flush());
    other.close();
    answerPrompts(terminal, shown);
    if (QTest::currentTestFailed())
        return;
    shown += readTerminal(terminal);
    QCOMPARE(program.finish(), 2);
    QVERIFY2(shown.contains("exists already; nothing was saved"), shown.constData());
    QVERIFY(other.open(QIODevice::ReadOnly));
    QCOMPARE(other.readAll(), QByteArray("Password1 = another program's\n"));
    QCOMPARE(
        QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
        QStringList{QStringLiteral("coingrab.ini")});
}

QTEST_GUILESS_MAIN(TerminalTest)
#include "tst_terminal.moc"
