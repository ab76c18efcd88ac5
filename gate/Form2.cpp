// SPDX-License-Identifier: MIT
#include "gate/Form2.h"

#include "shell/core/Failure.h"
#include "shell/toolkit/Accessibility.h"
#include "shell/toolkit/InputHold.h"
#include "shell/toolkit/Lifecycle.h"
#include "shell/toolkit/SecretTextBox.h"
#include "shell/toolkit/Toolkit.h"

#include <QCloseEvent>
#include <QPushButton>

Form2::Form2(Settings settings, std::function<void()> openGame)
    : m_settings(std::move(settings))
    , m_openGame(std::move(openGame))
    , Text1(new Toolkit::SecretTextBox(this))
    , Command1(new QPushButton(QStringLiteral("Check"), this))
    , m_wrongPassword(this, wrongPasswordMessage())
{
    setObjectName(QStringLiteral("Form2"));
    Toolkit::showOnlyShownControls(this);
    setWindowTitle(QStringLiteral("Password"));
    resize(650, 429);

    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setGeometry(0, 40, 649, 121);
    QFont font(QStringLiteral("Times New Roman"), 48);
    font.setStyleHint(QFont::Serif);
    Text1->setFont(font);
    Text1->setPlaceholderText(QStringLiteral("Type in password"));
    Text1->setAccessibleName(QStringLiteral("Password"));

    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setGeometry(288, 200, 81, 33);
    Command1->setAutoDefault(false);
    setTabOrder(Text1, Command1);

    Toolkit::onSignal(Command1, &QPushButton::clicked, this, &Form2::onCheckClicked);
}

Form2::~Form2() = default;

QString Form2::wrongPasswordMessage()
{
    return QStringLiteral("That is not an accepted password.\n"
                          "Please type in one of the accepted passwords.");
}

std::vector<Toolkit::WorkStep> Form2::preparation()
{
    return {[this] {
                m_wrongPassword.prepare();
                return false;
            },
            // For a check that runs longer than BusyCursorDelayMs, whose busy
            // cursor then costs next to nothing in the middle of it.
            [] {
                Toolkit::prepareBusyCursor();
                return false;
            }};
}

// The derivations run off this thread, which goes back to the event loop:
// the window keeps drawing and hears a close request, while the box and
// "Check" take no input until the answer.
void Form2::onCheckClicked()
{
    // As when "Check" is pressed through a screen reader, which no filter sees.
    if (m_check)
        return;
    m_check = std::make_unique<PasswordChecking>(m_settings, Text1->text());
    Toolkit::onSignal(m_check.get(), &PasswordChecking::answered, this, &Form2::onChecked);
    m_inputHold = std::make_unique<Toolkit::InputHold>(this, BusyCursorDelayMs);
}

void Form2::onChecked(const CheckAnswer &answer)
{
    // The check is in the middle of sending this answer: it goes later.
    m_check.release()->deleteLater();
    m_inputHold.reset();
    if (answer.failure) {
        // Not a wrong password: the program cannot go on without a check.
        throw Failure(ExitFailure,
                      QStringLiteral("Could not check the password (%1).")
                          .arg(QString::fromLocal8Bit(*answer.failure)));
    }
    switch (answer.result) {
    case CheckResult::FirstPassword:
    case CheckResult::SecondPassword:
        hide();
        m_openGame();
        return;
    case CheckResult::NoMatch:
        m_wrongPassword.show();
        return;
    }
}

// Closed while a check runs, the window ends the program as at rest: the
// answer, which would open a window, is not waited for.
void Form2::closeEvent(QCloseEvent *event)
{
    m_check.reset();
    m_inputHold.reset();
    QWidget::closeEvent(event);
}
