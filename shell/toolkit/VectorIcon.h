// SPDX-License-Identifier: MIT
// An icon drawn from a vector picture at whatever size and pixel density
// it is asked for, so it is sharp on any screen. The picture is read once;
// Qt's own SVG icon plugin would read the file again for every size.
#pragma once

#include "shell/toolkit/Toolkit.h"

#include <QHash>
#include <QIconEngine>
#include <QPointer>

class QWidget;

namespace Toolkit {

class VectorIcon : public QIconEngine {
public:
    // In the picture's own colours, or, given `inkFrom`, a symbolic icon
    // in the text colour of that widget's palette.
    explicit VectorIcon(Picture picture, const QWidget *inkFrom = nullptr);

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QIconEngine *clone() const override;

private:
    // The colour of a symbolic icon in mode.
    QColor ink(QIcon::Mode mode) const;

    Picture m_picture;
    bool m_symbolic;
    QPointer<const QWidget> m_inkFrom;
    // Pixmaps drawn so far, by size, mode and colour.
    QHash<QString, QPixmap> m_drawn;
};

} // namespace Toolkit
