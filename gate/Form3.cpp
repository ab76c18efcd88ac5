// SPDX-License-Identifier: MIT
#include "gate/Form3.h"

#include "gate/ChosenPasswords.h"
#include "shell/toolkit/Accessibility.h"
#include "shell/toolkit/Announcer.h"
#include "shell/toolkit/Lifecycle.h"
#include "shell/toolkit/SecretTextBox.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

#include <sodium.h>

namespace {

// A message's clause as a sentence of its own.
QString sentence(const QString &clause)
{
    // "the first password was typed differently the second time" gains a capital T and a full
    // stop. A reason from m_save may already end in a full stop, which is then not doubled.
    QString text = clause.left(1).toUpper() + clause.mid(1);
    return text.endsWith(u'.') ? text : text + u'.';
}

} // namespace

Form3::Form3(SavePasswords save, std::function<void()> saved, std::function<void()> cancelled)
    : m_save(std::move(save))
    , m_saved(std::move(saved))
    , m_cancelled(std::move(cancelled))
{
    setObjectName(QStringLiteral("Form3"));
    Toolkit::showOnlyShownControls(this);
    setWindowTitle(QStringLiteral("Choose the passwords"));

    auto *intro = new QLabel(QStringLiteral(
                                 "The password window opens the game for either of two passwords.\n"
                                 "Choose them here: each is nine capital letters A to Z."),
                             this);
    intro->setObjectName(QStringLiteral("Label1"));

    auto *boxes = new QGridLayout;
    const std::array<QString, 4> captions{QStringLiteral("&First password:"),
                                          QStringLiteral("First password &again:"),
                                          QStringLiteral("&Second password:"),
                                          QStringLiteral("Second password agai&n:")};
    for (int i = 0; i < 4; ++i) {
        auto *caption = new QLabel(captions[size_t(i)], this);
        caption->setObjectName(QStringLiteral("Label%1").arg(i + 2));
        auto *box = new Toolkit::SecretTextBox(this);
        box->setObjectName(QStringLiteral("Text%1").arg(i + 1));
        caption->setBuddy(box);
        boxes->addWidget(caption, i, 0);
        boxes->addWidget(box, i, 1);
        m_boxes[size_t(i)] = box;
    }

    // After the boxes, where a screen reader's review finds it too.
    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("Label6"));
    // It shows paths and the system's words: a tag in them is characters.
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    m_message->hide();
    m_announcer = new Toolkit::Announcer(this);

    auto *buttons = new QDialogButtonBox(this);
    buttons->setObjectName(QStringLiteral("Buttons"));
    QPushButton *saveButton = buttons->addButton(QStringLiteral("Save"), QDialogButtonBox::AcceptRole);
    saveButton->setObjectName(QStringLiteral("Command1"));
    saveButton->setDefault(true);
    QPushButton *cancelButton = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancelButton->setObjectName(QStringLiteral("Command2"));

    auto *layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(intro);
    layout->addLayout(boxes);
    layout->addWidget(m_message);
    layout->addWidget(buttons);

    for (size_t i = 0; i + 1 < m_boxes.size(); ++i)
        setTabOrder(m_boxes[i], m_boxes[i + 1]);
    m_boxes[0]->setFocus();

    Toolkit::onSignal(saveButton, &QPushButton::clicked, this, &Form3::onSaveClicked);
    Toolkit::onSignal(cancelButton, &QPushButton::clicked, this, &Form3::onCancel);
}

// QDialog::reject is not called, so the dialog does not hide itself here: what happens to it is up
// to m_cancelled.
void Form3::reject()
{
    Toolkit::runHandler([this] { onCancel(); });
}

void Form3::onSaveClicked()
{
    std::array<QByteArray, 4> typed;
    const auto wipe = qScopeGuard([&] {
        for (QByteArray &text : typed)
            sodium_memzero(text.data(), size_t(text.size()));
    });
    std::array<std::string_view, 4> entries;
    for (size_t i = 0; i < typed.size(); ++i) {
        typed[i] = m_boxes[i]->text().toUtf8();
        entries[i] = std::string_view(typed[i].constData(), size_t(typed[i].size()));
    }
    if (const std::optional<EntryRefusal> refusal = refuseChosenPasswords(entries)) {
        refuse(refusal->reason, m_boxes[size_t(refusal->entry)]);
        return;
    }
    if (const std::optional<QString> failure = m_save(entries[0], entries[2])) {
        refuse(*failure, nullptr);
        return;
    }
    for (Toolkit::SecretTextBox *box : m_boxes)
        box->clear();
    // Gone before the next window comes, which then opens as on a start
    // straight at it: the window manager gives it the focus, and a screen
    // reader hears it and the control that has it.
    hide();
    m_saved();
}

void Form3::onCancel()
{
    m_cancelled();
}

void Form3::refuse(const QString &problem, QWidget *box)
{
    m_message->setText(sentence(problem));
    m_message->show();
    if (box)
        box->setFocus();
    // Told each time, even when it is the message that was there, and
    // after the box that takes the focus: a screen reader stops saying one
    // thing for the next.
    m_announcer->announce(m_message->text());
}
