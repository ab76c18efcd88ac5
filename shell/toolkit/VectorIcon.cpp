// SPDX-License-Identifier: MIT
#include "shell/toolkit/VectorIcon.h"

#include "shell/toolkit/Toolkit.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QSvgRenderer>

namespace Toolkit {

VectorIcon::VectorIcon(std::shared_ptr<QSvgRenderer> picture)
    : m_picture(std::move(picture))
{
}

QPixmap VectorIcon::pixmap(const QSize &size, QIcon::Mode mode, QIcon::State /*state*/)
{
    if (size.isEmpty())
        return {};
    const QString key = QStringLiteral("%1x%2:%3").arg(size.width()).arg(size.height()).arg(int(mode));
    if (const auto drawn = m_drawn.constFind(key); drawn != m_drawn.cend())
        return *drawn;
    QPixmap pixmap = renderPicture(*m_picture, size);
    // Disabled and selected icons look as the style makes them.
    if (mode != QIcon::Normal && mode != QIcon::Active) {
        QStyleOption option;
        option.palette = QApplication::palette();
        pixmap = QApplication::style()->generatedIconPixmap(mode, pixmap, &option);
    }
    m_drawn.insert(key, pixmap);
    return pixmap;
}

void VectorIcon::paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state)
{
    const qreal ratio = painter->device()->devicePixelRatio();
    QPixmap drawn = pixmap((QSizeF(rect.size()) * ratio).toSize(), mode, state);
    drawn.setDevicePixelRatio(ratio);
    painter->drawPixmap(rect.topLeft(), drawn);
}

QIconEngine *VectorIcon::clone() const
{
    return new VectorIcon(m_picture);
}

} // namespace Toolkit
