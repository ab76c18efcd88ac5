// SPDX-License-Identifier: MIT
// The baseline that start-up is measured against: the least a Qt Widgets
// program with a password window does, one window with one line edit and
// one button.
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Baseline"));
    window.resize(650, 429);
    auto *text = new QLineEdit(&window);
    text->setGeometry(0, 40, 649, 121);
    auto *button = new QPushButton(QStringLiteral("Check"), &window);
    button->setGeometry(288, 200, 81, 33);
    window.show();
    return QApplication::exec();
}
