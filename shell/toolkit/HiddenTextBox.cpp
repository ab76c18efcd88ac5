// SPDX-License-Identifier: MIT
#include "shell/toolkit/HiddenTextBox.h"

namespace Toolkit {

// Holds text in a widget whose setVisible ignores its argument and hides it, so show() has no
// effect.
HiddenTextBox::HiddenTextBox(const QString &text, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
{
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    // Hidden explicitly, since a child is otherwise shown along with its parent.
    QWidget::setVisible(false);
}

void HiddenTextBox::setVisible(bool /*visible*/)
{
    QWidget::setVisible(false);
}

} // namespace Toolkit
