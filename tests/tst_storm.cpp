// SPDX-License-Identifier: MIT
// A storm of random input on the real pair of windows, on the offscreen
// platform: clicks, keys, typing, close requests and resizes, each sent
// through the window system as a user's would be, with the program's
// rules checked after every one of them. When the program ends, a fresh
// one is started, until the storm has done its count of actions.
#include "game/Form1.h"
#include "gate/Form2.h"
#include "shell/Windows.h"
#include "shell/toolkit/Lifecycle.h"
#include "tests/support/Controls.h"
#include "tests/support/EventLoop.h"
#include "tests/support/TestSettings.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <span>
#include <vector>

namespace {

constexpr int ActionsPerSeed = 10000;
// Far more than any one run of the program takes.
constexpr int WatchdogMs = 20000;
const QString WinText = QStringLiteral("congrats! you won!");
const QString WrongPasswordText = QStringLiteral("not an accepted password");

// --- Qt's complaints --------------------------------------------------------

QStringList &problems()
{
    static QStringList logged;
    return logged;
}

QtMessageHandler passedOnTo = nullptr;

// Notes every warning, critical and fatal message, then logs it as before.
void noteProblem(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // The offscreen platform says so whenever a window of fixed size, such
    // as a message box, is shown; a real desktop has no such limit.
    if (message == u"This plugin does not support propagateSizeHints()")
        return;
    if (type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg)
        problems().append(message);
    if (passedOnTo)
        passedOnTo(type, context, message);
}

// --- Settings ---------------------------------------------------------------

bool isAccepted(const QString &text)
{
    return text == TestPassword1 || text == TestPassword2;
}

// --- The storm --------------------------------------------------------------

// A click on one of the buttons that the checks follow, as its handler saw it.
struct Click {
    enum Kind { Grab, Spin, Check } kind;
    int pile = -1;
    // Grab: the hidden number just before the click; Spin: the number
    // drawn; Check: the typed text.
    QString seen;
};

// How often the storm reached each of the program's turns.
struct Tally {
    int runs = 0;
    int games = 0;
    int wins = 0;
    int closes = 0;
    int wrongPasswords = 0;
};

// What the checks look at, taken before an action to compare with after.
struct Observed {
    std::array<bool, 3> pictures{};
    QString number;
    QString typed;
    bool gameExists = false;
    bool gameShown = false;
    size_t clicks = 0;
    int wrongPasswords = 0;
};

class Storm {
public:
    Storm(quint32 seed, const Settings &settings);

    // Starts a fresh program, storms it until it ends and returns its status.
    int runProgram();
    bool finished() const { return m_actions >= ActionsPerSeed || !m_failure.isEmpty(); }
    QString failure() const { return m_failure; }
    const Tally &tally() const { return m_tally; }

private:
    using Action = QString (Storm::*)(QWidget *);
    struct Weighted {
        int weight;
        Action action;
    };

    Form2 *gate() const { return m_windows ? m_windows->passwordWindow() : nullptr; }
    Form1 *game() const { return m_windows ? m_windows->gameWindow() : nullptr; }
    // The one of the two windows that is shown, if any.
    QWidget *shownWindow() const;
    QString hiddenNumber() const;
    QString typedText() const;
    std::array<bool, 3> picturesShown() const { return ::picturesShown(game()); }
    QPushButton *gameButton(int index) const;

    void start();
    void watchGate();
    void watchGame();
    void burst();
    void step();
    void whileChecking();
    void watch();
    void stepInBox();
    Action pick(std::span<const Weighted> actions);
    int below(int bound) { return int(m_random.bounded(quint32(bound))); }
    bool chance(int percent) { return below(100) < percent; }

    // Actions; each returns what it did.
    QString clickControl(QWidget *window);
    QString clickMatchingGrab(QWidget *window);
    QString clickAnywhere(QWidget *window);
    QString pressKey(QWidget *window);
    QString typeText(QWidget *window);
    QString typePassword(QWidget *window);
    QString requestClose(QWidget *window);
    QString resize(QWidget *window);
    QString dismissBox(QWidget *box);

    // Input as the window system delivers it.
    QString click(QWidget *window, QWidget *control);
    void clickAt(QWidget *window, QPoint point);
    void key(QWidget *window, Qt::Key code, Qt::KeyboardModifiers modifiers = {});
    void key(QWidget *window, Qt::Key code, Qt::KeyboardModifiers modifiers, const QString &text);
    void type(QWidget *window, const QString &text);
    QString misspelt(QString password);
    QString randomText();

    // Checks.
    Observed observe() const;
    void checkAction(const Observed &before, bool closeRequested);
    void checkGame(const Observed &before, std::span<const Click> clicks);
    void checkGate(const Observed &before, std::span<const Click> clicks);
    void checkEnd(bool closeRequested);
    void checkBehindBox(const Observed &before);
    void noteBox(QWidget *box);
    int begin();
    void done(int action, const QString &what);
    void fail(const QString &what);

    QRandomGenerator m_random;
    const Settings m_settings;
    std::optional<Windows> m_windows;
    QTimer m_driver;
    QTimer m_watch;
    int m_actions = 0;
    int m_timestamp = 0;
    Tally m_tally;
    QString m_failure;
    // The last few actions by number; one that opened a box is numbered
    // before the actions taken while the box was open.
    std::map<int, QString> m_recent;

    // This run of the program; each run starts from a fresh one.
    struct ProgramRun {
        bool watchingGame = false;
        bool ended = false;
        int turnsSinceEnd = 0;
        bool closeRequested = false;
        std::array<bool, 3> pictures{};
        int winBoxes = 0;
        QPointer<QWidget> box;
        std::vector<Click> clicks;
        QString numberAtPress;
    } m_run;
};

Storm::Storm(quint32 seed, const Settings &settings)
    : m_random(seed)
    , m_settings(settings)
{
    m_driver.setInterval(0);
    m_watch.setInterval(0);
    QObject::connect(&m_driver, &QTimer::timeout, &m_driver, [this] { burst(); });
    QObject::connect(&m_watch, &QTimer::timeout, &m_watch, [this] { watch(); });
}

QWidget *Storm::shownWindow() const
{
    if (gate() && gate()->isVisible())
        return gate();
    if (game() && game()->isVisible())
        return game();
    return nullptr;
}

QString Storm::hiddenNumber() const
{
    return game() ? ::hiddenNumber(game()) : QString();
}

QString Storm::typedText() const
{
    return passwordBox(gate())->text();
}

QPushButton *Storm::gameButton(int index) const
{
    return index < 3 ? grabButton(game(), index) : spinButton(game());
}

// --- Running the program ----------------------------------------------------

int Storm::runProgram()
{
    ++m_tally.runs;
    m_run = {};
    const int status = runUntilProgramEnds([this] { start(); }, WatchdogMs);
    m_driver.stop();
    m_watch.stop();
    if (!problems().isEmpty())
        fail(QStringLiteral("Qt said: ") + problems().join(QStringLiteral(" | ")));
    if (m_failure.isEmpty() && status == -1)
        fail(QStringLiteral("the program had not ended after %1 ms").arg(WatchdogMs));
    if (m_failure.isEmpty() && !m_run.ended)
        fail(QStringLiteral("the program ended with status %1 while a window was shown").arg(status));
    if (m_failure.isEmpty() && status != 0)
        fail(QStringLiteral("the program ended with status %1").arg(status));
    m_windows.reset();
    if (m_failure.isEmpty() && !QApplication::topLevelWidgets().isEmpty())
        fail(QStringLiteral("a window outlived the program"));
    return status;
}

// As the program starts: the password window first.
void Storm::start()
{
    m_driver.start();
    m_watch.start();
    Toolkit::runHandler([this] {
        // Each game draws from a seed of the storm's, so a seed replays exactly.
        m_windows.emplace(m_settings, [seed = m_random.generate()] {
            return CoinGame([random = QRandomGenerator(seed)]() mutable { return random.generate(); });
        });
        m_windows->showPasswordWindow();
    });
    if (gate())
        watchGate();
}

// The checks follow the clicks on the program's buttons. Its own handlers
// were connected first, so a click is noted once it has been handled.
template <typename Seen>
void noteClicks(QAbstractButton *button, std::vector<Click> &clicks, Click::Kind kind, int pile, Seen seen)
{
    QObject::connect(button, &QAbstractButton::clicked, button, [&clicks, kind, pile, seen] {
        clicks.push_back({kind, pile, seen()});
    });
}

void Storm::watchGate()
{
    noteClicks(checkButton(gate()), m_run.clicks, Click::Check, -1, [this] { return typedText(); });
}

// Called after each input event, so that the game window is watched from
// the moment it exists.
void Storm::watchGame()
{
    if (!game() || m_run.watchingGame)
        return;
    m_run.watchingGame = true;
    ++m_tally.games;
    m_run.pictures = picturesShown();
    if (m_run.pictures != std::array<bool, 3>{true, true, true})
        fail(QStringLiteral("a new game began without all three piles"));
    for (int pile = 0; pile < 3; ++pile) {
        QObject::connect(gameButton(pile), &QAbstractButton::pressed, gameButton(pile),
                         [this] { m_run.numberAtPress = hiddenNumber(); });
        noteClicks(gameButton(pile), m_run.clicks, Click::Grab, pile, [this] { return m_run.numberAtPress; });
    }
    noteClicks(gameButton(3), m_run.clicks, Click::Spin, -1, [this] { return hiddenNumber(); });
}

Storm::Action Storm::pick(std::span<const Weighted> actions)
{
    int total = 0;
    for (const Weighted &entry : actions)
        total += entry.weight;
    int roll = below(total);
    for (const Weighted &entry : actions) {
        if (roll < entry.weight)
            return entry.action;
        roll -= entry.weight;
    }
    return actions.front().action;
}

// Input comes in bursts of a few actions between turns of the event loop,
// as a quick user's does; the windows repaint after each burst.
void Storm::burst()
{
    for (int n = 1 + below(16); n > 0 && m_driver.isActive(); --n)
        step();
}

// One action on the shown window; boxes it opens are seen to by stepInBox.
void Storm::step()
{
    // A close about once in a hundred actions, so that a run of the
    // program is long enough to win now and then.
    static constexpr std::array<Weighted, 7> GateActions{{
        {24, &Storm::clickControl},
        {16, &Storm::clickAnywhere},
        {40, &Storm::pressKey},
        {20, &Storm::typeText},
        {14, &Storm::typePassword},
        {1, &Storm::requestClose},
        {6, &Storm::resize},
    }};
    static constexpr std::array<Weighted, 7> GameActions{{
        {60, &Storm::clickControl},
        {20, &Storm::clickMatchingGrab},
        {16, &Storm::clickAnywhere},
        {40, &Storm::pressKey},
        {10, &Storm::typeText},
        {1, &Storm::requestClose},
        {6, &Storm::resize},
    }};
    QWidget *window = shownWindow();
    if (!window || m_run.ended || !m_failure.isEmpty())
        return;
    const Observed before = observe();
    m_run.closeRequested = false;
    const bool last = m_actions >= ActionsPerSeed;
    const int action = begin();
    done(action,
         last ? requestClose(window)
              : (this->*pick(window == gate() ? std::span(GateActions) : std::span(GameActions)))(window));
    if (gate() && gate()->isChecking())
        whileChecking();
    checkAction(before, m_run.closeRequested);
}

// While a check runs, input to the password window changes nothing: no
// text, no focus, no second check. Its answer, a box included, is then
// waited for before the action is judged.
void Storm::whileChecking()
{
    static constexpr std::array<Weighted, 3> RefusedActions{{
        {2, &Storm::clickControl},
        {2, &Storm::pressKey},
        {1, &Storm::typeText},
    }};
    const QString typed = typedText();
    QWidget *focus = QApplication::focusWidget();
    const int action = begin();
    done(action, (this->*pick(RefusedActions))(gate()) + QStringLiteral(" (checking)"));
    if (typedText() != typed || QApplication::focusWidget() != focus)
        fail(QStringLiteral("input reached the password window while a check ran"));
    m_driver.stop();
    const QDeadlineTimer deadline(WatchdogMs);
    while (gate() && gate()->isChecking() && !deadline.hasExpired())
        QTest::qWait(1);
    watchGame();
    if (!m_run.ended && m_failure.isEmpty())
        m_driver.start();
}

// Once a turn of the event loop, the nested ones of a box included.
void Storm::watch()
{
    // Ending is leaving the event loop at once, not some turns later.
    if (m_run.ended && ++m_run.turnsSinceEnd > 100)
        fail(QStringLiteral("the program went on with no window shown"));
    stepInBox();
}

// One action while a box is open: on the box, or on the window it blocks.
void Storm::stepInBox()
{
    // Mostly on the box, sometimes on the window it blocks.
    static constexpr std::array<Weighted, 3> BoxActions{{
        {8, &Storm::dismissBox},
        {3, &Storm::pressKey},
        {2, &Storm::clickAnywhere},
    }};
    static constexpr std::array<Weighted, 4> BehindBoxActions{{
        {2, &Storm::clickControl},
        {2, &Storm::pressKey},
        {1, &Storm::typeText},
        {1, &Storm::resize},
    }};
    QWidget *box = QApplication::activeModalWidget();
    if (!box || !m_failure.isEmpty())
        return;
    if (box != m_run.box) {
        m_run.box = box;
        noteBox(box);
    }
    QWidget *behind = shownWindow();
    const Observed before = observe();
    const int action = begin();
    const QString what = behind && chance(30) ? (this->*pick(BehindBoxActions))(behind)
                                              : (this->*pick(BoxActions))(box);
    done(action, what + QStringLiteral(" (box open)"));
    checkBehindBox(before);
}

int Storm::begin()
{
    m_recent[++m_actions] = QStringLiteral("(unfinished)");
    if (m_recent.size() > 12)
        m_recent.erase(m_recent.begin());
    return m_actions;
}

void Storm::done(int action, const QString &what)
{
    m_recent[action] = what;
    if (!problems().isEmpty())
        fail(QStringLiteral("Qt said: ") + problems().join(QStringLiteral(" | ")));
}

// --- Actions ----------------------------------------------------------------

QString Storm::clickControl(QWidget *window)
{
    if (window == game())
        return click(window, gameButton(below(4)));
    switch (below(3)) {
    case 0:
        return click(window, checkButton(window));
    case 1:
        return click(window, passwordBox(window));
    default: {
        // The show/hide toggle inside the password box, there while it holds text.
        QToolButton *toggle = revealButton(window);
        return click(window, toggle ? static_cast<QWidget *>(toggle) : passwordBox(window));
    }
    }
}

// The user who grabs the pile the hidden number names.
QString Storm::clickMatchingGrab(QWidget *window)
{
    bool isNumber = false;
    const int number = hiddenNumber().toInt(&isNumber);
    return click(window, gameButton(isNumber && number >= 0 && number < 3 ? number : 3));
}

QString Storm::clickAnywhere(QWidget *window)
{
    const QSize size = window->windowHandle()->size();
    const QPoint point(1 + below(qMax(1, size.width() - 1)), 1 + below(qMax(1, size.height() - 1)));
    clickAt(window, point);
    return QStringLiteral("click %1,%2 in %3").arg(point.x()).arg(point.y()).arg(window->objectName());
}

QString Storm::pressKey(QWidget *window)
{
    struct Press {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    static const std::array<Press, 17> Presses{{
        {Qt::Key_Tab, {}},
        {Qt::Key_Backtab, Qt::ShiftModifier},
        {Qt::Key_Space, {}},
        {Qt::Key_Return, {}},
        {Qt::Key_Enter, Qt::KeypadModifier},
        {Qt::Key_Escape, {}},
        {Qt::Key_Backspace, {}},
        {Qt::Key_Delete, {}},
        {Qt::Key_Left, {}},
        {Qt::Key_Right, {}},
        {Qt::Key_Up, {}},
        {Qt::Key_Down, {}},
        {Qt::Key_Home, {}},
        {Qt::Key_End, {}},
        {Qt::Key_A, Qt::ControlModifier},
        {Qt::Key_Z, Qt::ControlModifier},
        {Qt::Key_G, Qt::AltModifier},
    }};
    if (chance(20)) {
        const QString letter(QChar(u'A' + below(26)));
        type(window, letter);
        return QStringLiteral("key %1 to %2").arg(letter, window->objectName());
    }
    const Press &press = Presses[below(int(Presses.size()))];
    key(window, press.key, press.modifiers);
    return QStringLiteral("key %1 to %2")
        .arg(QKeySequence(press.key | press.modifiers).toString(), window->objectName());
}

QString Storm::typeText(QWidget *window)
{
    const QString text = randomText();
    type(window, text);
    return QStringLiteral("type \"%1\" to %2").arg(text, window->objectName());
}

// The user who knows a password, and sometimes slips: into the box, over
// what is there, then often "Check" at once.
QString Storm::typePassword(QWidget *window)
{
    QLineEdit *box = passwordBox(window);
    QString password = chance(50) ? TestPassword1 : TestPassword2;
    if (chance(30))
        password = misspelt(password);
    click(window, box);
    key(window, Qt::Key_A, Qt::ControlModifier);
    type(window, password);
    if (chance(70) && window->isVisible())
        click(window, checkButton(window));
    return QStringLiteral("type password \"%1\" to %2").arg(password, window->objectName());
}

// A window manager's close request, or the program's own close().
QString Storm::requestClose(QWidget *window)
{
    m_run.closeRequested = true;
    if (chance(50)) {
        window->close();
        return QStringLiteral("close() %1").arg(window->objectName());
    }
    QCloseEvent request;
    QCoreApplication::sendEvent(window->windowHandle(), &request);
    return QStringLiteral("close request to %1").arg(window->objectName());
}

QString Storm::resize(QWidget *window)
{
    // Half the time at least both windows' full size, so the controls stay in reach.
    const QSize least = chance(50) ? window->sizeHint().expandedTo(QSize(660, 430)) : QSize(80, 60);
    const QSize size(least.width() + below(1200 - least.width()),
                     least.height() + below(900 - least.height()));
    window->resize(size);
    return QStringLiteral("resize %1 to %2x%3")
        .arg(window->objectName())
        .arg(size.width())
        .arg(size.height());
}

// Closes the box the ways a user can: its button, a key, the window manager.
QString Storm::dismissBox(QWidget *box)
{
    switch (below(6)) {
    case 0:
        return click(box, qobject_cast<QMessageBox *>(box)->buttons().value(0));
    case 1:
        key(box, Qt::Key_Return);
        return QStringLiteral("key Return to the box");
    case 2:
        key(box, Qt::Key_Enter, Qt::KeypadModifier);
        return QStringLiteral("key Enter to the box");
    case 3:
        key(box, Qt::Key_Escape);
        return QStringLiteral("key Escape to the box");
    case 4:
        key(box, Qt::Key_Space);
        return QStringLiteral("key Space to the box");
    default: {
        QCloseEvent request;
        QCoreApplication::sendEvent(box->windowHandle(), &request);
        return QStringLiteral("close request to the box");
    }
    }
}

// --- Input ------------------------------------------------------------------

// A click at a random point of `control`, where the window shows it.
QString Storm::click(QWidget *window, QWidget *control)
{
    const QString what = control->objectName().isEmpty()
        ? QString::fromLatin1(control->metaObject()->className())
        : control->objectName();
    const QRect area = QRect(control->mapTo(window, QPoint(1, 1)), control->size() - QSize(2, 2))
                           .intersected(QRect(QPoint(1, 1), window->windowHandle()->size() - QSize(1, 1)));
    if (area.isEmpty())
        return QStringLiteral("no click on %1, which is outside %2").arg(what, window->objectName());
    clickAt(window, QPoint(area.left() + below(area.width()), area.top() + below(area.height())));
    return QStringLiteral("click %1 of %2").arg(what, window->objectName());
}

// Input enters where the window system's does, as with QTest, and is
// handled at once; but no events are processed after each one, so that
// the windows repaint once an action rather than once a keystroke.
void Storm::clickAt(QWidget *window, QPoint point)
{
    QWindow *handle = window->windowHandle();
    const QPointF global = handle->mapToGlobal(QPointF(point));
    // Far enough apart never to make a double click.
    m_timestamp += 1000;
    qt_handleMouseEvent(handle, point, global, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress, {},
                        m_timestamp);
    qt_handleMouseEvent(handle, point, global, {}, Qt::LeftButton, QEvent::MouseButtonRelease, {},
                        m_timestamp);
    watchGame();
}

void Storm::key(QWidget *window, Qt::Key code, Qt::KeyboardModifiers modifiers, const QString &text)
{
    qt_handleKeyEvent(window->windowHandle(), QEvent::KeyPress, code, modifiers, text);
    qt_handleKeyEvent(window->windowHandle(), QEvent::KeyRelease, code, modifiers, text);
    watchGame();
}

void Storm::key(QWidget *window, Qt::Key code, Qt::KeyboardModifiers modifiers)
{
    const char ascii = QTest::keyToAscii(code);
    key(window, code, modifiers, ascii ? QString(QChar::fromLatin1(ascii)) : QString());
}

// Typing goes on while the window is shown.
void Storm::type(QWidget *window, const QString &text)
{
    for (const QChar c : text) {
        if (!window->isVisible())
            return;
        key(window, Qt::Key(c.toUpper().unicode()), {}, QString(c));
    }
}

// A near miss: one letter more or less, small letters, a blank around it.
QString Storm::misspelt(QString password)
{
    const int at = below(int(password.size()));
    switch (below(6)) {
    case 0:
        return password.insert(at, QChar(u'A' + below(26)));
    case 1:
        return password.remove(at, 1);
    case 2:
        password[at] = password[at].toLower();
        return password;
    case 3:
        return password.toLower();
    case 4:
        return u' ' + password;
    default:
        return password + u' ';
    }
}

QString Storm::randomText()
{
    static const QString Letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                                  "goldcoins0129 .-!éßü");
    QString text;
    for (int n = 1 + below(12); n > 0; --n)
        text.append(Letters.at(below(int(Letters.size()))));
    return text;
}

// --- Checks -----------------------------------------------------------------

Observed Storm::observe() const
{
    Observed state;
    state.gameExists = game() != nullptr;
    state.gameShown = game() && game()->isVisible();
    if (game()) {
        state.pictures = picturesShown();
        state.number = hiddenNumber();
    }
    if (gate())
        state.typed = typedText();
    state.clicks = m_run.clicks.size();
    state.wrongPasswords = m_tally.wrongPasswords;
    return state;
}

void Storm::checkAction(const Observed &before, bool closeRequested)
{
    const std::span<const Click> clicks = std::span(m_run.clicks).subspan(before.clicks);
    if (game())
        checkGame(before, clicks);
    checkGate(before, clicks);
    checkEnd(closeRequested);
    m_run.clicks.clear();
}

void Storm::checkGame(const Observed &before, std::span<const Click> clicks)
{
    const std::array<bool, 3> now = picturesShown();
    bool spun = false;
    for (const Click &c : clicks) {
        if (c.kind != Click::Spin)
            continue;
        spun = true;
        if (c.seen != u"0" && c.seen != u"1" && c.seen != u"2")
            fail(QStringLiteral("a spin drew %1").arg(c.seen));
    }
    if (before.gameExists && !spun && hiddenNumber() != before.number)
        fail(QStringLiteral("the hidden number went from %1 to %2 without a spin")
                 .arg(before.number, hiddenNumber()));
    if (hiddenNumberBox(game())->isVisible())
        fail(QStringLiteral("the hidden number is shown"));
    for (int pile = 0; pile < 3; ++pile) {
        const bool matchingGrab = std::any_of(clicks.begin(), clicks.end(), [pile](const Click &c) {
            return c.kind == Click::Grab && c.pile == pile && c.seen == QString::number(pile);
        });
        if (now[pile] && !m_run.pictures[pile])
            fail(QStringLiteral("picture %1 came back").arg(pile + 1));
        if (!now[pile] && m_run.pictures[pile] && !matchingGrab)
            fail(QStringLiteral("picture %1 went without a grab of it at number %2").arg(pile + 1).arg(pile));
        if (now[pile] && matchingGrab)
            fail(QStringLiteral("picture %1 stayed after a grab of it at number %2").arg(pile + 1).arg(pile));
    }
    m_run.pictures = now;
    const bool allTaken = now == std::array<bool, 3>{};
    if (allTaken != (m_run.winBoxes == 1))
        fail(QStringLiteral("%1 win boxes with %2 pictures left")
                 .arg(m_run.winBoxes)
                 .arg(std::count(now.begin(), now.end(), true)));
}

// The game window opens exactly when an accepted password is checked, and
// every other check is answered with a box.
void Storm::checkGate(const Observed &before, std::span<const Click> clicks)
{
    const bool gameShown = game() && game()->isVisible();
    if (gameShown && gate()->isVisible())
        fail(QStringLiteral("both windows are shown"));
    bool accepted = false;
    int rejected = 0;
    for (const Click &c : clicks) {
        if (c.kind == Click::Check) {
            accepted = accepted || isAccepted(c.seen);
            rejected += isAccepted(c.seen) ? 0 : 1;
        }
    }
    if (gameShown && !before.gameShown && !accepted)
        fail(QStringLiteral("the game window opened without an accepted password"));
    if (accepted && !gameShown && shownWindow())
        fail(QStringLiteral("an accepted password did not open the game window"));
    if (rejected != m_tally.wrongPasswords - before.wrongPasswords)
        fail(QStringLiteral("%1 wrong passwords checked, %2 boxes saying so")
                 .arg(rejected)
                 .arg(m_tally.wrongPasswords - before.wrongPasswords));
}

// The program ends when its shown window is closed, or after the win box.
void Storm::checkEnd(bool closeRequested)
{
    if (shownWindow()) {
        if (closeRequested)
            fail(QStringLiteral("a close request did not end the program"));
        else if (m_run.winBoxes > 0)
            fail(QStringLiteral("the program went on after the win box"));
        return;
    }
    if (!closeRequested && m_run.winBoxes == 0)
        fail(QStringLiteral("the windows went without a close request or a win"));
    m_run.ended = true;
    m_tally.closes += closeRequested ? 1 : 0;
    m_tally.wins += m_run.winBoxes > 0 ? 1 : 0;
    m_driver.stop();
}

// While a box is open, the window behind it takes no input.
void Storm::checkBehindBox(const Observed &before)
{
    const Observed now = observe();
    if (now.clicks != before.clicks || now.number != before.number || now.typed != before.typed
        || now.pictures != before.pictures)
        fail(QStringLiteral("the window behind an open box took input"));
}

void Storm::noteBox(QWidget *box)
{
    auto *message = qobject_cast<QMessageBox *>(box);
    if (!message) {
        fail(QStringLiteral("a window that is no message box opened: %1").arg(box->windowTitle()));
    } else if (message->text() == WinText) {
        ++m_run.winBoxes;
        if (m_run.winBoxes > 1)
            fail(QStringLiteral("a second win box in one game"));
        if (!game() || !game()->isVisible() || picturesShown() != std::array<bool, 3>{})
            fail(QStringLiteral("the win box came before all three piles were taken"));
    } else if (message->text().contains(WrongPasswordText)) {
        ++m_tally.wrongPasswords;
        if (!gate()->isVisible() || isAccepted(typedText()))
            fail(QStringLiteral("the wrong-password box came for \"%1\"").arg(typedText()));
    } else {
        fail(QStringLiteral("an unexpected box: %1").arg(message->text()));
    }
}

void Storm::fail(const QString &what)
{
    if (!m_failure.isEmpty())
        return;
    QStringList recent;
    for (const auto &[number, action] : m_recent)
        recent.append(QStringLiteral("%1: %2").arg(number).arg(action));
    m_failure = QStringLiteral("after action %1: %2\nlast actions:\n  %3")
                    .arg(m_actions)
                    .arg(what, recent.join(QStringLiteral("\n  ")));
    QCoreApplication::exit(-2);
}

} // namespace

class StormTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void rulesHoldThroughoutRandomInput_data();
    void rulesHoldThroughoutRandomInput();
};

void StormTest::initTestCase()
{
    passedOnTo = qInstallMessageHandler(noteProblem);
}

void StormTest::cleanupTestCase()
{
    qInstallMessageHandler(passedOnTo);
}

void StormTest::init()
{
    problems().clear();
}

void StormTest::rulesHoldThroughoutRandomInput_data()
{
    QTest::addColumn<quint32>("seed");
    for (quint32 seed : {1u, 20240611u, 0xC0C0A5u})
        QTest::addRow("seed %u", seed) << seed;
}

void StormTest::rulesHoldThroughoutRandomInput()
{
    QFETCH(quint32, seed);
    // Hashed at the lowest cost, so that thousands of checks stay fast.
    Storm storm(seed, testSettings(HashCost::Lowest));
    while (!storm.finished())
        storm.runProgram();
    QVERIFY2(storm.failure().isEmpty(), qPrintable(storm.failure()));
    const Tally &tally = storm.tally();
    qInfo("%d runs, %d games, %d wins, %d closes, %d wrong passwords", tally.runs, tally.games, tally.wins,
          tally.closes, tally.wrongPasswords);
    // Each kind of ending was reached, so the checks on the way were not idle.
    QVERIFY(tally.wins > 0 && tally.closes > 0 && tally.wrongPasswords > 0);
}

QTEST_MAIN(StormTest)
#include "tst_storm.moc"
