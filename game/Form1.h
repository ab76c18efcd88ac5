// SPDX-License-Identifier: MIT
// The game window: three coin piles, a "Grab" button under each, "Spin",
// and the hidden number that "Spin" draws and "Grab" reads.
#pragma once

#include "game/CoinGame.h"
#include "shell/toolkit/Lifecycle.h"
#include "shell/toolkit/Toolkit.h"

#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace Toolkit {
class Announcer;
class HiddenTextBox;
class PictureFrame;
} // namespace Toolkit
class QLabel;
class QPushButton;

class Form1 : public QWidget {
    Q_OBJECT

public:
    using GameMaker = std::function<CoinGame()>;

    static QString coinPicturePath();

    // makeGame makes the CoinGame in the load step; by default one seeded
    // from the clock.
    explicit Form1(const QString &picturePath = coinPicturePath(), GameMaker makeGame = {});

    // Work that makes the window's first showing quicker, done ahead of
    // time (Toolkit::workAhead) without creating it: the label's face found
    // and the coin picture rendered at each frame's size, at the pixel
    // density of `beside`, where the window is likely to appear.
    static std::vector<Toolkit::WorkStep> preparation(const QWidget *beside);

    // The load step, run once before the window first appears.
    void load();

private:
    void onCommand1Clicked();
    void onCommand2Clicked();
    void onCommand3Clicked();
    void onCommand4Clicked();
    void grabPile(int pile);

    const Toolkit::Picture m_picture;
    const GameMaker m_makeGame;
    std::optional<CoinGame> m_game;
    QLabel *Label1;
    Toolkit::PictureFrame *Image1;
    Toolkit::PictureFrame *Image2;
    Toolkit::PictureFrame *Image3;
    QPushButton *Command1;
    QPushButton *Command2;
    QPushButton *Command3;
    Toolkit::HiddenTextBox *Text1;
    QPushButton *Command4;
    Toolkit::Announcer *m_announcer;
    const std::array<Toolkit::PictureFrame *, 3> m_images;
};
