// SPDX-License-Identifier: MIT
// A single-line text box for a secret: masked unless revealed, and never
// handing its text to the clipboard or the primary selection.
#pragma once

#include <QLineEdit>

namespace Toolkit {

class SecretTextBox : public QLineEdit {
    Q_OBJECT

public:
    explicit SecretTextBox(QWidget *parent);

    // Shows the text as typed, or masks it again. Text and selection stay.
    void setRevealed(bool revealed);
    bool isRevealed() const { return echoMode() == Normal; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void onPrimarySelectionChanged();
};

} // namespace Toolkit
