// SPDX-License-Identifier: MIT
// Closes each modal box that the code under test opens, after noting what
// it showed, so a test never blocks on a box. A modal window that is not a
// message box is closed too, and noted as "<not a message box>".
#pragma once

#include <QMessageBox>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <vector>

struct SeenBox {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
    Qt::WindowModality modality = Qt::NonModal;

    // Whether it is a plain box of the program's: captioned "Coin Grab",
    // no icon, one OK, application-modal.
    bool isPlainProgramBox() const;
    // All it showed, for a failure message.
    QString described() const;
};

class ModalWatcher : public QObject {
    Q_OBJECT

public:
    // whileOpen runs once for each box, while it is still open.
    explicit ModalWatcher(std::function<void(QMessageBox *)> whileOpen = {});

    const std::vector<SeenBox> &boxes() const { return m_boxes; }
    // Texts of the boxes seen, in order.
    QStringList texts() const;

private:
    void poll();

    std::function<void(QMessageBox *)> m_whileOpen;
    std::vector<SeenBox> m_boxes;
    QTimer m_timer;
};
