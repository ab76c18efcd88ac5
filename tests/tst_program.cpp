// SPDX-License-Identifier: MIT
// The real program in an X server of its own, driven as a person would
// with xdotool. Screenshots are saved in SCREENSHOT_DIR. With
// COINGRAB_WINDOW_MANAGER=openbox, the same again under openbox, whose
// frames, title bars and close boxes are tried too; its screenshots then
// go to SCREENSHOT_DIR/openbox and show the frames.
#include "tests/support/Contrast.h"
#include "tests/support/DisplayWaits.h"
#include "tests/support/MouseGame.h"
#include "tests/support/Sanitizers.h"
#include "tests/support/TestSettings.h"
#include "tests/support/XServer.h"

#include <QColor>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QPainter>
#include <QProcess>
#include <QStyle>
#include <QStyleFactory>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <memory>
#include <set>
#include <vector>

// Last, and None undone: Xlib makes it a macro, and here it is also
// XServer's lack of a window manager.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>
#include <X11/keysym.h>
#undef None

class ProgramTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void wrongPasswordThenFirstOpensGameWindow();
    void closingPasswordWindowEndsProgram();
    void secondPasswordOpensGameWindowToo();
    void playsTheWholeGame();
    void staysSharpAtTwiceTheScale();
    void badSettingsStopBeforeAnyWindow_data();
    void badSettingsStopBeforeAnyWindow();
    void checkWithoutMemoryEndsTheProgram();
    void messageBoxKeepsItsSizeInItsFrame();
    void revealedPasswordIsNeverCopied();
    void noHangWhenThreadsCannotBeCreated_data();
    void noHangWhenThreadsCannotBeCreated();
    void longPasteKeepsItsStart();
    void closedStandardStreamIsHeld_data();
    void closedStandardStreamIsHeld();
    void firstStartChoosesThePasswords();
    void firstStartWindowGrowsWithTheScale();
    void firstStartSaysWhyItCannotSave();
    void firstStartCancelledWritesNothing_data();
    void firstStartCancelledWritesNothing();
    void firstStartNeverReplacesAFile_data();
    void firstStartNeverReplacesAFile();
    void everyWindowCarriesTheDesktopFileClass_data();
    void everyWindowCarriesTheDesktopFileClass();
    void destroyedWindowEndsTheProgram_data();
    void destroyedWindowEndsTheProgram();
    void windowAnswersWhileChecking_data();
    void windowAnswersWhileChecking();
    void closeWhileCheckingEndsTheProgram_data();
    void closeWhileCheckingEndsTheProgram();
    void gameWindowDrawsItsFocusAfterAKey_data();
    void gameWindowDrawsItsFocusAfterAKey();
    void focusStandsOutOnEachPalette_data();
    void focusStandsOutOnEachPalette();

private:
    // wrapper: a command that runs the program, as {"prlimit", ..., "--"};
    // an empty settingsPath: no --config.
    bool start(const QString &settingsPath, const QStringList &extraEnvironment = {},
               const QStringList &wrapper = {});
    // Starts the program without --config for an account whose home is
    // `home`, with no settings under $XDG_CONFIG_DIRS unless `home/etc` has them.
    bool startAt(const QString &home, const QStringList &extraEnvironment = {});
    int waitForEnd();
    // scale: the window's scale factor, which moves its controls.
    XWindowId enterPassword(const QString &password, int scale = 1);
    // Starts the program with settings whose hashes cost what `costly`
    // says and types `typed` into its box, but does not check it: the
    // password window, or 0.
    XWindowId typeForACheck(bool costly, const QString &typed);
    // Starts the program and brings it to show `window`, by its title: the
    // password window, a wrong password's box, the game window, or (from
    // an empty `home`) "Choose the passwords". That window, or 0.
    XWindowId showWindow(const QString &window, const QString &home);
    void save(const QImage &image, const QString &name, const QRect &area = {});
    // The window with its frame, if it has one.
    QRect framed(XWindowId window) const { return m_x->geometry(window) + m_x->frameExtents(window); }
    // Closes the window as its user would: with the close box of its frame
    // under a window manager, else with the close request one would send.
    void closeWindow(XWindowId window);
    // Closes `blocked`, titled `title`, while the message box `box` blocks
    // it, which must change nothing: the program runs on, both windows stay.
    void closeBehindBox(XWindowId blocked, const QString &title, XWindowId box);
    // What `xclip -o` gives for a selection such as "primary" or "clipboard".
    QByteArray selection(const QString &name) const;
    bool setSelection(const QString &name, const QByteArray &text) const;

    std::unique_ptr<XServer> m_x;
    QString m_screenshots;
    QTemporaryDir m_dir;
    QString m_settings;
    QProcess m_program;
};

void ProgramTest::initTestCase()
{
    const bool openbox = qEnvironmentVariable("COINGRAB_WINDOW_MANAGER") == u"openbox";
    const auto windowManager = openbox ? XServer::WindowManager::Openbox : XServer::WindowManager::None;
    if (const QString missing = XServer::missing(windowManager, {QStringLiteral("xclip")});
        !missing.isEmpty())
        QSKIP(qPrintable(missing));
    m_x = std::make_unique<XServer>(windowManager);
    QVERIFY2(m_x->isRunning(), qPrintable(m_x->error()));
    m_screenshots = QStringLiteral(SCREENSHOT_DIR) + (openbox ? QStringLiteral("/openbox") : QString());
    QVERIFY(QDir().mkpath(m_screenshots));
    m_settings = m_dir.filePath(QStringLiteral("coingrab.ini"));
    QVERIFY(writeSettingsFile(m_settings));
}

void ProgramTest::cleanup()
{
    if (m_program.state() != QProcess::NotRunning) {
        m_program.kill();
        m_program.waitForFinished();
    }
    if (QTest::currentTestFailed())
        qWarning("coingrab wrote on stderr:\n%s", m_program.readAllStandardError().constData());
    m_program.setChildProcessModifier({});
}

bool ProgramTest::start(const QString &settingsPath, const QStringList &extraEnvironment,
                        const QStringList &wrapper)
{
    QProcessEnvironment environment = m_x->clientEnvironment();
    for (const QString &variable : extraEnvironment)
        environment.insert(variable.section(u'=', 0, 0), variable.section(u'=', 1));
    m_program.setProcessEnvironment(environment);
    QStringList command = wrapper + QStringList{QStringLiteral(COINGRAB_BINARY)};
    if (!settingsPath.isEmpty())
        command += {QStringLiteral("--config"), settingsPath};
    m_program.start(command.first(), command.mid(1));
    return m_program.waitForStarted();
}

bool ProgramTest::startAt(const QString &home, const QStringList &extraEnvironment)
{
    return start({},
                 QStringList{QStringLiteral("HOME=") + home, QStringLiteral("XDG_CONFIG_HOME="),
                             QStringLiteral("XDG_CONFIG_DIRS=") + home + QStringLiteral("/etc")}
                     + extraEnvironment);
}

int ProgramTest::waitForEnd()
{
    if (!m_program.waitForFinished(10000) || m_program.exitStatus() != QProcess::NormalExit)
        return -1;
    return m_program.exitCode();
}

void ProgramTest::save(const QImage &image, const QString &name, const QRect &area)
{
    const QString path = m_screenshots + u'/' + name + QStringLiteral(".png");
    QVERIFY2((area.isNull() ? image : image.copy(area)).save(path), qPrintable(path));
}

void ProgramTest::closeWindow(XWindowId window)
{
    // Once the frame has been drawn where it now is.
    if (m_x->hasWindowManager())
        QVERIFY(!m_x->settledScreen().isNull() && m_x->clickTitleButton(window, XServer::TitleButton::Close));
    else
        m_x->requestClose(window);
}

void ProgramTest::closeBehindBox(XWindowId blocked, const QString &title, XWindowId box)
{
    closeWindow(blocked);
    // Nothing is to change, so there is nothing to wait for: the time is
    // what the program would take to close the window or end.
    QTest::qWait(300);
    QCOMPARE(m_program.state(), QProcess::Running);
    QVERIFY(m_x->findWindow(title));
    QCOMPARE(m_x->findWindow(QStringLiteral("Coin Grab")), box);
}

QByteArray ProgramTest::selection(const QString &name) const
{
    QProcess xclip;
    xclip.setProcessEnvironment(m_x->clientEnvironment());
    xclip.start(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"), name});
    xclip.waitForFinished(10000);
    return xclip.readAllStandardOutput();
}

bool ProgramTest::setSelection(const QString &name, const QByteArray &text) const
{
    // xclip stays in the background to hand the text out, until the X
    // server ends or another program takes the selection.
    QProcess xclip;
    xclip.setProcessEnvironment(m_x->clientEnvironment());
    xclip.setStandardOutputFile(QProcess::nullDevice());
    xclip.setStandardErrorFile(QProcess::nullDevice());
    xclip.start(QStringLiteral("xclip"), {QStringLiteral("-i"), QStringLiteral("-selection"), name});
    xclip.write(text);
    xclip.closeWriteChannel();
    if (!xclip.waitForFinished(10000) || xclip.exitCode() != 0)
        return false;
    // The xclip that hands the text out takes the selection only after the
    // one started here has ended.
    return waitFor(5000, [&] { return selection(name) == text; });
}

XWindowId ProgramTest::enterPassword(const QString &password, int scale)
{
    const XWindowId form2 = m_x->waitForWindow(QStringLiteral("Password"));
    if (!form2)
        return 0;
    // Into the box (a click on "Check" leaves the focus on the button),
    // then replace whatever it holds.
    m_x->click(form2, PasswordBox * scale);
    m_x->pressKey(form2, QStringLiteral("ctrl+a"));
    m_x->type(form2, password);
    m_x->click(form2, CheckButton * scale);
    return form2;
}

XWindowId ProgramTest::typeForACheck(bool costly, const QString &typed)
{
    const QString settings = m_dir.filePath(QStringLiteral("checking.ini"));
    if (!writeSettingsFile(settings, testSettings(costly ? HashCost::Costly : HashCost::Program))
        || !start(settings))
        return 0;
    const XWindowId form2 = m_x->waitForWindow(QStringLiteral("Password"));
    if (!form2 || !m_x->click(form2, PasswordBox) || !m_x->type(form2, typed))
        return 0;
    return form2;
}

void ProgramTest::wrongPasswordThenFirstOpensGameWindow()
{
    QVERIFY(start(m_settings));
    const XWindowId form2 = m_x->waitForWindow(QStringLiteral("Password"));
    QVERIFY(form2);
    QCOMPARE(m_x->geometry(form2).size(), QSize(650, 429));
    // Under a window manager, inside a frame of its own.
    QCOMPARE(m_x->frameExtents(form2).isNull(), !m_x->hasWindowManager());
    QTRY_VERIFY(m_x->hasIcon(form2));
    save(m_x->settledScreen(), QStringLiteral("password-window"), framed(form2));

    QVERIFY(enterPassword(QStringLiteral("WRONGPASS")));
    const XWindowId box = m_x->waitForWindow(QStringLiteral("Coin Grab"));
    QVERIFY2(box, qPrintable(m_x->shownWindows().join(u',')));
    save(m_x->settledScreen(), QStringLiteral("wrong-password"), framed(form2) | framed(box));
    closeBehindBox(form2, QStringLiteral("Password"), box);
    if (QTest::currentTestFailed())
        return;
    const QRect boxPlace = m_x->geometry(box);
    QVERIFY(m_x->pressKey(box, QStringLiteral("Return")));
    QTRY_VERIFY(!m_x->findWindow(QStringLiteral("Coin Grab")));
    QVERIFY(m_x->findWindow(QStringLiteral("Password")));

    // After a person's pause, in which the program makes the next box:
    // the same box again, in the same place. The pause is timed, as a
    // person's is: the box is made hidden, with no window of its own, and
    // shows nothing to wait for (the form2 test waits for it in the process).
    QTest::qWait(500);
    QVERIFY(enterPassword(QStringLiteral("WRONGPASS")));
    const XWindowId again = m_x->waitForWindow(QStringLiteral("Coin Grab"));
    QVERIFY(again);
    QCOMPARE(m_x->geometry(again), boxPlace);
    QVERIFY(m_x->pressKey(again, QStringLiteral("Return")));
    QTRY_VERIFY(!m_x->findWindow(QStringLiteral("Coin Grab")));

    enterPassword(QStringLiteral("GOLDCOINS"));
    const XWindowId form1 = m_x->waitForWindow(QStringLiteral("Form1"));
    QVERIFY2(form1, qPrintable(m_x->shownWindows().join(u',')));
    QCOMPARE(m_x->geometry(form1).size(), QSize(657, 379));
    QVERIFY(m_x->hasIcon(form1));
    QTRY_VERIFY(!m_x->findWindow(QStringLiteral("Password")));
    save(m_x->settledScreen(), QStringLiteral("game-window"), framed(form1));

    closeWindow(form1);
    QCOMPARE(waitForEnd(), 0);
    QVERIFY(m_x->shownWindows().isEmpty());
}

void ProgramTest::closingPasswordWindowEndsProgram()
{
    QVERIFY(start(m_settings));
    const XWindowId form2 = m_x->waitForWindow(QStringLiteral("Password"));
    QVERIFY(form2);
    closeWindow(form2);
    QCOMPARE(waitForEnd(), 0);
    QVERIFY(m_x->shownWindows().isEmpty());
}

void ProgramTest::secondPasswordOpensGameWindowToo()
{
    QVERIFY(start(m_settings));
    QVERIFY(enterPassword(QStringLiteral("TREASURES")));
    const XWindowId form1 = m_x->waitForWindow(QStringLiteral("Form1"));
    QVERIFY(form1);
    QTRY_VERIFY(!m_x->findWindow(QStringLiteral("Password")));
    m_x->requestClose(form1);
    QCOMPARE(waitForEnd(), 0);
}

void ProgramTest::playsTheWholeGame()
{
    QVERIFY(start(m_settings));
    QVERIFY(enterPassword(QStringLiteral("GOLDCOINS")));
    const XWindowId form1 = m_x->waitForWindow(QStringLiteral("Form1"));
    QVERIFY(form1);
    const QRect window = m_x->geometry(form1);
    QCOMPARE(coinPilesShown(m_x->settledScreen(), window), (PilesShown{true, true, true}));

    // "Spin" changes no pixel: compare two spins with the pointer and the
    // focus already on the button.
    QVERIFY(m_x->click(form1, SpinButton));
    const QImage afterFirstSpin = m_x->settledScreen().copy(window);
    QVERIFY(m_x->click(form1, SpinButton));
    QVERIFY(m_x->settledScreen().copy(window) == afterFirstSpin);

    int taken = 0;
    const XWindowId winBox = playToTheWin(*m_x, form1, false, [&](const QImage &screen, int) {
        save(screen, QStringLiteral("game-window-%1-left").arg(3 - ++taken), window);
    });
    QVERIFY(winBox);
    const QImage won = m_x->settledScreen();
    save(won, QStringLiteral("win"), framed(form1) | framed(winBox));
    QCOMPARE(coinPilesShown(won, window, framed(winBox)), (PilesShown{false, false, false}));
    // Wide enough for its caption, and in the way of closing the game window.
    QCOMPARE_GE(m_x->geometry(winBox).width(), 240);
    closeBehindBox(form1, QStringLiteral("Form1"), winBox);
    if (QTest::currentTestFailed())
        return;

    QVERIFY(m_x->pressKey(winBox, QStringLiteral("Return")));
    QCOMPARE(waitForEnd(), 0);
    QVERIFY2(m_x->shownWindows().isEmpty(), qPrintable(m_x->shownWindows().join(u',')));
}

// Pixels of `image` that differ clearly from `expected`, as a fraction.
double differingShare(const QImage &image, const QImage &expected)
{
    int differing = 0;
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x) {
            const QColor a = image.pixelColor(x, y);
            const QColor b = expected.pixelColor(x, y);
            differing += std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                                   std::abs(a.blue() - b.blue())})
                > 32;
        }
    return double(differing) / (expected.width() * expected.height());
}

// The coin picture drawn straight from the vector at `size` device pixels.
QImage coinsAt(const QSize &size, QRgb background)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(background);
    QSvgRenderer picture(QStringLiteral(COINGRAB_SOURCE_DIR "/assets/coins.svg"));
    picture.setAspectRatioMode(Qt::IgnoreAspectRatio);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    picture.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return image;
}

void ProgramTest::staysSharpAtTwiceTheScale()
{
    QVERIFY(start(m_settings, {QStringLiteral("QT_SCALE_FACTOR=2")}));
    const XWindowId form2 = m_x->waitForWindow(QStringLiteral("Password"));
    QVERIFY(form2);
    QCOMPARE(m_x->geometry(form2).size(), QSize(1300, 858));
    save(m_x->settledScreen(), QStringLiteral("password-window-2x"), m_x->geometry(form2));
    QVERIFY(enterPassword(QStringLiteral("GOLDCOINS"), 2));
    const XWindowId form1 = m_x->waitForWindow(QStringLiteral("Form1"));
    QVERIFY(form1);
    const QRect window = m_x->geometry(form1);
    QCOMPARE(window.size(), QSize(1314, 758));
    const QImage screen = m_x->settledScreen();
    save(screen, QStringLiteral("game-window-2x"), window);

    // Each frame is drawn from the vector at twice the pixels, not a
    // one-scale picture blown up: a blown-up one differs at every edge.
    const QRgb background = screen.pixel(window.topLeft() + QPoint(10, 10));
    for (const QRect &frame : PictureFrames) {
        const QRect onScreen(window.topLeft() + frame.topLeft() * 2, frame.size() * 2);
        // Clear of the neighbours' one-pixel overlaps and the buttons below.
        const QRect inside(QPoint(4, 4), onScreen.size() - QSize(8, 16));
        const QImage drawn = screen.copy(onScreen).copy(inside);
        const QImage sharp = coinsAt(onScreen.size(), background).copy(inside);
        const QImage blownUp = coinsAt(frame.size(), background)
                                   .scaled(onScreen.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                   .copy(inside);
        QVERIFY2(differingShare(blownUp, sharp) > 0.03, "the check cannot tell blurred from sharp");
        QVERIFY2(differingShare(drawn, sharp) < 0.01,
                 qPrintable(QString::number(differingShare(drawn, sharp))));
    }
    m_x->requestClose(form1);
    QCOMPARE(waitForEnd(), 0);
}

void ProgramTest::badSettingsStopBeforeAnyWindow_data()
{
    QTest::addColumn<QString>("name"); // the file --config names, in the test's folder
    QTest::addColumn<QByteArray>("content"); // null: no file at all
    QTest::addColumn<QByteArray>("problem");
    QTest::newRow("plain passwords") << QStringLiteral("plain.ini")
                                     << QByteArray("Password1 = GOLDCOINS\nPassword2 = TREASURES\n")
                                     << QByteArray("Password1 is not an argon2id password hash");
    // No first start: "Choose the passwords" would save another file.
    QTest::newRow("not there") << QStringLiteral("missing.ini") << QByteArray()
                               << QByteArray("No such file or directory");
}

void ProgramTest::badSettingsStopBeforeAnyWindow()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, problem);
    const QString bad = m_dir.filePath(name);
    if (!content.isNull())
        QVERIFY(writeSettingsFile(bad, content));

    QVERIFY(start(bad));
    const XWindowId box = m_x->waitForWindow(QStringLiteral("Coin Grab"));
    QVERIFY2(box, qPrintable(m_x->shownWindows().join(u',')));
    QCOMPARE(m_x->shownWindows(), QStringList{QStringLiteral("Coin Grab")});
    save(m_x->settledScreen(), QStringLiteral("bad-settings-") + QFileInfo(name).baseName(),
         m_x->geometry(box));
    QVERIFY(m_x->pressKey(box, QStringLiteral("Return")));
    QCOMPARE(waitForEnd(), 78);
    const QByteArray err = m_program.readAllStandardError();
    QVERIFY2(err.contains(problem), err.constData());
    QVERIFY2(err.contains(bad.toUtf8()), err.constData());
    QVERIFY(!err.contains("GOLDCOINS") && !err.contains("TREASURES"));
    QCOMPARE(QFileInfo::exists(bad), !content.isNull());
}

// A hash that cannot be computed is not a wrong password: the right one,
// with too little memory to check it, ends the program with a failure.
void ProgramTest::checkWithoutMemoryEndsTheProgram()
{
    if (AddressSanitizerBuild)
        QSKIP("AddressSanitizer cannot start with its address space limited");
    const QString large = m_dir.filePath(QStringLiteral("large.ini"));
    QVERIFY(writeSettingsFile(large,
                              Settings{PasswordHash::parse(Password1HashAt1GiB).value(),
                                       testSettings().Password2}));

    QVERIFY(start(large, {},
                  {QStringLiteral("prlimit"), QStringLiteral("--as=900000000"), QStringLiteral("--")}));
    const XWindowId form2 = enterPassword(QStringLiteral("GOLDCOINS"));
    QVERIFY(form2);
    const XWindowId box = m_x->waitForWindow(QStringLiteral("Coin Grab"));
    QVERIFY2(box, qPrintable(m_x->shownWindows().join(u',')));
    save(m_x->settledScreen(), QStringLiteral("check-without-memory"), m_x->geometry(box));
    QVERIFY(!m_x->findWindow(QStringLiteral("Form1")));
    // A wrong password's box would leave the program running.
    QVERIFY(m_x->pressKey(box, QStringLiteral("Return")));
    QCOMPARE(waitForEnd(), 1);
    QVERIFY2(m_x->shownWindows().isEmpty(), qPrintable(m_x->shownWindows().join(u',')));
}

// openbox draws minimize and maximize buttons on every frame.
void ProgramTest::messageBoxKeepsItsSizeInItsFrame()
{
    if (!m_x->hasWindowManager())
        QSKIP("Needs a window manager: runs as the program_openbox test");
    QVERIFY(start(m_settings));
    const XWindowId form2 = enterPassword(QStringLiteral("WRONGPASS"));
    QVERIFY(form2);
    const XWindowId box = m_x->waitForWindow(QStringLiteral("Coin Grab"));
    QVERIFY(box);
    const QRect shown = m_x->geometry(box);
    const QStringList actions = m_x->allowedActions(box);
    QVERIFY2(actions.contains(u"CLOSE") && !actions.contains(u"RESIZE") && !actions.contains(u"MAXIMIZE_HORZ")
                 && !actions.contains(u"MAXIMIZE_VERT"),
             qPrintable(actions.join(u',')));
    save(m_x->settledScreen(), QStringLiteral("wrong-password-box"), framed(box));

    QVERIFY(m_x->clickTitleButton(box, XServer::TitleButton::Maximize));
    // The size is not to change, so there is nothing to wait for: the time
    // is what openbox and the program would take to resize it.
    QTest::qWait(300);
    QCOMPARE(m_x->geometry(box), shown);
    QVERIFY(m_x->clickTitleButton(box, XServer::TitleButton::Iconify));
    QTRY_VERIFY(m_x->isIconic(box));
    // Brought back, it is as it was, and still answers. A key sent the
    // moment the window manager gives the focus back can come before the
    // program has heard of it, so Return is pressed again until the box
    // goes; a box that never answers still fails.
    QVERIFY(m_x->pressKey(box, QStringLiteral("Return")));
    for (int press = 1; press < 10 && !m_x->waitUntilGone(QStringLiteral("Coin Grab"), 200); ++press)
        m_x->pressKey(box, QStringLiteral("Return"));
    QTRY_VERIFY(!m_x->findWindow(QStringLiteral("Coin Grab")));
    QCOMPARE(m_program.state(), QProcess::Running);
    QVERIFY(m_x->findWindow(QStringLiteral("Password")));
    closeWindow(form2);
    QCOMPARE(waitForEnd(), 0);
}

// Neither the clipboard nor the primary selection ever gets the password
// while it shows, from any key or a selection by mouse or keyboard; the
// text stays as it was, and pasting still works. Nor does the box take
// the primary selection from the program that has it, say a terminal
// with text selected, which would lose it.
void ProgramTest::revealedPasswordIsNeverCopied()
{
    QVERIFY(setSelection(QStringLiteral("clipboard"), "COINS"));
    QVERIFY(setSelection(QStringLiteral("primary"), "TERMINAL"));
    QVERIFY(start(m_settings));
    const XWindowId form2 = m_x->waitForWindow(QStringLiteral("Password"));
    QVERIFY(form2);
    QVERIFY(m_x->click(form2, PasswordBox));
    QVERIFY(m_x->type(form2, QStringLiteral("GOLD")));
    const auto nothingTaken = [&](const char *after) {
        QVERIFY2(selection(QStringLiteral("primary")) == "TERMINAL", after);
        QCOMPARE(selection(QStringLiteral("clipboard")), QByteArray("COINS"));
    };
    QVERIFY(m_x->pressKey(form2, QStringLiteral("ctrl+a")));
    nothingTaken("ctrl+a, masked");
    QVERIFY(m_x->click(form2, RevealToggle));
    const QPoint box = m_x->geometry(form2).topLeft() + PasswordBox;
    QVERIFY(m_x->pressKey(form2, QStringLiteral("ctrl+a")));
    nothingTaken("ctrl+a");
    save(m_x->settledScreen(), QStringLiteral("revealed-selected"), framed(form2));
    for (const char *key : {"ctrl+c", "ctrl+Insert", "ctrl+x", "shift+Delete"}) {
        QVERIFY(m_x->pressKey(form2, QString::fromLatin1(key)));
        nothingTaken(key);
    }
    for (const char *key : {"End", "shift+Left", "shift+Home", "ctrl+shift+Right", "Right", "ctrl+shift+Left",
                            "ctrl+Up", "shift+End"}) {
        QVERIFY(m_x->pressKey(form2, QString::fromLatin1(key)));
        nothingTaken(key);
    }
    // Undoing a selection typed over brings the selection back.
    QVERIFY(m_x->pressKey(form2, QStringLiteral("ctrl+a")));
    QVERIFY(m_x->type(form2, QStringLiteral("GOLD")));
    for (const char *key : {"ctrl+z", "ctrl+shift+z"}) {
        QVERIFY(m_x->pressKey(form2, QString::fromLatin1(key)));
        nothingTaken(key);
    }
    QVERIFY(m_x->pressKey(form2, QStringLiteral("Home")));
    QVERIFY(m_x->pressKey(form2, QStringLiteral("ctrl+k")));
    nothingTaken("ctrl+k");
    QVERIFY(m_x->pressKey(form2, QStringLiteral("ctrl+u")));
    nothingTaken("ctrl+u");
    QVERIFY(m_x->xdotool({QStringLiteral("mousemove"), QString::number(box.x() - 190),
                          QString::number(box.y()), QStringLiteral("mousedown"), QStringLiteral("1"),
                          QStringLiteral("mousemove"), QString::number(box.x() + 200),
                          QString::number(box.y()), QStringLiteral("mouseup"), QStringLiteral("1")}));
    nothingTaken("a drag");
    QVERIFY(m_x->xdotool(
        {QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("1")}));
    nothingTaken("a double click");
    QVERIFY(m_x->xdotool(
        {QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("3"), QStringLiteral("1")}));
    nothingTaken("a triple click");
    // GOLD is all there still, and COINS goes after it.
    QVERIFY(m_x->pressKey(form2, QStringLiteral("End")));
    QVERIFY(m_x->pressKey(form2, QStringLiteral("ctrl+v")));
    save(m_x->settledScreen(), QStringLiteral("revealed-pasted"), framed(form2));
    QVERIFY(m_x->click(form2, RevealToggle));
    QVERIFY(m_x->click(form2, CheckButton));
    const XWindowId form1 = m_x->waitForWindow(QStringLiteral("Form1"));
    QVERIFY2(form1, qPrintable(m_x->shownWindows().join(u',')));
    m_x->requestClose(form1);
    QCOMPARE(waitForEnd(), 0);
}

void ProgramTest::noHangWhenThreadsCannotBeCreated_data()
{
    QTest::addColumn<bool>("programCost");
    // Checked at the lowest cost, the password needs next to no memory.
    QTest::newRow("lowest cost") << false;
    // Its own 19 MiB twice, and a thread, beside the windows' threads.
    QTest::newRow("the program's own cost") << true;
}

// Qt 6.4 draws on threads of a pool of its own, and waits for ever for one
// that could not be created.
void ProgramTest::noHangWhenThreadsCannotBeCreated()
{
    if (AddressSanitizerBuild)
        QSKIP("AddressSanitizer cannot start with its address space limited");
    QFETCH(bool, programCost);
    const QString cheap = m_dir.filePath(QStringLiteral("limited.ini"));
    QVERIFY(writeSettingsFile(cheap, testSettings(programCost ? HashCost::Program : HashCost::Lowest)));
    QVERIFY(start(cheap, {},
                  {QStringLiteral("prlimit"), QStringLiteral("--as=550000000"), QStringLiteral("--")}));
    QVERIFY(enterPassword(QStringLiteral("GOLDCOINS")));
    const XWindowId form1 = m_x->waitForWindow(QStringLiteral("Form1"));
    QVERIFY2(form1, qPrintable(m_x->shownWindows().join(u',')));
    save(m_x->settledScreen(), QStringLiteral("game-window-550MB"), framed(form1));
    m_x->requestClose(form1);
    QCOMPARE(waitForEnd(), 0);
}

// The password box holds at most 32,767 characters, Qt's default: a paste
// of millions froze the window for minutes. A longer paste keeps its
// start, so the first 32,767 of it are the password.
void ProgramTest::longPasteKeepsItsStart()
{
    QByteArray pasted;
    for (int i = 0; pasted.size() < 40000; ++i)
        pasted += QByteArray::number(i) + ' ';
    const QString kept = QString::fromLatin1(pasted.left(32767));
    const QString settings = m_dir.filePath(QStringLiteral("long.ini"));
    QVERIFY(writeSettingsFile(settings, Settings{testHash(kept), testSettings().Password2}));
    QVERIFY(setSelection(QStringLiteral("clipboard"), pasted));
    QVERIFY(start(settings));
    const XWindowId form2 = m_x->waitForWindow(QStringLiteral("Password"));
    QVERIFY(form2);
    QVERIFY(m_x->click(form2, PasswordBox));
    QVERIFY(m_x->pressKey(form2, QStringLiteral("ctrl+v")));
    QVERIFY(m_x->click(form2, CheckButton));
    const XWindowId form1 = m_x->waitForWindow(QStringLiteral("Form1"));
    QVERIFY2(form1, qPrintable(m_x->shownWindows().join(u',')));
    m_x->requestClose(form1);
    QCOMPARE(waitForEnd(), 0);
}

void ProgramTest::closedStandardStreamIsHeld_data()
{
    QTest::addColumn<int>("closed");
    QTest::newRow("standard input") << STDIN_FILENO;
    QTest::newRow("standard output") << STDOUT_FILENO;
    QTest::newRow("standard error") << STDERR_FILENO;
}

// Started with a standard stream closed, the program holds its number on a
// placeholder: otherwise the X connection or the settings file would get
// it, and whatever writes to standard error would write into that.
void ProgramTest::closedStandardStreamIsHeld()
{
    QFETCH(int, closed);
    m_program.setChildProcessModifier([closed] { ::close(closed); });
    QVERIFY(start(m_settings));
    const XWindowId form2 = m_x->waitForWindow(QStringLiteral("Password"));
    QVERIFY(form2);
    const QByteArray settings = QFile::encodeName(QFileInfo(m_settings).canonicalFilePath());
    for (int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        const QByteArray link = QByteArray("/proc/") + QByteArray::number(m_program.processId()) + "/fd/"
            + QByteArray::number(stream);
        char target[4096] = {};
        QVERIFY2(::readlink(link.constData(), target, sizeof target - 1) > 0, link.constData());
        const QByteArray held(target);
        QVERIFY2(!held.startsWith("socket:") && held != settings, (link + " is " + held).constData());
    }
    m_x->requestClose(form2);
    QCOMPARE(waitForEnd(), 0);
}

namespace {

const QString ChoosePasswords = QStringLiteral("Choose the passwords");

// Everything under `folder`, as paths inside it.
QStringList entriesUnder(const QString &folder)
{
    QStringList entries;
    QDirIterator walk(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                      QDirIterator::Subdirectories);
    while (walk.hasNext())
        entries.append(QDir(folder).relativeFilePath(walk.next()));
    entries.sort();
    return entries;
}

mode_t modeOf(const QString &path)
{
    struct stat status = {};
    return stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : mode_t(-1);
}

} // namespace

// From an empty home, as a first start from the desktop's menu: the
// passwords are chosen by keyboard alone, saved as --set-passwords saves
// them, and the game starts with them.
void ProgramTest::firstStartChoosesThePasswords()
{
    QTemporaryDir home;
    QVERIFY(startAt(home.path()));
    const XWindowId form3 = m_x->waitForWindow(ChoosePasswords);
    QVERIFY2(form3, qPrintable(m_x->shownWindows().join(u',')));
    QCOMPARE(m_x->shownWindows(), QStringList{ChoosePasswords});
    QTRY_VERIFY(m_x->hasIcon(form3));
    save(m_x->settledScreen(), QStringLiteral("first-start"), framed(form3));

    // The focus is in the first box; the first again is mistyped.
    QVERIFY(m_x->type(form3, TestPassword1));
    QVERIFY(m_x->pressKey(form3, QStringLiteral("Tab")));
    QVERIFY(m_x->type(form3, QStringLiteral("GOLDCOINZ")));
    QVERIFY(m_x->pressKey(form3, QStringLiteral("Tab")));
    QVERIFY(m_x->type(form3, TestPassword2));
    QVERIFY(m_x->pressKey(form3, QStringLiteral("Tab")));
    QVERIFY(m_x->type(form3, TestPassword2));
    const QSize before = m_x->geometry(form3).size();
    QVERIFY(m_x->pressKey(form3, QStringLiteral("Return")));
    // Refused: the window grows by the message, and nothing is written.
    QTRY_VERIFY(m_x->geometry(form3).height() > before.height());
    save(m_x->settledScreen(), QStringLiteral("first-start-refused"), framed(form3));
    QCOMPARE(m_x->findWindow(ChoosePasswords), form3);
    QCOMPARE(entriesUnder(home.path()), QStringList());

    // The focus is back in the box that was mistyped: retype it and save.
    QVERIFY(m_x->pressKey(form3, QStringLiteral("ctrl+a")));
    QVERIFY(m_x->type(form3, TestPassword1));
    QVERIFY(m_x->pressKey(form3, QStringLiteral("Return")));
    const XWindowId form2 = m_x->waitForWindow(QStringLiteral("Password"));
    QVERIFY2(form2, qPrintable(m_x->shownWindows().join(u',')));
    QVERIFY(m_x->waitUntilGone(ChoosePasswords));

    const QString config = home.filePath(QStringLiteral(".config"));
    const QString path = config + QStringLiteral("/coingrab/coingrab.ini");
    QCOMPARE(entriesUnder(home.path()),
             (QStringList{QStringLiteral(".config"), QStringLiteral(".config/coingrab"),
                          QStringLiteral(".config/coingrab/coingrab.ini")}));
    QCOMPARE(modeOf(path), mode_t(0600));
    QCOMPARE(modeOf(config), mode_t(0700));
    QCOMPARE(modeOf(config + QStringLiteral("/coingrab")), mode_t(0700));
    const Settings settings = loadSettings(QFile::encodeName(path));
    QVERIFY(settings.Password1.verifies(TestPassword1.toStdString()));
    QVERIFY(settings.Password2.verifies(TestPassword2.toStdString()));
    QVERIFY(!settings.Password1.verifies("GOLDCOINZ"));

    // Then the game, as on any start.
    QVERIFY(enterPassword(TestPassword1));
    const XWindowId form1 = m_x->waitForWindow(QStringLiteral("Form1"));
    QVERIFY2(form1, qPrintable(m_x->shownWindows().join(u',')));
    closeWindow(form1);
    QCOMPARE(waitForEnd(), 0);
    const QByteArray err = m_program.readAllStandardError();
    QVERIFY2(!err.contains(TestPassword1.toLatin1()) && !err.contains("Cannot read"), err.constData());
}

// Laid out for its text, the window is the same at any scale, only larger.
void ProgramTest::firstStartWindowGrowsWithTheScale()
{
    QSize atOne;
    for (const int scale : {1, 2, 3}) {
        QTemporaryDir home;
        QVERIFY(startAt(home.path(), {QStringLiteral("QT_SCALE_FACTOR=%1").arg(scale)}));
        const XWindowId form3 = m_x->waitForWindow(ChoosePasswords);
        QVERIFY(form3);
        const QRect window = m_x->geometry(form3);
        if (scale == 1)
            atOne = window.size();
        QCOMPARE(window.size(), atOne * scale);
        QVERIFY(QRect(QPoint(0, 0), m_x->screen().size()).contains(framed(form3)));
        save(m_x->settledScreen(), QStringLiteral("first-start-%1x").arg(scale), framed(form3));
        QVERIFY(m_x->pressKey(form3, QStringLiteral("Escape")));
        QCOMPARE(waitForEnd(), 78);
    }
}

// A folder that even root cannot make: the window says so and stays, to be
// tried again or cancelled.
void ProgramTest::firstStartSaysWhyItCannotSave()
{
    QTemporaryDir home;
    QVERIFY(startAt(home.path(), {QStringLiteral("XDG_CONFIG_HOME=/proc/coingrab")}));
    const XWindowId form3 = m_x->waitForWindow(ChoosePasswords);
    QVERIFY(form3);
    for (const QString &entry : {TestPassword1, TestPassword1, TestPassword2}) {
        QVERIFY(m_x->type(form3, entry));
        QVERIFY(m_x->pressKey(form3, QStringLiteral("Tab")));
    }
    QVERIFY(m_x->type(form3, TestPassword2));
    const QSize before = m_x->geometry(form3).size();
    QVERIFY(m_x->pressKey(form3, QStringLiteral("Return")));
    QTRY_VERIFY(m_x->geometry(form3).height() > before.height());
    save(m_x->settledScreen(), QStringLiteral("first-start-save-failed"), framed(form3));
    QCOMPARE(m_program.state(), QProcess::Running);
    QCOMPARE(m_x->shownWindows(), QStringList{ChoosePasswords});
    QVERIFY(m_x->pressKey(form3, QStringLiteral("Escape")));
    QCOMPARE(waitForEnd(), 78);
    QCOMPARE(entriesUnder(home.path()), QStringList());
}

void ProgramTest::firstStartCancelledWritesNothing_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("savedMeanwhile"); // by another program, while the window is open
    QTest::newRow("Escape") << QStringLiteral("Escape") << false;
    QTest::newRow("Cancel") << QStringLiteral("Cancel") << false;
    QTest::newRow("closing the window") << QString() << false;
    // The message read at the start, that no file is there, would be wrong.
    QTest::newRow("Escape, a file saved meanwhile") << QStringLiteral("Escape") << true;
}

void ProgramTest::firstStartCancelledWritesNothing()
{
    QFETCH(QString, how);
    QFETCH(bool, savedMeanwhile);
    QTemporaryDir home;
    QVERIFY(startAt(home.path()));
    const XWindowId form3 = m_x->waitForWindow(ChoosePasswords);
    QVERIFY(form3);
    QVERIFY(m_x->type(form3, TestPassword1));
    const QString saved = QStringLiteral(".config/coingrab/coingrab.ini");
    if (savedMeanwhile) {
        QVERIFY(QDir(home.path()).mkpath(QStringLiteral(".config/coingrab")));
        QVERIFY(writeSettingsFile(home.filePath(saved)));
    }
    if (how == u"Escape") {
        QVERIFY(m_x->pressKey(form3, QStringLiteral("Escape")));
    } else if (how == u"Cancel") {
        // Tab by Tab through the other three boxes and past "Save".
        for (int stop = 0; stop < 5; ++stop)
            QVERIFY(m_x->pressKey(form3, QStringLiteral("Tab")));
        QVERIFY(m_x->pressKey(form3, QStringLiteral("space")));
    } else {
        closeWindow(form3);
    }
    QCOMPARE(waitForEnd(), 78);
    QVERIFY(m_x->shownWindows().isEmpty());
    const QByteArray err = m_program.readAllStandardError();
    QVERIFY2(!err.contains(TestPassword1.toLatin1()), err.constData());
    if (savedMeanwhile) {
        QCOMPARE(entriesUnder(home.path()),
                 (QStringList{QStringLiteral(".config"), QStringLiteral(".config/coingrab"), saved}));
        QVERIFY2(err.contains("coingrab: no passwords were chosen here, but the settings file “"
                              + QFile::encodeName(home.filePath(saved))
                              + "” has appeared meanwhile; it is used the next time Coin Grab starts."),
                 err.constData());
        return;
    }
    QCOMPARE(entriesUnder(home.path()), QStringList());
    QVERIFY2(err.contains("coingrab: Cannot read the settings file “"), err.constData());
    QVERIFY2(err.contains("coingrab --set-passwords"), err.constData());
}

// A file that is there, even one that cannot be used, gets the box of
// any start and is left as it is.
void ProgramTest::firstStartNeverReplacesAFile_data()
{
    QTest::addColumn<QString>("file"); // inside the home
    QTest::newRow("the user's own") << QStringLiteral(".config/coingrab/coingrab.ini");
    QTest::newRow("the administrator's") << QStringLiteral("etc/coingrab/coingrab.ini");
}

void ProgramTest::firstStartNeverReplacesAFile()
{
    QFETCH(QString, file);
    QTemporaryDir home;
    const QString path = home.filePath(file);
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QVERIFY(writeSettingsFile(path, "Password1 = GOLDCOINS\n"));
    QVERIFY(startAt(home.path()));
    const XWindowId box = m_x->waitForWindow(QStringLiteral("Coin Grab"));
    QVERIFY2(box, qPrintable(m_x->shownWindows().join(u',')));
    QCOMPARE(m_x->shownWindows(), QStringList{QStringLiteral("Coin Grab")});
    QVERIFY(m_x->pressKey(box, QStringLiteral("Return")));
    QCOMPARE(waitForEnd(), 78);
    const QByteArray err = m_program.readAllStandardError();
    QVERIFY2(err.contains("Password1 is not an argon2id password hash"), err.constData());
    QFile kept(path);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("Password1 = GOLDCOINS\n"));
}

namespace {

// The value of `key` in the program's desktop file, as the build made it.
QByteArray desktopFileValue(const QByteArray &key)
{
    QFile file(QStringLiteral(COINGRAB_DESKTOP_FILE));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray &line : file.readAll().split('\n'))
        if (line.startsWith(key + '='))
            return line.mid(key.size() + 1);
    return {};
}

// The class in the window's WM_CLASS, which X11 docks and task bars match
// to a desktop file's StartupWMClass.
QByteArray windowClass(const QString &display, XWindowId window)
{
    Display *connection = XOpenDisplay(display.toLatin1().constData());
    if (!connection)
        return {};
    QByteArray windowClass;
    XClassHint hint{};
    if (XGetClassHint(connection, window, &hint) != 0) {
        windowClass = hint.res_class;
        XFree(hint.res_name);
        XFree(hint.res_class);
    }
    XCloseDisplay(connection);
    return windowClass;
}

} // namespace

XWindowId ProgramTest::showWindow(const QString &window, const QString &home)
{
    if (window == ChoosePasswords) {
        if (!startAt(home))
            return 0;
    } else {
        if (!start(m_settings))
            return 0;
        if (window == u"Coin Grab" && !enterPassword(QStringLiteral("WRONGPASS")))
            return 0;
        if (window == u"Form1" && !enterPassword(TestPassword1))
            return 0;
    }
    return m_x->waitForWindow(window);
}

void ProgramTest::everyWindowCarriesTheDesktopFileClass_data()
{
    QTest::addColumn<QString>("window");
    QTest::newRow("password window") << QStringLiteral("Password");
    QTest::newRow("message box") << QStringLiteral("Coin Grab");
    QTest::newRow("game window") << QStringLiteral("Form1");
    QTest::newRow("Choose the passwords") << ChoosePasswords;
}

// A dock shows each window under the program's menu entry, with its name
// and icon, only when the window's class is the desktop file's
// StartupWMClass; otherwise as an unknown program of its own.
void ProgramTest::everyWindowCarriesTheDesktopFileClass()
{
    QFETCH(QString, window);
    QTemporaryDir home;
    const XWindowId shown = showWindow(window, home.path());
    QVERIFY2(shown, qPrintable(m_x->shownWindows().join(u',')));
    const QByteArray desktopClass = desktopFileValue("StartupWMClass");
    QVERIFY2(!desktopClass.isEmpty(), "the desktop file names no StartupWMClass");
    QCOMPARE(windowClass(m_x->displayName(), shown), desktopClass);
}

void ProgramTest::destroyedWindowEndsTheProgram_data()
{
    QTest::addColumn<QString>("window"); // the one shown
    QTest::addColumn<QString>("destroyed"); // its title
    QTest::newRow("password window") << QStringLiteral("Password") << QStringLiteral("Password");
    QTest::newRow("message box") << QStringLiteral("Coin Grab") << QStringLiteral("Coin Grab");
    QTest::newRow("password window behind its message box")
        << QStringLiteral("Coin Grab") << QStringLiteral("Password");
    QTest::newRow("game window") << QStringLiteral("Form1") << QStringLiteral("Form1");
    QTest::newRow("Choose the passwords") << ChoosePasswords << ChoosePasswords;
}

// Another client may destroy a window outright (xdotool windowclose,
// XDestroyWindow), with no close request: the program then ends with a
// message and status 1, as when the display is lost, instead of running
// on with no window for good.
void ProgramTest::destroyedWindowEndsTheProgram()
{
    QFETCH(QString, window);
    QFETCH(QString, destroyed);
    QTemporaryDir home;
    QVERIFY2(showWindow(window, home.path()), qPrintable(m_x->shownWindows().join(u',')));
    const XWindowId target = m_x->findWindow(destroyed);
    QVERIFY(target);
    QVERIFY(m_x->xdotool({QStringLiteral("windowclose"), QString::number(target)}));
    QCOMPARE(waitForEnd(), 1);
    const QByteArray err = m_program.readAllStandardError();
    QVERIFY2(err.contains("coingrab: another program destroyed the window “" + destroyed.toUtf8() + "”"),
             err.constData());
}

void ProgramTest::gameWindowDrawsItsFocusAfterAKey_data()
{
    QTest::addColumn<bool>("byKeyboard");
    QTest::newRow("Space on Check") << true;
    QTest::newRow("a click on Check") << false;
}

// Qt draws a window's focus only once a key has moved it there: a game
// window opened by Space on "Check" showed no focus on its first "Grab"
// until the next key. After a click, the focus is drawn at the first key,
// as Qt does. The first "Grab" is drawn as the second, but for its focus.
void ProgramTest::gameWindowDrawsItsFocusAfterAKey()
{
    QFETCH(bool, byKeyboard);
    QVERIFY(start(m_settings));
    const XWindowId form2 = m_x->waitForWindow(QStringLiteral("Password"));
    QVERIFY(form2);
    QVERIFY(m_x->type(form2, TestPassword1));
    if (byKeyboard) {
        QVERIFY(m_x->pressKey(form2, QStringLiteral("Tab")));
        QVERIFY(m_x->pressKey(form2, QStringLiteral("space")));
    } else {
        QVERIFY(m_x->click(form2, CheckButton));
    }
    const XWindowId form1 = m_x->waitForWindow(QStringLiteral("Form1"));
    QVERIFY2(form1, qPrintable(m_x->shownWindows().join(u',')));
    // With no window manager to give the new window the focus, as one does.
    if (!m_x->hasWindowManager())
        QVERIFY(
            m_x->xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(form1)}));
    // Away from the buttons, which light up under the pointer.
    QVERIFY(m_x->xdotool({QStringLiteral("mousemove"), QStringLiteral("0"), QStringLiteral("0")}));
    const QPoint origin = m_x->geometry(form1).topLeft();
    // Their sides, between the pictures above and "Spin" below.
    const auto side = [&](int left) { return QRect(left, 286, 81, 21).translated(origin); };
    const QImage screen = m_x->settledScreen();
    save(screen, QStringLiteral("game-window-focus-%1").arg(byKeyboard ? u"keyboard" : u"mouse"),
         framed(form1));
    QCOMPARE(screen.copy(side(136)) != screen.copy(side(288)), byKeyboard);
    if (!byKeyboard) {
        QVERIFY(m_x->pressKey(form1, QStringLiteral("Tab")));
        QVERIFY(waitFor(5000, [&] {
            const QImage now = m_x->settledScreen();
            return now.copy(side(288)) != now.copy(side(440));
        }));
    }
    closeWindow(form1);
    QCOMPARE(waitForEnd(), 0);
}

namespace {

// A connection of the test's own to the X server, which sees what the
// program shows as the server does, in the order it does: each change of
// the cursor on the screen (XFixes) and each window mapped, after the
// input it sends itself (XTest), so that what a click set going is told
// from what came before it.
class DisplayWatch {
public:
    struct Cursor {
        unsigned long serial;
        QString name;
    };

    explicit DisplayWatch(const QString &display)
        : m_display(XOpenDisplay(display.toLatin1().constData()))
    {
        int error = 0;
        if (!m_display || !XFixesQueryExtension(m_display, &m_fixesEvent, &error))
            return;
        const Window root = DefaultRootWindow(m_display);
        XFixesSelectCursorInput(m_display, root, XFixesDisplayCursorNotifyMask);
        XSelectInput(m_display, root, SubstructureNotifyMask);
        XSync(m_display, False);
        m_seenBefore.insert(currentCursor().serial);
    }
    ~DisplayWatch()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    DisplayWatch(const DisplayWatch &) = delete;
    DisplayWatch &operator=(const DisplayWatch &) = delete;

    bool isOpen() const { return m_display && m_fixesEvent != 0; }

    // Hears of `window` unmapped before the cursor over it changes: under
    // a window manager the frame, which the root sees, goes only after.
    void follow(XWindowId window)
    {
        XSelectInput(m_display, window, StructureNotifyMask);
        XSync(m_display, False);
    }

    // Moves the pointer to `point` on the screen, where the window shows
    // another cursor than where it is, and waits for the server to show it.
    bool moveTo(const QPoint &point)
    {
        XTestFakeMotionEvent(m_display, -1, point.x(), point.y(), CurrentTime);
        XSync(m_display, False);
        return waitFor(5000, [&] {
            takeEvents();
            return !m_cursors.empty();
        });
    }

    // Presses and releases the first button where the pointer is. Every
    // cursor shown until then counts as one from before it.
    void click()
    {
        XTestFakeButtonEvent(m_display, 1, True, CurrentTime);
        XTestFakeButtonEvent(m_display, 1, False, CurrentTime);
        XSync(m_display, False);
        takeEvents();
        for (const Cursor &cursor : m_cursors)
            m_seenBefore.insert(cursor.serial);
        m_cursors.clear();
        m_mapped = 0;
        m_windowsChanged = false;
    }

    // Presses each key, a keysym name as "Tab" or a capital letter, then
    // clicks at each point, as fast as the server takes them, with no
    // change to what counts as after the last click.
    void pressAndClick(const QStringList &keys, const std::vector<QPoint> &points)
    {
        const KeyCode shift = XKeysymToKeycode(m_display, XK_Shift_L);
        for (const QString &key : keys) {
            const KeyCode code = XKeysymToKeycode(m_display, XStringToKeysym(key.toLatin1().constData()));
            const bool capital = key.size() == 1 && key.front().isUpper();
            if (capital)
                XTestFakeKeyEvent(m_display, shift, True, CurrentTime);
            XTestFakeKeyEvent(m_display, code, True, CurrentTime);
            XTestFakeKeyEvent(m_display, code, False, CurrentTime);
            if (capital)
                XTestFakeKeyEvent(m_display, shift, False, CurrentTime);
        }
        for (const QPoint &point : points) {
            XTestFakeMotionEvent(m_display, -1, point.x(), point.y(), CurrentTime);
            XTestFakeButtonEvent(m_display, 1, True, CurrentTime);
            XTestFakeButtonEvent(m_display, 1, False, CurrentTime);
        }
        XSync(m_display, False);
    }

    // What a window manager's close command sends, after what was sent before.
    void requestClose(XWindowId window) { sendCloseRequest(m_display, window); }

    // Puts a window of the test's own, filled with magenta, over `area`
    // of the screen, where no window manager frames it.
    void cover(const QRect &area)
    {
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        attributes.background_pixel = 0xff00ff;
        m_cover = XCreateWindow(m_display, DefaultRootWindow(m_display), area.x(), area.y(),
                                unsigned(area.width()), unsigned(area.height()), 0, CopyFromParent,
                                InputOutput, nullptr, CWOverrideRedirect | CWBackPixel, &attributes);
        XMapRaised(m_display, m_cover);
        XSync(m_display, False);
    }
    void uncover()
    {
        XDestroyWindow(m_display, m_cover);
        XSync(m_display, False);
    }

    QImage grab(const QRect &area) const
    {
        XImage *shot = XGetImage(m_display, DefaultRootWindow(m_display), area.x(), area.y(),
                                 unsigned(area.width()), unsigned(area.height()), AllPlanes, ZPixmap);
        if (!shot)
            return {};
        QImage image(area.size(), QImage::Format_RGB32);
        for (int y = 0; y < area.height(); ++y)
            for (int x = 0; x < area.width(); ++x)
                image.setPixel(x, y, QRgb(XGetPixel(shot, x, y)) | 0xff000000);
        XDestroyImage(shot);
        return image;
    }

    // Reads what the server has sent so far: each cursor shown since the
    // last click until a window was first mapped or unmapped after it, and
    // how many were mapped.
    void takeEvents()
    {
        while (XPending(m_display) > 0) {
            XEvent event;
            XNextEvent(m_display, &event);
            if (event.type == m_fixesEvent + XFixesCursorNotify && !m_windowsChanged)
                m_cursors.push_back(
                    currentCursor(reinterpret_cast<XFixesCursorNotifyEvent &>(event).cursor_serial));
            else if (event.type == MapNotify && event.xmap.window != m_cover)
                ++m_mapped;
            m_windowsChanged = m_windowsChanged || m_mapped > 0
                || (event.type == UnmapNotify && event.xunmap.window != m_cover);
        }
    }

    const std::vector<Cursor> &cursorsSinceClick() const { return m_cursors; }
    int windowsMappedSinceClick() const { return m_mapped; }

    // The busy cursor, by any of the names that cursor themes give it; or
    // any cursor not shown before the click, as the frames of a theme's
    // animated busy cursor or the X server's own watch, which have none.
    // (A name is the one on the screen when the change is read.)
    bool isBusy(const Cursor &cursor) const
    {
        static const QStringList busyNames{QStringLiteral("wait"), QStringLiteral("watch"),
                                           QStringLiteral("progress"), QStringLiteral("left_ptr_watch"),
                                           QStringLiteral("half-busy")};
        return busyNames.contains(cursor.name) || !m_seenBefore.contains(cursor.serial);
    }
    bool busyShown() const
    {
        return std::any_of(m_cursors.begin(), m_cursors.end(), [this](const Cursor &c) { return isBusy(c); });
    }
    QString described() const
    {
        QStringList names;
        for (const Cursor &cursor : m_cursors)
            names.append(QStringLiteral("%1 (%2)").arg(cursor.name).arg(cursor.serial));
        return names.join(QStringLiteral(", "));
    }

private:
    // The cursor now on the screen; its name as the theme's file gave it.
    Cursor currentCursor(unsigned long serial = 0) const
    {
        XFixesCursorImage *image = XFixesGetCursorImage(m_display);
        if (!image)
            return {serial, {}};
        Cursor cursor{serial ? serial : image->cursor_serial, QString::fromLatin1(image->name)};
        XFree(image);
        return cursor;
    }

    Display *m_display;
    int m_fixesEvent = 0;
    Window m_cover = 0;
    std::set<unsigned long> m_seenBefore;
    std::vector<Cursor> m_cursors;
    int m_mapped = 0;
    bool m_windowsChanged = false;
};

// Where the test covers and uncovers the password window: a part of the
// password box with some of its dots, away from the pointer and the clicks.
const QRect CoveredPart(10, 60, 150, 80);
// In the password box, after the end of any text typed here.
const QPoint PastTheText(560, 100);

} // namespace

void ProgramTest::windowAnswersWhileChecking_data()
{
    QTest::addColumn<bool>("costly"); // else the program's own cost
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("answer"); // the window that answers
    QTest::newRow("program's cost, wrong password")
        << false << QStringLiteral("GOLDCOIN") << QStringLiteral("Coin Grab");
    QTest::newRow("program's cost, first password") << false << TestPassword1 << QStringLiteral("Form1");
    QTest::newRow("costly, wrong password")
        << true << QStringLiteral("GOLDCOIN") << QStringLiteral("Coin Grab");
    QTest::newRow("costly, first password") << true << TestPassword1 << QStringLiteral("Form1");
}

// The key derivations run off the window thread: meanwhile the window
// repaints at once, takes no input, and shows the busy cursor after a
// delay, which a check at the program's own cost never reaches.
void ProgramTest::windowAnswersWhileChecking()
{
    QFETCH(bool, costly);
    QFETCH(QString, typed);
    QFETCH(QString, answer);
    const XWindowId form2 = typeForACheck(costly, typed);
    QVERIFY(form2);
    DisplayWatch watch(m_x->displayName());
    QVERIFY(watch.isOpen());
    watch.follow(form2);
    const QPoint window = m_x->geometry(form2).topLeft();
    // The text cursor gives way to the arrow.
    QVERIFY(watch.moveTo(window + CheckButton));
    watch.click();
    if (!costly) {
        QVERIFY(m_x->waitForWindow(answer));
        watch.takeEvents();
        QVERIFY2(!watch.busyShown(), qPrintable(watch.described()));
    } else {
        QVERIFY(waitFor(10000, [&] {
            watch.takeEvents();
            return watch.busyShown();
        }));
        // Drawn again at once when uncovered.
        const QRect part(window + CoveredPart.topLeft(), CoveredPart.size());
        const QImage shown = watch.grab(part);
        watch.cover(part);
        QVERIFY(waitFor(5000, [&] { return watch.grab(part).pixel(0, 0) == 0xffff00ff; }));
        QElapsedTimer uncovered;
        uncovered.start();
        watch.uncover();
        QVERIFY(waitFor(5000, [&] { return watch.grab(part) == shown; }));
        const qint64 repaintMs = uncovered.elapsed();
        // No input: Tab to the box and one more letter, which would make
        // it the first password; a click into the box; "Check" again.
        watch.pressAndClick({QStringLiteral("Tab"), QStringLiteral("End"), QStringLiteral("S")},
                            {window + PastTheText, window + CheckButton});
        watch.takeEvents();
        QVERIFY2(watch.windowsMappedSinceClick() == 0 && !m_x->findWindow(answer),
                 "the check ended before it could be watched");
        QCOMPARE_LT(repaintMs, 100);
        QVERIFY(m_x->waitForWindow(answer));
    }
    if (answer == u"Coin Grab") {
        QVERIFY(m_x->pressKey(m_x->findWindow(answer), QStringLiteral("Return")));
        QVERIFY(m_x->waitUntilGone(answer));
        if (costly) {
            // Still the text that was checked: wrong again, not the first password.
            QVERIFY(m_x->click(form2, CheckButton));
            const XWindowId again = m_x->waitForWindow(QStringLiteral("Coin Grab"));
            QVERIFY2(again, qPrintable(m_x->shownWindows().join(u',')));
            QVERIFY(m_x->pressKey(again, QStringLiteral("Return")));
            QVERIFY(m_x->waitUntilGone(QStringLiteral("Coin Grab")));
        }
        m_x->requestClose(form2);
    } else {
        m_x->requestClose(m_x->findWindow(answer));
    }
    QCOMPARE(waitForEnd(), 0);
}

void ProgramTest::closeWhileCheckingEndsTheProgram_data()
{
    QTest::addColumn<bool>("costly");
    QTest::addColumn<QString>("typed");
    QTest::newRow("program's cost, wrong password") << false << QStringLiteral("GOLDCOIN");
    QTest::newRow("program's cost, first password") << false << TestPassword1;
    QTest::newRow("costly, wrong password") << true << QStringLiteral("GOLDCOIN");
    QTest::newRow("costly, first password") << true << TestPassword1;
}

// A close request while a check runs ends the program as at rest: the
// check's answer, a box or the game window, never comes.
void ProgramTest::closeWhileCheckingEndsTheProgram()
{
    QFETCH(bool, costly);
    QFETCH(QString, typed);
    const XWindowId form2 = typeForACheck(costly, typed);
    QVERIFY(form2);
    DisplayWatch watch(m_x->displayName());
    QVERIFY(watch.isOpen());
    QVERIFY(watch.moveTo(m_x->geometry(form2).topLeft() + CheckButton));
    watch.click();
    if (costly) {
        // Once the check is seen to run, with the close box where there is one.
        QVERIFY(waitFor(10000, [&] {
            watch.takeEvents();
            return watch.busyShown();
        }));
        closeWindow(form2);
    } else {
        // Right behind the click: a check at this cost takes tens of milliseconds.
        watch.requestClose(form2);
    }
    QCOMPARE(waitForEnd(), 0);
    watch.takeEvents();
    QCOMPARE(watch.windowsMappedSinceClick(), 0);
    QVERIFY2(m_x->shownWindows().isEmpty(), qPrintable(m_x->shownWindows().join(u',')));
}

namespace {

// How far the focus stands out from the window behind it: of the pixels
// in `area` that `focused` draws otherwise than `unfocused`, the one that
// contrasts most with `window`; 1 where none differs.
double focusContrast(const QImage &focused, const QImage &unfocused, const QRect &area, const QColor &window)
{
    double most = 1;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (focused.pixel(x, y) != unfocused.pixel(x, y))
                most = std::max(most, contrast(focused.pixelColor(x, y), window));
    return most;
}

// Only the pixels of `area` within `width` of its edges, where a focus
// ring is drawn, away from a text cursor blinking inside.
QImage edgesOnly(QImage image, const QRect &area, int width)
{
    QPainter painter(&image);
    painter.fillRect(area.adjusted(width, width, -width, -width), Qt::magenta);
    return image;
}

} // namespace

void ProgramTest::focusStandsOutOnEachPalette_data()
{
    // What the program is given, and what that needs on this system.
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QString>("qt6ctScheme");
    QTest::addColumn<QStringList>("needs");
    const QString plugins = QLibraryInfo::path(QLibraryInfo::PluginsPath)
        + QStringLiteral("/platformthemes/");
    QTest::newRow("Fusion light") << QStringList{QStringLiteral("QT_QPA_PLATFORMTHEME=")} << QString()
                                  << QStringList();
    QTest::newRow("qt6ct darker") << QStringList{QStringLiteral("QT_QPA_PLATFORMTHEME=qt6ct")}
                                  << QStringLiteral("/usr/share/qt6ct/colors/darker.conf")
                                  << QStringList{plugins + QStringLiteral("libqt6ct.so"),
                                                 QStringLiteral("/usr/share/qt6ct/colors/darker.conf")};
    // GTK 3 holds both themes itself, with no file under /usr/share/themes.
    for (const char *theme : {"HighContrast", "HighContrastInverse"})
        QTest::newRow(qPrintable(QStringLiteral("GTK ") + QLatin1String(theme)))
            << QStringList{QStringLiteral("QT_QPA_PLATFORMTHEME=gtk3"),
                           QStringLiteral("GTK_THEME=") + QLatin1String(theme)}
            << QString() << QStringList{plugins + QStringLiteral("libqgtk3.so")};
}

// The password box, "Check" and the wrong password's OK, each focused and
// not, on the screen; the focus must stand out at 3:1 from the window.
void ProgramTest::focusStandsOutOnEachPalette()
{
    QFETCH(QStringList, environment);
    QFETCH(QString, qt6ctScheme);
    QFETCH(QStringList, needs);
    for (const QString &needed : std::as_const(needs))
        if (!QFileInfo::exists(needed))
            QSKIP(qPrintable(needed + QStringLiteral(" is not installed")));
    const QTemporaryDir config;
    environment.append(QStringLiteral("XDG_CONFIG_HOME=") + config.path());
    if (!qt6ctScheme.isEmpty()) {
        QVERIFY(QDir(config.path()).mkpath(QStringLiteral("qt6ct")));
        QFile conf(config.filePath(QStringLiteral("qt6ct/qt6ct.conf")));
        QVERIFY(conf.open(QIODevice::WriteOnly));
        conf.write("[Appearance]\ncolor_scheme_path=" + qt6ctScheme.toUtf8()
                   + "\ncustom_palette=true\nstyle=Fusion\n");
    }
    // Each window gets the focus as from a window manager, and the pointer
    // stays away from the buttons, which light up under it.
    const auto focusAlone = [&](XWindowId window) {
        return m_x->xdotool(
                   {QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(window)})
            && m_x->xdotool({QStringLiteral("mousemove"), QStringLiteral("0"), QStringLiteral("0")});
    };
    QVERIFY(start(m_settings, environment));
    const XWindowId form2 = m_x->waitForWindow(QStringLiteral("Password"));
    QVERIFY(form2);
    QVERIFY(focusAlone(form2));
    const QPoint origin = m_x->geometry(form2).topLeft();
    const QImage boxFocused = m_x->settledScreen();
    // The window's own colour, right of the password box's top.
    const QColor window = boxFocused.pixelColor(origin + QPoint(640, 10));
    const QString name = QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-');
    save(boxFocused, QStringLiteral("focus-") + name, framed(form2));
    if (!qt6ctScheme.isEmpty() || environment.contains(QStringLiteral("QT_QPA_PLATFORMTHEME=gtk3"))) {
        const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
        if (window == fusion->standardPalette().color(QPalette::Window)) {
            closeWindow(form2);
            QCOMPARE(waitForEnd(), 0);
            QSKIP("the program gets Fusion's own palette here");
        }
    }
    QVERIFY(m_x->pressKey(form2, QStringLiteral("Tab")));
    QVERIFY(waitFor(5000, [&] { return m_x->settledScreen() != boxFocused; }));
    const QImage checkFocused = m_x->settledScreen();
    const QRect box = QRect(0, 40, 649, 121).translated(origin);
    const QRect check = QRect(288, 200, 81, 33).translated(origin);
    const double boxRing = focusContrast(edgesOnly(boxFocused, box, 2), edgesOnly(checkFocused, box, 2), box,
                                         window);
    const double checkRing = focusContrast(checkFocused, boxFocused, check, window);

    // The wrong password's box, opened by a key: its OK button, the lowest
    // thing drawn in it, has the focus, and Fusion draws it so even after
    // a click. Its left side is measured, away from the round corners.
    QVERIFY(m_x->pressKey(form2, QStringLiteral("space")));
    const XWindowId message = m_x->waitForWindow(QStringLiteral("Coin Grab"));
    QVERIFY(message);
    QVERIFY(focusAlone(message));
    const QImage okFocused = m_x->settledScreen();
    save(okFocused, QStringLiteral("focus-") + name + QStringLiteral("-box"), framed(message));
    const QRect messageArea = m_x->geometry(message);
    QRect ok;
    for (int y = messageArea.top() + messageArea.height() * 3 / 5; y <= messageArea.bottom(); ++y)
        for (int x = messageArea.left(); x <= messageArea.right(); ++x)
            if (okFocused.pixelColor(x, y) != window)
                ok |= QRect(x, y, 1, 1);
    QVERIFY(ok.height() > 8);
    double okRing = 1;
    for (int y = ok.top() + ok.height() / 4; y <= ok.bottom() - ok.height() / 4; ++y)
        okRing = std::max(okRing, contrast(okFocused.pixelColor(ok.left(), y), window));
    QVERIFY2(boxRing >= 3, qPrintable(QStringLiteral("password box %1:1").arg(boxRing, 0, 'f', 2)));
    QVERIFY2(checkRing >= 3, qPrintable(QStringLiteral("Check %1:1").arg(checkRing, 0, 'f', 2)));
    QVERIFY2(okRing >= 3, qPrintable(QStringLiteral("OK %1:1").arg(okRing, 0, 'f', 2)));
    QVERIFY(m_x->pressKey(message, QStringLiteral("Return")));
    QVERIFY(m_x->waitUntilGone(QStringLiteral("Coin Grab")));
    closeWindow(form2);
    QCOMPARE(waitForEnd(), 0);
}

QTEST_GUILESS_MAIN(ProgramTest)
#include "tst_program.moc"
