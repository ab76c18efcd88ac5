// SPDX-License-Identifier: MIT
// The peer that start-up is measured against: the least Qt Widgets program
// that shows the same password window, the masked 48-point serif box with
// its placeholder and the "Check" button, at the same places.
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Peer"));
    window.resize(650, 429);
    auto *text = new QLineEdit(&window);
    text->setGeometry(0, 40, 649, 121);
    QFont font(QStringLiteral("Times New Roman"), 48);
    font.setStyleHint(QFont::Serif);
    text->setFont(font);
    text->setEchoMode(QLineEdit::Password);
    text->setPlaceholderText(QStringLiteral("Type in password"));
    auto *button = new QPushButton(QStringLiteral("Check"), &window);
    button->setGeometry(288, 200, 81, 33);
    window.show();
    return QApplication::exec();
}
