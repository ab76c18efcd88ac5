// The real program in an X server of its own, driven as a person would
// with xdotool. Screenshots are saved in SCREENSHOT_DIR.
#include "support/CoinPiles.h"
#include "support/Sanitizers.h"
#include "support/TestSettings.h"
#include "support/XServer.h"

#include <QColor>
#include <QDir>
#include <QPainter>
#include <QSvgRenderer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <array>
#include <memory>

namespace {

// Where the game window's controls are, inside the window.
const std::array<QPoint, 3> GrabButtons{QPoint(176, 296), QPoint(328, 296), QPoint(480, 296)};
const QPoint SpinButton(328, 330);
const QPoint CheckButton(328, 216);
const QPoint PasswordBox(200, 100);

} // namespace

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
    void badSettingsStopBeforeAnyWindow();
    void checkWithoutMemoryEndsTheProgram();

private:
    // wrapper: a command that runs the program, as {"prlimit", ..., "--"}.
    bool start(const QString &settingsPath, const QStringList &extraEnvironment = {},
               const QStringList &wrapper = {});
    int waitForEnd();
    // scale: the window's scale factor, which moves its controls.
    XWindowId enterPassword(const QString &password, int scale = 1);
    void save(const QImage &image, const QString &name, const QRect &area = {});

    std::unique_ptr<XServer> m_x;
    QTemporaryDir m_dir;
    QString m_settings;
    QProcess m_program;
};

void ProgramTest::initTestCase()
{
    m_x = std::make_unique<XServer>();
    QVERIFY2(m_x->isRunning(), qPrintable(m_x->error()));
    QVERIFY(QDir().mkpath(QStringLiteral(SCREENSHOT_DIR)));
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
}

bool ProgramTest::start(const QString &settingsPath, const QStringList &extraEnvironment,
                        const QStringList &wrapper)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_x->displayName());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    for (const QString &variable : extraEnvironment)
        environment.insert(variable.section(u'=', 0, 0), variable.section(u'=', 1));
    m_program.setProcessEnvironment(environment);
    const QStringList command = wrapper + QStringList{QStringLiteral(COINGRAB_BINARY), QStringLiteral("--config"), settingsPath};
    m_program.start(command.first(), command.mid(1));
    return m_program.waitForStarted();
}

int ProgramTest::waitForEnd()
{
    if (!m_program.waitForFinished(10000) || m_program.exitStatus() != QProcess::NormalExit)
        return -1;
    return m_program.exitCode();
}

void ProgramTest::save(const QImage &image, const QString &name, const QRect &area)
{
    const QString path = QStringLiteral(SCREENSHOT_DIR "/") + name + QStringLiteral(".png");
    QVERIFY2((area.isNull() ? image : image.copy(area)).save(path), qPrintable(path));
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

void ProgramTest::wrongPasswordThenFirstOpensGameWindow()
{
    QVERIFY(start(m_settings));
    const XWindowId form2 = m_x->waitForWindow(QStringLiteral("Password"));
    QVERIFY(form2);
    QCOMPARE(m_x->geometry(form2).size(), QSize(650, 429));
    QTRY_VERIFY(m_x->hasIcon(form2));
    save(m_x->settledScreen(), QStringLiteral("password-window"), m_x->geometry(form2));

    QVERIFY(enterPassword(QStringLiteral("WRONGPASS")));
    const XWindowId box = m_x->waitForWindow(QStringLiteral("Coin Grab"));
    QVERIFY2(box, qPrintable(m_x->shownWindows().join(u',')));
    save(m_x->settledScreen(), QStringLiteral("wrong-password"), m_x->geometry(form2));
    QVERIFY(m_x->findWindow(QStringLiteral("Password")));
    QVERIFY(m_x->pressKey(box, QStringLiteral("Return")));
    QTRY_VERIFY(!m_x->findWindow(QStringLiteral("Coin Grab")));
    QVERIFY(m_x->findWindow(QStringLiteral("Password")));

    enterPassword(QStringLiteral("GOLDCOINS"));
    const XWindowId form1 = m_x->waitForWindow(QStringLiteral("Form1"));
    QVERIFY2(form1, qPrintable(m_x->shownWindows().join(u',')));
    QCOMPARE(m_x->geometry(form1).size(), QSize(657, 379));
    QVERIFY(m_x->hasIcon(form1));
    QTRY_VERIFY(!m_x->findWindow(QStringLiteral("Password")));
    save(m_x->settledScreen(), QStringLiteral("game-window"), m_x->geometry(form1));

    m_x->requestClose(form1);
    QCOMPARE(waitForEnd(), 0);
    QVERIFY(m_x->shownWindows().isEmpty());
}

void ProgramTest::closingPasswordWindowEndsProgram()
{
    QVERIFY(start(m_settings));
    const XWindowId form2 = m_x->waitForWindow(QStringLiteral("Password"));
    QVERIFY(form2);
    m_x->requestClose(form2);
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

    PilesShown shown{true, true, true};
    XWindowId winBox = 0;
    for (int spins = 0; spins < 200 && !winBox; ++spins) {
        if (spins > 0)
            QVERIFY(m_x->click(form1, SpinButton));
        for (int pile = 0; pile < 3 && !winBox; ++pile) {
            if (!shown[pile])
                continue;
            QVERIFY(m_x->click(form1, GrabButtons[pile]));
            winBox = m_x->waitForWindow(QStringLiteral("Coin Grab"), 150);
        }
        if (winBox)
            break;
        const QImage screen = m_x->settledScreen();
        // The box may come later than the wait above allowed for.
        if ((winBox = m_x->findWindow(QStringLiteral("Coin Grab"))))
            break;
        const PilesShown now = coinPilesShown(screen, window);
        int taken = 0;
        for (int pile = 0; pile < 3; ++pile) {
            QVERIFY2(shown[pile] || !now[pile], "a taken pile came back");
            taken += shown[pile] && !now[pile];
        }
        QVERIFY2(taken <= 1, "one spin took more than one pile");
        shown = now;
        if (shown == PilesShown{false, false, false}) {
            winBox = m_x->waitForWindow(QStringLiteral("Coin Grab"));
            QVERIFY2(winBox, "all piles went without the win");
        } else if (taken) {
            save(screen, QStringLiteral("game-window-%1-left").arg(shown[0] + shown[1] + shown[2]), window);
        }
    }
    QVERIFY2(winBox, "no win after 200 spins");
    const QImage won = m_x->settledScreen();
    save(won, QStringLiteral("win"), window);
    QCOMPARE(coinPilesShown(won, window, m_x->geometry(winBox)), (PilesShown{false, false, false}));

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
        QVERIFY2(differingShare(drawn, sharp) < 0.01, qPrintable(QString::number(differingShare(drawn, sharp))));
    }
    m_x->requestClose(form1);
    QCOMPARE(waitForEnd(), 0);
}

void ProgramTest::badSettingsStopBeforeAnyWindow()
{
    const QString bad = m_dir.filePath(QStringLiteral("plain.ini"));
    QVERIFY(writeSettingsFile(bad, "Password1 = GOLDCOINS\nPassword2 = TREASURES\n"));

    QVERIFY(start(bad));
    const XWindowId box = m_x->waitForWindow(QStringLiteral("Coin Grab"));
    QVERIFY(box);
    QCOMPARE(m_x->shownWindows(), QStringList{QStringLiteral("Coin Grab")});
    save(m_x->settledScreen(), QStringLiteral("bad-settings"), m_x->geometry(box));
    QVERIFY(m_x->pressKey(box, QStringLiteral("Return")));
    QCOMPARE(waitForEnd(), 78);
    const QByteArray err = m_program.readAllStandardError();
    QVERIFY2(err.contains("Password1 is not an argon2id password hash"), err.constData());
    QVERIFY2(err.contains(bad.toUtf8()), err.constData());
    QVERIFY(!err.contains("GOLDCOINS") && !err.contains("TREASURES"));
}

// A hash that cannot be computed is not a wrong password: the right one,
// with too little memory to check it, ends the program with a failure.
void ProgramTest::checkWithoutMemoryEndsTheProgram()
{
    if (AddressSanitizerBuild)
        QSKIP("AddressSanitizer cannot start with its address space limited");
    const QString large = m_dir.filePath(QStringLiteral("large.ini"));
    QVERIFY(writeSettingsFile(large, Settings{PasswordHash::parse(Password1HashAt1GiB).value(),
                                              testSettings().Password2}));

    QVERIFY(start(large, {}, {QStringLiteral("prlimit"), QStringLiteral("--as=900000000"), QStringLiteral("--")}));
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

QTEST_GUILESS_MAIN(ProgramTest)
#include "tst_program.moc"
