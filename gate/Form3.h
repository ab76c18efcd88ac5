// SPDX-License-Identifier: MIT
// The window that chooses the two passwords on a first start without
// settings: each typed twice into a masked box, then saved.
#pragma once

#include <QDialog>

#include <array>
#include <functional>
#include <optional>
#include <string_view>

class QLabel;
class QPushButton;

namespace Toolkit {
class Announcer;
class SecretTextBox;
} // namespace Toolkit

class Form3 : public QDialog {
    Q_OBJECT

public:
    // Saves the two passwords, or says why it could not (as "cannot save
    // the settings file …"); nothing is then saved.
    using SavePasswords
        = std::function<std::optional<QString>(std::string_view first, std::string_view second)>;

    // saved runs once the passwords are saved and the window has hidden;
    // cancelled when the user gives up: "Cancel", Escape or closing it.
    Form3(SavePasswords save, std::function<void()> saved, std::function<void()> cancelled);

    // Where QDialog takes Escape, "Cancel" and the close request.
    void reject() override;

private:
    void onSaveClicked();
    void onCancel();
    // Says `problem` under the boxes, and puts the focus in `box` if given.
    void refuse(const QString &problem, QWidget *box);

    const SavePasswords m_save;
    const std::function<void()> m_saved;
    const std::function<void()> m_cancelled;
    // The first password, it again, the second, it again.
    std::array<Toolkit::SecretTextBox *, 4> m_boxes{};
    QLabel *m_message = nullptr;
    Toolkit::Announcer *m_announcer = nullptr;
};
