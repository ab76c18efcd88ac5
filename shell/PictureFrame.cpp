/*
 * Draws an SVG stretched to fill the widget, through a pixmap rendered again only when its device
 * size or pixel ratio changes.
 */
#include "PictureFrame.h"

#include <QPainter>
#include <QSvgRenderer>

PictureFrame::PictureFrame(std::shared_ptr<QSvgRenderer> picture, QWidget *parent)
    : QWidget(parent)
    , m_picture(std::move(picture))
{
    m_picture->setAspectRatioMode(Qt::IgnoreAspectRatio);
}

void PictureFrame::paintEvent(QPaintEvent * /*event*/)
{
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    if (m_rendered.size() != pixels || m_rendered.devicePixelRatio() != ratio) {
        m_rendered = QPixmap(pixels);
        m_rendered.setDevicePixelRatio(ratio);
        m_rendered.fill(Qt::transparent);
        QPainter painter(&m_rendered);
        painter.setRenderHint(QPainter::Antialiasing);
        // Logical units: the pixmap's ratio scales them, so 100 by 50 at ratio 2 fills 200 by 100
        // pixels.
        m_picture->render(&painter, QRectF(QPointF(0, 0), QSizeF(size())));
    }
    QPainter(this).drawPixmap(0, 0, m_rendered);
}
