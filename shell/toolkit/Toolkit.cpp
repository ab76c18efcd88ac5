#include "Toolkit.h"

#include "CloseGuard.h"
#include "VectorIcon.h"

#include <QEvent>
#include <QGridLayout>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QSvgRenderer>

namespace Toolkit {
namespace {

// Wide enough for the program title to show in full beside the buttons of
// a title bar.
constexpr int MinimumBoxWidth = 240;

// A message box has one size, and the window system is told so. A maximize
// that it lets through all the same (Qt's own title bar on Wayland offers
// one whatever the window asks for) is undone at once.
class MessageBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void changeEvent(QEvent *event) override
    {
        QMessageBox::changeEvent(event);
        constexpr Qt::WindowStates resized = Qt::WindowMaximized | Qt::WindowFullScreen;
        if (event->type() == QEvent::WindowStateChange && (windowState() & resized))
            setWindowState(windowState() & ~resized);
    }
};

void widen(QMessageBox &box, int width)
{
    // Qt sizes a box to the least its layout needs, and fixes it there.
    if (auto *grid = qobject_cast<QGridLayout *>(box.layout())) {
        const QMargins margins = grid->contentsMargins();
        grid->addItem(new QSpacerItem(width - margins.left() - margins.right(), 0, QSizePolicy::Fixed,
                                      QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
}

} // namespace

QString programTitle()
{
    return QStringLiteral("Coin Grab");
}

ToolkitFailure::ToolkitFailure(const QString &operation)
    : std::runtime_error("could not " + operation.toStdString())
    , m_operation(operation)
{
}

void showMessage(QWidget *parent, const QString &text)
{
    refuseClosingBlockedWindows();
    // A dialog with a close button and no minimize or maximize button,
    // where the window system draws what it is asked for.
    MessageBox box(QMessageBox::NoIcon, programTitle(), text, QMessageBox::Ok, parent,
                   Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                       | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    box.setTextFormat(Qt::PlainText);
    // Some styles put an icon on the button; the box shows none at all.
    box.button(QMessageBox::Ok)->setIcon(QIcon());
    widen(box, MinimumBoxWidth);
    box.exec();
}

std::shared_ptr<QSvgRenderer> loadPicture(const QString &path, const QString &what)
{
    auto picture = std::make_shared<QSvgRenderer>(path);
    if (!picture->isValid())
        throw ToolkitFailure(QStringLiteral("load %1 (%2)").arg(what, path));
    return picture;
}

QPixmap renderPicture(QSvgRenderer &picture, const QSize &pixels, qreal ratio)
{
    QPixmap pixmap(pixels);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    picture.render(&painter, QRectF(QPointF(0, 0), QSizeF(pixels) / ratio));
    painter.end();
    return pixmap;
}

QIcon loadIcon(const QString &path, const QString &what)
{
    return QIcon(new VectorIcon(loadPicture(path, what)));
}

} // namespace Toolkit
