// Where the game window's coin pictures are, and which of them show coins
// on a screenshot, told by the two golds of the picture.
#pragma once

#include <QImage>
#include <QRect>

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

// How many piles one spin took, from those shown before it to those shown
// `now`; -1 when a pile taken before shows again.
int pilesTaken(const PilesShown &before, const PilesShown &now);
