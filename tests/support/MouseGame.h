// SPDX-License-Identifier: MIT
// The real program's windows as a mouse plays them on an X server of the
// test's own: where their controls are, and a whole game to its win.
#pragma once

#include "tests/support/CoinPiles.h"
#include "tests/support/XServer.h"

#include <QPoint>
#include <QTest>

#include <array>
#include <functional>

// Where the controls are, inside their window's client area.
inline const std::array<QPoint, 3> GrabButtons{QPoint(176, 296), QPoint(328, 296), QPoint(480, 296)};
inline const QPoint SpinButton(328, 330);
inline const QPoint CheckButton(328, 216);
inline const QPoint PasswordBox(200, 100);
inline const QPoint RevealToggle(632, 100);

// Plays the game window `form1` until the win box "Coin Grab" shows, for
// at most 200 rounds. Each round clicks "Spin" (but the first round when
// `spinFirst` is false), then "Grab" under each pile still shown. After a
// round that took a pile, `tookOne` gets the settled screen and the pile.
// Returns the box, or 0 with the running test failed.
inline XWindowId playToTheWin(const XServer &x, XWindowId form1, bool spinFirst,
                              const std::function<void(const QImage &, int)> &tookOne)
{
    PileWatch piles(x.geometry(form1));
    const QString box = QStringLiteral("Coin Grab");
    for (int round = 0; round < 200; ++round) {
        if ((spinFirst || round > 0) && !x.click(form1, SpinButton)) {
            QTest::qFail("could not click Spin", __FILE__, __LINE__);
            return 0;
        }
        const std::array<bool, 3> before{piles.isShown(0), piles.isShown(1), piles.isShown(2)};
        for (int pile = 0; pile < 3; ++pile) {
            if (!before[pile])
                continue;
            if (!x.click(form1, GrabButtons[pile])) {
                QTest::qFail("could not click Grab", __FILE__, __LINE__);
                return 0;
            }
            if (const XWindowId won = x.waitForWindow(box, 150))
                return won;
        }
        QImage screen;
        const XWindowId won = piles.afterSpin(x, box, screen);
        if (won || QTest::currentTestFailed())
            return won;
        for (int pile = 0; pile < 3 && piles.tookOne(); ++pile)
            if (before[pile] && !piles.isShown(pile))
                tookOne(screen, pile);
        if (QTest::currentTestFailed())
            return 0;
    }
    QTest::qFail("no win after 200 spins", __FILE__, __LINE__);
    return 0;
}
