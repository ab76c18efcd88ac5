// SPDX-License-Identifier: MIT
// What a screen reader hears of the real program: Coin Grab in an X server
// of its own under openbox, which gives each new window the focus as a
// desktop does, on a D-Bus session of its own with the AT-SPI bus, while an
// AT-SPI client (atspi_listener.py, python3-pyatspi) records every event.
// Started from an empty home, the program first asks for the two
// passwords: the test types them, one refused first, and saves them. It
// then types a password, with a wrong one first, reveals it with the eye
// and masks it again, and plays a whole game; each test then reads one
// thing from what was recorded. On the way it asks, as a client, for the
// revealed password box's text and for copies and cuts of it, and again
// of the hidden password window's box once the game is open, the eye left
// open. Skipped, saying why, where
// python3-pyatspi or at-spi2-core is missing. The recording is left in
// ATSPI_EVENTS, one JSON object an event.
#include "tests/support/AtSpiSession.h"
#include "tests/support/DisplayWaits.h"
#include "tests/support/MouseGame.h"
#include "tests/support/Processes.h"
#include "tests/support/TestSettings.h"
#include "tests/support/XServer.h"

#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace {

// Where the controls are, inside their windows.

const QString WrongPasswordText = QStringLiteral("That is not an accepted password.\n"
                                                 "Please type in one of the accepted passwords.");
const QString WinText = QStringLiteral("congrats! you won!");
const QString ChoosePasswords = QStringLiteral("Choose the passwords");
const QString FirstDiffers = QStringLiteral("The first password was typed differently the second time.");
// What the boxes of the two windows send while masked: a circle for each
// letter typed, and for each removed.
const QString Inserted = QStringLiteral("insert \u25CF");

QStringList typedMasked(int letters)
{
    return QStringList(letters, Inserted);
}

QString removedMasked(int letters)
{
    return QStringLiteral("delete ") + QString(letters, QChar(0x25CF));
}

// Every text an event gives a screen reader.
QStringList textsOf(const QJsonObject &event)
{
    // Not the numbers some carry, as a caret's offset.
    QStringList texts{event[u"data"].toString(), event[u"name"].toString(), event[u"description"].toString()};
    for (const QJsonValue text : event[u"texts"].toArray())
        texts.append(text.toString());
    return texts;
}

// Qt 6.4 shows a notification, which Orca 43 speaks; Qt 6.8 sends an
// announcement, which Orca 48 speaks.
QString announcedBy(const QJsonObject &event)
{
    if (event[u"type"].toString() == u"object:announcement")
        return event[u"data"].toString();
    if (event[u"type"].toString() == u"object:state-changed:showing" && event[u"detail1"] == 1
        && event[u"role"].toString() == u"notification")
        return event[u"name"].toString();
    return {};
}

bool isPasswordBoxFocused(const QJsonObject &event)
{
    return (event[u"type"].toString() == u"focus:"
            || (event[u"type"].toString() == u"object:state-changed:focused" && event[u"detail1"] == 1))
        && event[u"name"].toString() == u"Password" && event[u"role"].toString() == u"password text";
}

bool isAlertWith(const QJsonObject &event, const QString &text)
{
    return event[u"role"].toString() == u"alert" && event[u"type"].toString() == u"window:activate"
        && textsOf(event).contains(text);
}

} // namespace

class AtSpiTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void noEventCarriesALetterTypedMasked_data();
    void noEventCarriesALetterTypedMasked();
    void noEventCarriesAPasswordTyped();
    void eachMessageIsAnnouncedOnce();
    void refusalIsSaidAfterTheFocusMoves();
    void hiddenNumberIsNeverHeard();
    void bothMessageBoxesArriveAsAlerts_data();
    void bothMessageBoxesArriveAsAlerts();
    void hiddenPasswordBoxTellsNoLetter();
    void passwordBoxIsFocusedAfterChoosing();
    void assistiveCopyLeavesNoPassword_data();
    void assistiveCopyLeavesNoPassword();

private:
    // Chooses the two passwords, the first mistyped once, and saves them.
    void choosePasswords();
    // Types the password, a wrong one first, and opens the game window.
    void enterPassword();
    // Plays to the win, noting each pile as it goes, and closes the box.
    void playToTheWin();
    QList<QJsonObject> events() const;
    // Asks for the password box `name` of `window` as a client
    // (atspi_listener.py --box) and does `actions`; what "read" gave.
    QJsonObject askBox(const QString &window, const QString &name, const QStringList &actions);
    // Copies, then cuts, the box's whole text as a client, noting after
    // each what the clipboard and both selections hold under `label`.
    void copyAndCut(const QString &window, const QString &label);
    bool waitForEvent(const std::function<bool(const QJsonObject &)> &matches) const;

    // The home of a first start, where the passwords are saved.
    QTemporaryDir m_home;
    std::unique_ptr<XServer> m_x;
    std::unique_ptr<AtSpiSession> m_session;
    QProcess m_listener;
    QProcess m_program;
    QString m_eventsPath;
    // The piles in the order they went, seen on the screen.
    QList<int> m_taken;
    QList<QJsonObject> m_events;
    // Whether the password box's focus was heard as the password window
    // came after "Choose the passwords", before any input.
    bool m_passwordBoxFocused = false;
    // What the hidden password window's box told a client.
    QJsonObject m_hiddenBox;
    // What the clipboard, the primary and the secondary selection held
    // after each copy or cut, as "copy revealed".
    QHash<QString, QStringList> m_selections;
};

void AtSpiTest::initTestCase()
{
    if (const QString missing = AtSpiSession::missing(); !missing.isEmpty())
        QSKIP(qPrintable(missing));
    if (const QString missing = XServer::missing(XServer::WindowManager::Openbox); !missing.isEmpty())
        QSKIP(qPrintable(missing));
    QProcess pyatspi;
    pyatspi.start(QStringLiteral(ATSPI_PYTHON), {QStringLiteral("-c"), QStringLiteral("import pyatspi")});
    if (!pyatspi.waitForFinished(20000) || pyatspi.exitStatus() != QProcess::NormalExit
        || pyatspi.exitCode() != 0)
        QSKIP("python3-pyatspi is not installed: " ATSPI_PYTHON " cannot import pyatspi");

    m_x = std::make_unique<XServer>(XServer::WindowManager::Openbox);
    QVERIFY2(m_x->isRunning(), qPrintable(m_x->error()));
    m_session = std::make_unique<AtSpiSession>(m_x->displayName());
    QVERIFY2(m_session->isRunning(), qPrintable(m_session->error()));
    QProcessEnvironment environment = m_session->environment(m_x->clientEnvironment());

    m_eventsPath = QStringLiteral(ATSPI_EVENTS);
    m_listener.setProcessEnvironment(environment);
    m_listener.start(QStringLiteral(ATSPI_PYTHON), {QStringLiteral(ATSPI_LISTENER), m_eventsPath});
    QVERIFY2(waitFor(20000,
                     [&] {
                         m_listener.waitForReadyRead(100);
                         return m_listener.canReadLine() && m_listener.readLine().trimmed() == "ready";
                     }),
             m_listener.readAllStandardError().constData());

    // No settings anywhere: neither in the home nor under $XDG_CONFIG_DIRS.
    environment.insert(QStringLiteral("HOME"), m_home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_DIRS"), m_home.filePath(QStringLiteral("etc")));
    // Qt's AT-SPI bridge copies each key event until the registry answers,
    // and never frees the copies still held when the program ends: in the
    // sanitizer build that is reported as a leak, now and then, under load.
    // The other tests check the program for leaks, without the bridge.
    if (environment.contains(QStringLiteral("ASAN_OPTIONS")))
        environment.insert(QStringLiteral("ASAN_OPTIONS"),
                           environment.value(QStringLiteral("ASAN_OPTIONS"))
                               + QStringLiteral(":detect_leaks=0"));
    m_program.setProcessEnvironment(environment);
    m_program.start(QStringLiteral(COINGRAB_BINARY), {});
    QVERIFY(m_program.waitForStarted());
    choosePasswords();
    if (QTest::currentTestFailed())
        return;
    enterPassword();
    if (QTest::currentTestFailed())
        return;
    playToTheWin();
    if (QTest::currentTestFailed())
        return;
    QVERIFY(m_program.waitForFinished(10000));
    QCOMPARE(m_program.exitCode(), 0);
    // Everything sent before the win's box has arrived with it.
    m_events = events();
}

void AtSpiTest::cleanupTestCase()
{
    if (m_program.state() != QProcess::NotRunning) {
        m_program.kill();
        m_program.waitForFinished();
    }
    stopProcess(m_listener);
    if (QTest::currentTestFailed())
        qWarning("coingrab wrote on stderr:\n%s\nthe listener:\n%s",
                 m_program.readAllStandardError().constData(), m_listener.readAllStandardError().constData());
}

QJsonObject AtSpiTest::askBox(const QString &window, const QString &name, const QStringList &actions)
{
    QProcess client;
    client.setProcessEnvironment(m_listener.processEnvironment());
    client.start(QStringLiteral(ATSPI_PYTHON),
                 QStringList{QStringLiteral(ATSPI_LISTENER), QStringLiteral("--box"),
                             QStringLiteral("coingrab"), window, name}
                     + actions);
    const bool finished = client.waitForFinished(20000);
    [&] {
        QVERIFY2(finished && client.exitStatus() == QProcess::NormalExit && client.exitCode() == 0,
                 client.readAllStandardError().constData());
    }();
    return QJsonDocument::fromJson(client.readAllStandardOutput()).object();
}

void AtSpiTest::copyAndCut(const QString &window, const QString &label)
{
    for (const QString &action : {QStringLiteral("copy"), QStringLiteral("cut")}) {
        askBox(window, QStringLiteral("Password"), {action});
        if (QTest::currentTestFailed())
            return;
        QStringList held;
        for (const QString &selection :
             {QStringLiteral("clipboard"), QStringLiteral("primary"), QStringLiteral("secondary")}) {
            QProcess xclip;
            xclip.setProcessEnvironment(m_x->clientEnvironment());
            xclip.start(QStringLiteral("xclip"),
                        {QStringLiteral("-o"), QStringLiteral("-selection"), selection});
            QVERIFY(xclip.waitForFinished(10000));
            held.append(QString::fromUtf8(xclip.readAllStandardOutput()));
        }
        m_selections.insert(action + u' ' + label, held);
    }
}

QList<QJsonObject> AtSpiTest::events() const
{
    QFile file(m_eventsPath);
    QList<QJsonObject> events;
    if (!file.open(QIODevice::ReadOnly))
        return events;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine();
        // The last line may be half written still.
        if (line.endsWith('\n'))
            events.append(QJsonDocument::fromJson(line).object());
    }
    return events;
}

bool AtSpiTest::waitForEvent(const std::function<bool(const QJsonObject &)> &matches) const
{
    return waitFor(10000, [&] {
        const QList<QJsonObject> now = events();
        return std::any_of(now.cbegin(), now.cend(), matches);
    });
}

void AtSpiTest::choosePasswords()
{
    const XWindowId form3 = m_x->waitForWindow(ChoosePasswords);
    QVERIFY2(form3, qPrintable(m_x->shownWindows().join(u',')));
    // The focus starts in the first box; the first again is mistyped.
    for (const QString &entry : {TestPassword1, QStringLiteral("GOLDCOINZ"), TestPassword2}) {
        QVERIFY(m_x->type(form3, entry));
        QVERIFY(m_x->pressKey(form3, QStringLiteral("Tab")));
    }
    QVERIFY(m_x->type(form3, TestPassword2));
    QVERIFY(m_x->pressKey(form3, QStringLiteral("Return")));
    QVERIFY(waitForEvent([](const QJsonObject &event) { return announcedBy(event) == FirstDiffers; }));
    // The focus is back in the mistyped box.
    QVERIFY(m_x->pressKey(form3, QStringLiteral("ctrl+a")));
    QVERIFY(m_x->type(form3, TestPassword1));
    QVERIFY(m_x->pressKey(form3, QStringLiteral("Return")));
    QVERIFY2(m_x->waitForWindow(QStringLiteral("Password")), qPrintable(m_x->shownWindows().join(u',')));
    QVERIFY(m_x->waitUntilGone(ChoosePasswords));
    // Before anything is done there: as on a start straight at it, the
    // window, then the box's focus. The first focus told after the window
    // is judged once it has arrived: the box's state change comes before
    // it, and the listener may write the two apart.
    std::optional<QJsonObject> focusChange;
    waitFor(10000, [&] {
        const QList<QJsonObject> now = events();
        const auto activated = std::find_if(now.cbegin(), now.cend(), [](const QJsonObject &event) {
            return event[u"type"].toString() == u"window:activate"
                && event[u"name"].toString() == u"Password";
        });
        const auto found = std::find_if(activated, now.cend(), [](const QJsonObject &event) {
            return event[u"type"].toString() == u"focus:";
        });
        if (found != now.cend())
            focusChange = *found;
        return focusChange.has_value();
    });
    m_passwordBoxFocused = focusChange && isPasswordBoxFocused(*focusChange);
}

void AtSpiTest::enterPassword()
{
    const XWindowId form2 = m_x->waitForWindow(QStringLiteral("Password"));
    QVERIFY(form2);
    QVERIFY(m_x->click(form2, PasswordBox));
    QVERIFY(m_x->type(form2, QStringLiteral("WRONG")));
    QVERIFY(m_x->click(form2, CheckButton));
    const XWindowId box = m_x->waitForWindow(QStringLiteral("Coin Grab"));
    QVERIFY(box);
    QVERIFY(waitForEvent([](const QJsonObject &event) { return isAlertWith(event, WrongPasswordText); }));
    QVERIFY(m_x->pressKey(box, QStringLiteral("Return")));
    QVERIFY(m_x->waitUntilGone(QStringLiteral("Coin Grab")));

    // WRONG becomes GOLDCOINS: a letter deleted, the rest typed over, one
    // letter typed while the eye shows the text and the rest masked again.
    QVERIFY(m_x->click(form2, PasswordBox));
    QVERIFY(m_x->pressKey(form2, QStringLiteral("End")));
    QVERIFY(m_x->pressKey(form2, QStringLiteral("BackSpace")));
    QVERIFY(m_x->pressKey(form2, QStringLiteral("ctrl+a")));
    QVERIFY(m_x->type(form2, QStringLiteral("G")));
    QVERIFY(m_x->click(form2, RevealToggle));
    // A client copies the revealed letter, and cuts it, which takes it
    // out: it is typed again.
    copyAndCut(QStringLiteral("Password"), QStringLiteral("revealed"));
    if (QTest::currentTestFailed())
        return;
    QVERIFY(m_x->type(form2, QStringLiteral("G")));
    QVERIFY(m_x->type(form2, QStringLiteral("O")));
    QVERIFY(waitForEvent([](const QJsonObject &event) {
        return event[u"type"].toString() == u"object:text-changed:insert"
            && event[u"data"].toString() == u"O";
    }));
    QVERIFY(m_x->click(form2, RevealToggle));
    QVERIFY(m_x->type(form2, QStringLiteral("LDCOINS")));
    // The eye left open as the password is accepted.
    QVERIFY(m_x->click(form2, RevealToggle));
    QVERIFY(m_x->click(form2, CheckButton));
    QVERIFY2(m_x->waitForWindow(QStringLiteral("Form1")), qPrintable(m_x->shownWindows().join(u',')));
    QVERIFY(m_x->waitUntilGone(QStringLiteral("Password")));
    m_hiddenBox = askBox(QStringLiteral("Password"), QStringLiteral("Password"), {QStringLiteral("read")});
    if (QTest::currentTestFailed())
        return;
    copyAndCut(QStringLiteral("Password"), QStringLiteral("hidden"));
}

void AtSpiTest::playToTheWin()
{
    const XWindowId form1 = m_x->waitForWindow(QStringLiteral("Form1"));
    QVERIFY(form1);
    const XWindowId winBox = ::playToTheWin(*m_x, form1, true, [&](const QImage &, int pile) {
        m_taken.append(pile);
        // Its number still drawn: a match on a pile already taken.
        QVERIFY(m_x->click(form1, GrabButtons[pile]));
    });
    QVERIFY(winBox);
    // The last pile went with the box.
    for (int pile = 0; pile < 3; ++pile)
        if (!m_taken.contains(pile))
            m_taken.append(pile);
    QVERIFY(waitForEvent([](const QJsonObject &event) { return isAlertWith(event, WinText); }));
    QVERIFY(m_x->pressKey(winBox, QStringLiteral("Return")));
}

void AtSpiTest::noEventCarriesALetterTypedMasked_data()
{
    // A box, by the name its label gives it, and what its text events say.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("changes");
    // Saved, the window empties its boxes.
    const QString emptied = removedMasked(9);
    QTest::newRow("first password") << QStringLiteral("First password:")
                                    << typedMasked(9) + QStringList{emptied};
    QTest::newRow("first password again")
        << QStringLiteral("First password again:")
        << typedMasked(9) + QStringList{removedMasked(9)} + typedMasked(9) + QStringList{emptied};
    QTest::newRow("second password") << QStringLiteral("Second password:")
                                     << typedMasked(9) + QStringList{emptied};
    QTest::newRow("second password again")
        << QStringLiteral("Second password again:") << typedMasked(9) + QStringList{emptied};
    // Only the letter typed revealed is in the clear.
    // A client's cut takes the G revealed, then, in the hidden window, all.
    QTest::newRow("password") << QStringLiteral("Password")
                              << typedMasked(5) + QStringList{removedMasked(1), removedMasked(4)}
            + typedMasked(1)
            + QStringList{QStringLiteral("delete G"), QStringLiteral("insert G"), QStringLiteral("insert O")}
            + typedMasked(7) + QStringList{removedMasked(9)};
}

void AtSpiTest::noEventCarriesALetterTypedMasked()
{
    QFETCH(QString, name);
    QFETCH(QStringList, changes);
    QStringList sent;
    QStringList roles;
    for (const QJsonObject &event : std::as_const(m_events))
        if (event[u"type"].toString().startsWith(u"object:text-changed:")
            && event[u"name"].toString() == name) {
            sent.append(event[u"type"].toString().section(u':', 2) + u' ' + event[u"data"].toString());
            roles.append(event[u"role"].toString());
        }
    QCOMPARE(sent, changes);
    // A password box throughout, so that no screen reader echoes the keys.
    QCOMPARE(roles, QStringList(roles.size(), QStringLiteral("password text")));
}

void AtSpiTest::noEventCarriesAPasswordTyped()
{
    for (const QJsonObject &event : std::as_const(m_events))
        for (const QString &text : textsOf(event))
            for (const char *typed : {"WRON", "RONG", "GOLD", "LDCO", "COIN", "OINZ", "TREA", "SURE"})
                QVERIFY2(!text.contains(QLatin1String(typed)), qPrintable(text));
}

// The refusal of the passwords chosen, each change of the eye, then each
// pile as it goes.
void AtSpiTest::eachMessageIsAnnouncedOnce()
{
    QCOMPARE(m_taken.size(), 3);
    const std::array<QString, 3> names{QStringLiteral("Left"), QStringLiteral("Middle"),
                                       QStringLiteral("Right")};
    const std::array<QString, 3> left{QStringLiteral("2 piles left."), QStringLiteral("1 pile left."),
                                      QStringLiteral("No piles left.")};
    // The eye opened, closed and opened again in the password window.
    QStringList expected{FirstDiffers, QStringLiteral("Password shown."), QStringLiteral("Password hidden."),
                         QStringLiteral("Password shown.")};
    for (int i = 0; i < 3; ++i)
        expected.append(names[m_taken[i]] + QStringLiteral(" coin pile taken. ") + left[i]);
    QStringList announced;
    for (const QJsonObject &event : std::as_const(m_events))
        if (const QString message = announcedBy(event); !message.isNull())
            announced.append(message);
    QCOMPARE(announced, expected);
}

// Orca stops saying one thing for the next: the box that takes the focus
// back comes before the refusal, and nothing else until the next key.
void AtSpiTest::refusalIsSaidAfterTheFocusMoves()
{
    const auto told = std::find_if(m_events.cbegin(), m_events.cend(), [](const QJsonObject &event) {
        return announcedBy(event) == FirstDiffers;
    });
    QVERIFY(told != m_events.cend());
    const auto focused = [](const QJsonObject &event) {
        return event[u"type"].toString() == u"focus:"
            || (event[u"type"].toString() == u"object:state-changed:focused" && event[u"detail1"] == 1);
    };
    const auto before = std::find_if(std::make_reverse_iterator(told), m_events.crend(), focused);
    QVERIFY(before != m_events.crend());
    QCOMPARE(before->value(u"name").toString(), QStringLiteral("First password again:"));
    const auto typed = std::find_if(told, m_events.cend(), [](const QJsonObject &event) {
        return event[u"type"].toString().startsWith(u"object:text-changed:");
    });
    QVERIFY(std::none_of(told, typed, focused));
}

void AtSpiTest::hiddenNumberIsNeverHeard()
{
    for (const QJsonObject &event : std::as_const(m_events))
        for (const QString &text : textsOf(event))
            QVERIFY2(!text.contains(QStringLiteral("9999")) && text != u"0" && text != u"1" && text != u"2",
                     QJsonDocument(event).toJson().constData());
}

void AtSpiTest::bothMessageBoxesArriveAsAlerts_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("wrong password") << WrongPasswordText;
    QTest::newRow("win") << WinText;
}

void AtSpiTest::bothMessageBoxesArriveAsAlerts()
{
    QFETCH(QString, text);
    QCOMPARE(std::count_if(m_events.cbegin(), m_events.cend(),
                           [&](const QJsonObject &event) { return isAlertWith(event, text); }),
             1);
}

// Orca says the window, then the focused box's role, name and prompt, as
// on a start straight at the password window, only when its focus is told.
void AtSpiTest::passwordBoxIsFocusedAfterChoosing()
{
    QVERIFY(m_passwordBoxFocused);
}

// The game is open and the password window hidden, its eye still open:
// its box keeps the password and tells a client no letter of it.
void AtSpiTest::hiddenPasswordBoxTellsNoLetter()
{
    QCOMPARE(m_hiddenBox[u"count"].toInt(), 9);
    QCOMPARE(m_hiddenBox[u"name"].toString(), QStringLiteral("Password"));
    QStringList told{m_hiddenBox[u"text"].toString(), m_hiddenBox[u"name"].toString(),
                     m_hiddenBox[u"description"].toString()};
    for (const QJsonValue text : m_hiddenBox[u"around"].toArray())
        told.append(text.toString());
    QCOMPARE(told.size(), 30);
    for (const QString &text : std::as_const(told))
        for (QChar letter : QStringLiteral("GOLDCINS"))
            QVERIFY2(!text.contains(letter), qPrintable(text));
}

void AtSpiTest::assistiveCopyLeavesNoPassword_data()
{
    QTest::addColumn<QString>("done");
    for (const char *done : {"copy revealed", "cut revealed", "copy hidden", "cut hidden"})
        QTest::newRow(done) << QString::fromLatin1(done);
}

// Qt's bridge answers a client's CopyText and CutText itself.
void AtSpiTest::assistiveCopyLeavesNoPassword()
{
    QFETCH(QString, done);
    QVERIFY(m_selections.contains(done));
    QCOMPARE(m_selections.value(done), QStringList(3, QString()));
}

QTEST_GUILESS_MAIN(AtSpiTest)
#include "tst_atspi.moc"
