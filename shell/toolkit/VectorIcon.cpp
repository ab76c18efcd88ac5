// SPDX-License-Identifier: MIT
#include "shell/toolkit/VectorIcon.h"

#include "shell/toolkit/Toolkit.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QWidget>

namespace Toolkit {

// Serves an icon from one vector picture, rendering it on demand and keeping each result. Painting
// goes through pixmap, which works in device pixels; a symbolic icon is then filled with the ink
// colour, others are left to the style when disabled or selected.
VectorIcon::VectorIcon(Picture picture, const QWidget *inkFrom)
    : m_picture(std::move(picture))
    , m_symbolic(inkFrom != nullptr)
    , m_inkFrom(inkFrom)
{
}

QColor VectorIcon::ink(QIcon::Mode mode) const
{
    // The widget may be destroyed before the icon; the pointer is then null and the application's
    // palette steps in, while m_symbolic still holds.
    const QPalette palette = m_inkFrom ? m_inkFrom->palette() : QApplication::palette();
    return mode == QIcon::Disabled ? palette.color(QPalette::Disabled, QPalette::Text)
                                   : palette.color(QPalette::Text);
}

QPixmap VectorIcon::pixmap(const QSize &size, QIcon::Mode mode, QIcon::State /*state*/)
{
    if (size.isEmpty())
        return {};
    // Asked for again with the colour of the moment, a symbolic icon is
    // drawn again once the palette has changed.
    const QColor colour = m_symbolic ? ink(mode) : QColor();
    // A 24 by 16 normal icon in opaque black has the key "24x16:0:ff000000".
    const QString key = QStringLiteral("%1x%2:%3:%4")
                            .arg(size.width())
                            .arg(size.height())
                            .arg(int(mode))
                            .arg(colour.rgba(), 0, 16);
    if (const auto drawn = m_drawn.constFind(key); drawn != m_drawn.cend())
        return *drawn;
    QPixmap pixmap = renderPicture(m_picture, size);
    if (m_symbolic) {
        // Colours a copy, so the shared rendering keeps its own colours.
        pixmap = paintedIn(pixmap, colour);
    } else if (mode != QIcon::Normal && mode != QIcon::Active) {
        // Disabled and selected icons look as the style makes them.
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
    // At ratio 2, a 16 by 16 rectangle takes a 32 by 32 pixmap. The ratio is set on this copy
    // only, and makes it cover 16 logical pixels again.
    QPixmap drawn = pixmap(devicePixels(rect.size(), ratio), mode, state);
    drawn.setDevicePixelRatio(ratio);
    painter->drawPixmap(rect.topLeft(), drawn);
}

QIconEngine *VectorIcon::clone() const
{
    return new VectorIcon(*this);
}

} // namespace Toolkit
