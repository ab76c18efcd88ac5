// SPDX-License-Identifier: MIT
// A picture frame: draws its vector picture stretched to fill the frame
// exactly, at the screen's pixel density, so it stays sharp at any scale.
#pragma once

#include "shell/toolkit/Toolkit.h"

#include <QPixmap>
#include <QWidget>

namespace Toolkit {

class PictureFrame : public QWidget {
    Q_OBJECT

public:
    PictureFrame(Picture picture, QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Picture m_picture;
    // The picture rendered at the frame's size and pixel density; drawn
    // anew only when either changes, so a repaint is a copy.
    QPixmap m_rendered;
};

} // namespace Toolkit
