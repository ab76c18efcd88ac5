// SPDX-License-Identifier: MIT
// How handlers run and how the program ends, on the offscreen platform.
#include "shell/toolkit/Lifecycle.h"
#include "shell/toolkit/PictureFrame.h"
#include "shell/toolkit/Toolkit.h"
#include "tests/support/EventLoop.h"
#include "tests/support/ModalWatcher.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmapCache>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryFile>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

// A step of a handler that fails; what follows it must not run.
using FailingStep = std::function<void()>;
// Qt Test carries data rows by metatype: addColumn registers the type and QFETCH reads the value
// back, so a whole function can be a cell of a row.
Q_DECLARE_METATYPE(FailingStep)

// How the box of a message is made before it is shown.
enum class BoxMade { New, Prepared, ShownBefore };
Q_DECLARE_METATYPE(BoxMade)

namespace {

// A window that counts the times it was drawn.
class CountedWindow : public QWidget {
public:
    // Raised once for each paint event delivered. Nothing is drawn, so the count is the only trace
    // of a frame.
    int paints = 0;
    int userEvents = 0;

protected:
    void paintEvent(QPaintEvent * /*event*/) override { ++paints; }
    bool event(QEvent *event) override
    {
        // The comparison adds 0 or 1. It counts on arrival, before the base class handles the
        // event, and only for the exact type QEvent::User.
        userEvents += event->type() == QEvent::User;
        return QWidget::event(event);
    }
};

// A window that notes whether any close handler of it ran.
class WatchedWindow : public QWidget {
public:
    // Stays false when the window is merely hidden, since hide() sends no close event. That is how
    // the tests tell a window that was put away from one that was asked to close.
    bool closeHandlerRan = false;

protected:
    void closeEvent(QCloseEvent *event) override
    {
        closeHandlerRan = true;
        QWidget::closeEvent(event);
    }
};

// A message whose box is made as `made` says. The box shown before was
// closed while maximized, and the next one made once the parent had been
// drawn again.
std::unique_ptr<Toolkit::PreparedMessage> messageMade(BoxMade made, QWidget *parent, const QString &text)
{
    auto message = std::make_unique<Toolkit::PreparedMessage>(parent, text);
    // ShownBefore takes this branch too: its first box is prepared, then shown and closed below,
    // and the caller gets the message with a second box.
    if (made != BoxMade::New)
        message->prepare();
    if (made == BoxMade::ShownBefore) {
        // The watcher has to exist before show(), which does not return until the box is closed.
        // It maximizes the box first, so that any state carried over to the next one would be
        // noticed.
        ModalWatcher closer([](QMessageBox *box) { box->setWindowState(Qt::WindowMaximized); });
        message->show();
        // The repaint is what sets off the making of the next box, so it is asked for only after
        // show() has returned. The wait then runs the event loop until a message box is found
        // below the parent.
        parent->update();
        if (!QTest::qWaitFor([parent] { return parent->findChild<QMessageBox *>(); }))
            return nullptr;
    }
    return message;
}

// The column is shared by two data functions. Cells are streamed in the order the columns were
// added, so where this is called decides where BoxMade stands in each row.
void addBoxesMade()
{
    QTest::addColumn<BoxMade>("made");
}

} // namespace

// Qt Test calls the private slots in the order they are declared, with init() before and cleanup()
// after each test function, and around every data row of it. A slot ending in _data fills the
// table for the slot of the same name.
class ShellTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void handlerThatReturnsEndsNothing();
    void endProgramClosesEveryWindowAtOnce();
    void failingHandlerShowsOperationAndEndsWithStatusOne_data();
    void failingHandlerShowsOperationAndEndsWithStatusOne();
    void clickedButtonRunsItsHandlerUnderTheGuard();
    void handlerTakesTheSignalsArgumentsAndCanEndTheProgram();
    void closeRequestsWaitUntilTheBoxIsClosed();
    void messageBoxKeepsOneSizeWideEnoughForItsTitle_data();
    void messageBoxKeepsOneSizeWideEnoughForItsTitle();
    void preparingAMessageShowsNothingAndMakesNoWindow();
    void messageBoxTextHasTheSameMarginOnEverySide_data();
    void messageBoxTextHasTheSameMarginOnEverySide();
    void workWaitsForTheFirstFrameAndRunsOnce();
    void workWaitsItsDelayAfterTheFirstFrame();
    void workRunsAnywayWhenNoFrameComes();
    void workAheadRunsEachStepInTurnsOfItsOwnAfterTheFirstFrame();
    void pictureRenderedAheadInBandsIsTheWholePicture_data();
    void pictureRenderedAheadInBandsIsTheWholePicture();
    void brokenPictureIsAFailureNamingIt_data();
    void brokenPictureIsAFailureNamingIt();
    void pictureFillsTheFrameAfterEachResize_data();
    void pictureFillsTheFrameAfterEachResize();
    void iconIsDrawnAtThePixelDensityAskedFor_data();
    void iconIsDrawnAtThePixelDensityAskedFor();

private:
    // Visible when a test starts, and the parent of the messages and of the picture frame.
    std::unique_ptr<WatchedWindow> m_shown;
    // Hidden when a test starts, yet with a native window of its own, so that close requests can
    // be sent to it as well.
    std::unique_ptr<WatchedWindow> m_hidden;
};

void ShellTest::init()
{
    m_shown = std::make_unique<WatchedWindow>();
    m_hidden = std::make_unique<WatchedWindow>();
    m_shown->show();
    m_hidden->show();
    // Showing it once creates the window behind windowHandle(). A widget never shown would have
    // none, and closeRequestsWaitUntilTheBoxIsClosed() calls close() on that handle.
    m_hidden->hide();
    // Tests about boxes and repaints need a parent that is really on the screen, so the event loop
    // runs here until it is exposed.
    QVERIFY(QTest::qWaitForWindowExposed(m_shown.get()));
}

// The windows go first, along with any box that is their child. A top-level widget still alive
// after that was left behind by the test, and would disturb the next one.
void ShellTest::cleanup()
{
    m_shown.reset();
    m_hidden.reset();
    QVERIFY(QApplication::topLevelWidgets().isEmpty());
}

void ShellTest::handlerThatReturnsEndsNothing()
{
    bool ran = false;
    // An empty optional says that the program goes on.
    QCOMPARE(Toolkit::runHandler([&] { ran = true; }), std::nullopt);
    QVERIFY(ran);
    QVERIFY(m_shown->isVisible());
}

void ShellTest::endProgramClosesEveryWindowAtOnce()
{
    // Called through a pointer, it is not known never to return: what
    // follows the call is kept, and runs should it return.
    void (*volatile endProgram)(int) = &Toolkit::EndProgram;
    bool returned = false;
    // The windows are checked inside the function being run, right after runHandler() and before
    // the wait for the end is over, so hiding them cannot be left to a later turn of the event
    // loop.
    const int status = runUntilProgramEnds([&] {
        Toolkit::runHandler([&] {
            endProgram(ExitSuccess);
            returned = true;
        });
        // Ended: nothing of the program is left on the screen.
        QVERIFY(m_shown->isHidden() && m_hidden->isHidden());
    });
    QVERIFY(!returned);
    QCOMPARE(status, 0);
    // The windows are hidden without a close event, so no closeEvent() of theirs gets a say in the
    // ending.
    QVERIFY(!m_shown->closeHandlerRan);
    QVERIFY(!m_hidden->closeHandlerRan);
}

void ShellTest::failingHandlerShowsOperationAndEndsWithStatusOne_data()
{
    QTest::addColumn<FailingStep>("step");
    QTest::addColumn<QString>("message");
    // A failure of the toolkit brings its own full sentence, while any other exception has its
    // what() set into a general one: "out of gold" becomes "An unexpected error occurred: out of
    // gold."
    QTest::newRow("toolkit failure") << FailingStep([] {
        Toolkit::loadPicture(QStringLiteral("/nonexistent/coins.svg"), QStringLiteral("the coins"));
    }) << QStringLiteral("Could not load the coins (/nonexistent/coins.svg).");
    QTest::newRow("any other error") << FailingStep([] { throw std::runtime_error("out of gold"); })
                                     << QStringLiteral("An unexpected error occurred: out of gold.");
}

void ShellTest::failingHandlerShowsOperationAndEndsWithStatusOne()
{
    QFETCH(FailingStep, step);
    QFETCH(QString, message);
    // Made before the run, because the box opens and has to be closed while runUntilProgramEnds()
    // is still at work.
    ModalWatcher watcher;
    bool returned = false;
    const int status = runUntilProgramEnds([&] {
        Toolkit::runHandler([&] {
            step();
            returned = true;
        });
    });
    QVERIFY(!returned);
    QCOMPARE(status, 1);
    QCOMPARE(watcher.boxes().size(), size_t(1));
    const SeenBox &box = watcher.boxes().front();
    // Only the beginning is compared, so the box may say more after the message. On a mismatch the
    // full text is printed.
    QVERIFY2(box.text.startsWith(message), qPrintable(box.text));
    QVERIFY2(box.isPlainProgramBox(), qPrintable(box.described()));
    QVERIFY(m_shown->isHidden());
    QVERIFY(!m_shown->closeHandlerRan && !m_hidden->closeHandlerRan);
}

void ShellTest::clickedButtonRunsItsHandlerUnderTheGuard()
{
    struct Window : QWidget {
        // A plain member function of a local struct without Q_OBJECT: onSignal() takes it by
        // pointer, so it need not be a slot.
        void onClicked() { throw Failure(ExitFailure, QStringLiteral("Could not grab the coins.")); }
    } window;
    auto *button = new QPushButton(QStringLiteral("Grab"), &window);
    Toolkit::onSignal(button, &QPushButton::clicked, &window, &Window::onClicked);
    window.show();
    ModalWatcher watcher;
    // The exception is thrown while Qt delivers the click, and Qt does not support exceptions
    // passing through its event handling. Status 1 and a single box show that it was caught on the
    // way.
    QCOMPARE(runUntilProgramEnds([&] { QTest::mouseClick(button, Qt::LeftButton); }), 1);
    QCOMPARE(watcher.texts().size(), 1);
    QVERIFY(watcher.texts().front().startsWith(QStringLiteral("Could not grab the coins.")));
}

void ShellTest::handlerTakesTheSignalsArgumentsAndCanEndTheProgram()
{
    struct Window : QWidget {
        // The length of the text serves as the exit status, so the status proves that the argument
        // arrived: "abc" gives 3.
        void onTextChanged(const QString &text) { Toolkit::EndProgram(int(text.size())); }
    } window;
    auto *box = new QLineEdit(&window);
    Toolkit::onSignal(box, &QLineEdit::textChanged, &window, &Window::onTextChanged);
    window.show();
    ModalWatcher watcher;
    QCOMPARE(runUntilProgramEnds([&] { box->setText(QStringLiteral("abc")); }), 3);
    QVERIFY(window.isHidden());
    // Ending on purpose is no failure, whatever the status, so no box appears even for 3.
    QVERIFY(watcher.texts().empty());
}

// QWindow::close() is what Wayland's close request comes to with Qt 6.4;
// it passes Qt's own modal blocking.
void ShellTest::closeRequestsWaitUntilTheBoxIsClosed()
{
    bool windowsRefused = false;
    bool boxClosed = false;
    // Runs while the box is open, as showMessage() is still waiting inside its own event loop.
    ModalWatcher watcher([&](QMessageBox *box) {
        // The order matters: both requests are made first, and only then is it checked that they
        // changed nothing. Should the first window accept, the && stops there and the result is
        // false.
        windowsRefused = !m_shown->windowHandle()->close() && !m_hidden->windowHandle()->close()
            && m_shown->isVisible() && !m_shown->closeHandlerRan && !m_hidden->closeHandlerRan;
        // The box itself takes them.
        boxClosed = box->windowHandle()->close() && box->isHidden();
    });
    Toolkit::showMessage(m_shown.get(), QStringLiteral("Wait."));
    QCOMPARE(watcher.boxes().size(), size_t(1));
    QVERIFY(windowsRefused);
    QVERIFY(boxClosed);
    // The same request goes through once the box is gone, so the refusal lasted only as long as
    // the box did.
    QVERIFY(m_shown->windowHandle()->close());
    QVERIFY(m_shown->closeHandlerRan && m_shown->isHidden());
}

void ShellTest::messageBoxKeepsOneSizeWideEnoughForItsTitle_data()
{
    addBoxesMade();
    QTest::newRow("new") << BoxMade::New;
    QTest::newRow("prepared") << BoxMade::Prepared;
    QTest::newRow("made after one closed maximized") << BoxMade::ShownBefore;
}

void ShellTest::messageBoxKeepsOneSizeWideEnoughForItsTitle()
{
    QFETCH(BoxMade, made);
    const auto message = messageMade(made, m_shown.get(), QStringLiteral("Won."));
    QVERIFY(message);
    // Context object of both timers. They capture locals of this function, and they are cancelled
    // when it is destroyed, so the five-second one cannot fire into a later test and close its
    // box.
    const auto scope = std::make_unique<QObject>();
    bool checked = false;
    // With no delay, this fires in the first turns of the event loop that show() runs, when the
    // box is already the active modal widget.
    QTimer::singleShot(0, scope.get(), [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        // A failed check returns from the lambda at once. The guard clicks the button on that path
        // too; otherwise the box would stay open and show() would not return.
        const auto closeBox = qScopeGuard([box] { box->buttons().value(0)->click(); });
        QWindow *window = box->windowHandle();
        const QSize size = box->size();
        QCOMPARE_GE(size.width(), 240);
        // Equal minimum and maximum leave the window system no room to resize the box.
        QCOMPARE(window->minimumSize(), size);
        QCOMPARE(window->maximumSize(), size);
        const Qt::WindowFlags flags = box->windowFlags();
        QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint)
                && !flags.testFlag(Qt::WindowMinimizeButtonHint));
        // What the buttons of Qt's own title bar on Wayland do, whatever the
        // flags. The box may take the size it is given for a moment.
        for (Qt::WindowState state :
             {Qt::WindowMaximized, Qt::WindowFullScreen, Qt::WindowMinimized, Qt::WindowNoState}) {
            // Set on the QWindow, beneath the widget, so the window flags checked above do not
            // stand in the way.
            window->setWindowStates(state);
            // The state is undone through events, so the check is repeated while the event loop
            // runs. After each state the box must be back at its first size and still visible
            // before the next one is tried.
            QTRY_VERIFY(!box->isMaximized() && !box->isFullScreen());
            QTRY_COMPARE(window->size(), size);
            QCOMPARE(box->size(), size);
            QCOMPARE(window->maximumSize(), size);
            QVERIFY(box->isVisible());
        }
        // Reached only if every check above passed. It also catches a timer that never fired,
        // since the test asks for it after show().
        checked = true;
    });
    // A stuck box fails the test instead of hanging it.
    QTimer::singleShot(5000, scope.get(), [] {
        if (QWidget *box = QApplication::activeModalWidget())
            box->close();
    });
    message->show();
    QVERIFY(checked);
    QVERIFY(m_shown->isVisible());
}

void ShellTest::messageBoxTextHasTheSameMarginOnEverySide_data()
{
    QTest::addColumn<QString>("text");
    addBoxesMade();
    const QString twoLines = QStringLiteral("That is not an accepted password.\n"
                                            "Please type in one of the accepted passwords.");
    QTest::newRow("narrower than the box") << QStringLiteral("Won.") << BoxMade::New;
    QTest::newRow("two lines") << twoLines << BoxMade::New;
    QTest::newRow("two lines, prepared") << twoLines << BoxMade::Prepared;
    QTest::newRow("two lines, made after one closed maximized") << twoLines << BoxMade::ShownBefore;
    // 16 characters repeated 40 times make 640, too long for one line, so the label has to wrap.
    QTest::newRow("wrapped") << QStringLiteral("A long message. ").repeated(40) << BoxMade::New;
    QTest::newRow("wrapped, prepared")
        << QStringLiteral("A long message. ").repeated(40) << BoxMade::Prepared;
}

// No icon, so no room kept for one before the text; and a box made ahead
// of time is laid out as a new one.
void ShellTest::messageBoxTextHasTheSameMarginOnEverySide()
{
    QFETCH(QString, text);
    QFETCH(BoxMade, made);
    const auto message = messageMade(made, m_shown.get(), text);
    QVERIFY(message);
    // One pair for each box shown: the rectangle of the box, and that of the label in the
    // coordinates of the box.
    std::vector<std::pair<QRect, QRect>> boxAndLabel;
    ModalWatcher watcher([&](QMessageBox *shown) {
        const auto labels = shown->findChildren<QLabel *>();
        // A message box may hold further labels of its own, so the right one is picked by its text
        // and by being visible.
        for (const QLabel *candidate : labels)
            if (candidate->isVisible() && candidate->text() == text)
                boxAndLabel.emplace_back(shown->rect(), candidate->geometry());
    });
    // The message made as the row says comes first and a newly made box second. Both go through
    // the same watcher, so entries 0 and 1 can be compared directly.
    message->show();
    Toolkit::showMessage(m_shown.get(), text);
    QCOMPARE(watcher.boxes().size(), size_t(2));
    // Two entries mean exactly one matching label in each box. Without this check the indexing
    // below could run past the end.
    QCOMPARE(boxAndLabel.size(), size_t(2));
    QCOMPARE(boxAndLabel[0], boxAndLabel[1]);
    const auto [box, label] = boxAndLabel[0];
    QVERIFY(label.isValid());
    const int left = label.left();
    QCOMPARE_GT(left, 0);
    QCOMPARE(label.top(), left);
    // QRect::right() is left + width - 1 for both rectangles, so the ones cancel out. A label 200
    // wide at 20 in a box 240 wide gives 239 - 219 = 20, the same as the left margin.
    QCOMPARE(box.right() - label.right(), left);
    QCOMPARE_GE(box.width(), 240);
}

void ShellTest::preparingAMessageShowsNothingAndMakesNoWindow()
{
    // Taken before the message is made, since a native window created by prepare() would show up
    // as an additional entry.
    const QWindowList windows = QGuiApplication::topLevelWindows();
    // From here on any warning that Qt prints fails the test.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    Toolkit::PreparedMessage message(m_shown.get(), QStringLiteral("Won."));
    message.prepare();
    message.prepare();
    // One box, however often prepared, hidden and with no window of its own.
    const auto boxes = m_shown->findChildren<QMessageBox *>();
    QCOMPARE(boxes.size(), 1);
    QVERIFY(boxes.front()->isHidden());
    QCOMPARE(QGuiApplication::topLevelWindows(), windows);
    QVERIFY(!QApplication::activeModalWidget());
}

void ShellTest::workWaitsForTheFirstFrameAndRunsOnce()
{
    CountedWindow window;
    QList<int> paintsBeforeWork;
    // The 300 is the time in milliseconds after which the work runs even without a frame. The 50
    // waited below lie well within it, so an early run could come from neither cause.
    Toolkit::afterFirstFrame(
        &window, [&] { paintsBeforeWork.append(window.paints); }, 300);
    // Nothing is to run before the window is drawn, so there is nothing to
    // wait for: a time within the 300 ms fallback is.
    QTest::qWait(50);
    QVERIFY(paintsBeforeWork.isEmpty());
    window.show();
    QTRY_COMPARE(paintsBeforeWork.size(), 1);
    // The count was taken when the work ran, not now, so at least 1 proves that a frame had come
    // before it.
    QCOMPARE_GE(paintsBeforeWork.constFirst(), 1);
    window.update();
    // Nor is it to run again, on the next paint or at the fallback: the
    // wait outlasts both.
    QTest::qWait(400);
    QCOMPARE(paintsBeforeWork.size(), 1);
}

void ShellTest::workWaitsItsDelayAfterTheFirstFrame()
{
    CountedWindow window;
    int runs = 0;
    // The last two numbers are the limit for a missing frame, 200 ms, and the delay after the
    // frame, 400 ms. At 100 ms after the first paint the work must still be waiting, and the final
    // 500 ms would reveal a second run.
    Toolkit::afterFirstFrame(
        &window, [&] { ++runs; }, 200, 400);
    window.show();
    QTRY_VERIFY(window.paints > 0);
    // Nothing is to run within the 400 ms delay, so there is nothing to
    // wait for: a time within it is.
    QTest::qWait(100);
    QCOMPARE(runs, 0);
    QTRY_COMPARE(runs, 1);
    // Nor again once the 200 ms fallback and a delay after it have passed,
    // which the wait outlasts.
    QTest::qWait(500);
    QCOMPARE(runs, 1);
}

void ShellTest::workRunsAnywayWhenNoFrameComes()
{
    CountedWindow window;
    int runs = 0;
    Toolkit::afterFirstFrame(
        &window, [&] { ++runs; }, 50);
    // The window is never shown, so only the 50 ms limit can start the work.
    QTRY_COMPARE(runs, 1);
    QCOMPARE(window.paints, 0);
}

// Each turn of a step lets the events that came meanwhile through, and a
// step that fails stops neither the others nor the program.
void ShellTest::workAheadRunsEachStepInTurnsOfItsOwnAfterTheFirstFrame()
{
    CountedWindow window;
    QStringList ran;
    // A step returns true to be given another turn and false when it is done. The third step only
    // throws, so its return type has to be written out to match the others.
    Toolkit::workAhead(&window,
                       {[&] {
                            ran.append(QStringLiteral("first, after %1 paint").arg(window.paints));
                            return false;
                        },
                        [&] {
                            // Each turn sees the event posted in the turn before.
                            ran.append(QStringLiteral("turn after %1 events").arg(window.userEvents));
                            QCoreApplication::postEvent(&window, new QEvent(QEvent::User));
                            // The first turn sees 0 events and the second 1, and both ask for
                            // more; the third sees 2 and stops. With one entry each from the first
                            // and last steps, that makes the five entries expected below.
                            return window.userEvents < 2;
                        },
                        []() -> bool { throw Failure(ExitFailure, QStringLiteral("Could not prepare.")); },
                        [&] {
                            ran.append(QStringLiteral("last"));
                            return false;
                        }});
    // No step is to run before the window is drawn, so there is nothing to
    // wait for: a time within the 200 ms fallback is.
    QTest::qWait(50);
    QVERIFY(ran.isEmpty());
    window.show();
    QTRY_COMPARE(ran.size(), 5);
    QCOMPARE(ran,
             (QStringList{QStringLiteral("first, after 1 paint"), QStringLiteral("turn after 0 events"),
                          QStringLiteral("turn after 1 events"), QStringLiteral("turn after 2 events"),
                          QStringLiteral("last")}));
    // The failing step ended nothing: the step after it ran, and the window is still there.
    QVERIFY(window.isVisible());
}

void ShellTest::pictureRenderedAheadInBandsIsTheWholePicture_data()
{
    QTest::addColumn<QSize>("pixels");
    QTest::addColumn<qreal>("ratio");
    QTest::newRow("one band") << QSize(145, 137) << 1.0;
    QTest::newRow("bands at twice the scale") << QSize(374, 262) << 2.0;
    QTest::newRow("a band a row") << QSize(30000, 3) << 1.0;
}

void ShellTest::pictureRenderedAheadInBandsIsTheWholePicture()
{
    QFETCH(QSize, pixels);
    QFETCH(qreal, ratio);
    const Toolkit::Picture picture = Toolkit::loadPicture(QStringLiteral(":/assets/coins.svg"),
                                                          QStringLiteral("the coins"));
    // Emptied so that the reference image is rendered now, and emptied again after it so that the
    // image compared later cannot be this same one.
    QPixmapCache::clear();
    const QImage whole = Toolkit::renderPicture(picture, pixels, ratio).toImage();
    QPixmapCache::clear();
    Toolkit::PictureAhead ahead;
    // Starts at 1 because the call that returns false, and so ends the loop, did the last band.
    int bands = 1;
    while (ahead.renderNext(picture, pixels, ratio))
        ++bands;
    // Only the row 262 pixels high has to take more than one band. The heights 137 and 3 may be
    // done in a single one.
    QCOMPARE_GT(bands, pixels.height() > 137 ? 1 : 0);
    const QPixmap cached = Toolkit::renderPicture(picture, pixels, ratio);
    QCOMPARE(cached.devicePixelRatio(), ratio);
    // Images of different formats compare as unequal even when their pixels agree, so the format
    // is matched first.
    QCOMPARE(cached.toImage().convertToFormat(whole.format()), whole);
}

void ShellTest::brokenPictureIsAFailureNamingIt_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("not SVG") << QByteArray("GIF89a garbage");
    QTest::newRow("cut short") << QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"5\"");
    QTest::newRow("empty") << QByteArray();
}

void ShellTest::brokenPictureIsAFailureNamingIt()
{
    QFETCH(QByteArray, content);
    QTemporaryFile file;
    QVERIFY(file.open());
    file.write(content);
    // Closing writes the buffered content out before loadPicture() opens the file by name. The
    // file itself stays until the QTemporaryFile is destroyed.
    file.close();
    try {
        Toolkit::loadPicture(file.fileName(), QStringLiteral("the coin picture"));
        // QFAIL records the failure and returns; it does not throw, so the handler below is not
        // entered by it.
        QFAIL("the broken picture was loaded");
    } catch (const Failure &failure) {
        QCOMPARE(failure.message(),
                 QStringLiteral("Could not load the coin picture (%1).").arg(file.fileName()));
        QCOMPARE(failure.status(), int(ExitFailure));
    }
}

void ShellTest::pictureFillsTheFrameAfterEachResize_data()
{
    QTest::addColumn<QList<QSize>>("sizes");
    // Each row starts at one size and then changes it, so a picture kept from the earlier size
    // would show. The last row also returns to a size already drawn.
    QTest::newRow("smaller") << QList<QSize>{{145, 137}, {60, 40}};
    QTest::newRow("larger") << QList<QSize>{{145, 137}, {300, 200}};
    QTest::newRow("back again") << QList<QSize>{{145, 137}, {60, 40}, {145, 137}};
}

// The frame draws a picture whose left half is red and right half blue,
// stretched to whatever size it has now.
void ShellTest::pictureFillsTheFrameAfterEachResize()
{
    QFETCH(QList<QSize>, sizes);
    const Toolkit::Picture picture(
        QByteArray("<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 2 1'>"
                   "<rect width='1' height='1' fill='#ff0000'/><rect x='1' width='1' height='1' "
                   "fill='#0000ff'/></svg>"));
    Toolkit::PictureFrame frame(picture, m_shown.get());
    frame.show();
    for (const QSize &size : sizes) {
        frame.resize(size);
        // grab() paints the frame at once into a pixmap, so there is no need to wait for a paint
        // event after the resize.
        const QImage drawn = frame.grab().toImage();
        const int w = size.width();
        const int h = size.height();
        QCOMPARE(drawn.size(), size);
        // The points keep 2 pixels away from the seam, where the colours may blend. At a width of
        // 145 the seam lies at 72.5, and the points are at 70 for red and 74 for blue.
        for (const QPoint &point : {QPoint(1, 1), QPoint(w / 2 - 2, h - 2)})
            QCOMPARE(drawn.pixel(point), qRgb(255, 0, 0));
        for (const QPoint &point : {QPoint(w / 2 + 2, 1), QPoint(w - 2, h - 2)})
            QCOMPARE(drawn.pixel(point), qRgb(0, 0, 255));
    }
}

void ShellTest::iconIsDrawnAtThePixelDensityAskedFor_data()
{
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<bool>("symbolic");
    QTest::newRow("1x") << 1.0 << false;
    QTest::newRow("1.5x") << 1.5 << false;
    QTest::newRow("2x") << 2.0 << false;
    QTest::newRow("3x") << 3.0 << false;
    QTest::newRow("symbolic, 1x") << 1.0 << true;
    QTest::newRow("symbolic, 1.5x") << 1.5 << true;
    QTest::newRow("symbolic, 3x") << 3.0 << true;
}

// A red disc on nothing: drawn at every device pixel, its edge stays one
// pixel wide however large the pixmap. A symbolic icon takes the text
// colour of its box, any other keeps its own.
void ShellTest::iconIsDrawnAtThePixelDensityAskedFor()
{
    QFETCH(qreal, ratio);
    QFETCH(bool, symbolic);
    QWidget box;
    QPalette palette = box.palette();
    // Blue appears nowhere in the picture, so a blue disc can only have got its colour from this
    // palette. It is set before the icon is loaded for the box.
    palette.setColor(QPalette::Text, Qt::blue);
    box.setPalette(palette);
    // The X's are replaced to make the name unique and the suffix is kept. Having no directory,
    // the template puts the file in the current one.
    QTemporaryFile file(QStringLiteral("XXXXXX.svg"));
    QVERIFY(file.open());
    file.write("<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 16 16'>"
               "<circle cx='8' cy='8' r='7' fill='#ff0000'/></svg>");
    file.close();
    const QString what = QStringLiteral("the test icon");
    const QIcon icon = symbolic ? Toolkit::loadSymbolicIcon(file.fileName(), what, &box)
                                : Toolkit::loadIcon(file.fileName(), what);
    const QImage drawn = icon.pixmap(QSize(16, 16), ratio).toImage();
    // The side in device pixels: 16 * 1.5 = 24 and 16 * 3 = 48.
    const int side = qRound(16 * ratio);
    QCOMPARE(drawn.size(), QSize(side, side));
    QCOMPARE(drawn.pixel(side / 2, side / 2), symbolic ? qRgb(0, 0, 255) : qRgb(255, 0, 0));
    // The disc leaves the corners of its square free, so the background must have stayed
    // transparent.
    QCOMPARE(qAlpha(drawn.pixel(0, 0)), 0);
    int blended = 0;
    for (int x = 0; x < side; ++x) {
        const int alpha = qAlpha(drawn.pixel(x, side / 2));
        // Counts pixels neither clear nor solid along the middle row, which crosses the edge
        // twice. At 1.5 the edges lie at 1.5 and 22.5, so pixels 1 and 22 are blended and the
        // count is 2. A small image scaled up would smear each edge over several pixels.
        blended += alpha > 0 && alpha < 255;
    }
    QVERIFY2(blended <= 2, qPrintable(QStringLiteral("%1 blended pixels across").arg(blended)));
    // Nothing to draw is no pixmap, and no complaint from the painter.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    QVERIFY(icon.pixmap(QSize(0, 0), ratio).isNull());
}

QTEST_MAIN(ShellTest)
#include "tst_shell.moc"
