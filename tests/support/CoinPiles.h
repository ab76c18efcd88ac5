// SPDX-License-Identifier: MIT
// Where the game window's coin pictures are, and which of them show coins
// on a screenshot, told by the two golds of the picture.
#pragma once

#include <QImage>
#include <QRect>
#include <QTest>

#include <algorithm>
#include <array>

// The three picture frames, inside the game window's client area.
inline constexpr std::array<QRect, 3> PictureFrames{QRect(104, 144, 145, 137), QRect(248, 144, 153, 137),
                                                    QRect(400, 144, 187, 131)};

using PilesShown = std::array<bool, 3>;

// Which pictures show coins on `screen`, where `window` is the game
// window's client area. Pixels under `covered` (a message box) are not
// looked at. A picture that shows no coins must show the window's
// background alone; the running test fails where it does not.
PilesShown coinPilesShown(const QImage &screen, const QRect &window, const QRect &covered = {});

// Follows one game's piles from screenshot to screenshot while a test
// spins and grabs in the real program's game window.
class PileWatch {
public:
    // `window` is the game window's client area on the screen.
    explicit PileWatch(const QRect &window)
        : m_window(window)
    {
    }

    // After a spin and its grabs, on a display (the X server or the
    // compositor): the win box titled `box` once it shows, or none while
    // piles are left. The piles are read off `screen`, the display's
    // settled screen, and the running test fails when a taken pile shows
    // again, one spin took more than one, or the last went without the box.
    template <typename Display>
    auto afterSpin(const Display &display, const QString &box, QImage &screen)
    {
        screen = display.settledScreen();
        // The box may come later than the caller's own wait allowed for.
        if (auto shown = display.findWindow(box))
            return shown;
        if (see(screen) && left() == 0) {
            auto shown = display.waitForWindow(box);
            if (!shown)
                QTest::qFail("all piles went without the win", __FILE__, __LINE__);
            return shown;
        }
        return decltype(display.findWindow(box)){};
    }

    int left() const { return int(std::count(m_shown.begin(), m_shown.end(), true)); }
    // Whether the last spin took a pile.
    bool tookOne() const { return m_tookOne; }
    bool isShown(int pile) const { return m_shown[pile]; }

private:
    // Reads the piles on `screen`; false and the running test failed when
    // they cannot have followed from the ones before.
    bool see(const QImage &screen);

    QRect m_window;
    PilesShown m_shown{true, true, true};
    bool m_tookOne = false;
};
