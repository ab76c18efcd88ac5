// SPDX-License-Identifier: MIT
// The window that chooses the two passwords, on the offscreen platform.
#include "gate/Form3.h"
#include "shell/commands/PasswordsFile.h"
#include "shell/toolkit/Accessibility.h"
#include "shell/toolkit/Announcer.h"
#include "shell/toolkit/SecretTextBox.h"
#include "shell/toolkit/Toolkit.h"
#include "tests/support/Announcements.h"
#include "tests/support/Controls.h"
#include "tests/support/ModalWatcher.h"
#include "tests/support/TestSettings.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

// The messages are written out in full, so a change of wording in the window must be made here
// too.
const QString FirstRule = QStringLiteral("The first password must be exactly nine capital letters A to Z.");
const QString SecondRule = QStringLiteral("The second password must be exactly nine capital letters A to Z.");
const QString FirstDiffers = QStringLiteral("The first password was typed differently the second time.");
const QString SecondDiffers = QStringLiteral("The second password was typed differently the second time.");

// What the screen reader was told to say at once.
QStringList announcements;
// The names of the objects whose checked state it was told changed.
QStringList checkedChanges;
// What it says, in turn: each message told and each control that takes
// the focus, by its name. Orca stops what it is saying for either.
QStringList said;

// Called for every accessibility event, and free of any object, which is why it writes to the
// lists above. One event may match more than one of the tests below, so they are separate ifs.
void recordEvent(QAccessibleEvent *event)
{
    // A null string means that the event is no announcement; an empty but non-null one would still
    // be recorded.
    if (const QString message = announcedBy(event); !message.isNull()) {
        announcements.append(message);
        said.append(message);
    }
    if (event->type() == QAccessible::Focus)
        said.append(event->accessibleInterface()->text(QAccessible::Name));
    // changedStates() holds what changed, not the new value: the flag is set for checking and
    // unchecking alike.
    if (event->type() == QAccessible::StateChanged
        && static_cast<QAccessibleStateChangeEvent *>(event)->changedStates().checked)
        checkedChanges.append(event->accessibleInterface()->text(QAccessible::Name));
}

} // namespace

// Tests the window by itself. init() hands it a save function and two callbacks that only record,
// so each test reads what the window asked for from m_saves, m_saved and m_cancelled, and sets
// beforehand in m_answers how a save is to end. What a screen reader would hear is collected by
// recordEvent(). One test swaps in the program's own saver instead.
class Form3Test : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void opensWithFocusInTheFirstBox();
    void boxesAreLabelledInTabOrder();
    void fitsItsContent();
    void refusesTheFirstWrongBox_data();
    void refusesTheFirstWrongBox();
    void savesOrCancels_data();
    void savesOrCancels();
    void failedSaveSaysWhyAndCanBeRetried();
    void keepsAFileSavedMeanwhile();
    void revealedBoxesCopyNothing();
    void outsideTextIsShownAsItsCharacters_data();
    void outsideTextIsShownAsItsCharacters();
    void menuShowsAndHidesThePassword_data();
    void menuShowsAndHidesThePassword();

private:
    QLineEdit *box(int index) const
    {
        // Indexes run from 0 to 3 while the names run from 1: box(0) is Text1 and box(3) is Text4.
        return control<QLineEdit>(m_form3.get(), QStringLiteral("Text%1").arg(index + 1));
    }
    QLabel *message() const { return control<QLabel>(m_form3.get(), "Label6"); }
    QPushButton *saveButton() const { return control<QPushButton>(m_form3.get(), "Command1"); }
    QPushButton *cancelButton() const { return control<QPushButton>(m_form3.get(), "Command2"); }
    void fill(const QStringList &entries);

    std::unique_ptr<Form3> m_form3;
    // What the window asked to save, and the answers it is to get.
    std::vector<std::pair<std::string, std::string>> m_saves;
    // Used from the front, one for each save. No value means that the save worked; a text is the
    // reason why it failed.
    std::vector<std::optional<QString>> m_answers;
    int m_saved = 0;
    int m_cancelled = 0;
    QByteArray m_configHome; // as the test was given it; null: unset
};

void Form3Test::initTestCase()
{
    QVERIFY(listenAsTheBridge(recordEvent));
    // Asking first keeps an unset variable apart from one set to nothing. m_configHome stays null
    // only when it was unset, and cleanup() relies on that.
    if (qEnvironmentVariableIsSet("XDG_CONFIG_HOME"))
        m_configHome = qgetenv("XDG_CONFIG_HOME");
}

void Form3Test::init()
{
    m_saves.clear();
    m_answers.clear();
    m_saved = 0;
    m_cancelled = 0;
    // These lists are global and outlive the test object's window, so they are emptied before the
    // window is made. Whatever is announced while it opens is then counted. checkedChanges is
    // emptied by the one test that reads it.
    announcements.clear();
    said.clear();
    const auto save = [this](std::string_view first, std::string_view second) -> std::optional<QString> {
        // The views are copied into strings here, since what they point at need not last beyond
        // the call.
        m_saves.emplace_back(first, second);
        // With no answer lined up a save succeeds, so a test sets answers only for the saves that
        // are to fail.
        if (m_answers.empty())
            return std::nullopt;
        const std::optional<QString> answer = m_answers.front();
        m_answers.erase(m_answers.begin());
        return answer;
    };
    m_form3 = std::make_unique<Form3>(
        save, [this] { ++m_saved; }, [this] { ++m_cancelled; });
    m_form3->show();
    QVERIFY(QTest::qWaitForWindowActive(m_form3.get()));
}

void Form3Test::cleanup()
{
    m_form3.reset();
    // One test points the variable at its own temporary folder. Unset and empty are different
    // states, so a variable that was unset is removed again rather than set to nothing.
    if (m_configHome.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", m_configHome);
    QVERIFY(QApplication::topLevelWidgets().isEmpty());
}

void Form3Test::fill(const QStringList &entries)
{
    // value() gives an empty string past the end of the list, so {one} fills the first box and
    // leaves the other three empty. Keys are added to what a box already holds.
    for (int i = 0; i < 4; ++i)
        QTest::keyClicks(box(i), entries.value(i));
}

void Form3Test::opensWithFocusInTheFirstBox()
{
    QCOMPARE(m_form3->windowTitle(), QStringLiteral("Choose the passwords"));
    QCOMPARE(QApplication::focusWidget(), box(0));
    const QString intro = control<QLabel>(m_form3.get(), "Label1")->text();
    QVERIFY2(intro.contains(QStringLiteral("nine capital letters A to Z")), qPrintable(intro));
    QVERIFY(message()->isHidden());
    // Opening the window must announce nothing, as no message is shown yet.
    QCOMPARE(announcements, QStringList());
    QCOMPARE(saveButton()->text(), QStringLiteral("Save"));
    QCOMPARE(cancelButton()->text(), QStringLiteral("Cancel"));
    // As the default button, Save is what Enter presses from any of the boxes.
    QVERIFY(saveButton()->isDefault());
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(box(i)->text(), QString());
        QCOMPARE(box(i)->echoMode(), QLineEdit::Password);
        QVERIFY(control<QAction>(box(i), "RevealPassword"));
    }
}

void Form3Test::boxesAreLabelledInTabOrder()
{
    const QStringList names{QStringLiteral("First password:"), QStringLiteral("First password again:"),
                            QStringLiteral("Second password:"), QStringLiteral("Second password again:")};
    for (int i = 0; i < 4; ++i) {
        // Label1 is the introduction, so the boxes' labels start at Label2: box(0) has Label2 and
        // box(3) has Label5.
        const auto *label = control<QLabel>(m_form3.get(), QStringLiteral("Label%1").arg(i + 2));
        // The buddy link is what gives the box its accessible name, since the box has no text of
        // its own to be called by.
        QCOMPARE(label->buddy(), box(i));
        // What a screen reader says of the box.
        QCOMPARE(QAccessible::queryAccessibleInterface(box(i))->text(QAccessible::Name), names[i]);
    }
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), box(i + 1));
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // The order of Save and Cancel is left open, so either may come after the last box.
    QVERIFY(QApplication::focusWidget() == saveButton() || QApplication::focusWidget() == cancelButton());
}

void Form3Test::fitsItsContent()
{
    // The size its content asks for, and no other: nothing cut off, at any scale.
    QCOMPARE(m_form3->minimumSize(), m_form3->maximumSize());
    QCOMPARE(m_form3->size(), m_form3->sizeHint());
    const auto children = m_form3->findChildren<QWidget *>();
    for (const QWidget *child : children) {
        // The announcer draws nothing, where it is of no size.
        if (child->isHidden() || child->parentWidget() != m_form3.get()
            || qobject_cast<const Toolkit::Announcer *>(child))
            continue;
        QVERIFY2(m_form3->rect().contains(child->geometry()), qPrintable(child->objectName()));
        QVERIFY2(child->width() >= child->minimumSizeHint().width(), qPrintable(child->objectName()));
    }
    // A long message wraps inside the window and the window grows to show it.
    m_answers.push_back(QStringLiteral("cannot save the settings file “/home/someone/with/a/rather/long/"
                                       "name/.config/coingrab/coingrab.ini”: No space left on device; "
                                       "nothing was saved"));
    fill({TestPassword1, TestPassword1, TestPassword2, TestPassword2});
    QTest::keyClick(box(3), Qt::Key_Return);
    QVERIFY(message()->isVisible());
    // The window may grow only when the layout has handled its events, so the check is repeated
    // until it holds.
    QTRY_VERIFY(m_form3->rect().contains(message()->geometry()));
    // heightForWidth() is the height the wrapped text needs at its present width. Less would cut
    // off the last lines.
    QCOMPARE(message()->height(), message()->heightForWidth(message()->width()));
}

void Form3Test::refusesTheFirstWrongBox_data()
{
    // "focused" is the index, from 0 to 3, of the box that is to take the focus, and "expected" is
    // the whole message. Each row but the last goes wrong at one password, so together they fix
    // which complaint belongs to which box.
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<int>("focused");
    QTest::addColumn<QString>("expected");
    const QString one = TestPassword1;
    const QString two = TestPassword2;
    QTest::newRow("nothing typed") << QStringList() << 0 << FirstRule;
    QTest::newRow("the first in small letters")
        << QStringList{one.toLower(), one.toLower(), two, two} << 0 << FirstRule;
    // Ten letters are refused, not cut to nine.
    QTest::newRow("the first too long") << QStringList{one + u'S', one + u'S', two, two} << 0 << FirstRule;
    QTest::newRow("a blank after the first")
        << QStringList{one + u' ', one + u' ', two, two} << 0 << FirstRule;
    QTest::newRow("the first not repeated") << QStringList{one, QString(), two, two} << 1 << FirstDiffers;
    // The repeat has nine capital letters and would pass the rule, so only the comparison with the
    // first box can refuse it.
    QTest::newRow("the first repeated differently")
        << QStringList{one, QStringLiteral("GOLDCOINZ"), two, two} << 1 << FirstDiffers;
    QTest::newRow("the second with a digit")
        << QStringList{one, one, QStringLiteral("TREASURE5"), QStringLiteral("TREASURE5")} << 2 << SecondRule;
    // Eight letters would break the rule, yet the repeat is only compared: the message is about
    // the difference and the focus goes to the repeat.
    QTest::newRow("the second repeated differently")
        << QStringList{one, one, two, two.left(8)} << 3 << SecondDiffers;
    // Only the first wrong box is named.
    QTest::newRow("all four wrong") << QStringList{one.toLower(), two, QStringLiteral("x"), QString()} << 0
                                    << FirstRule;
}

void Form3Test::refusesTheFirstWrongBox()
{
    QFETCH(QStringList, entries);
    QFETCH(int, focused);
    QFETCH(QString, expected);
    fill(entries);
    // The focus is put in the last box first, so that going back to an earlier wrong box is a real
    // move.
    box(3)->setFocus();
    QTest::mouseClick(saveButton(), Qt::LeftButton);
    QVERIFY(message()->isVisible());
    QCOMPARE(message()->text(), expected);
    QCOMPARE(QApplication::focusWidget(), box(focused));
    // Nothing is selected in the box, so the next key does not wipe out the entry to be corrected.
    QVERIFY(!box(focused)->hasSelectedText());
    // All four entries are kept, the right ones too; a box that the row leaves out must still be
    // empty.
    for (int i = 0; i < 4; ++i)
        QCOMPARE(box(i)->text(), entries.value(i));
    QVERIFY(m_saves.empty());
    QCOMPARE(m_saved, 0);
    QCOMPARE(m_cancelled, 0);
    QVERIFY(m_form3->isVisible());
    // Told to a screen reader once, and again at each refusal, though the
    // same; the label stays a label, read as its text.
    QCOMPARE(announcements, QStringList{expected});
    // Said last, after the box that takes the focus, so that nothing cuts
    // it short.
    QCOMPARE(said.last(), expected);
    QAccessibleInterface *label = QAccessible::queryAccessibleInterface(message());
    QCOMPARE(label->role(), QAccessible::StaticText);
    QCOMPARE(label->text(QAccessible::Name), expected);
    // The second refusal sets the same text again, which by itself changes nothing in the label.
    // Only a separate announcement can make it heard.
    announcements.clear();
    QTest::mouseClick(saveButton(), Qt::LeftButton);
    QCOMPARE(message()->text(), expected);
    QCOMPARE(announcements, QStringList{expected});
}

void Form3Test::savesOrCancels_data()
{
    QTest::addColumn<QStringList>("entries");
    // The same four right entries are used for saving and cancelling, so the outcome depends on
    // the way out alone.
    QTest::addColumn<QString>("how"); // a key, a button clicked, or "close"
    QTest::addColumn<bool>("saved");
    const QStringList right{TestPassword1, TestPassword1, TestPassword2, TestPassword2};
    QTest::newRow("Enter saves") << right << QStringLiteral("Return") << true;
    QTest::newRow("keypad Enter saves") << right << QStringLiteral("Enter") << true;
    QTest::newRow("Save saves") << right << QStringLiteral("Save") << true;
    QTest::newRow("Escape cancels") << right << QStringLiteral("Escape") << false;
    // Cancelling must not check the boxes first: three of them are empty here and no message may
    // appear.
    QTest::newRow("Escape cancels a wrong one")
        << QStringList{TestPassword1} << QStringLiteral("Escape") << false;
    QTest::newRow("Cancel cancels") << right << QStringLiteral("Cancel") << false;
    QTest::newRow("closing cancels") << right << QStringLiteral("close") << false;
}

void Form3Test::savesOrCancels()
{
    QFETCH(QStringList, entries);
    QFETCH(QString, how);
    QFETCH(bool, saved);
    fill(entries);
    // Keys are sent to the last box, not to a button, so they show what the window makes of them
    // while the user is typing.
    if (how == u"Return" || how == u"Enter" || how == u"Escape")
        QTest::keyClick(box(3),
                        how == u"Return"      ? Qt::Key_Return
                            : how == u"Enter" ? Qt::Key_Enter
                                              : Qt::Key_Escape);
    else if (how == u"close")
        m_form3->windowHandle()->close();
    else
        QTest::mouseClick(how == u"Save" ? saveButton() : cancelButton(), Qt::LeftButton);
    // Exactly one of the two callbacks must have run, and only once: a window that also reported
    // its own closing after a save would be caught here.
    QCOMPARE(m_saved, saved ? 1 : 0);
    QCOMPARE(m_cancelled, saved ? 0 : 1);
    QCOMPARE(announcements, QStringList());
    if (saved) {
        QCOMPARE(m_saves.size(), size_t(1));
        // Each password is passed on once and in order: the first and the third box, not their
        // repeats.
        QCOMPARE(m_saves.front().first, TestPassword1.toStdString());
        QCOMPARE(m_saves.front().second, TestPassword2.toStdString());
        // Its work done, nothing typed stays in it.
        QVERIFY(m_form3->isHidden());
        // Only a finished save is checked for this. A failed one keeps the entries, as
        // failedSaveSaysWhyAndCanBeRetried() shows.
        for (int i = 0; i < 4; ++i)
            QCOMPARE(box(i)->text(), QString());
    } else {
        QVERIFY(m_saves.empty());
    }
}

void Form3Test::failedSaveSaysWhyAndCanBeRetried()
{
    // The reason comes as a clause and the window makes it a sentence: "cannot save ... nothing
    // was saved" gets a capital C and a full stop.
    m_answers.push_back(
        QStringLiteral("cannot save the settings file “/home/a/.config/coingrab/coingrab.ini”: "
                       "Permission denied; nothing was saved"));
    fill({TestPassword1, TestPassword1, TestPassword2, TestPassword2});
    QTest::mouseClick(saveButton(), Qt::LeftButton);
    QCOMPARE(m_saves.size(), size_t(1));
    QCOMPARE(m_saved, 0);
    QVERIFY(m_form3->isVisible());
    QCOMPARE(message()->text(),
             QStringLiteral("Cannot save the settings file “/home/a/.config/coingrab/"
                            "coingrab.ini”: Permission denied; nothing was saved."));
    // The announcement is the finished sentence, the same as the one on screen.
    QCOMPARE(announcements, QStringList{message()->text()});
    QCOMPARE(box(3)->text(), TestPassword2);

    // The one answer is used up, so this save succeeds. Nothing is typed again: the entries left
    // in the boxes are enough.
    QTest::keyClick(saveButton(), Qt::Key_Return);
    QCOMPARE(m_saves.size(), size_t(2));
    QCOMPARE(m_saved, 1);
    QVERIFY(m_form3->isHidden());
}

// With the program's own saver: a settings file that another program
// saves while the window is open is never replaced. Save says so and
// keeps what was typed.
void Form3Test::keepsAFileSavedMeanwhile()
{
    const QTemporaryDir config;
    // Has to be set before Save is pressed, so that the program's own saver works in the temporary
    // folder and not in the user's. cleanup() puts the old value back.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    // Replaces the window that init() opened, and with it the recording save function. m_saves and
    // m_answers therefore play no part here.
    m_form3 = std::make_unique<Form3>(
        saveFirstPasswords, [this] { ++m_saved; }, [this] { ++m_cancelled; });
    m_form3->show();
    QVERIFY(QTest::qWaitForWindowActive(m_form3.get()));
    const QStringList entries{TestPassword1, TestPassword1, TestPassword2, TestPassword2};
    fill(entries);
    const QString path = config.filePath(QStringLiteral("coingrab/coingrab.ini"));
    const QByteArray other = "Password1 = another program's\n";
    QVERIFY(QDir(config.path()).mkpath(QStringLiteral("coingrab")));
    // The file appears only now, after the window has opened, which is the case in question.
    QVERIFY(writeSettingsFile(path, other));

    QTest::mouseClick(saveButton(), Qt::LeftButton);
    const QString told
        = QStringLiteral("The settings file “%1” has been made meanwhile; nothing was saved.").arg(path);
    QCOMPARE(message()->text(), told);
    QCOMPARE(announcements, QStringList{told});
    QVERIFY(m_form3->isVisible());
    QCOMPARE(m_saved, 0);
    QCOMPARE(m_cancelled, 0);
    for (int i = 0; i < 4; ++i)
        QCOMPARE(box(i)->text(), entries[i]);
    // Hidden files are listed too, so a temporary file left behind by the refused save would fail
    // the test.
    QCOMPARE(QDir(config.filePath(QStringLiteral("coingrab")))
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("coingrab.ini")});
    QFile kept(path);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    // Compared byte for byte: the other program's file must not have been added to either.
    QCOMPARE(kept.readAll(), other);
}

void Form3Test::revealedBoxesCopyNothing()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->setText(QStringLiteral("earlier"));
    for (int i = 0; i < 4; ++i) {
        QTest::keyClicks(box(i), TestPassword1);
        // The text is shown first, because a masked QLineEdit refuses to copy anyway and the test
        // would prove nothing.
        control<QAction>(box(i), "RevealPassword")->trigger();
        QCOMPARE(box(i)->echoMode(), QLineEdit::Normal);
        QTest::keySequence(box(i), QKeySequence::SelectAll);
        QTest::keySequence(box(i), QKeySequence::Copy);
        QTest::keySequence(box(i), QKeySequence::Cut);
        QCOMPARE(clipboard->text(), QStringLiteral("earlier"));
        // Cut must not have removed the text either.
        QCOMPARE(box(i)->text(), TestPassword1);
    }
}

void Form3Test::outsideTextIsShownAsItsCharacters_data()
{
    // "messageBox" chooses the path: a message box of its own, or a failed save whose reason is
    // shown under the boxes. Only the second turns the text into a sentence, so only there does
    // "shown" differ from "text".
    QTest::addColumn<bool>("messageBox");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    // The folder's name holds a complete pair of tags, which Qt's automatic format would read as
    // bold text.
    const QString path = QStringLiteral("“/home/<b>a</b>/.config/coingrab/coingrab.ini”");
    QTest::newRow("the reason under the boxes")
        << false << QStringLiteral("cannot save the settings file %1: Permission denied").arg(path)
        << QStringLiteral("Cannot save the settings file %1: Permission denied.").arg(path);
    QTest::newRow("a message box") << true
                                   << QStringLiteral("Could not read %1 (<i>I/O error</i>).").arg(path)
                                   << QStringLiteral("Could not read %1 (<i>I/O error</i>).").arg(path);
}

// A path or the system's words may hold what Qt would take for a tag: it
// is drawn, and read by a screen reader, as the characters it is.
void Form3Test::outsideTextIsShownAsItsCharacters()
{
    QFETCH(bool, messageBox);
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QString read;
    if (messageBox) {
        ModalWatcher watcher([&](QMessageBox *box) {
            // Qt gives the label that holds a message box's text this object name.
            const auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
            // Inside the lambda a failure returns from the lambda only. "read" then stays empty
            // and the comparison at the end fails too.
            QVERIFY(label);
            // The name is read while the box is open. The const_cast is there because
            // queryAccessibleInterface() takes a pointer to a non-const object.
            read
                = QAccessible::queryAccessibleInterface(const_cast<QLabel *>(label))->text(QAccessible::Name);
        });
        Toolkit::showMessage(m_form3.get(), text);
        QCOMPARE(watcher.boxes().size(), size_t(1));
    } else {
        m_answers.push_back(text);
        fill({TestPassword1, TestPassword1, TestPassword2, TestPassword2});
        QTest::mouseClick(saveButton(), Qt::LeftButton);
        QVERIFY(message()->isVisible());
        read = QAccessible::queryAccessibleInterface(message())->text(QAccessible::Name);
    }
    // With the tags taken as markup, "<b>a</b>" would not come back as typed here.
    QCOMPARE(read, shown);
}

void Form3Test::menuShowsAndHidesThePassword_data()
{
    // The row's text is what openMenu() tests to choose between a mouse event and a key press.
    QTest::addColumn<QString>("opening");
    QTest::newRow("right click") << QStringLiteral("right click");
    QTest::newRow("Menu key") << QStringLiteral("Menu");
    QTest::newRow("Shift+F10") << QStringLiteral("Shift+F10");
}

// With no pointer the eye in the box cannot be reached: the box's own menu
// has it too, for each way the desktop opens a control's menu.
void Form3Test::menuShowsAndHidesThePassword()
{
    QFETCH(QString, opening);
    QLineEdit *first = box(0);
    QTest::keyClicks(first, TestPassword1);
    const auto openMenu = [&]() -> QMenu * {
        if (opening == u"right click") {
            const QPoint inside = first->rect().center();
            QContextMenuEvent click(QContextMenuEvent::Mouse, inside, first->mapToGlobal(inside));
            // Sent straight to the box and handled before the call returns, so the menu is open
            // when the popup is asked for below.
            QApplication::sendEvent(first, &click);
        } else if (opening == u"Menu")
            QTest::keyClick(first, Qt::Key_Menu);
        else
            QTest::keyClick(first, Qt::Key_F10, Qt::ShiftModifier);
        return qobject_cast<QMenu *>(QApplication::activePopupWidget());
    };
    // "revealed" is the state wanted after the turn: the first turn shows the text and the second,
    // starting from there, masks it again.
    for (bool revealed : {true, false}) {
        QMenu *menu = openMenu();
        QVERIFY(menu);
        QAction *show = nullptr;
        for (QAction *action : menu->actions())
            if (action->text() == u"Show password")
                show = action;
        QVERIFY(show);
        QVERIFY(show->isCheckable() && show->isEnabled());
        // Before it is triggered, the entry must show the box's present state, the opposite of the
        // one wanted: unticked in the first turn, ticked in the second.
        QCOMPARE(show->isChecked(), !revealed);
        // Copying stays off while the text shows.
        for (QAction *action : menu->actions()) {
            const QString caption = action->text().section(u'\t', 0, 0).remove(u'&');
            // The entries may be missing or greyed out, and both are accepted. What matters is
            // that neither can be used, in the masked turn as in the shown one.
            if (caption == u"Copy" || caption == u"Cut")
                QCOMPARE(action->isEnabled(), false);
        }
        // Emptied right before the trigger, so that opening the menu cannot add to the counts
        // checked below.
        checkedChanges.clear();
        announcements.clear();
        show->trigger();
        menu->close();
        QTRY_VERIFY(!QApplication::activePopupWidget());
        QCOMPARE(first->echoMode(), revealed ? QLineEdit::Normal : QLineEdit::Password);
        // The menu entry and the eye in the box must agree, whichever of them was used.
        QCOMPARE(control<QAction>(first, "RevealPassword")->isChecked(), revealed);
        QCOMPARE(first->text(), TestPassword1);
        // Told once, as a change of the eye's own state, and said at once,
        // since the eye never has the focus.
        QCOMPARE(checkedChanges.size(), 1);
        // Only the ending is compared, so the name fits whether the eye reads "Show password" or
        // "Hide password" when the event is sent.
        QVERIFY2(checkedChanges.front().endsWith(u" password"), qPrintable(checkedChanges.front()));
        QCOMPARE(announcements,
                 QStringList{revealed ? QStringLiteral("Password shown.")
                                      : QStringLiteral("Password hidden.")});
    }
}

// Makes main() with a QApplication, which the widgets and the accessibility events need.
QTEST_MAIN(Form3Test)
#include "tst_form3.moc"
