// SPDX-License-Identifier: MIT
#include "shell/toolkit/Toolkit.h"

#include "shell/toolkit/CloseGuard.h"
#include "shell/toolkit/MessageBox.h"
#include "shell/toolkit/VectorIcon.h"

#include <QBuffer>
#include <QFile>
#include <QHashFunctions>
#include <QImageReader>
#include <QPainter>
#include <QPixmapCache>

namespace Toolkit {

QString programTitle()
{
    return QStringLiteral("Coin Grab");
}

void showMessage(QWidget *parent, const QString &text)
{
    refuseClosingBlockedWindows();
    MessageBox box(parent, text);
    box.exec();
}

namespace {

// Reads the picture's SVG text with Qt's SVG image plugin.
class PictureReader {
public:
    explicit PictureReader(const QByteArray &svg)
    {
        m_buffer.setData(svg);
        m_buffer.open(QIODevice::ReadOnly);
        m_reader.setDevice(&m_buffer);
        m_reader.setFormat("svg");
    }

    QImageReader &reader() { return m_reader; }

private:
    QBuffer m_buffer;
    QImageReader m_reader;
};

} // namespace

Picture::Picture(QByteArray svg)
    : m_svg(std::move(svg))
    , m_key(qHash(m_svg))
{
}

Picture loadPicture(const QString &path, const QString &what)
{
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        Picture picture(file.readAll());
        PictureReader read(picture.svg());
        if (read.reader().canRead() && read.reader().size().isValid())
            return picture;
    }
    throw Failure(ExitFailure, QStringLiteral("Could not load %1 (%2).").arg(what, path));
}

QPixmap renderPicture(const Picture &picture, const QSize &pixels, qreal ratio)
{
    const QString key = QStringLiteral("coingrab-picture:%1:%2x%3:%4")
                            .arg(picture.key())
                            .arg(pixels.width())
                            .arg(pixels.height())
                            .arg(ratio);
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap))
        return pixmap;
    PictureReader read(picture.svg());
    // Stretched to the size, without keeping the picture's proportions.
    read.reader().setScaledSize(pixels);
    read.reader().setBackgroundColor(Qt::transparent);
    pixmap = QPixmap::fromImage(read.reader().read());
    pixmap.setDevicePixelRatio(ratio);
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

QPixmap paintedIn(QPixmap picture, const QColor &colour)
{
    QPainter painter(&picture);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(picture.rect(), colour);
    painter.end();
    return picture;
}

QIcon loadIcon(const QString &path, const QString &what)
{
    return QIcon(new VectorIcon(loadPicture(path, what)));
}

QIcon loadSymbolicIcon(const QString &path, const QString &what, const QWidget *box)
{
    return QIcon(new VectorIcon(loadPicture(path, what), box));
}

} // namespace Toolkit
