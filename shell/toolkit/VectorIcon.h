// SPDX-License-Identifier: MIT
// An icon drawn from a vector picture at whatever size and pixel density
// it is asked for, so it is sharp on any screen. The picture is read once;
// Qt's own SVG icon plugin would read the file again for every size.
#pragma once

#include <QHash>
#include <QIconEngine>

#include <memory>

class QSvgRenderer;

namespace Toolkit {

class VectorIcon : public QIconEngine {
public:
    explicit VectorIcon(std::shared_ptr<QSvgRenderer> picture);

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QIconEngine *clone() const override;

private:
    std::shared_ptr<QSvgRenderer> m_picture;
    // Pixmaps drawn so far, by size and mode.
    QHash<QString, QPixmap> m_drawn;
};

} // namespace Toolkit
