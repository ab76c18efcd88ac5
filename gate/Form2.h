// SPDX-License-Identifier: MIT
// The password window: one large password box and the "Check" button.
#pragma once

#include "gate/PasswordCheck.h"
#include "shell/toolkit/Lifecycle.h"
#include "shell/toolkit/Toolkit.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QPushButton;

namespace Toolkit {
class InputHold;
class SecretTextBox;
} // namespace Toolkit

class Form2 : public QWidget {
    Q_OBJECT

public:
    // openGame shows the game window; it runs when an accepted password is checked.
    Form2(Settings settings, std::function<void()> openGame);
    ~Form2() override;

    // Work that makes the wrong password's box quicker to show, done ahead
    // of time (Toolkit::workAhead).
    std::vector<Toolkit::WorkStep> preparation();

    // Whether "Check" is waiting for the answer of a check that runs.
    bool isChecking() const { return m_check != nullptr; }

    // How long a check runs before the busy cursor shows: longer than a
    // check at the program's own cost takes, so that one shows nothing.
    static constexpr int BusyCursorDelayMs = 150;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    static QString wrongPasswordMessage();
    void onCheckClicked();
    void onChecked(const CheckAnswer &answer);

    const Settings m_settings;
    const std::function<void()> m_openGame;
    Toolkit::SecretTextBox *Text1;
    QPushButton *Command1;
    Toolkit::PreparedMessage m_wrongPassword;
    // While "Check" waits for its answer: the check, and the input held
    // back meanwhile.
    std::unique_ptr<PasswordChecking> m_check;
    std::unique_ptr<Toolkit::InputHold> m_inputHold;
};
