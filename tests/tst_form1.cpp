// SPDX-License-Identifier: MIT
// The game window, on the offscreen platform.
#include "game/Form1.h"
#include "shell/toolkit/HiddenTextBox.h"
#include "shell/toolkit/Lifecycle.h"
#include "shell/toolkit/Toolkit.h"
#include "tests/support/Controls.h"
#include "tests/support/EventLoop.h"
#include "tests/support/ModalWatcher.h"
#include "tests/support/PileRows.h"

#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QPixmapCache>
#include <QPushButton>
#include <QTemporaryFile>
#include <QTest>
#include <QWindow>

#include <memory>

// Drives the game window with mouse clicks, key presses and comparisons of drawn pixels. init()
// builds a new window for each test and data row, and its game draws random words from m_nextWord,
// which the test shares, so a test decides a draw by writing that word before pressing Command4.
// What the game did is read back from the hidden number box and from which pictures are still
// shown. Where message boxes matter, a ModalWatcher is created before the click that might open
// one. cleanup() destroys the window and checks that no top-level widget outlives the test.
class Form1Test : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void showsItsControlsInPlace();
    void focusStartsOnFirstGrab();
    void hiddenNumberBoxIsNeverShownOrFocused();
    void grabBeforeSpinDoesNothing_data();
    void grabBeforeSpinDoesNothing();
    void spinTakesOnlyTheMatchingPile_data();
    void spinTakesOnlyTheMatchingPile();
    void spinChangesNothingVisible();
    void sameGrabTwiceHidesOnceWithoutMessage();
    void winComesWithTheThirdPileInAnyOrder_data();
    void winComesWithTheThirdPileInAnyOrder();
    void brokenPictureEndsWithMessageNamingIt_data();
    void brokenPictureEndsWithMessageNamingIt();
    void preparedAheadItLooksTheSameAndIsNotMadeBefore();

private:
    // The leading :: is needed here and in the helpers below, because each member hides the free
    // function of the same name that it calls.
    template <typename T = QWidget>
    T *control(const char *name) const
    {
        return ::control<T>(m_form1.get(), name);
    }
    QPushButton *grabButton(int pile) const { return ::grabButton(m_form1.get(), pile); }
    QWidget *image(int pile) const { return pileImage(m_form1.get(), pile); }
    QString hiddenNumber() const { return ::hiddenNumber(m_form1.get()); }
    std::array<bool, 3> picturesShown() const { return ::picturesShown(m_form1.get()); }
    void spin(int number);

    // Owned jointly with the generator inside the game, so a write here reaches the next draw and
    // the word lives as long as either side needs it.
    std::shared_ptr<quint32> m_nextWord;
    std::unique_ptr<Form1> m_form1;
};

void Form1Test::init()
{
    m_nextWord = std::make_shared<quint32>(DrawFor[0]);
    // The second argument is a function that makes a game, not a game. Both lambdas hold copies of
    // the shared pointer, so every game made this way reads the same word.
    m_form1 = std::make_unique<Form1>(Form1::coinPicturePath(),
                                      [word = m_nextWord] { return CoinGame([word] { return *word; }); });
    m_form1->load();
    m_form1->show();
    // QApplication::focusWidget() is null until a window is active, so the focus test depends on
    // this wait.
    QVERIFY(QTest::qWaitForWindowActive(m_form1.get()));
}

void Form1Test::cleanup()
{
    m_form1.reset();
    QVERIFY(QApplication::topLevelWidgets().isEmpty());
}

// Draws a chosen number: spin(1) stores DrawFor[1], clicks Command4 and expects the hidden box to
// read 1. A failed check returns only from this helper; the calling test runs on, though it is
// already marked as failed.
void Form1Test::spin(int number)
{
    *m_nextWord = DrawFor[number];
    QTest::mouseClick(control<QPushButton>("Command4"), Qt::LeftButton);
    QCOMPARE(hiddenNumber(), QString::number(number));
}

void Form1Test::showsItsControlsInPlace()
{
    QCOMPARE(m_form1->objectName(), QStringLiteral("Form1"));
    QCOMPARE(m_form1->windowTitle(), QStringLiteral("Form1"));
    QCOMPARE(m_form1->size(), QSize(657, 379));
    // The window must not be fixed at its starting size, or the resize at the end of this test
    // would prove nothing.
    QVERIFY(m_form1->maximumWidth() > 657 && m_form1->maximumHeight() > 379);

    auto *label = control<QLabel>("Label1");
    QVERIFY(label);
    QCOMPARE(label->text(), QStringLiteral("Get the money!"));
    QCOMPARE(label->geometry(), QRect(224, 32, 297, 41));
    // The face drawn: DejaVu Sans where MS Sans Serif is missing.
    const QFontInfo heading(label->font());
    // QFontInfo reports the font actually matched, which can differ from the one the label asked
    // for.
    QVERIFY2(heading.family() == u"MS Sans Serif" || heading.family() == u"DejaVu Sans",
             qPrintable(heading.family()));
    QCOMPARE(heading.pointSize(), 24);
    // The caption fits its label.
    QVERIFY(label->fontMetrics().horizontalAdvance(label->text()) <= label->width());

    // Neighbours overlap by one pixel: the first picture ends before x = 104 + 145 = 249 while the
    // second starts at 248, and the second ends before 401 while the third starts at 400.
    const std::array<QRect, 3> images{QRect(104, 144, 145, 137), QRect(248, 144, 153, 137),
                                      QRect(400, 144, 187, 131)};
    for (int pile = 0; pile < 3; ++pile) {
        QVERIFY(image(pile));
        QCOMPARE(image(pile)->geometry(), images[pile]);
        QVERIFY(image(pile)->isVisible());
        QCOMPARE(image(pile)->focusPolicy(), Qt::NoFocus);
    }

    const std::array<std::pair<const char *, QRect>, 4> buttons{{
        {"Command1", QRect(136, 280, 81, 33)},
        {"Command2", QRect(288, 280, 81, 33)},
        {"Command3", QRect(440, 280, 81, 33)},
        {"Command4", QRect(288, 312, 81, 33)},
    }};
    for (const auto &[name, geometry] : buttons) {
        auto *button = control<QPushButton>(name);
        QVERIFY2(button, name);
        QCOMPARE(button->geometry(), geometry);
        QCOMPARE(button->text(),
                 QString::fromLatin1(name) == u"Command4" ? QStringLiteral("Spin") : QStringLiteral("Grab"));
        QCOMPARE(button->font(), QApplication::font(button));
        QVERIFY(!button->isDefault() && !button->autoDefault());
    }

    // Enlarging the window must move nothing, so one control of each kind is measured again.
    m_form1->resize(1000, 800);
    QCOMPARE(label->geometry(), QRect(224, 32, 297, 41));
    QCOMPARE(image(2)->geometry(), images[2]);
    QCOMPARE(control("Command4")->geometry(), QRect(288, 312, 81, 33));
}

void Form1Test::focusStartsOnFirstGrab()
{
    QCOMPARE(QApplication::focusWidget(), control("Command1"));
    // The list is the expected tab order. Ending on Command1 again proves that focus wraps round
    // after the fourth button.
    for (const char *next : {"Command2", "Command3", "Command4", "Command1"}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), control(next));
    }
}

void Form1Test::hiddenNumberBoxIsNeverShownOrFocused()
{
    auto *text1 = control<Toolkit::HiddenTextBox>("Text1");
    QVERIFY(text1);
    // The value before any spin, which matches none of the piles 0 to 2.
    QCOMPARE(text1->text(), QStringLiteral("9999"));
    QCOMPARE(text1->geometry(), QRect(560, 352, 81, 33));
    QVERIFY(text1->isHidden());
    QCOMPARE(text1->focusPolicy(), Qt::NoFocus);
    // An explicit show() must have no effect. isHidden() looks at the widget's own state, so a
    // hidden parent could not make this check pass.
    text1->show();
    QVERIFY(text1->isHidden());
    text1->setFocus();
    QVERIFY(!text1->hasFocus());
    QTest::keyClicks(m_form1.get(), QStringLiteral("1"));
    QCOMPARE(text1->text(), QStringLiteral("9999"));
}

void Form1Test::grabBeforeSpinDoesNothing_data()
{
    addPileRows("pile");
}

void Form1Test::grabBeforeSpinDoesNothing()
{
    QFETCH(int, pile);
    ModalWatcher watcher;
    QTest::mouseClick(grabButton(pile), Qt::LeftButton);
    QCOMPARE(picturesShown(), (std::array<bool, 3>{true, true, true}));
    QCOMPARE(hiddenNumber(), QStringLiteral("9999"));
    QVERIFY(watcher.boxes().empty());
}

void Form1Test::spinTakesOnlyTheMatchingPile_data()
{
    addPileRows("number");
}

void Form1Test::spinTakesOnlyTheMatchingPile()
{
    QFETCH(int, number);
    ModalWatcher watcher;
    spin(number);
    // Every pile is grabbed once after a single spin. With number 1 the pictures must end as true,
    // false, true, and the two grabs that do not match must leave the number at 1.
    for (int pile = 0; pile < 3; ++pile)
        QTest::mouseClick(grabButton(pile), Qt::LeftButton);
    std::array<bool, 3> expected{true, true, true};
    expected[number] = false;
    QCOMPARE(picturesShown(), expected);
    QCOMPARE(hiddenNumber(), QString::number(number));
    QVERIFY(watcher.boxes().empty());
}

void Form1Test::spinChangesNothingVisible()
{
    auto *spinButton = control<QPushButton>("Command4");
    const QImage before = m_form1->grab().toImage();
    // Each number differs from the one before it, so every check of the hidden box proves a new
    // draw.
    for (int number : {1, 2, 0}) {
        *m_nextWord = DrawFor[number];
        // click() leaves the focus where it is. A mouse click, as in spin(), would move it to this
        // button, and a changed focus frame would alter the compared pixels.
        spinButton->click();
        QCOMPARE(hiddenNumber(), QString::number(number));
        QVERIFY(m_form1->grab().toImage() == before);
    }
}

void Form1Test::sameGrabTwiceHidesOnceWithoutMessage()
{
    ModalWatcher watcher;
    spin(1);
    QTest::mouseClick(grabButton(1), Qt::LeftButton);
    // The number is still 1, so this grab matches too, but its pile is already gone.
    QTest::mouseClick(grabButton(1), Qt::LeftButton);
    QCOMPARE(picturesShown(), (std::array<bool, 3>{true, false, true}));
    QVERIFY(watcher.boxes().empty());
}

void Form1Test::winComesWithTheThirdPileInAnyOrder_data()
{
    addPileOrderRows();
}

void Form1Test::winComesWithTheThirdPileInAnyOrder()
{
    QFETCH(PileOrder, order);
    bool spinWhileOpenIgnored = false;
    bool closeWhileOpenRefused = false;
    // Runs while the box is open. Results go into flags that start as false, so the test also
    // fails if no box ever appears.
    ModalWatcher watcher([&](QMessageBox *) {
        // The game window takes no input while the box is open.
        *m_nextWord = DrawFor[(order[2] + 1) % 3];
        // A click sent through the window system, as a user's would be.
        const QWidget *spinButton = control("Command4");
        // The event goes to the window rather than to the button, so the button's centre has to be
        // given in window coordinates.
        QTest::mouseClick(m_form1->windowHandle(), Qt::LeftButton, {},
                          spinButton->mapTo(m_form1.get(), spinButton->rect().center()));
        // The word was set to a different number so that an accepted spin would show: with
        // order[2] = 2 it holds the draw for (2 + 1) % 3 = 0, and the box must still read 2.
        spinWhileOpenIgnored = hiddenNumber() == QString::number(order[2]);
        // Nor a close request, as Wayland's reaches a window with Qt 6.4.
        closeWhileOpenRefused = !m_form1->windowHandle()->close() && m_form1->isVisible();
    });
    // The first two piles go without any message. The third is handled apart because its grab ends
    // the program.
    for (int i = 0; i < 2; ++i) {
        spin(order[i]);
        QTest::mouseClick(grabButton(order[i]), Qt::LeftButton);
        QVERIFY(!image(order[i])->isVisible());
        QVERIFY(watcher.boxes().empty());
    }
    spin(order[2]);
    const int status = runUntilProgramEnds([&] { QTest::mouseClick(grabButton(order[2]), Qt::LeftButton); });
    QCOMPARE(status, 0);
    QCOMPARE(watcher.boxes().size(), size_t(1));
    const SeenBox &box = watcher.boxes().front();
    QCOMPARE(box.text, QStringLiteral("congrats! you won!"));
    QVERIFY2(box.isPlainProgramBox(), qPrintable(box.described()));
    QVERIFY(spinWhileOpenIgnored);
    QVERIFY(closeWhileOpenRefused);
    QVERIFY(m_form1->isHidden());
}

void Form1Test::brokenPictureEndsWithMessageNamingIt_data()
{
    QTest::addColumn<bool>("exists");
    QTest::newRow("missing") << false;
    QTest::newRow("not a picture") << true;
}

void Form1Test::brokenPictureEndsWithMessageNamingIt()
{
    QFETCH(bool, exists);
    // Drops the window that init() built with the usual picture, as this test needs one built from
    // a bad path.
    m_form1.reset();
    QTemporaryFile broken;
    // The file gets its name on opening, and close() leaves it on disk until the object is
    // destroyed, so the path stays valid for the whole test.
    QVERIFY(broken.open());
    broken.write("this is no picture");
    broken.close();
    const QString path = exists ? broken.fileName() : broken.fileName() + QStringLiteral(".missing");

    ModalWatcher watcher;
    std::unique_ptr<Form1> window;
    const int status = runUntilProgramEnds(
        [&] { Toolkit::runHandler([&] { window = std::make_unique<Form1>(path); }); });
    QCOMPARE(status, 1);
    // The assignment happens only if the constructor returns, so a null pointer shows that
    // construction was abandoned.
    QVERIFY(!window);
    QCOMPARE(watcher.texts().size(), 1);
    QVERIFY2(watcher.texts().front().startsWith(
                 QStringLiteral("Could not load the coin picture (%1).").arg(path)),
             qPrintable(watcher.texts().front()));
}

// What is prepared while the password window waits is what the window
// would have drawn itself; preparing makes no window.
void Form1Test::preparedAheadItLooksTheSameAndIsNotMadeBefore()
{
    m_form1.reset();
    // Empties the cache so that this window has to draw everything itself. It is emptied again
    // below, so that the second window cannot reuse pixmaps left by the first.
    QPixmapCache::clear();
    init();
    const QImage drawnByItself = m_form1->grab().toImage();
    m_form1.reset();
    QPixmapCache::clear();

    QWidget passwordWindow;
    doWorkAhead(Form1::preparation(&passwordWindow));
    // The list must hold the password window alone, which shows that the preparation created no
    // other top-level widget, not even a hidden one.
    QCOMPARE(QApplication::topLevelWidgets(), QWidgetList{&passwordWindow});
    init();
    QCOMPARE(m_form1->grab().toImage(), drawnByItself);
}

// The Q_OBJECT class is defined in this source file, so its moc output has to be included here,
// after the class.
QTEST_MAIN(Form1Test)
#include "tst_form1.moc"
