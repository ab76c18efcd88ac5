// SPDX-License-Identifier: MIT
// The rules of the game: three coin piles, a spin that draws 0, 1 or 2,
// a grab that takes a pile when the number matches, and the win.
// It uses Qt Core (QString, QLocale) and knows nothing of windows or widgets.
#pragma once

#include <QString>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>

class CoinGame {
public:
    // Uniformly distributed 32-bit words.
    using RandomSource = std::function<std::uint32_t()>;
    // The time now, as std::chrono::system_clock::now tells it.
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    // Seeds its random source from the system clock.
    CoinGame();
    // Seeds its random source from one reading of `clock`.
    explicit CoinGame(const Clock &clock);
    explicit CoinGame(RandomSource source);

    // PileTaken()[k]: whether pile k (0 = left, 1 = middle, 2 = right) is taken.
    const std::array<bool, 3> &PileTaken() const { return m_pileTaken; }
    // Whether pile k is taken; no pile outside 0 to 2 ever is. Read before
    // Grab, it tells whether a grab that answers true takes the pile anew.
    bool Taken(int k) const { return k >= 0 && k < 3 && m_pileTaken[size_t(k)]; }

    // A newly drawn number, "0", "1" or "2", each a third of the time.
    QString Spin();

    // Takes pile k when `text`, read in the user's locale, is exactly k;
    // returns whether it is, as the rules fix it: true again for a pile
    // already taken. A text that is no number, or a pile outside 0 to 2,
    // takes nothing.
    bool Grab(int k, const QString &text);

    bool AllTaken() const;

private:
    RandomSource m_random;
    std::array<bool, 3> m_pileTaken{};
};
