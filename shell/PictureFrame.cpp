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
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    m_picture->render(&painter, QRectF(rect()));
}
