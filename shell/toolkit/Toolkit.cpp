// SPDX-License-Identifier: MIT
#include "shell/toolkit/Toolkit.h"

#include "shell/toolkit/CloseGuard.h"
#include "shell/toolkit/MessageBox.h"
#include "shell/toolkit/VectorIcon.h"

#include <QPainter>
#include <QSvgRenderer>

namespace Toolkit {

QString programTitle()
{
    return QStringLiteral("Coin Grab");
}

void showMessage(QWidget *parent, const QString &text)
{
    refuseClosingBlockedWindows();
    MessageBox box(parent, text);
    box.exec();
}

std::shared_ptr<QSvgRenderer> loadPicture(const QString &path, const QString &what)
{
    auto picture = std::make_shared<QSvgRenderer>(path);
    if (!picture->isValid())
        throw Failure(ExitFailure, QStringLiteral("Could not load %1 (%2).").arg(what, path));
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

QPixmap paintedIn(QPixmap picture, const QColor &colour)
{
    QPainter painter(&picture);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(picture.rect(), colour);
    painter.end();
    return picture;
}

QIcon loadIcon(const QString &path, const QString &what)
{
    return QIcon(new VectorIcon(loadPicture(path, what)));
}

QIcon loadSymbolicIcon(const QString &path, const QString &what, const QWidget *box)
{
    return QIcon(new VectorIcon(loadPicture(path, what), box));
}

} // namespace Toolkit
