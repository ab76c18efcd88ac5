// SPDX-License-Identifier: MIT
#include "shell/toolkit/MessageBox.h"

#include "shell/toolkit/Lifecycle.h"
#include "shell/toolkit/Toolkit.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QTimer>
#include <QWindow>

#include <utility>

// The box's size is fixed, and the window system told so; where a title bar
// offers a maximize all the same (Qt's own does on Wayland, whatever the
// window asks for), the box is maximized as asked, since the compositor
// insists on that size once it has agreed, and then put back at once.

namespace Toolkit {
namespace {

// Wide enough for the program title to show in full beside the buttons of
// a title bar.
constexpr int MinimumWidth = 240;

constexpr Qt::WindowStates Resized = Qt::WindowMaximized | Qt::WindowFullScreen;

// A dialog with a close button and no minimize or maximize button, where
// the window system draws what it is asked for.
constexpr Qt::WindowFlags Flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
    | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint;

// Qt keeps a spacer before the text where an icon would stand, icon or
// not; without it the text has the same margin on every side.
void removeIconSpace(QGridLayout *grid, QLabel *text)
{
    for (int i = grid->count(); i-- > 0;)
        if (grid->itemAt(i)->spacerItem())
            delete grid->takeAt(i);
    int row = 0;
    int column = 0;
    int rows = 0;
    int columns = 0;
    grid->getItemPosition(grid->indexOf(text), &row, &column, &rows, &columns);
    grid->removeWidget(text);
    grid->addWidget(text, row, 0, rows, grid->columnCount());
}

} // namespace

MessageBox::MessageBox(QWidget *parent, const QString &text)
    : QMessageBox(NoIcon, programTitle(), text, NoButton, parent, Flags)
{
    setTextFormat(Qt::PlainText);
    // Not the standard OK button: for that one some styles look up a check
    // mark in the icon theme, which takes milliseconds, and the box shows
    // no icon at all. The text is the standard button's, translated alike.
    addButton(QCoreApplication::translate("QPlatformTheme", "OK"), AcceptRole);
    auto *grid = qobject_cast<QGridLayout *>(layout());
    if (!grid)
        return;
    if (auto *label = findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
        label && grid->indexOf(label) >= 0)
        removeIconSpace(grid, label);
    // Qt sizes a box to the least its layout needs, and fixes it there.
    const QMargins margins = grid->contentsMargins();
    grid->addItem(new QSpacerItem(MinimumWidth - margins.left() - margins.right(), 0, QSizePolicy::Fixed,
                                  QSizePolicy::Fixed),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

void MessageBox::showEvent(QShowEvent *event)
{
    QMessageBox::showEvent(event);
    if (!std::exchange(m_watchingWindow, true))
        onSignal(windowHandle(), &QWindow::windowStateChanged, this, &MessageBox::onWindowStateChanged);
}

void MessageBox::onWindowStateChanged(Qt::WindowState state)
{
    // Said as soon as it is asked for, before the window system answers.
    if (Resized.testFlag(state))
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

bool MessageBox::event(QEvent *event)
{
    // QMessageBox fixes its size again whenever its layout asks; not while
    // the window system holds the box at another size.
    if (event->type() == QEvent::LayoutRequest && isResized())
        return QDialog::event(event);
    return QMessageBox::event(event);
}

bool MessageBox::isResized() const
{
    return windowHandle() && (windowHandle()->windowStates() & Resized);
}

void MessageBox::changeEvent(QEvent *event)
{
    QMessageBox::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && event->spontaneous() && (windowState() & Resized)) {
        m_leaveResizedState = true;
        update();
    }
}

void MessageBox::paintEvent(QPaintEvent *event)
{
    QMessageBox::paintEvent(event);
    // Once the box has been drawn at the size it was given: a compositor
    // disregards a change of state before then.
    if (std::exchange(m_leaveResizedState, false))
        QTimer::singleShot(0, this, [this] {
            windowHandle()->setWindowStates(windowHandle()->windowStates() & ~Resized);
            // A Wayland compositor first says which size the window goes
            // back to (see resizeEvent); elsewhere the box takes its own.
            if (!QGuiApplication::platformName().startsWith(u"wayland"))
                setMaximumSize(minimumSize());
        });
}

void MessageBox::resizeEvent(QResizeEvent *event)
{
    QMessageBox::resizeEvent(event);
    // Given a size in the normal state: its own size, fixed there again.
    if (event->spontaneous() && !isResized() && maximumSize() != minimumSize())
        setMaximumSize(minimumSize());
}

} // namespace Toolkit
