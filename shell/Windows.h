// The program's two windows: the password window first, the game window
// created on its first showing.
#pragma once

#include "gate/PasswordCheck.h"

#include <memory>

class Form1;
class Form2;

class Windows {
public:
    explicit Windows(Settings settings);
    ~Windows();

    void showPasswordWindow();
    // Creates the game window and runs its load step on its first showing.
    void showGameWindow();

    Form2 *passwordWindow() const { return m_form2.get(); }
    Form1 *gameWindow() const { return m_form1.get(); }

private:
    const Settings m_settings;
    std::unique_ptr<Form2> m_form2;
    std::unique_ptr<Form1> m_form1;
};
