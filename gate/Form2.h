// SPDX-License-Identifier: MIT
// The password window: one large password box and the "Check" button.
#pragma once

#include "gate/PasswordCheck.h"
#include "shell/toolkit/Lifecycle.h"
#include "shell/toolkit/Toolkit.h"

#include <QWidget>

#include <functional>
#include <vector>

class QPushButton;

namespace Toolkit {
class SecretTextBox;
}

class Form2 : public QWidget {
    Q_OBJECT

public:
    // openGame shows the game window; it runs when an accepted password is checked.
    Form2(Settings settings, std::function<void()> openGame);

    // Work that makes the wrong password's box quicker to show, done ahead
    // of time (Toolkit::workAhead).
    std::vector<Toolkit::WorkStep> preparation();

private:
    static QString wrongPasswordMessage();
    void onCheckClicked();

    const Settings m_settings;
    const std::function<void()> m_openGame;
    Toolkit::SecretTextBox *Text1;
    QPushButton *Command1;
    Toolkit::PreparedMessage m_wrongPassword;
};
