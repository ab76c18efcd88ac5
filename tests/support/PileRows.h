// SPDX-License-Identifier: MIT
// Rows for tables of cases about the three coin piles, and the random
// words that make a spin draw each pile's number.
#pragma once

#include <QTest>

#include <algorithm>
#include <array>

// DrawFor[n]: a 32-bit random word whose spin draws n.
constexpr std::array<quint32, 3> DrawFor{0x20000000u, 0x80000000u, 0xE0000000u};

// The order in which a test takes the three piles.
using PileOrder = std::array<int, 3>;

// A column `name` with one row for each pile, 0 to 2.
inline void addPileRows(const char *name)
{
    QTest::addColumn<int>(name);
    for (int pile = 0; pile < 3; ++pile)
        QTest::addRow("%s %d", name, pile) << pile;
}

// A column "order" with each of the six orders of taking the piles.
inline void addPileOrderRows()
{
    QTest::addColumn<PileOrder>("order");
    PileOrder order{0, 1, 2};
    do {
        QTest::addRow("%d %d %d", order[0], order[1], order[2]) << order;
    } while (std::next_permutation(order.begin(), order.end()));
}
