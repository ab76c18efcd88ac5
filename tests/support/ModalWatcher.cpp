// SPDX-License-Identifier: MIT
#include "tests/support/ModalWatcher.h"

#include <QAbstractButton>
#include <QApplication>

// Polls every 5 ms for an active modal widget, which works while a box blocks its caller because
// the box's own event loop still fires timers. Each poll() handles at most one box: it records it,
// lets m_whileOpen look, then closes it.
ModalWatcher::ModalWatcher(std::function<void(QMessageBox *)> whileOpen)
    : m_whileOpen(std::move(whileOpen))
{
    m_timer.setInterval(5);
    connect(&m_timer, &QTimer::timeout, this, &ModalWatcher::poll);
    m_timer.start();
}

bool SeenBox::isPlainProgramBox() const
{
    return title == u"Coin Grab" && icon == QMessageBox::NoIcon
        && buttons == QStringList{QStringLiteral("OK")} && modality == Qt::ApplicationModal;
}

QString SeenBox::described() const
{
    return QStringLiteral("\"%1\" captioned \"%2\", icon %3, buttons [%4], modality %5")
        .arg(text, title)
        .arg(int(icon))
        .arg(buttons.join(u','))
        .arg(int(modality));
}

QStringList ModalWatcher::texts() const
{
    QStringList texts;
    for (const SeenBox &box : m_boxes)
        texts.append(box.text);
    return texts;
}

void ModalWatcher::poll()
{
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal)
        return;
    auto *box = qobject_cast<QMessageBox *>(modal);
    if (!box) {
        m_boxes.push_back({modal->windowTitle(), QStringLiteral("<not a message box>"), {}, {}, {}});
        modal->close();
        return;
    }
    SeenBox seen{box->windowTitle(), box->text(), box->icon(), {}, box->windowModality()};
    const auto buttons = box->buttons();
    // The mnemonic mark is dropped, so "&OK" is noted as "OK", the form isPlainProgramBox()
    // compares with.
    for (QAbstractButton *button : buttons)
        seen.buttons.append(button->text().remove(u'&'));
    m_boxes.push_back(seen);
    if (m_whileOpen)
        m_whileOpen(box);
    // value(0) gives nullptr for a box without buttons, which is then closed directly.
    if (QAbstractButton *ok = box->buttons().value(0))
        ok->click();
    else
        box->close();
}
