// SPDX-License-Identifier: MIT
#include "shell/toolkit/SecretTextBox.h"

#include "shell/toolkit/Lifecycle.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>

namespace Toolkit {

// Masked, Qt copies nothing out of a text box; revealed, it would copy on
// the copy and cut keys and menu entries, and put every selection into
// the primary selection. Pasting works either way.
SecretTextBox::SecretTextBox(QWidget *parent)
    : QLineEdit(parent)
{
    setEchoMode(Password);
    setMaxLength(LongestText);
    onSignal(QGuiApplication::clipboard(), &QClipboard::selectionChanged, this,
             &SecretTextBox::onPrimarySelectionChanged);
}

void SecretTextBox::setRevealed(bool revealed)
{
    setEchoMode(revealed ? Normal : Password);
}

void SecretTextBox::keyPressEvent(QKeyEvent *event)
{
    // Deleting to the end of the line copies what it deletes.
    if (isRevealed()
        && (event->matches(QKeySequence::Copy) || event->matches(QKeySequence::Cut)
            || event->matches(QKeySequence::DeleteEndOfLine))) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void SecretTextBox::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = createStandardContextMenu();
    if (isRevealed()) {
        // Known by their captions: Qt 6.4 gives the entries no names.
        const auto actions = menu->actions();
        for (QAction *action : actions) {
            const QString caption = action->text().section(u'\t', 0, 0);
            if (caption == QLineEdit::tr("&Copy") || caption == QLineEdit::tr("Cu&t"))
                action->setEnabled(false);
        }
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void SecretTextBox::onPrimarySelectionChanged()
{
    // Selecting the revealed text has just made it the primary selection:
    // give that up again before anyone can ask for it.
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (isRevealed() && clipboard->ownsSelection())
        clipboard->clear(QClipboard::Selection);
}

} // namespace Toolkit
