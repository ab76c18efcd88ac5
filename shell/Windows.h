// SPDX-License-Identifier: MIT
// The program's two windows: the password window first, the game window
// created on its first showing.
#pragma once

#include "game/CoinGame.h"
#include "gate/PasswordCheck.h"

#include <functional>
#include <memory>

class Form1;
class Form2;

class Windows {
public:
    // makeGame makes the game window's CoinGame; by default one seeded
    // from the clock.
    explicit Windows(Settings settings, std::function<CoinGame()> makeGame = {});
    ~Windows();

    void showPasswordWindow();
    // Creates the game window and runs its load step on its first showing.
    void showGameWindow();

    Form2 *passwordWindow() const { return m_form2.get(); }
    Form1 *gameWindow() const { return m_form1.get(); }

private:
    const Settings m_settings;
    const std::function<CoinGame()> m_makeGame;
    std::unique_ptr<Form2> m_form2;
    std::unique_ptr<Form1> m_form1;
};
