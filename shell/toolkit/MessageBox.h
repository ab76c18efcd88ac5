// SPDX-License-Identifier: MIT
// The one message box of the toolkit: a text, one OK button, no icon, the
// program title as caption, and one size.
#pragma once

#include <QMessageBox>

namespace Toolkit {

class MessageBox : public QMessageBox {
    Q_OBJECT

public:
    MessageBox(QWidget *parent, const QString &text);

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Whether the window system holds it maximized or full screen.
    bool isResized() const;
    void onWindowStateChanged(Qt::WindowState state);

    bool m_watchingWindow = false;
    bool m_leaveResizedState = false;
};

} // namespace Toolkit
