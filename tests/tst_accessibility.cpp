// SPDX-License-Identifier: MIT
// What a screen reader sees, on the offscreen platform.
#include "game/Form1.h"
#include "gate/Form2.h"
#include "shell/Windows.h"
#include "shell/toolkit/Accessibility.h"
#include "tests/support/Controls.h"
#include "tests/support/PileRows.h"
#include "tests/support/TestSettings.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace {

QStringList eventTexts;

// A game whose spins draw 0, 1 and 2 in turn, so that every number is drawn.
CoinGame gameDrawingInTurn()
{
    return CoinGame([next = 0]() mutable { return DrawFor[next++ % 3]; });
}

void recordEvent(QAccessibleEvent *event)
{
    if (event->type() == QAccessible::TextUpdated)
        eventTexts.append(static_cast<QAccessibleTextUpdateEvent *>(event)->textInserted());
    if (event->type() == QAccessible::ValueChanged)
        eventTexts.append(static_cast<QAccessibleValueChangeEvent *>(event)->value().toString());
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

} // namespace

class AccessibilityTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void everyControlHasAName_data();
    void everyControlHasAName();
    void revealToggleHasAName();
    void takenPileLeavesTheTree();
    void hiddenNumberIsNeverExposed();

private:
    Form1 *openGame();
    // Names of everything in the tree under the application.
    QStringList namesInTree();

    std::unique_ptr<Windows> m_windows;
};

void AccessibilityTest::initTestCase()
{
    Toolkit::installAccessibility();
    QAccessible::setActive(true);
    QAccessible::installUpdateHandler(recordEvent);
}

void AccessibilityTest::init()
{
    eventTexts.clear();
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
    passwordBox(m_windows->passwordWindow())->setText(TestPassword1);
    checkButton(m_windows->passwordWindow())->click();
    return m_windows->gameWindow();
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
                             << int(QAccessible::StaticText);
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

QTEST_MAIN(AccessibilityTest)
#include "tst_accessibility.moc"
