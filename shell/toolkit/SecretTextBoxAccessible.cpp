// SPDX-License-Identifier: MIT
#include "shell/toolkit/SecretTextBoxAccessible.h"

#include "shell/toolkit/SecretTextBox.h"

namespace Toolkit {

// Makes one circle for each UTF-16 unit, so "abc" gives three and an empty text gives none. The
// length of a masked value thus agrees with characterCount, which counts in the same units.
QString SecretTextBoxAccessible::masked(const QString &text)
{
    return QString(text.size(), QChar(0x25CF));
}

SecretTextBoxAccessible::SecretTextBoxAccessible(SecretTextBox *box)
    : QAccessibleWidget(box, QAccessible::EditableText)
{
}

SecretTextBox *SecretTextBoxAccessible::box() const
{
    // The cast holds because the constructor takes nothing but a SecretTextBox and hands that same
    // widget to the base class.
    return static_cast<SecretTextBox *>(widget());
}

bool SecretTextBoxAccessible::showsText(const SecretTextBox *box)
{
    // isVisible is also false when a parent is hidden, so a revealed box in a hidden window still
    // counts as not showing.
    return box->isRevealed() && box->isVisible();
}

bool SecretTextBoxAccessible::isReadable() const
{
    return showsText(box());
}

QAccessible::State SecretTextBoxAccessible::state() const
{
    // The base class knows only a general widget, so what makes this an editable password box is
    // added on top of its answer.
    QAccessible::State state = QAccessibleWidget::state();
    state.editable = true;
    state.selectableText = true;
    state.passwordEdit = true;
    state.readOnly = box()->isReadOnly();
    return state;
}

QString SecretTextBoxAccessible::text(QAccessible::Text kind) const
{
    if (kind == QAccessible::Value)
        return isReadable() ? box()->text() : masked(box()->text());
    const QString text = QAccessibleWidget::text(kind);
    // The condition covers both tests: the placeholder stands in only for an empty description,
    // and every other kind is passed on as it is, empty or not.
    return text.isEmpty() && kind == QAccessible::Description ? box()->placeholderText() : text;
}

void SecretTextBoxAccessible::setText(QAccessible::Text kind, const QString &text)
{
    if (kind == QAccessible::Value)
        box()->setText(text);
    else
        QAccessibleWidget::setText(kind, text);
}

void *SecretTextBoxAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // With several base classes, each interface sits at its own address within the object. The
    // cast to the exact base matters, since a void pointer made from plain `this` would lead the
    // caller to the wrong one.
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface *>(this);
    if (type == QAccessible::EditableTextInterface)
        return static_cast<QAccessibleEditableTextInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
}

void SecretTextBoxAccessible::selection(int selectionIndex, int *startOffset, int *endOffset) const
{
    *startOffset = *endOffset = 0;
    // Both offsets are already 0 here, so a wrong index or an empty selection reports the range 0
    // to 0.
    if (selectionIndex != 0 || !box()->hasSelectedText())
        return;
    *startOffset = box()->selectionStart();
    *endOffset = box()->selectionEnd();
}

int SecretTextBoxAccessible::selectionCount() const
{
    return box()->hasSelectedText() ? 1 : 0;
}

void SecretTextBoxAccessible::addSelection(int startOffset, int endOffset)
{
    // A line edit holds a single selection, so adding one replaces the one it had.
    setSelection(0, startOffset, endOffset);
}

void SecretTextBoxAccessible::removeSelection(int selectionIndex)
{
    if (selectionIndex == 0)
        box()->deselect();
}

void SecretTextBoxAccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    // QLineEdit wants a start and a length: offsets 2 and 5 become start 2, length 3. An end
    // before the start gives a negative length, which selects backwards.
    if (selectionIndex == 0)
        box()->setSelection(startOffset, endOffset - startOffset);
}

int SecretTextBoxAccessible::cursorPosition() const
{
    return box()->cursorPosition();
}

void SecretTextBoxAccessible::setCursorPosition(int position)
{
    box()->setCursorPosition(position);
}

// Qt's AT-SPI bridge answers a client's CopyText and CutText itself, with
// no veto: it puts what this gives for the range on the clipboard. So it
// gives nothing, revealed or not.
QString SecretTextBoxAccessible::text(int /*startOffset*/, int /*endOffset*/) const
{
    return {};
}

// Like its two siblings below, it sets both offsets to -1 to say that there is no such range,
// along with the empty text.
QString SecretTextBoxAccessible::textBeforeOffset(int /*offset*/,
                                                  QAccessible::TextBoundaryType /*boundaryType*/,
                                                  int *startOffset, int *endOffset) const
{
    *startOffset = *endOffset = -1;
    return {};
}

QString SecretTextBoxAccessible::textAfterOffset(int /*offset*/,
                                                 QAccessible::TextBoundaryType /*boundaryType*/,
                                                 int *startOffset, int *endOffset) const
{
    *startOffset = *endOffset = -1;
    return {};
}

QString SecretTextBoxAccessible::textAtOffset(int /*offset*/, QAccessible::TextBoundaryType /*boundaryType*/,
                                              int *startOffset, int *endOffset) const
{
    *startOffset = *endOffset = -1;
    return {};
}

int SecretTextBoxAccessible::characterCount() const
{
    return int(box()->text().size());
}

// Where each character is, a masked one included, is not told.
QRect SecretTextBoxAccessible::characterRect(int /*offset*/) const
{
    return {};
}

int SecretTextBoxAccessible::offsetAtPoint(const QPoint &point) const
{
    // The point comes in screen coordinates and the box wants its own, hence the mapping.
    return box()->cursorPositionAt(box()->mapFromGlobal(point));
}

void SecretTextBoxAccessible::scrollToSubstring(int startIndex, int endIndex)
{
    // The box scrolls to keep its cursor in view, so visiting the end and then the start shows as
    // much of the range as fits. The start comes last so that it is in view even when the range is
    // wider than the box; the cursor stays there.
    box()->setCursorPosition(endIndex);
    box()->setCursorPosition(startIndex);
}

QString SecretTextBoxAccessible::attributes(int offset, int *startOffset, int *endOffset) const
{
    *startOffset = *endOffset = offset;
    return {};
}

void SecretTextBoxAccessible::deleteText(int startOffset, int endOffset)
{
    // The edit is made on a copy of the text and set back whole: offsets 1 and 3 in "abcdef"
    // remove two characters and leave "adef". As with any setText, the cursor goes to the end and
    // the undo history is cleared.
    box()->setText(box()->text().remove(startOffset, endOffset - startOffset));
}

void SecretTextBoxAccessible::insertText(int offset, const QString &text)
{
    box()->setText(box()->text().insert(offset, text));
}

void SecretTextBoxAccessible::replaceText(int startOffset, int endOffset, const QString &text)
{
    // One setText for removal and insertion together, so listeners to textChanged never see the
    // state between: 1, 3 and "X" turn "abcdef" into "aXdef".
    box()->setText(box()->text().replace(startOffset, endOffset - startOffset, text));
}

} // namespace Toolkit
