// SPDX-License-Identifier: MIT
// The controls of the program's windows, found by their object names.
#pragma once

#include "shell/toolkit/HiddenTextBox.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QToolButton>

#include <array>

// The child of `window` named `name`, or nullptr.
template <typename T = QWidget>
T *control(const QWidget *window, const QString &name)
{
    return window->findChild<T *>(name);
}

template <typename T = QWidget>
T *control(const QWidget *window, const char *name)
{
    return control<T>(window, QString::fromLatin1(name));
}

// The password window's.
inline QLineEdit *passwordBox(const QWidget *form2)
{
    return control<QLineEdit>(form2, "Text1");
}

inline QPushButton *checkButton(const QWidget *form2)
{
    return control<QPushButton>(form2, "Command1");
}

// The toggle that shows or hides the password.
inline QAction *revealToggle(const QWidget *form2)
{
    return control<QAction>(passwordBox(form2), "RevealPassword");
}

// The button that offers that toggle in the password box, or nullptr: the
// toggle is in the box only while it holds text.
inline QToolButton *revealButton(const QWidget *form2)
{
    const auto buttons = passwordBox(form2)->findChildren<QToolButton *>();
    for (QToolButton *button : buttons)
        if (button->defaultAction() == revealToggle(form2))
            return button;
    return nullptr;
}

// The game window's; piles are 0 to 2 from the left.
inline QPushButton *grabButton(const QWidget *form1, int pile)
{
    return control<QPushButton>(form1, QStringLiteral("Command%1").arg(pile + 1));
}

inline QPushButton *spinButton(const QWidget *form1)
{
    return control<QPushButton>(form1, "Command4");
}

inline QWidget *pileImage(const QWidget *form1, int pile)
{
    return control(form1, QStringLiteral("Image%1").arg(pile + 1));
}

inline Toolkit::HiddenTextBox *hiddenNumberBox(const QWidget *form1)
{
    return control<Toolkit::HiddenTextBox>(form1, "Text1");
}

inline QString hiddenNumber(const QWidget *form1)
{
    return hiddenNumberBox(form1)->text();
}

// Which piles' pictures the game window shows, or would show were it shown.
inline std::array<bool, 3> picturesShown(const QWidget *form1)
{
    std::array<bool, 3> shown{};
    for (int pile = 0; pile < 3; ++pile)
        shown[pile] = pileImage(form1, pile)->isVisibleTo(form1);
    return shown;
}
