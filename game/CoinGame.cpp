// SPDX-License-Identifier: MIT
#include "game/CoinGame.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <random>

// A game seeds its random source once, turns words from it into spins, and records grabbed piles
// in flags that nothing here clears, so a win stays won.
CoinGame::CoinGame()
    : CoinGame(Clock(std::chrono::system_clock::now))
{
}

CoinGame::CoinGame(const Clock &clock)
    : CoinGame(std::mt19937(static_cast<std::uint32_t>(clock().time_since_epoch().count())))
{
}

CoinGame::CoinGame(RandomSource source)
    : m_random(std::move(source))
{
}

QString CoinGame::Spin()
{
    // 24 random bits are exactly a float in [0, 1): the largest draw is
    // 1 - 2^-24, never 1, so the number is never 3.
    const std::uint32_t bits = m_random() >> 8;
    // For example, the word 0x80000000 gives bits 0x800000, r = 0.5 and n = floor(1.5) = 1.
    const float r = static_cast<float>(bits) * 0x1p-24f;
    const int n = static_cast<int>(std::floor(r * 3.0f));
    return QString::number(n);
}

bool CoinGame::Grab(int k, const QString &text)
{
    if (k < 0 || k >= 3)
        return false;
    bool isNumber = false;
    const double number = QLocale().toDouble(text, &isNumber);
    // The comparison is exact: 1.5 takes no pile, and neither does text that fails to parse.
    if (!isNumber || number != k)
        return false;
    m_pileTaken[k] = true;
    return true;
}

bool CoinGame::AllTaken() const
{
    return std::all_of(m_pileTaken.begin(), m_pileTaken.end(), [](bool taken) { return taken; });
}
