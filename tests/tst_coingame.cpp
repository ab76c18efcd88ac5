// SPDX-License-Identifier: MIT
#include "game/CoinGame.h"
#include "tests/support/PileRows.h"

#include <QLocale>
#include <QTest>

#include <algorithm>
#include <array>
#include <chrono>
#include <random>

namespace {

// A source that gives the same 32-bit word every time.
CoinGame::RandomSource always(std::uint32_t word)
{
    // The word is captured by value, because the returned source is called long after the
    // parameter is gone.
    return [word] { return word; };
}

} // namespace

// Qt Test finds the private slots through moc and pairs them by name: a slot ending in _data fills
// a table, and the slot without that ending runs once for each row. Renaming one of a pair means
// renaming the other. Each test builds its own games, so no pile taken in one row is still taken
// in the next.
class CoinGameTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup();
    void newGameHasNothingTaken();
    void startingNumberTakesNothing_data();
    void startingNumberTakesNothing();
    void matchingNumberTakesOnlyItsPile_data();
    void matchingNumberTakesOnlyItsPile();
    void textsReadInTheUsersLocale_data();
    void textsReadInTheUsersLocale();
    void allTakenOnTheLastPileInEveryOrder_data();
    void allTakenOnTheLastPileInEveryOrder();
    void pileOutsideTheGameTakesNothing();
    void spinMapsDrawsToThirds_data();
    void spinMapsDrawsToThirds();
    void spinIsFairAndRepeats_data();
    void spinIsFairAndRepeats();
    void clockSeededGameSpins();
};

// Qt Test calls this after each test function and each data row, even a failed one. The default
// locale belongs to the whole process, so without this the last locale set by a row would carry
// over into the tests that follow.
void CoinGameTest::cleanup()
{
    QLocale::setDefault(QLocale::system());
}

void CoinGameTest::newGameHasNothingTaken()
{
    const CoinGame game(always(0));
    QCOMPARE(game.PileTaken(), (std::array<bool, 3>{false, false, false}));
    QVERIFY(!game.AllTaken());
}

void CoinGameTest::startingNumberTakesNothing_data()
{
    addPileRows("pile");
}

void CoinGameTest::startingNumberTakesNothing()
{
    QFETCH(int, pile);
    CoinGame game(always(0));
    QVERIFY(!game.Grab(pile, QStringLiteral("9999")));
    QCOMPARE(game.PileTaken(), (std::array<bool, 3>{false, false, false}));
}

void CoinGameTest::matchingNumberTakesOnlyItsPile_data()
{
    addPileRows("pile");
}

void CoinGameTest::matchingNumberTakesOnlyItsPile()
{
    QFETCH(int, pile);
    CoinGame game(always(0));
    // A pile is taken by the number equal to its index: pile 1 goes with "1", and PileTaken then
    // reads false, true, false.
    const QString number = QString::number(pile);
    std::array<bool, 3> expected{false, false, false};
    expected[pile] = true;

    QVERIFY(game.Grab(pile, number));
    QCOMPARE(game.PileTaken(), expected);
    // Again: still true, nothing changes.
    QVERIFY(game.Grab(pile, number));
    QCOMPARE(game.PileTaken(), expected);
    // The number that took one pile must do nothing for the others: after "1" takes pile 1, piles
    // 0 and 2 still refuse it.
    for (int other = 0; other < 3; ++other)
        if (other != pile)
            QVERIFY(!game.Grab(other, number));
    QCOMPARE(game.PileTaken(), expected);
    QVERIFY(!game.AllTaken());
}

void CoinGameTest::textsReadInTheUsersLocale_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("takes"); // the pile it takes, or -1

    for (const char *name : {"C", "en_US", "de_DE"}) {
        const QString locale = QString::fromLatin1(name);
        QTest::addRow("%s: 0", name) << locale << QStringLiteral("0") << 0;
        QTest::addRow("%s: 2", name) << locale << QStringLiteral("2") << 2;
        // Qt's number conversions give 0 when they fail, so if a failure were ignored, an empty or
        // unreadable text would take pile 0.
        QTest::addRow("%s: empty", name) << locale << QString() << -1;
        QTest::addRow("%s: letters", name) << locale << QStringLiteral("one") << -1;
        QTest::addRow("%s: digit and letter", name) << locale << QStringLiteral("1a") << -1;
        QTest::addRow("%s: 3", name) << locale << QStringLiteral("3") << -1;
        QTest::addRow("%s: -1", name) << locale << QStringLiteral("-1") << -1;
        // The text is read as a number with an exponent, not compared as a string: "1e0" equals 1
        // and takes pile 1.
        QTest::addRow("%s: 1e0", name) << locale << QStringLiteral("1e0") << 1;
    }
    // From here the decimal separator decides: the same text takes pile 1 in one locale and
    // nothing in another. The halves are readable numbers in their locales but equal no pile, so
    // rounding or truncating them would fail these rows.
    QTest::newRow("C: 1.0") << QStringLiteral("C") << QStringLiteral("1.0") << 1;
    QTest::newRow("C: 1,0") << QStringLiteral("C") << QStringLiteral("1,0") << -1;
    QTest::newRow("C: 0.5") << QStringLiteral("C") << QStringLiteral("0.5") << -1;
    QTest::newRow("en_US: 1.0") << QStringLiteral("en_US") << QStringLiteral("1.0") << 1;
    QTest::newRow("en_US: 1,0") << QStringLiteral("en_US") << QStringLiteral("1,0") << -1;
    QTest::newRow("de_DE: 1,0") << QStringLiteral("de_DE") << QStringLiteral("1,0") << 1;
    QTest::newRow("de_DE: 1.0") << QStringLiteral("de_DE") << QStringLiteral("1.0") << -1;
    QTest::newRow("de_DE: 0,5") << QStringLiteral("de_DE") << QStringLiteral("0,5") << -1;
}

void CoinGameTest::textsReadInTheUsersLocale()
{
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QFETCH(int, takes);
    // Grab is given no locale, so the row's locale can reach it only as the process default, set
    // before the call.
    QLocale::setDefault(QLocale(locale));
    for (int pile = 0; pile < 3; ++pile) {
        CoinGame game(always(0));
        // With takes at -1 no pile matches, so all three must refuse the text. With 2, piles 0 and
        // 1 refuse it and pile 2 goes.
        QCOMPARE(game.Grab(pile, text), pile == takes);
        QCOMPARE(game.PileTaken()[pile], pile == takes);
    }
}

void CoinGameTest::allTakenOnTheLastPileInEveryOrder_data()
{
    addPileOrderRows();
}

void CoinGameTest::allTakenOnTheLastPileInEveryOrder()
{
    QFETCH(PileOrder, order);
    CoinGame game(always(0));
    for (int i = 0; i < 3; ++i) {
        QVERIFY(!game.AllTaken());
        // A miss between takes changes nothing.
        QVERIFY(!game.Grab(order[i], QStringLiteral("9999")));
        QVERIFY(game.Grab(order[i], QString::number(order[i])));
        // For the order 2, 0, 1 this is false after piles 2 and 0 and true only after pile 1.
        QCOMPARE(game.AllTaken(), i == 2);
    }
}

void CoinGameTest::pileOutsideTheGameTakesNothing()
{
    // The indexes just below and just past the valid range 0 to 2, and one far outside it.
    for (int pile : {-1, 3, 1000}) {
        CoinGame game(always(0));
        // The text is the index itself, so number and pile agree, and only the range can be the
        // reason to refuse.
        QVERIFY(!game.Grab(pile, QString::number(pile)));
        QVERIFY(!game.Taken(pile));
        QCOMPARE(game.PileTaken(), (std::array<bool, 3>{}));
        QVERIFY(!game.AllTaken());
    }
}

void CoinGameTest::spinMapsDrawsToThirds_data()
{
    QTest::addColumn<quint32>("word");
    QTest::addColumn<QString>("number");
    // Spin keeps the top 24 bits of each word.
    const quint32 third = (1u << 24) / 3 + 1; // the first 24-bit draw with r * 3 >= 1
    // Shifting a draw left by 8 puts it in the 24 bits that count. Here third is 5592406: three
    // times 5592405 is 16777215, one short of 2^24, so that draw still gives "0". Likewise
    // 11184810 tripled falls two short of 2^25 and gives "1", while 11184811 passes it and gives
    // "2".
    QTest::newRow("smallest draw") << quint32(0) << QStringLiteral("0");
    QTest::newRow("just below a third") << ((third - 1) << 8) << QStringLiteral("0");
    QTest::newRow("a third") << (third << 8) << QStringLiteral("1");
    QTest::newRow("just below two thirds") << ((2 * third - 2) << 8) << QStringLiteral("1");
    QTest::newRow("two thirds") << ((2 * third - 1) << 8) << QStringLiteral("2");
    QTest::newRow("largest draw") << quint32(0xFFFFFFFF) << QStringLiteral("2");
    // The top 24 bits equal those of the row above, so the low byte must make no difference.
    QTest::newRow("largest draw, low bits clear") << quint32(0xFFFFFF00) << QStringLiteral("2");
}

void CoinGameTest::spinMapsDrawsToThirds()
{
    QFETCH(quint32, word);
    QFETCH(QString, number);
    CoinGame game(always(word));
    QCOMPARE(game.Spin(), number);
}

void CoinGameTest::spinIsFairAndRepeats_data()
{
    QTest::addColumn<quint32>("seed");
    for (quint32 seed : {1u, 42u, 20261219u})
        QTest::addRow("seed %u", seed) << seed;
}

void CoinGameTest::spinIsFairAndRepeats()
{
    QFETCH(quint32, seed);
    // The standard fixes the sequence mt19937 gives for a seed, so a row ends the same way on
    // every run, and the statistical limits below cannot fail now and then.
    CoinGame game{std::mt19937(seed)};
    constexpr int Spins = 30000;
    std::array<int, 3> counts{};
    int longestRun = 0;
    int run = 0;
    QString previous;
    for (int i = 0; i < Spins; ++i) {
        const QString number = game.Spin();
        QVERIFY2(number == u"0" || number == u"1" || number == u"2", qPrintable(number));
        // The check above leaves the test on any other text, which keeps this index within 0 to 2.
        ++counts[number.toInt()];
        // The numbers 0, 0, 1 give runs of 1, 2, 1. The empty previous text matches no number, so
        // the first spin starts a run of 1.
        run = number == previous ? run + 1 : 1;
        longestRun = std::max(longestRun, run);
        previous = number;
    }
    // Each count is binomial(30000, 1/3): mean 10000, standard deviation
    // about 82. A fair source strays past six deviations with a chance
    // near 2e-9.
    for (int count : counts)
        QVERIFY2(std::abs(count - Spins / 3) < 6 * 82, qPrintable(QString::number(count)));
    // Runs of five or more come about 250 times in 30000 fair spins.
    QVERIFY2(longestRun >= 5, qPrintable(QString::number(longestRun)));
}

void CoinGameTest::clockSeededGameSpins()
{
    using std::chrono::system_clock;
    // The game is taken by value, so each call spins a game of its own from its first draw.
    const auto spins = [](CoinGame game) {
        QStringList numbers;
        for (int i = 0; i < 100; ++i)
            numbers.append(game.Spin());
        return numbers;
    };
    // A clock that gives one fixed reading, however often it is asked.
    const auto stoppedAt = [](system_clock::duration sinceEpoch) {
        return CoinGame::Clock([sinceEpoch] { return system_clock::time_point(sinceEpoch); });
    };
    const system_clock::duration now = system_clock::now().time_since_epoch();
    const QStringList first = spins(CoinGame(stoppedAt(now)));
    for (const QString &number : first)
        QVERIFY2(number == u"0" || number == u"1" || number == u"2", qPrintable(number));
    // The same reading, the same game; a tick later, another.
    QCOMPARE(spins(CoinGame(stoppedAt(now))), first);
    // One tick is the smallest step the clock's type can express, so a seed rounded to a coarser
    // unit would usually give the same game again and fail here.
    QVERIFY(spins(CoinGame(stoppedAt(now + system_clock::duration(1)))) != first);
    // The program's own games read the system clock: two made a moment
    // apart spin differently.
    const QStringList earlier = spins(CoinGame());
    // The pause of two milliseconds lets the system clock move on before the second game reads it.
    QTest::qSleep(2);
    QVERIFY(spins(CoinGame()) != earlier);
}

// The main function made here creates a QCoreApplication, so these tests need no display.
QTEST_GUILESS_MAIN(CoinGameTest)
#include "tst_coingame.moc"
