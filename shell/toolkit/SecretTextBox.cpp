// SPDX-License-Identifier: MIT
#include "shell/toolkit/SecretTextBox.h"

#include "shell/toolkit/Announcer.h"
#include "shell/toolkit/Lifecycle.h"
#include "shell/toolkit/Toolkit.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

namespace Toolkit {

// Masked, Qt copies nothing out of a text box; revealed, it would copy on
// the copy and cut keys and menu entries, and put every selection into
// the primary selection. Pasting works either way.
//
// Qt hands a revealed selection to the primary selection as the left
// button is let go and after each key it handles, taking it from the
// program that had it: text selected in a terminal, say, is lost. So the
// box never lets it: the release of the left button, revealed, goes no
// further, and the keys that select, undo and redo, or that Qt handles
// without touching the text, are done here without that step.
SecretTextBox::SecretTextBox(QWidget *parent)
    : QLineEdit(parent)
    , m_reveal(new QAction(QStringLiteral("Show password"), this))
{
    setEchoMode(Password);
    setMaxLength(LongestText);
    m_reveal->setObjectName(QStringLiteral("RevealPassword"));
    m_reveal->setCheckable(true);
    onSignal(QGuiApplication::clipboard(), &QClipboard::selectionChanged, this,
             &SecretTextBox::onPrimarySelectionChanged);
    onSignal(this, &QLineEdit::textChanged, this, &SecretTextBox::onTextChanged);
    onSignal(m_reveal, &QAction::toggled, this, &SecretTextBox::onRevealToggled);
}

void SecretTextBox::setRevealed(bool revealed)
{
    setEchoMode(revealed ? Normal : Password);
}

void SecretTextBox::keyPressEvent(QKeyEvent *event)
{
    // The desktop's keys for the menu of the control with the focus; Qt
    // has none of its own for it here.
    if (event->key() == Qt::Key_Menu
        || (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier)) {
        const QPoint at = cursorRect().center();
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, at, mapToGlobal(at), event->modifiers());
        contextMenuEvent(&menu);
        event->accept();
        return;
    }
    // Deleting to the end of the line, or the whole line, copies what it
    // deletes.
    if (isRevealed()
        && (event->matches(QKeySequence::Copy) || event->matches(QKeySequence::Cut)
            || event->matches(QKeySequence::DeleteEndOfLine)
            || event->matches(QKeySequence::DeleteCompleteLine))) {
        event->accept();
        return;
    }
    if (isRevealed() && selectsWithoutQt(event)) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

bool SecretTextBox::selectsWithoutQt(QKeyEvent *event)
{
    const bool forward = layoutDirection() == Qt::LeftToRight;
    if (event->matches(QKeySequence::SelectAll))
        selectAll();
    else if (event->matches(QKeySequence::SelectNextChar))
        forward ? cursorForward(true) : cursorBackward(true);
    else if (event->matches(QKeySequence::SelectPreviousChar))
        forward ? cursorBackward(true) : cursorForward(true);
    else if (event->matches(QKeySequence::SelectNextWord))
        forward ? cursorWordForward(true) : cursorWordBackward(true);
    else if (event->matches(QKeySequence::SelectPreviousWord))
        forward ? cursorWordBackward(true) : cursorWordForward(true);
    else if (event->matches(QKeySequence::SelectStartOfLine)
             || event->matches(QKeySequence::SelectStartOfBlock))
        home(true);
    else if (event->matches(QKeySequence::SelectEndOfLine) || event->matches(QKeySequence::SelectEndOfBlock))
        end(true);
    // Undoing brings a selection back.
    else if (event->matches(QKeySequence::Undo))
        undo();
    else if (event->matches(QKeySequence::Redo))
        redo();
    // Handled by Qt without a change to the text or the selection: the
    // completer's keys (the box has none) and the direction keys.
    else if (hasSelectedText()
             && (((event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)
                  && (event->modifiers() & Qt::ControlModifier))
                 || event->key() == Qt::Key_Direction_L || event->key() == Qt::Key_Direction_R))
        return true;
    else
        return false;
    return true;
}

void SecretTextBox::mouseReleaseEvent(QMouseEvent *event)
{
    // The box has no dragging out of it nor an input panel to ask for,
    // which is all that Qt does here besides handing the selection over.
    if (isRevealed() && event->button() == Qt::LeftButton) {
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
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
    // The eye for the keyboard, which never reaches the one in the box.
    menu->addSeparator();
    QAction *show = menu->addAction(QStringLiteral("Show password"));
    show->setObjectName(QStringLiteral("ShowPassword"));
    show->setCheckable(true);
    show->setChecked(isRevealed());
    onSignal(show, &QAction::toggled, this, &SecretTextBox::onShowPasswordToggled);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void SecretTextBox::onShowPasswordToggled(bool shown)
{
    m_reveal->setChecked(shown);
}

void SecretTextBox::onPrimarySelectionChanged()
{
    // Should a way that Qt hands the revealed selection over remain, give
    // it up again before anyone can ask for it.
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (isRevealed() && clipboard->ownsSelection())
        clipboard->clear(QClipboard::Selection);
}

// The eye is in the box while there is text to show, as in the desktop's
// own password boxes, and its icon is loaded when it first shows. Not
// hidden but taken out: Qt 6.4 keeps showing a hidden action's button.
void SecretTextBox::onTextChanged(const QString &text)
{
    const bool shown = actions().contains(m_reveal);
    if (text.isEmpty() && shown)
        removeAction(m_reveal);
    if (text.isEmpty() || shown)
        return;
    if (m_revealIcon.isNull()) {
        m_revealIcon = loadSymbolicIcon(QStringLiteral(":/assets/reveal.svg"),
                                        QStringLiteral("the show-password icon"), this);
        m_reveal->setIcon(m_revealIcon);
    }
    addAction(m_reveal, QLineEdit::TrailingPosition);
}

void SecretTextBox::onRevealToggled(bool revealed)
{
    // Not needed before the first reveal, so not loaded at start-up.
    if (revealed && m_concealIcon.isNull())
        m_concealIcon = loadSymbolicIcon(QStringLiteral(":/assets/conceal.svg"),
                                         QStringLiteral("the hide-password icon"), this);
    setRevealed(revealed);
    m_reveal->setIcon(revealed ? m_concealIcon : m_revealIcon);
    m_reveal->setText(revealed ? QStringLiteral("Hide password") : QStringLiteral("Show password"));
    // Told at once: the focus stays in the box, and a screen reader says
    // nothing of the eye's own state, which never has the focus.
    if (!m_announcer)
        m_announcer = new Announcer(this);
    m_announcer->announce(revealed ? QStringLiteral("Password shown.") : QStringLiteral("Password hidden."));
}

} // namespace Toolkit
