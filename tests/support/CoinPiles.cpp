// SPDX-License-Identifier: MIT
#include "tests/support/CoinPiles.h"

#include <QTest>

namespace {

// Tells which coin pictures are on a screenshot by counting pixels of two exact golds, and checks
// that successive screenshots make a possible game. coinPilesShown() judges one screen without
// memory; PileWatch::see() compares its answer with m_shown from the screen before.
constexpr QRgb EdgeGold = qRgb(191, 127, 0);
constexpr QRgb FaceGold = qRgb(255, 159, 0);

int countColour(const QImage &image, const QRect &area, QRgb colour)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += image.pixel(x, y) == colour;
    return count;
}

} // namespace

PilesShown coinPilesShown(const QImage &screen, const QRect &window, const QRect &covered)
{
    // RGB32 pixels read back with full alpha, so they can equal qRgb() values exactly.
    QImage visible = screen.convertToFormat(QImage::Format_RGB32);
    const QRgb background = visible.pixel(window.topLeft() + QPoint(5, 5));
    const QRgb hidden = qRgb(1, 2, 3);
    const QRect cover = covered & visible.rect();
    for (int y = cover.top(); y <= cover.bottom(); ++y)
        for (int x = cover.left(); x <= cover.right(); ++x)
            visible.setPixel(x, y, hidden);
    PilesShown shown{};
    for (int pile = 0; pile < 3; ++pile) {
        // Inside the frame, clear of the one-pixel overlaps with its neighbours.
        const QRect inside = PictureFrames[pile].translated(window.topLeft()).adjusted(2, 2, -2, -2);
        // Covered pixels leave the total too, so the thresholds shrink with the visible part.
        // Uncovered, the first picture has 141 x 133 = 18753 pixels, and needs more than 375 of
        // edge and 937 of face.
        const int pixels = inside.width() * inside.height() - countColour(visible, inside, hidden);
        const int edge = countColour(visible, inside, EdgeGold);
        const int face = countColour(visible, inside, FaceGold);
        shown[pile] = edge > pixels / 50 && face > pixels / 20;
        // QCOMPARE returns from the function it stands in; the lambda takes that return, so the
        // other piles are still read.
        if (!shown[pile])
            [&] { QCOMPARE(countColour(visible, inside, background), pixels); }();
    }
    return shown;
}

bool PileWatch::see(const QImage &screen)
{
    const PilesShown now = coinPilesShown(screen, m_window);
    int taken = 0;
    for (int pile = 0; pile < 3; ++pile) {
        if (now[pile] && !m_shown[pile]) {
            QTest::qFail("a taken pile came back", __FILE__, __LINE__);
            return false;
        }
        taken += m_shown[pile] && !now[pile];
    }
    if (taken > 1) {
        QTest::qFail("one spin took more than one pile", __FILE__, __LINE__);
        return false;
    }
    m_shown = now;
    m_tookOne = taken == 1;
    return !QTest::currentTestFailed();
}
