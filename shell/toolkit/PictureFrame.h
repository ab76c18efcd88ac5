// SPDX-License-Identifier: MIT
// A picture frame: draws its vector picture stretched to fill the frame
// exactly, at the screen's pixel density, so it stays sharp at any scale.
#pragma once

#include <QPixmap>
#include <QWidget>

#include <memory>

class QSvgRenderer;

namespace Toolkit {

class PictureFrame : public QWidget {
    Q_OBJECT

public:
    PictureFrame(std::shared_ptr<QSvgRenderer> picture, QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::shared_ptr<QSvgRenderer> m_picture;
    // The picture rendered at the frame's size and pixel density; drawn
    // anew only when either changes, so a repaint is a copy.
    QPixmap m_rendered;
};

} // namespace Toolkit
