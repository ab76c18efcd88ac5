// SPDX-License-Identifier: MIT
// The thin layer over Qt: the program title, message boxes, and the
// toolkit operations that can fail, each Failure saying what could not be
// done.
#pragma once

#include "shell/core/Failure.h"

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QString>

class QColor;
class QWidget;

namespace Toolkit {

// The caption of every message box.
QString programTitle();

// A modal box with the text, one OK button, no icon and the program title
// as caption; returns when the user has closed it. The box has one size,
// at least 240 pixels wide so that its caption shows in full, and while
// it is open no other window of the program can be closed.
void showMessage(QWidget *parent, const QString &text);

class MessageBox;

// The box that showMessage(parent, text) shows, made and laid out ahead of
// time, so that showing it is little more than giving it a window and
// drawing it.
class PreparedMessage {
public:
    PreparedMessage(QWidget *parent, QString text);

    // Makes the box, lays it out and draws it into nothing, so that its
    // code, fonts and glyphs are ready; shows nothing and makes no window.
    void prepare();
    // As showMessage(parent, text), with the prepared box if there is one;
    // then prepares the next box once the parent has been drawn again
    // (workAhead).
    void show();

private:
    QWidget *const m_parent;
    const QString m_text;
    QPointer<MessageBox> m_box;
};

// A vector picture, its SVG text. It is drawn through Qt's SVG image
// plugin, so that Qt Svg's code is loaded when a picture is first drawn,
// not when the program starts.
class Picture {
public:
    explicit Picture(QByteArray svg);
    const QByteArray &svg() const { return m_svg; }
    // Tells pictures apart for the cache of their renderings.
    size_t key() const { return m_key; }

private:
    QByteArray m_svg;
    size_t m_key;
};

// The vector picture at path, read once a run, or a Failure naming it as
// `what`.
Picture loadPicture(const QString &path, const QString &what);

// How many device pixels cover `size` logical ones, `ratio` of them to a
// logical pixel: the size at which a picture is rendered for a frame.
QSize devicePixels(const QSize &size, qreal ratio);

// The picture stretched over a transparent pixmap of `pixels` device
// pixels, `ratio` of them to a logical pixel. Renderings are kept for
// reuse, so that a picture rendered ahead of time is a copy when shown.
QPixmap renderPicture(const Picture &picture, const QSize &pixels, qreal ratio = 1);

// The picture's shape in one colour: each pixel `colour`, as opaque as
// the picture is there.
QPixmap paintedIn(QPixmap picture, const QColor &colour);

// Renders a picture as renderPicture does, ahead of time, in horizontal
// bands of a bounded number of pixels, one band a step, into the cache
// that renderPicture reads.
class PictureAhead {
public:
    // Renders the next band; false once the whole picture is in the cache.
    bool renderNext(const Picture &picture, const QSize &pixels, qreal ratio);

private:
    QImage m_image;
    int m_top = 0;
};

// The icon at path in its own colours, or a Failure naming it as `what`.
QIcon loadIcon(const QString &path, const QString &what);

// A symbolic icon: the shape of the picture at path in the text colour
// that `box`'s palette has for the icon's state, drawn again whenever that
// colour changes, so that it reads on light and dark desktops alike; or a
// Failure naming it as `what`.
QIcon loadSymbolicIcon(const QString &path, const QString &what, const QWidget *box);

} // namespace Toolkit
