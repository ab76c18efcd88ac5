// SPDX-License-Identifier: MIT
// What assistive technology sees of a secret text box: a password box
// whether masked or revealed, so that a screen reader never takes it for a
// plain text box and echoes the keys typed once it is masked again (Qt
// tells no client that a role changed). Its value and the events of its
// changes carry its text only while the box is revealed and shown, as
// Qt's do for a line edit: a box in a hidden window tells none, whatever
// its eye. Its text interface reads nothing at all, only the count of its
// characters, since a client's copy and cut read from there.
#pragma once

#include <QAccessibleWidget>

namespace Toolkit {

class SecretTextBox;

class SecretTextBoxAccessible : public QAccessibleWidget,
                                public QAccessibleTextInterface,
                                public QAccessibleEditableTextInterface {
public:
    // One "●" (black circle) for each character, as GTK's password entry
    // says a masked text.
    static QString masked(const QString &text);
    // Whether its text shows on the screen, and so may be told: revealed,
    // in a window that is shown.
    static bool showsText(const SecretTextBox *box);

    explicit SecretTextBoxAccessible(SecretTextBox *box);

    QAccessible::State state() const override;
    QString text(QAccessible::Text kind) const override;
    void setText(QAccessible::Text kind, const QString &text) override;
    void *interface_cast(QAccessible::InterfaceType type) override;

    void selection(int selectionIndex, int *startOffset, int *endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                             int *endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                            int *endOffset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                         int *endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint &point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int *startOffset, int *endOffset) const override;

    void deleteText(int startOffset, int endOffset) override;
    void insertText(int offset, const QString &text) override;
    void replaceText(int startOffset, int endOffset, const QString &text) override;

private:
    SecretTextBox *box() const;
    // Whether its text may be read: only while it shows.
    bool isReadable() const;
};

} // namespace Toolkit
