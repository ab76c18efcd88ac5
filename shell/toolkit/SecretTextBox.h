// SPDX-License-Identifier: MIT
// A single-line text box for a secret: masked unless revealed with the eye
// inside it or "Show password" in its menu, and never handing its text to
// the clipboard or the primary selection.
#pragma once

#include <QIcon>
#include <QLineEdit>

class QAction;

namespace Toolkit {

class Announcer;

class SecretTextBox : public QLineEdit {
    Q_OBJECT

public:
    // The most characters it holds, Qt's own default for a line edit: a
    // longer paste keeps its start. A line edit lays out its whole text on
    // every key, so a box of millions would freeze the window.
    static constexpr int LongestText = 32767;

    explicit SecretTextBox(QWidget *parent);

    // Shows the text as typed, or masks it again. Text and selection stay.
    void setRevealed(bool revealed);
    bool isRevealed() const { return echoMode() == Normal; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    // Does what `event` asks for, if it is one of the keys after which Qt
    // would hand a revealed selection to the primary selection.
    bool selectsWithoutQt(QKeyEvent *event);
    void onPrimarySelectionChanged();
    void onTextChanged(const QString &text);
    void onRevealToggled(bool revealed);
    void onShowPasswordToggled(bool shown);

    QIcon m_revealIcon;
    QIcon m_concealIcon;
    // The eye, "RevealPassword": shows or masks the text.
    QAction *m_reveal;
    // Tells a screen reader that the text shows or is masked again; made
    // at the first change.
    Announcer *m_announcer = nullptr;
};

} // namespace Toolkit
