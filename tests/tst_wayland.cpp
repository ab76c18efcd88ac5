// SPDX-License-Identifier: MIT
// The real program as a native Wayland client of a headless sway of the
// test's own, played by keyboard alone as a person could. Screenshots of
// the whole screen are saved in SCREENSHOT_DIR.
#include "shell/ProgramInfo.h"
#include "tests/support/CoinPiles.h"
#include "tests/support/Compositor.h"
#include "tests/support/DisplayWaits.h"
#include "tests/support/Sanitizers.h"
#include "tests/support/TestSettings.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

const QString PasswordWindow = QStringLiteral("Password");
const QString GameWindow = QStringLiteral("Form1");
const QString MessageBox = QStringLiteral("Coin Grab");
const QString ChoosePasswords = QStringLiteral("Choose the passwords");

// The game window's buttons in its tab order: the three Grab buttons, then Spin.
constexpr int SpinButton = 3;
constexpr int ButtonCount = 4;

QStringList keys(std::initializer_list<const char *> names)
{
    QStringList arguments;
    for (const char *name : names)
        arguments << QStringLiteral("-k") << QString::fromLatin1(name);
    return arguments;
}

// Back from "Check" into the password box, its text replaced by `password`,
// and on to "Check" again, which the space bar presses.
QStringList retype(const QString &password)
{
    return QStringList{QStringLiteral("-M"), QStringLiteral("shift")} + keys({"Tab"})
        + QStringList{QStringLiteral("-m"),   QStringLiteral("shift"),
                      QStringLiteral("-M"),   QStringLiteral("ctrl"),
                      QStringLiteral("a"),    QStringLiteral("-m"),
                      QStringLiteral("ctrl"), password}
    + keys({"Tab", "space"});
}

// The program's stderr, less what Qt says of its own doings: Qt 6.8 each
// time wtype attaches a keyboard, which sway announces before its keymap
// comes; and Qt 6.4.2, now and then, when a window goes while Qt's
// Wayland frame thread still holds its lock (Qt's race, mended in 6.4.3).
QByteArray withoutQtNotices(const QByteArray &errors)
{
    QByteArrayList lines = errors.split('\n');
    lines.removeIf([](const QByteArray &line) {
        return line.isEmpty() || line.startsWith("qt.qpa.wayland: unknown keymap format")
            || (QT_VERSION < QT_VERSION_CHECK(6, 4, 3) && line == "QMutex: destroying locked mutex");
    });
    return lines.join('\n');
}

} // namespace

class WaylandTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void playsTheWholeGameByKeyboard();
    void closeRequestEndsProgram_data();
    void closeRequestEndsProgram();
    void firstStartChoosesThePasswordsByKeyboard();
    void everyWindowCarriesTheDesktopId_data();
    void everyWindowCarriesTheDesktopId();

private:
    // Starts the program with the test's settings, or, given a home,
    // without --config for that account, as on a first start.
    bool start(const QString &home = {});
    bool isProgramRunning();
    int waitForEnd();
    void save(const QImage &image, const QString &name);
    // Types the password into the password window, which has the focus in
    // its box, and presses "Check".
    bool enterPassword(const QString &password);
    // wtype arguments that take the game window's focus along its tab order
    // to `button` and press it with the space bar.
    QStringList pressButton(int button);
    // Spins and grabs in the game window, whose client area is `window`,
    // until the win box shows; winBox is that box.
    void playUntilWon(const QRect &window, std::optional<ShownWindow> &winBox);
    // Sends a close request to `blocked` while a box blocks it, which must
    // change nothing: the program runs on, both windows stay, and the
    // screen stays as `before`. The screen after is saved as `screenshot`.
    void requestCloseBehindBox(const QString &blocked, const QImage &before, const QString &screenshot);

    std::unique_ptr<Compositor> m_sway;
    QTemporaryDir m_dir;
    QString m_settings;
    QProcess m_program;
    int m_focusedButton = 0;
};

void WaylandTest::initTestCase()
{
    m_sway = std::make_unique<Compositor>();
    if (!m_sway->isRunning())
        QSKIP(qPrintable(QStringLiteral("no headless sway to run in: ") + m_sway->error()));
    QVERIFY(QDir().mkpath(QStringLiteral(SCREENSHOT_DIR)));
    m_settings = m_dir.filePath(QStringLiteral("coingrab.ini"));
    QVERIFY(writeSettingsFile(m_settings));
}

void WaylandTest::cleanup()
{
    if (m_program.state() != QProcess::NotRunning) {
        if (QTest::currentTestFailed())
            qWarning("coingrab was still running, with these windows shown: %s",
                     qPrintable(m_sway->titles().join(u',')));
        m_program.kill();
        m_program.waitForFinished();
    }
    if (QTest::currentTestFailed())
        qWarning("coingrab wrote on stderr:\n%s", m_program.readAllStandardError().constData());
    QVERIFY(m_sway->waitUntilGone(PasswordWindow) && m_sway->waitUntilGone(GameWindow)
            && m_sway->waitUntilGone(MessageBox));
}

bool WaylandTest::start(const QString &home)
{
    QProcessEnvironment environment = m_sway->clientEnvironment();
    if (!home.isEmpty()) {
        environment.insert(QStringLiteral("HOME"), home);
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), QString());
        environment.insert(QStringLiteral("XDG_CONFIG_DIRS"), home + QStringLiteral("/etc"));
    }
    // Under the sanitizers, Qt's Wayland plugin and Mesa's EGL driver leave
    // allocations at exit that no suppression can name, the driver being
    // unloaded by then. The X11 test checks the program's own leaks.
    if (AddressSanitizerBuild)
        environment.insert(QStringLiteral("ASAN_OPTIONS"),
                           environment.value(QStringLiteral("ASAN_OPTIONS"))
                               + QStringLiteral(":detect_leaks=0"));
    m_program.setProcessEnvironment(environment);
    Compositor::endWithTest(m_program);
    m_program.start(QStringLiteral(COINGRAB_BINARY),
                    home.isEmpty() ? QStringList{QStringLiteral("--config"), m_settings} : QStringList());
    m_focusedButton = 0;
    return m_program.waitForStarted();
}

bool WaylandTest::isProgramRunning()
{
    m_program.waitForFinished(0);
    return m_program.state() == QProcess::Running;
}

int WaylandTest::waitForEnd()
{
    if (!m_program.waitForFinished(10000) || m_program.exitStatus() != QProcess::NormalExit)
        return -1;
    return m_program.exitCode();
}

void WaylandTest::save(const QImage &image, const QString &name)
{
    const QString path = QStringLiteral(SCREENSHOT_DIR "/wayland-") + name + QStringLiteral(".png");
    QVERIFY2(image.save(path), qPrintable(path));
}

// Typed once the compositor has given the window the keyboard and the
// window has drawn itself as the active one: keys typed before then go to
// no window, or to no control of it.
bool WaylandTest::enterPassword(const QString &password)
{
    const auto focused = waitFor(WindowWaitMs, [&] {
        const std::optional<ShownWindow> window = m_sway->findWindow(PasswordWindow);
        return window && window->focused;
    });
    if (!focused)
        return false;
    m_sway->settledScreen();
    return m_sway->wtype(QStringList{password} + keys({"Tab", "space"}));
}

QStringList WaylandTest::pressButton(int button)
{
    QStringList arguments;
    for (; m_focusedButton != button; m_focusedButton = (m_focusedButton + 1) % ButtonCount)
        arguments += keys({"Tab"});
    return arguments + keys({"space"});
}

void WaylandTest::playUntilWon(const QRect &window, std::optional<ShownWindow> &winBox)
{
    // Each round spins and grabs every pile still shown; a spin lets one
    // pile at most be taken, so only a round that starts with one pile
    // left can be won.
    PileWatch piles(window);
    for (int spins = 0; spins < 200 && !winBox; ++spins) {
        QStringList presses = pressButton(SpinButton);
        for (int pile = 0; pile < 3; ++pile)
            if (piles.isShown(pile))
                presses += pressButton(pile);
        QVERIFY(m_sway->wtype(presses));
        if (piles.left() == 1 && (winBox = m_sway->waitForWindow(MessageBox, 500)))
            break;
        QImage screen;
        winBox = piles.afterSpin(*m_sway, MessageBox, screen);
        if (QTest::currentTestFailed())
            return;
        if (!winBox && piles.tookOne())
            save(screen, QStringLiteral("game-window-%1-left").arg(piles.left()));
    }
}

void WaylandTest::requestCloseBehindBox(const QString &blocked, const QImage &before,
                                        const QString &screenshot)
{
    QVERIFY(m_sway->requestClose(blocked));
    const QImage after = m_sway->settledScreen();
    save(after, screenshot);
    QVERIFY2(isProgramRunning(), "a close request to the window behind the box ended the program");
    QCOMPARE(m_sway->titles(), (QStringList{MessageBox, blocked}));
    QVERIFY2(after == before, "a close request to the window behind the box changed the screen");
}

void WaylandTest::playsTheWholeGameByKeyboard()
{
    QVERIFY(start());
    QVERIFY2(m_sway->waitForWindow(PasswordWindow), qPrintable(m_sway->titles().join(u',')));
    // sway moves a window once it has given it a title bar: where it is,
    // is read once the screen has settled.
    save(m_sway->settledScreen(), QStringLiteral("password-window"));
    const auto form2 = m_sway->findWindow(PasswordWindow);
    QVERIFY(form2);
    QCOMPARE(form2->shell, QStringLiteral("xdg_shell"));
    QCOMPARE(form2->appId, QLatin1String(ProgramInfo::DesktopId));
    QCOMPARE(form2->clientArea.size(), QSize(650, 429));

    QVERIFY(enterPassword(QStringLiteral("WRONGPASS")));
    QVERIFY2(m_sway->waitForWindow(MessageBox), qPrintable(m_sway->titles().join(u',')));
    const QImage refused = m_sway->settledScreen();
    save(refused, QStringLiteral("wrong-password"));
    QCOMPARE(m_sway->titles(), (QStringList{MessageBox, PasswordWindow}));

    requestCloseBehindBox(PasswordWindow, refused, QStringLiteral("wrong-password-close-request"));
    if (QTest::currentTestFailed())
        return;
    const auto refusal = m_sway->findWindow(MessageBox);
    QVERIFY(refusal);

    QVERIFY(m_sway->wtype(keys({"Return"})));
    QVERIFY(m_sway->waitUntilGone(MessageBox));
    QVERIFY(isProgramRunning());
    QCOMPARE(m_sway->titles(), QStringList{PasswordWindow});

    // "Check" again after a person's pause, in which the program makes the
    // next box: the same box, in the same place. The pause is timed, as a
    // person's is: the box is made hidden, with no window of its own, and
    // shows nothing to wait for (the form2 test waits for it in the process).
    QTest::qWait(500);
    QVERIFY(m_sway->wtype(keys({"space"})));
    QVERIFY(m_sway->waitForWindow(MessageBox));
    const auto again = m_sway->findWindow(MessageBox);
    QVERIFY(again);
    QCOMPARE(again->frame, refusal->frame);
    QCOMPARE(again->clientArea, refusal->clientArea);
    QVERIFY(m_sway->wtype(keys({"Return"})));
    QVERIFY(m_sway->waitUntilGone(MessageBox));

    QVERIFY(m_sway->wtype(retype(TestPassword1)));
    QVERIFY2(m_sway->waitForWindow(GameWindow), qPrintable(m_sway->titles().join(u',')));
    QVERIFY(m_sway->waitUntilGone(PasswordWindow));
    const QImage game = m_sway->settledScreen();
    save(game, QStringLiteral("game-window"));
    const auto form1 = m_sway->findWindow(GameWindow);
    QVERIFY(form1);
    QCOMPARE(form1->shell, QStringLiteral("xdg_shell"));
    QCOMPARE(form1->clientArea.size(), QSize(657, 379));
    const QRect window = form1->clientArea;
    QCOMPARE(coinPilesShown(game, window), (PilesShown{true, true, true}));

    std::optional<ShownWindow> winBox;
    playUntilWon(window, winBox);
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(winBox, "no win after 200 spins");
    const QImage won = m_sway->settledScreen();
    save(won, QStringLiteral("win"));
    QCOMPARE(m_sway->titles(), (QStringList{MessageBox, GameWindow}));
    const auto gameAtWin = m_sway->findWindow(GameWindow);
    const auto box = m_sway->findWindow(MessageBox);
    QVERIFY(gameAtWin && box);
    QCOMPARE(gameAtWin->clientArea, window);
    QCOMPARE(coinPilesShown(won, window, box->frame), (PilesShown{false, false, false}));

    requestCloseBehindBox(GameWindow, won, QStringLiteral("win-close-request"));
    if (QTest::currentTestFailed())
        return;

    QVERIFY(m_sway->wtype(keys({"Return"})));
    QCOMPARE(waitForEnd(), 0);
    QVERIFY2(m_sway->titles().isEmpty(), qPrintable(m_sway->titles().join(u',')));
    const QByteArray errors = withoutQtNotices(m_program.readAllStandardError());
    QVERIFY2(errors.isEmpty(), errors.constData());
}

void WaylandTest::closeRequestEndsProgram_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<bool>("wrongPasswordFirst");
    QTest::newRow("password window") << PasswordWindow << false;
    QTest::newRow("password window after its box") << PasswordWindow << true;
    QTest::newRow("game window") << GameWindow << false;
}

// Once no box blocks it, a window closes as before.
void WaylandTest::closeRequestEndsProgram()
{
    QFETCH(QString, window);
    QFETCH(bool, wrongPasswordFirst);
    QVERIFY(start());
    if (wrongPasswordFirst) {
        QVERIFY(enterPassword(QStringLiteral("WRONGPASS")));
        QVERIFY(m_sway->waitForWindow(MessageBox));
        QVERIFY(m_sway->wtype(keys({"Return"})));
        QVERIFY(m_sway->waitUntilGone(MessageBox));
    }
    if (window == GameWindow)
        QVERIFY(enterPassword(TestPassword2));
    QVERIFY2(m_sway->waitForWindow(window), qPrintable(m_sway->titles().join(u',')));
    QVERIFY(m_sway->requestClose(window));
    QCOMPARE(waitForEnd(), 0);
    QVERIFY2(m_sway->titles().isEmpty(), qPrintable(m_sway->titles().join(u',')));
}

// From an empty home, the window that chooses the passwords comes first,
// a native window of its own, and leads by keyboard to the game.
void WaylandTest::firstStartChoosesThePasswordsByKeyboard()
{
    QTemporaryDir home;
    QVERIFY(start(home.path()));
    QVERIFY2(m_sway->waitForWindow(ChoosePasswords), qPrintable(m_sway->titles().join(u',')));
    save(m_sway->settledScreen(), QStringLiteral("first-start"));
    const auto form3 = m_sway->findWindow(ChoosePasswords);
    QVERIFY(form3);
    QCOMPARE(form3->shell, QStringLiteral("xdg_shell"));
    QCOMPARE(m_sway->titles(), QStringList{ChoosePasswords});

    QVERIFY(m_sway->wtype(QStringList{TestPassword1} + keys({"Tab"}) + QStringList{TestPassword1}
                          + keys({"Tab"}) + QStringList{TestPassword2} + keys({"Tab"})
                          + QStringList{TestPassword2} + keys({"Return"})));
    QVERIFY2(m_sway->waitForWindow(PasswordWindow), qPrintable(m_sway->titles().join(u',')));
    QVERIFY(m_sway->waitUntilGone(ChoosePasswords));
    const Settings settings = loadSettings(
        QFile::encodeName(home.filePath(QStringLiteral(".config/coingrab/coingrab.ini"))));
    QVERIFY(settings.Password2.verifies(TestPassword2.toStdString()));

    QVERIFY(enterPassword(TestPassword1));
    QVERIFY2(m_sway->waitForWindow(GameWindow), qPrintable(m_sway->titles().join(u',')));
    QVERIFY(m_sway->requestClose(GameWindow));
    QCOMPARE(waitForEnd(), 0);
    const QByteArray errors = withoutQtNotices(m_program.readAllStandardError());
    QVERIFY2(errors.isEmpty(), errors.constData());
}

void WaylandTest::everyWindowCarriesTheDesktopId_data()
{
    QTest::addColumn<QString>("window");
    QTest::newRow("password window") << PasswordWindow;
    QTest::newRow("message box") << MessageBox;
    QTest::newRow("game window") << GameWindow;
    QTest::newRow("Choose the passwords") << ChoosePasswords;
}

// A Wayland desktop finds a window's menu entry, name and icon by its
// app_id, the desktop file's name: without it the window is an unknown
// program of its own.
void WaylandTest::everyWindowCarriesTheDesktopId()
{
    QFETCH(QString, window);
    QTemporaryDir home;
    QVERIFY(start(window == ChoosePasswords ? home.path() : QString()));
    if (window == MessageBox)
        QVERIFY(enterPassword(QStringLiteral("WRONGPASS")));
    else if (window == GameWindow)
        QVERIFY(enterPassword(TestPassword1));
    const auto shown = m_sway->waitForWindow(window);
    QVERIFY2(shown, qPrintable(m_sway->titles().join(u',')));
    QCOMPARE(shown->shell, QStringLiteral("xdg_shell"));
    QCOMPARE(shown->appId, QLatin1String(ProgramInfo::DesktopId));
}

QTEST_GUILESS_MAIN(WaylandTest)
#include "tst_wayland.moc"
