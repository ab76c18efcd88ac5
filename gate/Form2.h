// SPDX-License-Identifier: MIT
// The password window: one large password box and the "Check" button.
#pragma once

#include "gate/PasswordCheck.h"

#include <QIcon>
#include <QWidget>

#include <functional>

class QAction;
class QPushButton;

namespace Toolkit {
class SecretTextBox;
}

class Form2 : public QWidget {
    Q_OBJECT

public:
    // openGame shows the game window; it runs when an accepted password is checked.
    Form2(Settings settings, std::function<void()> openGame);

private:
    void onCheckClicked();
    void onTextChanged(const QString &text);
    void onRevealToggled(bool revealed);

    const Settings m_settings;
    const std::function<void()> m_openGame;
    QIcon m_revealIcon;
    QIcon m_concealIcon;
    Toolkit::SecretTextBox *Text1;
    QPushButton *Command1;
    QAction *m_reveal;
};
