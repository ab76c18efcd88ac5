// SPDX-License-Identifier: MIT
// The thin layer over Qt: the program title, message boxes, and the
// toolkit operations that can fail, each Failure saying what could not be
// done.
#pragma once

#include "shell/core/Failure.h"

#include <QIcon>
#include <QPixmap>
#include <QString>

#include <memory>

class QSvgRenderer;
class QWidget;

namespace Toolkit {

// The caption of every message box.
QString programTitle();

// A modal box with the text, one OK button, no icon and the program title
// as caption; returns when the user has closed it. The box has one size,
// at least 240 pixels wide so that its caption shows in full, and while
// it is open no other window of the program can be closed.
void showMessage(QWidget *parent, const QString &text);

// The vector picture at path, or a Failure naming it as `what`.
std::shared_ptr<QSvgRenderer> loadPicture(const QString &path, const QString &what);

// The picture stretched over a transparent pixmap of `pixels` device
// pixels, `ratio` of them to a logical pixel.
QPixmap renderPicture(QSvgRenderer &picture, const QSize &pixels, qreal ratio = 1);

// The icon at path, or a Failure naming it as `what`.
QIcon loadIcon(const QString &path, const QString &what);

} // namespace Toolkit
