// SPDX-License-Identifier: MIT
// A single-line text box that is created hidden: never drawn, never
// focused, never typed into; its text can still be got and set.
#pragma once

#include <QString>
#include <QWidget>

namespace Toolkit {

class HiddenTextBox : public QWidget {
    Q_OBJECT

public:
    HiddenTextBox(const QString &text, QWidget *parent);

    QString text() const { return m_text; }
    void setText(const QString &text) { m_text = text; }

    void setVisible(bool visible) override;

private:
    QString m_text;
};

} // namespace Toolkit
