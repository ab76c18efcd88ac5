// SPDX-License-Identifier: MIT
#include "gate/Form2.h"

#include "shell/core/Failure.h"
#include "shell/toolkit/Accessibility.h"
#include "shell/toolkit/Lifecycle.h"
#include "shell/toolkit/SecretTextBox.h"
#include "shell/toolkit/Toolkit.h"

#include <QAction>
#include <QPushButton>

Form2::Form2(Settings settings, std::function<void()> openGame)
    : m_settings(std::move(settings))
    , m_openGame(std::move(openGame))
    , Text1(new Toolkit::SecretTextBox(this))
    , Command1(new QPushButton(tr("Check"), this))
    , m_reveal(new QAction(tr("Show password"), Text1))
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

    m_reveal->setObjectName(QStringLiteral("RevealPassword"));
    m_reveal->setCheckable(true);

    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setGeometry(288, 200, 81, 33);
    Command1->setAutoDefault(false);
    setTabOrder(Text1, Command1);

    Toolkit::onSignal(Command1, &QPushButton::clicked, this, &Form2::onCheckClicked);
    Toolkit::onSignal(Text1, &QLineEdit::textChanged, this, &Form2::onTextChanged);
    Toolkit::onSignal(m_reveal, &QAction::toggled, this, &Form2::onRevealToggled);
}

void Form2::onCheckClicked()
{
    CheckResult result;
    try {
        result = PasswordCheck(m_settings, Text1->text());
    } catch (const PasswordCheckFailure &failure) {
        // Not a wrong password: the program cannot go on without a check.
        throw Failure(ExitFailure,
                      tr("Could not check the password (%1).").arg(QString::fromLocal8Bit(failure.what())));
    }
    switch (result) {
    case CheckResult::FirstPassword:
    case CheckResult::SecondPassword:
        hide();
        m_openGame();
        return;
    case CheckResult::NoMatch:
        Toolkit::showMessage(this,
                             tr("That is not an accepted password.\n"
                                "Please type in one of the accepted passwords."));
        return;
    }
}

// The reveal toggle is in the box while there is text to show, as in the
// desktop's own password boxes, and its icon is loaded when it first shows.
// Not hidden but taken out: Qt 6.4 keeps showing a hidden action's button.
void Form2::onTextChanged(const QString &text)
{
    const bool shown = Text1->actions().contains(m_reveal);
    if (text.isEmpty() && shown)
        Text1->removeAction(m_reveal);
    if (text.isEmpty() || shown)
        return;
    if (m_revealIcon.isNull()) {
        m_revealIcon = Toolkit::loadSymbolicIcon(QStringLiteral(":/assets/reveal.svg"),
                                                 tr("the show-password icon"), Text1);
        m_reveal->setIcon(m_revealIcon);
    }
    Text1->addAction(m_reveal, QLineEdit::TrailingPosition);
}

void Form2::onRevealToggled(bool revealed)
{
    // Not needed before the first reveal, so not loaded at start-up.
    if (revealed && m_concealIcon.isNull())
        m_concealIcon = Toolkit::loadSymbolicIcon(QStringLiteral(":/assets/conceal.svg"),
                                                  tr("the hide-password icon"), Text1);
    Text1->setRevealed(revealed);
    m_reveal->setIcon(revealed ? m_concealIcon : m_revealIcon);
    m_reveal->setText(revealed ? tr("Hide password") : tr("Show password"));
}
