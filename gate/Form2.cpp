// SPDX-License-Identifier: MIT
#include "gate/Form2.h"

#include "shell/core/Failure.h"
#include "shell/toolkit/Accessibility.h"
#include "shell/toolkit/Lifecycle.h"
#include "shell/toolkit/SecretTextBox.h"
#include "shell/toolkit/Toolkit.h"

#include <QPushButton>

// Asks for a password and opens the game once one is accepted. A click on the button leads to
// onCheckClicked, which gives the typed text to PasswordCheck and either hides the window and
// calls m_openGame or shows m_wrongPassword. That message is a member built with the window, so
// preparation can ready it before it is first needed.
Form2::Form2(Settings settings, std::function<void()> openGame)
    : m_settings(std::move(settings))
    , m_openGame(std::move(openGame))
    , Text1(new Toolkit::SecretTextBox(this))
    , Command1(new QPushButton(tr("Check"), this))
    , m_wrongPassword(this, wrongPasswordMessage())
{
    setObjectName(QStringLiteral("Form2"));
    Toolkit::showOnlyShownControls(this);
    setWindowTitle(tr("Password"));
    resize(650, 429);

    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setGeometry(0, 40, 649, 121);
    QFont font(QStringLiteral("Times New Roman"), 48);
    font.setStyleHint(QFont::Serif);
    Text1->setFont(font);
    Text1->setPlaceholderText(tr("Type in password"));
    Text1->setAccessibleName(tr("Password"));

    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setGeometry(288, 200, 81, 33);
    Command1->setAutoDefault(false);
    setTabOrder(Text1, Command1);

    Toolkit::onSignal(Command1, &QPushButton::clicked, this, &Form2::onCheckClicked);
}

QString Form2::wrongPasswordMessage()
{
    return tr("That is not an accepted password.\n"
              "Please type in one of the accepted passwords.");
}

std::vector<Toolkit::WorkStep> Form2::preparation()
{
    // The step captures this window, which must therefore still exist when the step runs.
    return {[this] {
        m_wrongPassword.prepare();
        return false;
    }};
}

void Form2::onCheckClicked()
{
    CheckResult result;
    try {
        // Runs within the click handler, so the window does not respond until the hashes are
        // computed.
        result = PasswordCheck(m_settings, Text1->text());
    } catch (const PasswordCheckFailure &failure) {
        // Not a wrong password: the program cannot go on without a check.
        throw Failure(ExitFailure,
                      tr("Could not check the password (%1).").arg(QString::fromLocal8Bit(failure.what())));
    }
    switch (result) {
    case CheckResult::FirstPassword:
    case CheckResult::SecondPassword:
        // Hidden first, so the password window is gone before the game's appears. Either password
        // leads here.
        hide();
        m_openGame();
        return;
    case CheckResult::NoMatch:
        // The window and the typed text stay as they are, ready for another try.
        m_wrongPassword.show();
        return;
    }
}
