// SPDX-License-Identifier: MIT
// What a screen reader sees, on the offscreen platform.
#include "game/Form1.h"
#include "gate/Form2.h"
#include "shell/Windows.h"
#include "shell/toolkit/Accessibility.h"
#include "tests/support/Announcements.h"
#include "tests/support/Controls.h"
#include "tests/support/EventLoop.h"
#include "tests/support/ModalWatcher.h"
#include "tests/support/PileRows.h"
#include "tests/support/TestSettings.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QToolButton>

#include <memory>
#include <utility>
#include <vector>

namespace {

QStringList eventTexts;
// The password box's text events as they reach the screen reader's bridge:
// "+" and the text inserted, "-" and the text removed.
QStringList passwordBoxEvents;

// A game whose spins draw 0, 1 and 2 in turn, so that every number is drawn.
CoinGame gameDrawingInTurn()
{
    return CoinGame([next = 0]() mutable { return DrawFor[next++ % 3]; });
}

// What the screen reader was told to say at once.
QStringList announcements;

// The state changes that reached the bridge, with the object each is of.
std::vector<std::pair<QAccessible::State, QPointer<QObject>>> stateChanges;

void recordTextChange(QAccessibleEvent *event, const QString &removed, const QString &inserted)
{
    eventTexts << removed << inserted;
    // The password box is the one line edit; the hidden number box is none.
    if (!qobject_cast<QLineEdit *>(event->object()))
        return;
    if (!removed.isEmpty())
        passwordBoxEvents.append(u'-' + removed);
    if (!inserted.isEmpty())
        passwordBoxEvents.append(u'+' + inserted);
}

void recordEvent(QAccessibleEvent *event)
{
    // An object's destroyed event comes from ~QWidget on Qt 6.11, past the
    // parts of its own class: its interface's texts would read a button
    // that is gone.
    if (event->type() == QAccessible::ObjectDestroyed)
        return;
    if (event->type() == QAccessible::TextInserted)
        recordTextChange(event, {}, static_cast<QAccessibleTextInsertEvent *>(event)->textInserted());
    if (event->type() == QAccessible::TextRemoved)
        recordTextChange(event, static_cast<QAccessibleTextRemoveEvent *>(event)->textRemoved(), {});
    if (event->type() == QAccessible::TextUpdated) {
        const auto *update = static_cast<QAccessibleTextUpdateEvent *>(event);
        recordTextChange(event, update->textRemoved(), update->textInserted());
    }
    if (event->type() == QAccessible::StateChanged)
        stateChanges.emplace_back(static_cast<QAccessibleStateChangeEvent *>(event)->changedStates(),
                                  event->object());
    if (event->type() == QAccessible::ValueChanged)
        eventTexts.append(static_cast<QAccessibleValueChangeEvent *>(event)->value().toString());
    if (const QString message = announcedBy(event); !message.isNull())
        announcements.append(message);
    if (QAccessibleInterface *target = event->accessibleInterface())
        for (QAccessible::Text kind : {QAccessible::Name, QAccessible::Value, QAccessible::Description})
            eventTexts.append(target->text(kind));
}

// Every text that assistive technology can read anywhere below `node`.
void collectTexts(QAccessibleInterface *node, QStringList &texts, QStringList &names)
{
    for (QAccessible::Text kind : {QAccessible::Name, QAccessible::Value, QAccessible::Description,
                                   QAccessible::Help, QAccessible::Accelerator})
        texts.append(node->text(kind));
    names.append(node->text(QAccessible::Name));
    if (QAccessibleTextInterface *text = node->textInterface())
        texts.append(text->text(0, text->characterCount()));
    if (QAccessibleValueInterface *value = node->valueInterface())
        texts.append(value->currentValue().toString());
    for (int i = 0; i < node->childCount(); ++i) {
        QAccessibleInterface *child = node->child(i);
        QVERIFY(child);
        QCOMPARE(node->indexOfChild(child), i);
        QCOMPARE(child->parent()->object(), node->object());
        collectTexts(child, texts, names);
    }
}

// What an assistive tool edits the box through.
QAccessibleEditableTextInterface *editable(QLineEdit *box)
{
    return QAccessible::queryAccessibleInterface(box)->editableTextInterface();
}

} // namespace

class AccessibilityTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void everyControlHasAName_data();
    void everyControlHasAName();
    void gameWindowIsLabelledByItsHeading();
    void revealToggleHasAName();
    void passwordBoxStaysAPasswordBoxRevealed();
    void passwordReachesTheBridgeMasked_data();
    void passwordReachesTheBridgeMasked();
    void hiddenPasswordWindowGivesNoLetter_data();
    void hiddenPasswordWindowGivesNoLetter();
    void takenPileLeavesTheTree();
    void takenPileIsAnnouncedOnce();
    void hiddenNumberIsNeverExposed();
    void checkChangesNoControlsState();

private:
    Form1 *openGame();
    // Names of everything in the tree under the application.
    QStringList namesInTree();

    std::unique_ptr<Windows> m_windows;
};

void AccessibilityTest::initTestCase()
{
    QVERIFY(listenAsTheBridge(recordEvent));
}

void AccessibilityTest::init()
{
    eventTexts.clear();
    passwordBoxEvents.clear();
    announcements.clear();
    m_windows = std::make_unique<Windows>(testSettings(), gameDrawingInTurn);
    m_windows->showPasswordWindow();
    QVERIFY(QTest::qWaitForWindowExposed(m_windows->passwordWindow()));
}

void AccessibilityTest::cleanup()
{
    m_windows.reset();
}

Form1 *AccessibilityTest::openGame()
{
    Form2 *form2 = m_windows->passwordWindow();
    passwordBox(form2)->setText(TestPassword1);
    checkButton(form2)->click();
    return QTest::qWaitFor([form2] { return !form2->isChecking(); }, 10000) ? m_windows->gameWindow()
                                                                            : nullptr;
}

QStringList AccessibilityTest::namesInTree()
{
    QStringList texts;
    QStringList names;
    collectTexts(QAccessible::queryAccessibleInterface(qApp), texts, names);
    return names;
}

void AccessibilityTest::everyControlHasAName_data()
{
    QTest::addColumn<bool>("game");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("role");
    QTest::newRow("password box") << false << QStringLiteral("Text1") << QStringLiteral("Password")
                                  << int(QAccessible::EditableText);
    QTest::newRow("Check") << false << QStringLiteral("Command1") << QStringLiteral("Check")
                           << int(QAccessible::Button);
    QTest::newRow("heading") << true << QStringLiteral("Label1") << QStringLiteral("Get the money!")
                             << int(QAccessible::Heading);
    QTest::newRow("left pile") << true << QStringLiteral("Image1") << QStringLiteral("left coin pile")
                               << int(QAccessible::Graphic);
    QTest::newRow("middle pile") << true << QStringLiteral("Image2") << QStringLiteral("middle coin pile")
                                 << int(QAccessible::Graphic);
    QTest::newRow("right pile") << true << QStringLiteral("Image3") << QStringLiteral("right coin pile")
                                << int(QAccessible::Graphic);
    QTest::newRow("left Grab") << true << QStringLiteral("Command1")
                               << QStringLiteral("Grab the left coin pile") << int(QAccessible::Button);
    QTest::newRow("middle Grab") << true << QStringLiteral("Command2")
                                 << QStringLiteral("Grab the middle coin pile") << int(QAccessible::Button);
    QTest::newRow("right Grab") << true << QStringLiteral("Command3")
                                << QStringLiteral("Grab the right coin pile") << int(QAccessible::Button);
    QTest::newRow("Spin") << true << QStringLiteral("Command4") << QStringLiteral("Spin")
                          << int(QAccessible::Button);
}

void AccessibilityTest::everyControlHasAName()
{
    QFETCH(bool, game);
    QFETCH(QString, control);
    QFETCH(QString, name);
    QFETCH(int, role);
    QWidget *window = game ? static_cast<QWidget *>(openGame()) : m_windows->passwordWindow();
    QWidget *widget = ::control(window, control);
    QVERIFY(widget);
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
    QVERIFY(accessible);
    QCOMPARE(accessible->text(QAccessible::Name), name);
    QCOMPARE(int(accessible->role()), role);
    // Reachable from its window.
    QAccessibleInterface *parent = QAccessible::queryAccessibleInterface(window);
    QVERIFY(parent->indexOfChild(accessible) >= 0);
}

// Orca 43 and 48 say a window's label as it opens; neither says a heading
// in it, and Orca 48 no description.
void AccessibilityTest::gameWindowIsLabelledByItsHeading()
{
    Form1 *game = openGame();
    QAccessibleInterface *window = QAccessible::queryAccessibleInterface(game);
    QCOMPARE(window->text(QAccessible::Name), QStringLiteral("Form1"));
    const auto labels = window->relations(QAccessible::Label);
    QCOMPARE(labels.size(), 1);
    QCOMPARE(labels.first().first->object(), control(game, "Label1"));
    QCOMPARE(labels.first().first->text(QAccessible::Name), QStringLiteral("Get the money!"));
}

void AccessibilityTest::revealToggleHasAName()
{
    // Shown, and so offered, once there is text to show.
    const auto offered = [this] {
        QToolButton *toggle = revealButton(m_windows->passwordWindow());
        QAccessibleInterface *accessible = toggle ? QAccessible::queryAccessibleInterface(toggle) : nullptr;
        return accessible && !accessible->state().invisible;
    };
    QVERIFY(!offered());
    QTest::keyClicks(passwordBox(m_windows->passwordWindow()), TestPassword1);
    QVERIFY(offered());
    QVERIFY(namesInTree().contains(QStringLiteral("Show password")));
}

// Qt tells no screen reader that a role changed: one that took the
// revealed box for plain text would echo the keys typed once masked again.
void AccessibilityTest::passwordBoxStaysAPasswordBoxRevealed()
{
    QWidget *form2 = m_windows->passwordWindow();
    QTest::keyClicks(passwordBox(form2), QStringLiteral("GOLD"));
    QAccessibleInterface *box = QAccessible::queryAccessibleInterface(passwordBox(form2));
    QAccessibleTextInterface *text = box->textInterface();
    QVERIFY(text);
    for (bool revealed : {false, true, false}) {
        if (revealToggle(form2)->isChecked() != revealed)
            revealToggle(form2)->trigger();
        QCOMPARE(int(box->role()), int(QAccessible::EditableText));
        QVERIFY(box->state().passwordEdit);
        QCOMPARE(text->characterCount(), 4);
        // Nothing to read here, revealed or not: Qt's AT-SPI bridge copies
        // from it for a client's CopyText.
        QCOMPARE(text->text(0, 4), QString());
        QCOMPARE(box->text(QAccessible::Value),
                 revealed ? QStringLiteral("GOLD") : QStringLiteral("\u25CF\u25CF\u25CF\u25CF"));
    }
}

void AccessibilityTest::passwordReachesTheBridgeMasked_data()
{
    // Each step types its text, or is one of Backspace, SelectAll, Paste
    // (of "GOLD") or Reveal (the eye, which also masks again). Every row
    // ends masked.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("events");
    const QString circle = QStringLiteral("+\u25CF");
    const QStringList typed(5, circle);
    QTest::newRow("typed") << QStringList{QStringLiteral("WRONG")} << typed;
    QTest::newRow("Backspace") << QStringList{QStringLiteral("WRONG"), QStringLiteral("Backspace")}
                               << typed + QStringList{QStringLiteral("-\u25CF")};
    QTest::newRow("typed over a selection")
        << QStringList{QStringLiteral("WRONG"), QStringLiteral("SelectAll"), QStringLiteral("G")}
        << typed + QStringList{QStringLiteral("-\u25CF\u25CF\u25CF\u25CF\u25CF"), circle};
    QTest::newRow("pasted") << QStringList{QStringLiteral("Paste")}
                            << QStringList{QStringLiteral("+\u25CF\u25CF\u25CF\u25CF")};
    // As GNOME's password boxes: what shows may be read.
    QTest::newRow("revealed") << QStringList{QStringLiteral("WR"), QStringLiteral("Reveal"),
                                             QStringLiteral("ON"), QStringLiteral("Reveal")}
                              << QStringList{circle, circle, QStringLiteral("+O"), QStringLiteral("+N")};
    QTest::newRow("masked again") << QStringList{QStringLiteral("W"), QStringLiteral("Reveal"),
                                                 QStringLiteral("R"), QStringLiteral("Reveal"),
                                                 QStringLiteral("ONG")}
                                  << QStringList{circle, QStringLiteral("+R"), circle, circle, circle};
    // The whole text at once, each way it can change so: "GOLD" set by
    // the program, committed by an input method over what is there, or
    // put in, replaced or taken out by an assistive tool.
    const QString two = QStringLiteral("-\u25CF\u25CF");
    const QString four = QStringLiteral("+\u25CF\u25CF\u25CF\u25CF");
    QTest::newRow("set") << QStringList{QStringLiteral("WR"), QStringLiteral("Set")}
                         << QStringList{circle, circle, two, four};
    QTest::newRow("committed") << QStringList{QStringLiteral("WR"), QStringLiteral("Commit")}
                               << QStringList{circle, circle, two, four};
    QTest::newRow("inserted") << QStringList{QStringLiteral("WR"), QStringLiteral("Insert")}
                              << QStringList{circle, circle, two,
                                             QStringLiteral("+") + QString(6, QChar(0x25CF))};
    QTest::newRow("replaced") << QStringList{QStringLiteral("WR"), QStringLiteral("Replace")}
                              << QStringList{circle, circle, two, four};
    QTest::newRow("deleted") << QStringList{QStringLiteral("WRONG"), QStringLiteral("Delete")}
                             << typed
            + QStringList{QStringLiteral("-") + QString(5, QChar(0x25CF)), QStringLiteral("+\u25CF\u25CF")};
}

// Qt's own events of a masked box carry the typed characters.
void AccessibilityTest::passwordReachesTheBridgeMasked()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, events);
    QWidget *form2 = m_windows->passwordWindow();
    QLineEdit *box = passwordBox(form2);
    QApplication::clipboard()->setText(QStringLiteral("GOLD"));
    for (const QString &step : std::as_const(steps)) {
        if (step == u"Backspace")
            QTest::keyClick(box, Qt::Key_Backspace);
        else if (step == u"SelectAll")
            QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        else if (step == u"Paste")
            QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        else if (step == u"Reveal")
            revealToggle(form2)->trigger();
        else if (step == u"Set")
            box->setText(QStringLiteral("GOLD"));
        else if (step == u"Commit") {
            QInputMethodEvent commit;
            commit.setCommitString(QStringLiteral("GOLD"), -box->cursorPosition(), int(box->text().size()));
            QApplication::sendEvent(box, &commit);
        } else if (step == u"Insert")
            editable(box)->insertText(0, QStringLiteral("GOLD"));
        else if (step == u"Replace")
            editable(box)->replaceText(0, int(box->text().size()), QStringLiteral("GOLD"));
        else if (step == u"Delete")
            editable(box)->deleteText(1, 4);
        else
            QTest::keyClicks(box, step);
    }
    QCOMPARE(passwordBoxEvents, events);
    // Nor, masked, is any of it anywhere in the tree.
    QStringList texts;
    QStringList names;
    collectTexts(QAccessible::queryAccessibleInterface(form2), texts, names);
    for (const QString &text : std::as_const(texts))
        for (QChar letter : QStringLiteral("WRONGLD"))
            QVERIFY2(!text.contains(letter), qPrintable(text));
}

void AccessibilityTest::hiddenPasswordWindowGivesNoLetter_data()
{
    QTest::addColumn<bool>("revealed");
    QTest::newRow("masked") << false;
    QTest::newRow("revealed") << true;
}

// The password window hides when the game opens and stays, with its text,
// for the whole game: nothing on the screen shows the password then, so
// nothing may tell it, whether the eye was left open or not.
void AccessibilityTest::hiddenPasswordWindowGivesNoLetter()
{
    QFETCH(bool, revealed);
    QWidget *form2 = m_windows->passwordWindow();
    QLineEdit *box = passwordBox(form2);
    QTest::keyClicks(box, TestPassword1);
    if (revealed)
        revealToggle(form2)->trigger();
    form2->hide();
    passwordBoxEvents.clear();
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(box);
    QAccessibleTextInterface *text = accessible->textInterface();
    QCOMPARE(text->characterCount(), int(TestPassword1.size()));
    // Anywhere in the window, not two of its letters together; from the
    // box, not one.
    QStringList texts;
    QStringList names;
    collectTexts(QAccessible::queryAccessibleInterface(form2), texts, names);
    QVERIFY(names.contains(QStringLiteral("Password")));
    for (const QString &told : std::as_const(texts))
        for (int i = 0; i + 1 < TestPassword1.size(); ++i)
            QVERIFY2(!told.contains(TestPassword1.mid(i, 2)), qPrintable(told));
    QStringList fromTheBox{text->text(0, text->characterCount())};
    for (QAccessible::Text kind : {QAccessible::Name, QAccessible::Value, QAccessible::Description})
        fromTheBox << accessible->text(kind);
    for (int offset : {-2, 0, 4}) {
        int start = 0;
        int end = 0;
        for (auto boundary :
             {QAccessible::CharBoundary, QAccessible::WordBoundary, QAccessible::LineBoundary})
            fromTheBox << text->textAtOffset(offset, boundary, &start, &end)
                       << text->textBeforeOffset(offset, boundary, &start, &end)
                       << text->textAfterOffset(offset, boundary, &start, &end);
    }
    // Nor does what an assistive tool changes there come back in clear.
    accessible->editableTextInterface()->insertText(0, QStringLiteral("X"));
    fromTheBox += passwordBoxEvents;
    for (const QString &told : std::as_const(fromTheBox))
        for (QChar letter : QStringLiteral("XGOLDCINS"))
            QVERIFY2(!told.contains(letter), qPrintable(told));
    QCOMPARE(passwordBoxEvents.size(), 2);
    QCOMPARE(box->text(), u'X' + TestPassword1);
}

void AccessibilityTest::takenPileLeavesTheTree()
{
    Form1 *game = openGame();
    QVERIFY(namesInTree().contains(QStringLiteral("middle coin pile")));
    // Spin until the middle pile can be taken, as a player would.
    QWidget *image2 = pileImage(game, 1);
    for (int i = 0; i < 3 && image2->isVisible(); ++i) {
        spinButton(game)->click();
        grabButton(game, 1)->click();
    }
    QVERIFY(image2->isHidden());
    const QStringList names = namesInTree();
    QVERIFY(!names.contains(QStringLiteral("middle coin pile")));
    QVERIFY(names.contains(QStringLiteral("left coin pile")));
    QVERIFY(names.contains(QStringLiteral("right coin pile")));
}

// What a sighted player sees go is told, and only that: not a spin, a miss
// or a grab on a pile already taken.
void AccessibilityTest::takenPileIsAnnouncedOnce()
{
    Form1 *game = openGame();
    const auto press = [](QPushButton *button) {
        announcements.clear();
        button->click();
        return announcements;
    };
    QCOMPARE(press(grabButton(game, 0)), QStringList());
    QCOMPARE(press(spinButton(game)), QStringList()); // draws 0
    QCOMPARE(press(grabButton(game, 1)), QStringList());
    QCOMPARE(press(grabButton(game, 0)), QStringList{QStringLiteral("Left coin pile taken. 2 piles left.")});
    QCOMPARE(press(grabButton(game, 0)), QStringList());
    press(spinButton(game)); // draws 1
    QCOMPARE(press(grabButton(game, 1)), QStringList{QStringLiteral("Middle coin pile taken. 1 pile left.")});
    press(spinButton(game)); // draws 2
    QStringList beforeTheWin;
    ModalWatcher watcher([&](QMessageBox *) { beforeTheWin = announcements; });
    announcements.clear();
    QCOMPARE(runUntilProgramEnds([&] { grabButton(game, 2)->click(); }), 0);
    QCOMPARE(watcher.texts(), QStringList{QStringLiteral("congrats! you won!")});
    QCOMPARE(beforeTheWin, QStringList{QStringLiteral("Right coin pile taken. No piles left.")});
    QCOMPARE(announcements, beforeTheWin);
}

void AccessibilityTest::hiddenNumberIsNeverExposed()
{
    Form1 *game = openGame();
    QPushButton *spin = spinButton(game);
    // Neither the starting number nor any drawn one can be read.
    QSet<QString> drawn;
    for (int i = 0; i < 30; ++i) {
        QStringList texts;
        QStringList names;
        collectTexts(QAccessible::queryAccessibleInterface(qApp), texts, names);
        for (const QString &text : std::as_const(texts))
            QVERIFY2(!text.contains(QStringLiteral("9999")) && text != u"0" && text != u"1" && text != u"2",
                     qPrintable(text));
        spin->click();
        drawn.insert(hiddenNumber(game));
    }
    QCOMPARE(drawn, (QSet<QString>{QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")}));
    for (const QString &text : std::as_const(eventTexts))
        QVERIFY2(!text.contains(QStringLiteral("9999")) && text != u"0" && text != u"1" && text != u"2",
                 qPrintable(text));
    QAccessibleInterface *box = QAccessible::queryAccessibleInterface(hiddenNumberBox(game));
    QVERIFY(!box->textInterface() && !box->valueInterface());
    QVERIFY(QAccessible::queryAccessibleInterface(game)->indexOfChild(box) < 0);
}

// While a check runs, its box and "Check" take no input without being
// disabled or made busy: until its answer, a screen reader hears of no
// state of theirs changing.
void AccessibilityTest::checkChangesNoControlsState()
{
    Form2 *form2 = m_windows->passwordWindow();
    passwordBox(form2)->setText(QStringLiteral("WRONGPASS"));
    size_t atAnswer = 0;
    ModalWatcher watcher([&](QMessageBox *) { atAnswer = stateChanges.size(); });
    checkButton(form2)->click();
    const size_t atClick = stateChanges.size();
    QVERIFY(form2->isChecking());
    QTRY_VERIFY(!form2->isChecking());
    QCOMPARE(watcher.boxes().size(), size_t(1));
    QStringList changed;
    for (size_t i = atClick; i < atAnswer; ++i) {
        QObject *object = stateChanges[i].second;
        // The window's own activation goes with the box that answers.
        if (object && object != form2 && object->isWidgetType()
            && static_cast<QWidget *>(object)->window() == form2)
            changed.append(object->objectName());
    }
    QVERIFY2(changed.isEmpty(), qPrintable(changed.join(u',')));
}

QTEST_MAIN(AccessibilityTest)
#include "tst_accessibility.moc"
