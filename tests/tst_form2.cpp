// SPDX-License-Identifier: MIT
// The password window, on the offscreen platform.
#include "game/Form1.h"
#include "gate/Form2.h"
#include "shell/Windows.h"
#include "tests/support/Controls.h"
#include "tests/support/EventLoop.h"
#include "tests/support/ModalWatcher.h"
#include "tests/support/TestSettings.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPalette>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <QToolButton>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace {

// Fusion's own colours, as on a light desktop.
QPalette lightPalette()
{
    // QStyleFactory::create gives the caller a new style to own, and the unique_ptr deletes it on
    // return. The palette is returned by value, so it outlives the style.
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    return fusion->standardPalette();
}

// qt6ct's "darker" colour scheme, its colours in the order of QPalette's
// roles; the inactive ones are the active ones.
QPalette darkPalette()
{
    const QStringList active
        = QStringLiteral(
              "#ffffff #424245 #979797 #5e5c5b #302f2e #4a4947 #ffffff #ffffff #ffffff #3d3d3d #222020 "
              "#e7e4e0 #12608a #f9f9f9 #0986d3 #a70b06 #5c5b5a #ffffff #3f3f36 #ffffff #80ffffff")
              .split(u' ');
    const QStringList disabled
        = QStringLiteral(
              "#808080 #424245 #979797 #5e5c5b #302f2e #4a4947 #808080 #ffffff #808080 #3d3d3d #222020 "
              "#e7e4e0 #12608a #808080 #0986d3 #a70b06 #5c5b5a #ffffff #3f3f36 #ffffff #80ffffff")
              .split(u' ');
    QPalette palette;
    // A colour's place in the list is its role: entry 6, "#ffffff", becomes Text and entry 9,
    // "#3d3d3d", becomes Base. Both lists must stay equally long, since the loop counts only the
    // first and reads the second at the same index.
    for (int role = 0; role < active.size(); ++role) {
        // Without a group, setColor writes the active, inactive and disabled colours alike, so the
        // disabled colour has to be set after it or it would be overwritten.
        palette.setColor(QPalette::ColorRole(role), QColor::fromString(active.at(role)));
        palette.setColor(QPalette::Disabled, QPalette::ColorRole(role),
                         QColor::fromString(disabled.at(role)));
    }
    return palette;
}

// WCAG 2's relative luminance of an sRGB colour.
double luminance(const QColor &colour)
{
    const auto linear = [](double c) {
        // Undoes the sRGB transfer curve for one channel from 0 to 1. Near black the curve is a
        // straight line; above 0.04045 it is a power, which maps 1 to 1.
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    // The three weights add up to 1, so white gives 1 and black gives 0.
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF())
        + 0.0722 * linear(colour.blueF());
}

// WCAG 2's contrast ratio, from 1 to 21.
double contrast(const QColor &one, const QColor &other)
{
    // Given a braced list, std::minmax returns a pair of values. With two plain arguments it would
    // return references to the temporaries, which would dangle. Sorting here lets callers pass the
    // colours in either order.
    const auto [darker, lighter] = std::minmax({luminance(one), luminance(other)});
    // White against black gives 1.05 / 0.05 = 21, and a colour against itself gives 1. The 0.05
    // also keeps the divisor above zero.
    return (lighter + 0.05) / (darker + 0.05);
}

} // namespace

// Drives the password window through real key and mouse events and looks at what the user would
// see. QTest calls init() and cleanup() around each test and each data row, so every run starts
// with a new Windows object and an empty box. The accessors below ask that object anew at each
// call, and the pointers they give are good only until cleanup() resets it.
class Form2Test : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void showsItsControlsInPlace();
    void opensWithFocusInEmptyBox();
    void tabOrder();
    void enterAndEscapePressNothing_data();
    void enterAndEscapePressNothing();
    void wrongPasswordKeepsWindowAsItWas_data();
    void wrongPasswordKeepsWindowAsItWas();
    void acceptedPasswordOpensGameWindow_data();
    void acceptedPasswordOpensGameWindow();
    void revealToggleShowsAndHidesTheText();
    void revealedPasswordIsNeverCopied_data();
    void revealedPasswordIsNeverCopied();
    void revealedPasswordsMenuOffersNoCopy();
    void revealIconStandsOutOnTheBox_data();
    void revealIconStandsOutOnTheBox();
    void closingPasswordWindowFirstEndsProgram();
    void closingGameWindowEndsProgram();
    void closeRequestWaitsUntilTheBoxIsClosed();

private:
    Form2 *form2() const { return m_windows->passwordWindow(); }
    QLineEdit *text1() const { return passwordBox(form2()); }
    QPushButton *command1() const { return checkButton(form2()); }
    // The leading :: is needed: inside the class the plain name finds this member, which takes no
    // argument, and hides the helper of the same name.
    QAction *revealToggle() const { return ::revealToggle(form2()); }
    QColor revealIconColour() const;
    // Presses "Check" and waits for its answer, boxes included.
    void check();
    void typeAndCheck(const QString &text);

    std::unique_ptr<Windows> m_windows;
};

void Form2Test::init()
{
    m_windows = std::make_unique<Windows>(testSettings());
    m_windows->showPasswordWindow();
    // Key presses and focus checks need an active window. If it does not become active in time,
    // the failure in init() makes QTest skip the test itself.
    QVERIFY(QTest::qWaitForWindowActive(form2()));
}

void Form2Test::cleanup()
{
    m_windows.reset();
    // Checked after the reset, so a box, menu or window that outlived its owner fails the test
    // that left it behind, not a later one.
    QVERIFY(QApplication::topLevelWidgets().isEmpty());
}

// The colour of the reveal toggle's icon, as the box shows it: the one
// that stands out most from the box's own.
QColor Form2Test::revealIconColour() const
{
    // Draws only the part of the box that the reveal button covers, the button included. The
    // button's geometry is in the coordinates of its parent, which is what grab() takes.
    const QImage drawn = text1()->grab(revealButton(form2())->geometry()).toImage();
    const QColor base = text1()->palette().color(QPalette::Base);
    // Starting from the background itself, at a contrast of 1, means that an undrawn icon returns
    // the base colour and so fails the 3:1 test. Pixels on the icon's smoothed edges are mixtures
    // with the background and lose to a fully covered one.
    QColor strongest = base;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            if (const QColor colour = drawn.pixelColor(x, y);
                contrast(colour, base) > contrast(strongest, base))
                strongest = colour;
    return strongest;
}

void Form2Test::check()
{
    QTest::mouseClick(command1(), Qt::LeftButton);
    // The answer may come after the click has returned, so events are processed until the window
    // says it is done. On a timeout the macro records the failure and returns from this helper
    // only; the calling test goes on.
    QTRY_VERIFY(!form2()->isChecking());
}

void Form2Test::typeAndCheck(const QString &text)
{
    // Keys go in at the cursor and replace a selection, if there is one. Text already in the box
    // is otherwise kept.
    QTest::keyClicks(text1(), text);
    check();
}

void Form2Test::showsItsControlsInPlace()
{
    QCOMPARE(form2()->objectName(), QStringLiteral("Form2"));
    QCOMPARE(form2()->windowTitle(), QStringLiteral("Password"));
    QCOMPARE(form2()->size(), QSize(650, 429));
    const Qt::WindowFlags flags = form2()->windowFlags();
    for (Qt::WindowType hint : {Qt::WindowMinimizeButtonHint, Qt::WindowMaximizeButtonHint,
                                Qt::WindowCloseButtonHint, Qt::WindowTitleHint})
        QVERIFY(flags.testFlag(hint));
    // No minimum and a maximum above the opening size: the window can be resized, as the end of
    // this test does.
    QCOMPARE(form2()->minimumSize(), QSize(0, 0));
    QVERIFY(form2()->maximumWidth() > 650 && form2()->maximumHeight() > 429);

    QVERIFY(text1());
    QCOMPARE(text1()->geometry(), QRect(0, 40, 649, 121));
    QCOMPARE(text1()->text(), QString());
    QCOMPARE(text1()->placeholderText(), QStringLiteral("Type in password"));
    QCOMPARE(text1()->echoMode(), QLineEdit::Password);
    // Qt's own default: a longer paste keeps its start.
    QCOMPARE(text1()->maxLength(), 32767);
    // The face drawn: Liberation Serif, its metric twin, where Times New Roman is missing.
    const QFontInfo face(text1()->font());
    // QFontInfo tells which font was really matched, where font() would only repeat the one asked
    // for.
    QVERIFY2(face.family() == u"Times New Roman" || face.family() == u"Liberation Serif",
             qPrintable(face.family()));
    QCOMPARE(face.pointSize(), 48);

    QVERIFY(command1());
    QCOMPARE(command1()->text(), QStringLiteral("Check"));
    QCOMPARE(command1()->geometry(), QRect(288, 200, 81, 33));
    // With either of these set, Enter in the box could press the button, which
    // enterAndEscapePressNothing() rules out.
    QVERIFY(!command1()->isDefault());
    QVERIFY(!command1()->autoDefault());

    // Resizing moves and scales nothing.
    form2()->resize(900, 700);
    QCOMPARE(text1()->geometry(), QRect(0, 40, 649, 121));
    QCOMPARE(command1()->geometry(), QRect(288, 200, 81, 33));
}

void Form2Test::opensWithFocusInEmptyBox()
{
    QCOMPARE(QApplication::focusWidget(), text1());
    QVERIFY(!text1()->hasSelectedText());
}

void Form2Test::tabOrder()
{
    // The chain is checked as well as the key, since Tab skips widgets that take no focus and
    // would not show one standing between the two.
    QCOMPARE(text1()->nextInFocusChain(), command1());
    QTest::keyClick(text1(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), command1());
    // The reveal toggle is inside the box and takes no focus of its own.
    QTest::keyClick(command1(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), text1());
}

void Form2Test::enterAndEscapePressNothing_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Enter") << int(Qt::Key_Return);
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
    QTest::newRow("Escape") << int(Qt::Key_Escape);
}

void Form2Test::enterAndEscapePressNothing()
{
    QFETCH(int, key);
    ModalWatcher watcher;
    QSignalSpy clicks(command1(), &QPushButton::clicked);
    // An accepted password is typed so that a key that did start a check would show: the game
    // window would open and the last line would fail.
    QTest::keyClicks(text1(), TestPassword1);
    QTest::keyClick(text1(), Qt::Key(key));
    // Nothing is to happen, so there is nothing to wait for: the time lets
    // through what a key could have set going, as a check's answer.
    QTest::qWait(50);
    QCOMPARE(clicks.count(), 0);
    QVERIFY(watcher.boxes().empty());
    QVERIFY(form2()->isVisible());
    QCOMPARE(text1()->text(), TestPassword1);
    QVERIFY(!m_windows->gameWindow());
}

void Form2Test::wrongPasswordKeepsWindowAsItWas_data()
{
    // "typed" is what goes in the box and "prepared" says whether the work ahead is done before
    // the first check. The rows pin that letter case counts, that a trailing blank is not trimmed,
    // and that the prompt's words are no password when really typed.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("prepared");
    QTest::newRow("untouched box") << QString() << false;
    QTest::newRow("small letters") << TestPassword1.toLower() << false;
    QTest::newRow("blank after") << TestPassword1 + u' ' << false;
    QTest::newRow("the prompt") << QStringLiteral("Type in password") << false;
    QTest::newRow("small letters, box prepared ahead") << TestPassword1.toLower() << true;
}

// Checked twice: the same box both times. Once prepared, each box shown
// is one made ahead of time, the second once the window was drawn again.
void Form2Test::wrongPasswordKeepsWindowAsItWas()
{
    QFETCH(QString, typed);
    QFETCH(bool, prepared);
    if (prepared)
        doWorkAhead(form2()->preparation());
    // Counts the boxes during which the X key left the text alone. In the untouched row the text
    // must still be empty, not "x".
    int windowBlocked = 0;
    // The size is copied while the box is on screen. Later the pointers are only compared as
    // addresses, never followed, so the boxes need not be alive by then.
    std::vector<std::pair<QMessageBox *, QSize>> shownBoxes;
    ModalWatcher watcher([&](QMessageBox *shown) {
        // While the box is open, the password window takes no input; keys
        // sent through the window system are held back as a user's would be.
        QTest::keyClick(form2()->windowHandle(), Qt::Key_X);
        windowBlocked += text1()->text() == typed;
        shownBoxes.emplace_back(shown, shown->size());
    });
    std::vector<QMessageBox *> readyBoxes;
    const auto checkOnce = [&] {
        // Looked up just before the click, so it is the box standing ready at that moment, or null
        // when none was made.
        readyBoxes.push_back(form2()->findChild<QMessageBox *>());
        check();
    };
    QTest::keyClicks(text1(), typed);
    checkOnce();
    // The first check used up the prepared box. The next is made from the event loop, so the
    // second check has to wait for it.
    if (prepared)
        QTRY_VERIFY(form2()->findChild<QMessageBox *>());
    checkOnce();
    QCOMPARE(watcher.boxes().size(), size_t(2));
    const SeenBox &box = watcher.boxes().front();
    QVERIFY2(box.isPlainProgramBox(), qPrintable(box.described()));
    QVERIFY2(box.text.contains(QStringLiteral("type in one of the accepted passwords")),
             qPrintable(box.text));
    // The hint must not give away either password.
    QVERIFY(!box.text.contains(TestPassword1) && !box.text.contains(TestPassword2));
    QCOMPARE(watcher.boxes().back().described(), box.described());
    QCOMPARE(shownBoxes.front().second, shownBoxes.back().second);
    // Entry i of both lists belongs to check i. An unprepared run must have had no box ready; a
    // prepared one must have shown the very box that was ready, not a new one.
    for (size_t i = 0; i < readyBoxes.size(); ++i) {
        QCOMPARE(readyBoxes[i] != nullptr, prepared);
        if (prepared)
            QCOMPARE(shownBoxes[i].first, readyBoxes[i]);
    }
    QCOMPARE(windowBlocked, 2);

    QVERIFY(form2()->isVisible());
    QCOMPARE(text1()->text(), typed);
    // Nothing is selected, so a next key would add to the text rather than replace it. That is why
    // the text is selected by hand below before the right password is typed.
    QVERIFY(!text1()->hasSelectedText());
    QVERIFY(!m_windows->gameWindow());

    // The text stays, ready to be corrected.
    text1()->selectAll();
    typeAndCheck(TestPassword1);
    QVERIFY(m_windows->gameWindow());
}

void Form2Test::acceptedPasswordOpensGameWindow_data()
{
    QTest::addColumn<QString>("password");
    // Either password is enough by itself; each row types just one.
    QTest::newRow("first") << TestPassword1;
    QTest::newRow("second") << TestPassword2;
}

void Form2Test::acceptedPasswordOpensGameWindow()
{
    QFETCH(QString, password);
    ModalWatcher watcher;
    typeAndCheck(password);
    QVERIFY(watcher.boxes().empty());
    // The password window is hidden, not destroyed, so its box can still be read on the next line.
    QVERIFY(form2()->isHidden());
    QCOMPARE(text1()->text(), password);
    Form1 *game = m_windows->gameWindow();
    QVERIFY(game);
    QVERIFY(game->isVisible());
    QVERIFY(QTest::qWaitForWindowActive(game));
    QCOMPARE(QApplication::focusWidget(), grabButton(game, 0));
}

void Form2Test::revealToggleShowsAndHidesTheText()
{
    QAction *reveal = revealToggle();
    QVERIFY(reveal);
    QVERIFY(reveal->isCheckable());
    // Shown in the box while there is text to show, as on the desktop.
    const auto toggleShows = [&] {
        // The button may be missing altogether while the box is empty, so null counts as not
        // shown.
        const QToolButton *button = revealButton(form2());
        return button && button->isVisible();
    };
    QVERIFY(!toggleShows());
    QTest::keyClicks(text1(), TestPassword1);
    QVERIFY(toggleShows());
    QTest::keySequence(text1(), QKeySequence::SelectAll);
    QTest::keyClick(text1(), Qt::Key_Backspace);
    QVERIFY(!toggleShows());
    QTest::keyClicks(text1(), TestPassword1);
    QVERIFY(toggleShows());
    reveal->trigger();
    QCOMPARE(text1()->echoMode(), QLineEdit::Normal);
    // The caption names what the next press does, so it is the opposite of the state the box is
    // now in.
    QCOMPARE(reveal->text(), QStringLiteral("Hide password"));
    reveal->trigger();
    QCOMPARE(text1()->echoMode(), QLineEdit::Password);
    QCOMPARE(reveal->text(), QStringLiteral("Show password"));
    QCOMPARE(text1()->text(), TestPassword1);
    QCOMPARE(QApplication::focusWidget(), text1());
}

void Form2Test::revealedPasswordIsNeverCopied_data()
{
    // Every key that the platform has for it.
    QTest::addColumn<QKeySequence::StandardKey>("copying");
    QTest::newRow("copy") << QKeySequence::Copy;
    QTest::newRow("cut") << QKeySequence::Cut;
}

void Form2Test::revealedPasswordIsNeverCopied()
{
    QFETCH(QKeySequence::StandardKey, copying);
    QClipboard *clipboard = QGuiApplication::clipboard();
    // A known text marks the clipboard: whatever a key copies would replace it. It is also what
    // the paste at the end puts in the box.
    clipboard->setText(QStringLiteral("earlier"));
    QTest::keyClicks(text1(), TestPassword1);
    revealToggle()->trigger();
    QTest::keySequence(text1(), QKeySequence::SelectAll);
    const QString selected = text1()->selectedText();
    const int cursor = text1()->cursorPosition();
    const QList<QKeySequence> keys = QKeySequence::keyBindings(copying);
    // With no key bound, the loop below would run no turn and the test would pass without trying
    // anything.
    QVERIFY(!keys.isEmpty());
    for (const QKeySequence &key : keys) {
        QTest::keySequence(text1(), key);
        QCOMPARE(clipboard->text(), QStringLiteral("earlier"));
        // Refusing the copy is not enough for Cut: it must not delete the text either. The
        // selection and cursor must stay as well, so that the next key is tried in the same state.
        QCOMPARE(text1()->text(), TestPassword1);
        QCOMPARE(text1()->selectedText(), selected);
        QCOMPARE(text1()->cursorPosition(), cursor);
    }
    // Pasting still works, here over the selection.
    QTest::keySequence(text1(), QKeySequence::SelectAll);
    QTest::keySequence(text1(), QKeySequence::Paste);
    QCOMPARE(text1()->text(), QStringLiteral("earlier"));
}

// Every entry of the box's own menu is tried in turn; none may copy.
void Form2Test::revealedPasswordsMenuOffersNoCopy()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    QTest::keyClicks(text1(), TestPassword1);
    revealToggle()->trigger();
    // Puts everything back before each turn, since the entry just tried may have deleted, pasted
    // or masked the text. The clipboard gets the other password, so a copy of the selected one
    // would be noticed.
    const auto openMenu = [&] {
        // "Show password" masks it.
        if (!revealToggle()->isChecked())
            revealToggle()->trigger();
        text1()->setText(TestPassword1);
        text1()->selectAll();
        clipboard->setText(TestPassword2);
        const QPoint inside = text1()->rect().center();
        QContextMenuEvent click(QContextMenuEvent::Mouse, inside, text1()->mapToGlobal(inside));
        // sendEvent delivers at once, so a menu opened by the event is already the active popup on
        // the next line. The result is null if none opened.
        QApplication::sendEvent(text1(), &click);
        return qobject_cast<QMenu *>(QApplication::activePopupWidget());
    };
    QMenu *menu = openMenu();
    QVERIFY(menu);
    // Counted once. The menu is opened anew for every turn, so an entry is found by its place and
    // not by a pointer kept from an earlier menu.
    const qsizetype entries = menu->actions().size();
    QStringList offered;
    for (qsizetype i = 0; i < entries; ++i) {
        QAction *action = menu->actions().at(i);
        if (action->isEnabled() && !action->isSeparator()) {
            // Leaves the bare caption: "&Copy\tCtrl+C" loses the shortcut after the tab, then the
            // ampersand, and becomes "Copy".
            offered.append(action->text().section(u'\t', 0, 0).remove(u'&'));
            action->trigger();
            QCOMPARE(clipboard->text(), TestPassword2);
        }
        menu->close();
        // The old menu must be gone first, or it could still be the active popup that openMenu()
        // returns.
        QTRY_VERIFY(!QApplication::activePopupWidget());
        menu = openMenu();
        QVERIFY(menu);
    }
    menu->close();
    QVERIFY2(!offered.contains(u"Copy") && !offered.contains(u"Cut"), qPrintable(offered.join(u',')));
    // Pasting was offered, and worked.
    QVERIFY2(offered.contains(u"Paste"), qPrintable(offered.join(u',')));
    // One of the entries may have masked the text, but the last openMenu() showed it again.
    QCOMPARE(text1()->echoMode(), QLineEdit::Normal);
}

void Form2Test::revealIconStandsOutOnTheBox_data()
{
    QTest::addColumn<QPalette>("first");
    QTest::addColumn<QPalette>("then");
    QTest::newRow("light, then dark") << lightPalette() << darkPalette();
    QTest::newRow("dark, then light") << darkPalette() << lightPalette();
}

// The eye is drawn in the box's text colour, so that it stands out on a
// dark desktop as on a light one (WCAG asks 3:1 of an icon), and drawn
// again when the desktop changes its colours.
void Form2Test::revealIconStandsOutOnTheBox()
{
    QFETCH(QPalette, first);
    QFETCH(QPalette, then);
    const QPalette original = QApplication::palette();
    // The palette belongs to the whole application and would reach later tests. The guard restores
    // it even when a failing check returns early.
    const auto restore = qScopeGuard([&] { QApplication::setPalette(original); });
    // The toggle is shown only while the box holds text.
    QTest::keyClicks(text1(), TestPassword1);
    for (const bool revealed : {false, true}) {
        revealToggle()->setChecked(revealed);
        QList<QColor> drawn;
        for (const QPalette &palette : {first, then}) {
            const QColor text = palette.color(QPalette::Active, QPalette::Text);
            QApplication::setPalette(palette);
            // The new palette may reach the box only once events are handled, and the icon must
            // not be sampled before that.
            QTRY_COMPARE(text1()->palette().color(QPalette::Text), text);
            drawn.append(revealIconColour());
            // In the dark palette white on #3d3d3d comes to about 10.9:1, well over the limit.
            const double ratio = contrast(drawn.last(), palette.color(QPalette::Active, QPalette::Base));
            QVERIFY2(ratio >= 3, qPrintable(QStringLiteral("contrast %1:1").arg(ratio, 0, 'f', 2)));
            QCOMPARE(drawn.last(), text);
        }
        // The two palettes have different text colours, so an icon kept from the first one would
        // show up here as the same colour twice.
        QCOMPARE_NE(drawn.first(), drawn.last());
    }
    text1()->setEnabled(false);
    // The inner loop ended with the second palette, so that one is still in force and its disabled
    // text colour is expected.
    QCOMPARE(revealIconColour(), then.color(QPalette::Disabled, QPalette::Text));
}

void Form2Test::closingPasswordWindowFirstEndsProgram()
{
    // The window is closed while the program runs, and 0 is the result expected when it ends. No
    // password was checked, so no game window was ever made.
    QCOMPARE(runUntilProgramEnds([&] { form2()->close(); }), 0);
    QVERIFY(!m_windows->gameWindow());
}

void Form2Test::closingGameWindowEndsProgram()
{
    typeAndCheck(TestPassword1);
    Form1 *game = m_windows->gameWindow();
    QVERIFY(game);
    QCOMPARE(runUntilProgramEnds([&] { game->close(); }), 0);
    // The hidden password window must not keep the program running once the game window has
    // closed.
    QVERIFY(form2()->isHidden());
    QCOMPARE(text1()->text(), TestPassword1);
}

void Form2Test::closeRequestWaitsUntilTheBoxIsClosed()
{
    // Starts as false, so the test also fails if no box is shown and the callback never runs.
    bool refused = false;
    ModalWatcher watcher([&](QMessageBox *box) {
        // As Wayland's close request reaches a window with Qt 6.4.
        refused = !form2()->windowHandle()->close() && form2()->isVisible() && box->isVisible();
    });
    typeAndCheck(TestPassword1.toLower());
    QCOMPARE(watcher.boxes().size(), size_t(1));
    QVERIFY(refused);
    // With the box gone, the very same request is granted and ends the program.
    QCOMPARE(runUntilProgramEnds([&] { form2()->windowHandle()->close(); }), 0);
    QVERIFY(!m_windows->gameWindow());
}

// Supplies main() with a QApplication. The .moc file must be included after the class because its
// Q_OBJECT is in a .cpp file.
QTEST_MAIN(Form2Test)
#include "tst_form2.moc"
