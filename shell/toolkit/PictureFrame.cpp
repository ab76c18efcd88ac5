// SPDX-License-Identifier: MIT
#include "shell/toolkit/PictureFrame.h"

#include "shell/toolkit/Toolkit.h"

#include <QPainter>

namespace Toolkit {

// Draws a vector picture from a pixmap kept between repaints.
PictureFrame::PictureFrame(Picture picture, QWidget *parent)
    : QWidget(parent)
    , m_picture(std::move(picture))
{
}

void PictureFrame::paintEvent(QPaintEvent * /*event*/)
{
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = devicePixels(size(), ratio);
    // The ratio is compared too: 100 logical pixels at 2 and 200 at 1 both need 200 device pixels,
    // but are drawn at different sizes.
    if (m_rendered.size() != pixels || m_rendered.devicePixelRatio() != ratio)
        m_rendered = renderPicture(m_picture, pixels, ratio);
    QPainter(this).drawPixmap(0, 0, m_rendered);
}

} // namespace Toolkit
