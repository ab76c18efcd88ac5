// SPDX-License-Identifier: MIT
#include "gate/PasswordCheck.h"
#include "shell/commands/HashPasswordCommand.h"
#include "shell/commands/SetPasswordsCommand.h"
#include "tests/support/Sanitizers.h"
#include "tests/support/TestSettings.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

Q_DECLARE_METATYPE(CheckResult)

namespace {

// Made by libsodium's crypto_pwhash_str at costs other than the program's own.
const std::string Goldcoins64KiB3Passes
    = "$argon2id$v=19$m=64,t=3,p=1$pFEljVxtoAelwkWGkgMq/A$UnM1MxzS0cnxsyVUclQxlvvT/kI6siGZhR7+JClPjfg";
const std::string Treasures8KiB1Pass
    = "$argon2id$v=19$m=8,t=1,p=1$ARU5K9LjR0vCPijkPC7dIg$qwCbUkJYrpQ9FX3FW0+2Qdrls8MILS8a/OjwRKHVpWI";

// While it lives, this process may map only `more` bytes beyond what it has now.
class AddressSpaceLimit {
public:
    explicit AddressSpaceLimit(rlim_t more)
    {
        // Its first number is the size of the address space, in pages.
        QFile statm(QStringLiteral("/proc/self/statm"));
        const rlim_t pages = statm.open(QIODevice::ReadOnly)
            ? statm.readAll().split(' ').value(0).toULongLong()
            : 0;
        if (pages == 0 || ::getrlimit(RLIMIT_AS, &m_before) != 0)
            return;
        rlimit limited = m_before;
        limited.rlim_cur = pages * rlim_t(::sysconf(_SC_PAGESIZE)) + more;
        m_set = ::setrlimit(RLIMIT_AS, &limited) == 0;
    }
    ~AddressSpaceLimit()
    {
        if (m_set)
            ::setrlimit(RLIMIT_AS, &m_before);
    }
    AddressSpaceLimit(const AddressSpaceLimit &) = delete;
    AddressSpaceLimit &operator=(const AddressSpaceLimit &) = delete;
    bool isSet() const { return m_set; }

private:
    rlimit m_before{};
    bool m_set = false;
};

// While set, the bytes that no block given back to free may hold, and
// whether one did.
std::atomic<const QByteArray *> unfreeable{nullptr};
std::atomic<bool> freedUnwiped{false};

// Watches every block freed while it lives for `text`.
class FreeWatch {
public:
    explicit FreeWatch(const QByteArray &text)
    {
        freedUnwiped = false;
        if (!text.isEmpty())
            unfreeable = &text;
    }
    ~FreeWatch() { unfreeable = nullptr; }
    FreeWatch(const FreeWatch &) = delete;
    FreeWatch &operator=(const FreeWatch &) = delete;
};

// The exit status that says a block freed while watched held the secret.
constexpr int FreedUnwiped = 100;

// Runs `command` in a child of this process, with `input` as its standard
// input and its standard output and error going nowhere, and watches every
// block it frees for `secret`: its exit status, or FreedUnwiped.
int runWatched(const QByteArray &input, const QByteArray &secret, const std::function<int()> &command)
{
    int ends[2];
    if (pipe(ends) != 0 || write(ends[1], input.constData(), size_t(input.size())) != input.size())
        qFatal("cannot give the input");
    close(ends[1]);
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        const int nowhere = open("/dev/null", O_WRONLY);
        dup2(ends[0], STDIN_FILENO);
        dup2(nowhere, STDOUT_FILENO);
        dup2(nowhere, STDERR_FILENO);
        int status = -1;
        {
            const FreeWatch watch(secret);
            status = command();
        }
        _exit(freedUnwiped ? FreedUnwiped : status);
    }
    close(ends[0]);
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

} // namespace

// The test program's free stands in for the C library's, which it calls
// in turn; under AddressSanitizer, which owns free, there is none.
#ifndef COINGRAB_ADDRESS_SANITIZER
extern "C" void __libc_free(void *block);

extern "C" void free(void *block) noexcept
{
    const QByteArray *text = unfreeable.load();
    if (block && text
        && memmem(block, malloc_usable_size(block), text->constData(), size_t(text->size())) != nullptr)
        freedUnwiped = true;
    __libc_free(block);
}
#endif

class PasswordCheckTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void check_data();
    void check();
    void passwordsReadAreWipedBeforeTheyAreFreed_data();
    void passwordsReadAreWipedBeforeTheyAreFreed();
    void firstPasswordWinsWhenBothHoldIt();
    void loneSurrogateIsNotTheReplacementCharacter();
    void verifiesAtTheHashOwnCost_data();
    void verifiesAtTheHashOwnCost();
    void failedHashIsNoWrongPassword_data();
    void failedHashIsNoWrongPassword();
    void answerComesOnTheWindowThread_data();
    void answerComesOnTheWindowThread();
    void abandonedCheckTouchesNothingFreed();
};

void PasswordCheckTest::check_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<CheckResult>("expected");

    QTest::newRow("first password") << TestPassword1 << CheckResult::FirstPassword;
    QTest::newRow("second password") << TestPassword2 << CheckResult::SecondPassword;
    QTest::newRow("small letters") << TestPassword1.toLower() << CheckResult::NoMatch;
    QTest::newRow("one small letter") << QStringLiteral("GOLDCOINs") << CheckResult::NoMatch;
    QTest::newRow("blank after") << TestPassword1 + u' ' << CheckResult::NoMatch;
    QTest::newRow("blank before") << u' ' + TestPassword1 << CheckResult::NoMatch;
    QTest::newRow("line end after") << TestPassword1 + u'\n' << CheckResult::NoMatch;
    QTest::newRow("prefix") << TestPassword1.left(8) << CheckResult::NoMatch;
    QTest::newRow("empty") << QString() << CheckResult::NoMatch;
    QTest::newRow("the prompt") << QStringLiteral("Type in password") << CheckResult::NoMatch;
    QTest::newRow("both passwords") << TestPassword1 + TestPassword2 << CheckResult::NoMatch;
    QTest::newRow("very long") << TestPassword1.repeated(100000) << CheckResult::NoMatch;
    QTest::newRow("NUL inside") << TestPassword1.left(4) + QChar(0) + TestPassword1.mid(4)
                                << CheckResult::NoMatch;
    // Fullwidth capitals look like the password but are other code units.
    QTest::newRow("fullwidth letters") << QStringLiteral("ＧＯＬＤＣＯＩＮＳ") << CheckResult::NoMatch;
    QTest::newRow("non-ASCII") << QStringLiteral("GÖLDCOINS") << CheckResult::NoMatch;
    QTest::newRow("lone surrogate") << TestPassword1 + QChar(0xD800) << CheckResult::NoMatch;
}

void PasswordCheckTest::check()
{
    QFETCH(QString, text);
    QFETCH(CheckResult, expected);
    const Settings &settings = testSettings();
    QByteArray typed = text.toUtf8();
    {
        const FreeWatch watch(typed);
        QCOMPARE(PasswordCheck(settings, text), expected);
    }
    // The check's UTF-8 copy of the text was wiped before it was freed
    // (not seen under AddressSanitizer).
    QVERIFY2(!freedUnwiped, "a block freed by the check still held the typed text");
    std::memset(typed.data(), 0, size_t(typed.size()));
}

void PasswordCheckTest::passwordsReadAreWipedBeforeTheyAreFreed_data()
{
    QTest::addColumn<bool>("setPasswords"); // else --hash-password
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("secret"); // a line of the input
    QTest::addColumn<int>("status");
    QTest::newRow("--hash-password") << false << QByteArray("GOLDCOINS\n") << QByteArray("GOLDCOINS") << 0;
    QTest::newRow("--hash-password, refused")
        << false << QByteArray("goldcoins\n") << QByteArray("goldcoins") << 2;
    const QByteArray four = "GOLDCOINS\nGOLDCOINS\nTREASURES\nTREASURES\n";
    QTest::newRow("--set-passwords, the first") << true << four << QByteArray("GOLDCOINS") << 0;
    QTest::newRow("--set-passwords, the second") << true << four << QByteArray("TREASURES") << 0;
    QTest::newRow("--set-passwords, refused as typed differently")
        << true << QByteArray("GOLDCOINS\nGOLDCOINZ\n") << QByteArray("GOLDCOINZ") << 2;
}

// The passwords that --hash-password and --set-passwords read are wiped
// once used, as the check's copy is (not seen under AddressSanitizer).
void PasswordCheckTest::passwordsReadAreWipedBeforeTheyAreFreed()
{
    QFETCH(bool, setPasswords);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, secret);
    QFETCH(int, status);
    const QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("coingrab.ini")));
    const int ended = runWatched(input, secret, [&] {
        return setPasswords ? runSetPasswords(path, false) : runHashPassword();
    });
    QVERIFY2(ended != FreedUnwiped, "a block freed by the command still held a password read");
    QCOMPARE(ended, status);
}

void PasswordCheckTest::firstPasswordWinsWhenBothHoldIt()
{
    const Settings same{PasswordHash::make("SAMESECRT"), PasswordHash::make("SAMESECRT")};
    QCOMPARE(PasswordCheck(same, QStringLiteral("SAMESECRT")), CheckResult::FirstPassword);
}

void PasswordCheckTest::loneSurrogateIsNotTheReplacementCharacter()
{
    // Encoded to UTF-8, a lone surrogate would turn into U+FFFD and match
    // a password that ends in U+FFFD, though the code units differ.
    const Settings settings{PasswordHash::make("GOLDCOINS\xEF\xBF\xBD"), PasswordHash::make("TREASURES")};
    QCOMPARE(PasswordCheck(settings, TestPassword1 + QChar(0xFFFD)), CheckResult::FirstPassword);
    QCOMPARE(PasswordCheck(settings, TestPassword1 + QChar(0xD800)), CheckResult::NoMatch);
}

void PasswordCheckTest::verifiesAtTheHashOwnCost_data()
{
    QTest::addColumn<QString>("hash");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("verifies");
    QTest::newRow("64 KiB, 3 passes")
        << QString::fromStdString(Goldcoins64KiB3Passes) << TestPassword1 << true;
    QTest::newRow("64 KiB, 3 passes, one letter off")
        << QString::fromStdString(Goldcoins64KiB3Passes) << QStringLiteral("GOLDCOINT") << false;
    QTest::newRow("8 KiB, 1 pass") << QString::fromStdString(Treasures8KiB1Pass) << TestPassword2 << true;
}

void PasswordCheckTest::verifiesAtTheHashOwnCost()
{
    QFETCH(QString, hash);
    QFETCH(QString, password);
    QFETCH(bool, verifies);
    const std::optional<PasswordHash> parsed = PasswordHash::parse(hash.toStdString());
    QVERIFY(parsed);
    QCOMPARE(parsed->verifies(password.toStdString()), verifies);
}

void PasswordCheckTest::failedHashIsNoWrongPassword_data()
{
    QTest::addColumn<bool>("firstFails"); // else the second, on the other thread
    QTest::newRow("first hash") << true;
    QTest::newRow("second hash") << false;
}

void PasswordCheckTest::failedHashIsNoWrongPassword()
{
    if (AddressSanitizerBuild)
        QSKIP("AddressSanitizer cannot run with its address space limited");
    QFETCH(bool, firstFails);
    const PasswordHash large = PasswordHash::parse(Password1HashAt1GiB).value();
    const Settings settings = firstFails ? Settings{large, testSettings().Password2}
                                         : Settings{testSettings().Password1, large};
    QString failure;
    {
        // Room for the other hash's 19 MiB and a thread, not for 1 GiB.
        const AddressSpaceLimit limit(256 << 20);
        QVERIFY(limit.isSet());
        try {
            PasswordCheck(settings, TestPassword1);
        } catch (const PasswordCheckFailure &error) {
            failure = QString::fromLocal8Bit(error.what());
        }
    }
    QCOMPARE(failure, QStringLiteral("not enough memory"));

    // The same answer without waiting for it, from the derivations' threads.
    std::optional<CheckAnswer> answer;
    {
        const AddressSpaceLimit limit(256 << 20);
        QVERIFY(limit.isSet());
        const PasswordChecking check(settings, TestPassword1);
        connect(&check, &PasswordChecking::answered, this, [&](const CheckAnswer &given) { answer = given; });
        QTRY_VERIFY(answer);
    }
    QCOMPARE(answer->failure.value_or("checked"), "not enough memory");
}

namespace {

// How many threads this process has.
int threadCount()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("Threads:"))
            return line.mid(8).trimmed().toInt();
    return -1;
}

} // namespace

void PasswordCheckTest::answerComesOnTheWindowThread_data()
{
    check_data();
}

// The check that does not wait answers as PasswordCheck does, once, on the
// thread that waits for it, from its event loop; every copy of the text
// is wiped before it is freed, on whichever thread.
void PasswordCheckTest::answerComesOnTheWindowThread()
{
    QFETCH(QString, text);
    QFETCH(CheckResult, expected);
    const Settings &settings = testSettings();
    QByteArray typed = text.toUtf8();
    std::vector<std::pair<QThread *, CheckAnswer>> answers;
    {
        const FreeWatch watch(typed);
        QObject receiver;
        const auto *check = new PasswordChecking(settings, text, &receiver);
        connect(
            check, &PasswordChecking::answered, &receiver,
            [&](const CheckAnswer &answer) { answers.emplace_back(QThread::currentThread(), answer); },
            Qt::DirectConnection);
        QVERIFY(answers.empty());
        QTRY_COMPARE(answers.size(), size_t(1));
        QCoreApplication::processEvents();
    }
    QVERIFY2(!freedUnwiped, "a block freed by the check still held the typed text");
    std::memset(typed.data(), 0, size_t(typed.size()));
    QCOMPARE(answers.size(), size_t(1));
    QCOMPARE(answers.front().first, QThread::currentThread());
    QCOMPARE(answers.front().second.failure, std::nullopt);
    QCOMPARE(answers.front().second.result, expected);
}

// A check whose receiver goes while it runs, as when its window is closed:
// nothing waits for the derivations, which end on their own without
// touching what is gone (the receiver, the settings) and answer no one.
void PasswordCheckTest::abandonedCheckTouchesNothingFreed()
{
    const int before = threadCount();
    auto settings = std::make_unique<Settings>(testSettings(HashCost::Costly));
    auto receiver = std::make_unique<QObject>();
    bool answered = false;
    const auto *check = new PasswordChecking(*settings, TestPassword1, receiver.get());
    connect(check, &PasswordChecking::answered, this, [&] { answered = true; });
    // Both derivations run on threads of their own (the first starts the
    // second's), and still run once the check has gone.
    QTRY_COMPARE(threadCount(), before + 2);
    receiver.reset();
    settings.reset();
    QCOMPARE(threadCount(), before + 2);
    QTRY_COMPARE_WITH_TIMEOUT(threadCount(), before, 60000);
    QCoreApplication::processEvents();
    QVERIFY(!answered);
}

QTEST_GUILESS_MAIN(PasswordCheckTest)
#include "tst_passwordcheck.moc"
