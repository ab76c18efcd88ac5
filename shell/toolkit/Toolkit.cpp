// SPDX-License-Identifier: MIT
#include "shell/toolkit/Toolkit.h"

#include "shell/toolkit/CloseGuard.h"
#include "shell/toolkit/Lifecycle.h"
#include "shell/toolkit/MessageBox.h"
#include "shell/toolkit/VectorIcon.h"

#include <QBuffer>
#include <QFile>
#include <QHash>
#include <QHashFunctions>
#include <QImageReader>
#include <QPainter>
#include <QPixmapCache>

#include <algorithm>
#include <utility>

namespace Toolkit {

QString programTitle()
{
    return QStringLiteral("Coin Grab");
}

namespace {

void showModal(MessageBox &box)
{
    refuseClosingBlockedWindows();
    box.exec();
}

} // namespace

void showMessage(QWidget *parent, const QString &text)
{
    MessageBox box(parent, text);
    showModal(box);
}

PreparedMessage::PreparedMessage(QWidget *parent, QString text)
    : m_parent(parent)
    , m_text(std::move(text))
{
}

void PreparedMessage::prepare()
{
    if (m_box)
        return;
    m_box = new MessageBox(m_parent, m_text);
    QImage image(m_box->sizeHint(), QImage::Format_ARGB32_Premultiplied);
    m_box->render(&image);
}

void PreparedMessage::show()
{
    if (!m_box) {
        showMessage(m_parent, m_text);
        return;
    }
    // Each box is shown once, so that each is placed and sized as a new
    // one; the next is made once the parent has been drawn again.
    const QPointer<MessageBox> box = std::exchange(m_box, nullptr);
    showModal(*box);
    delete box;
    workAhead(m_parent, {[this] {
                  prepare();
                  return false;
              }});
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

    // Renders it stretched over `pixels`, without keeping the picture's
    // proportions, on a transparent ground.
    void stretchOver(const QSize &pixels)
    {
        m_reader.setScaledSize(pixels);
        m_reader.setBackgroundColor(Qt::transparent);
    }

    QImageReader &reader() { return m_reader; }

private:
    QBuffer m_buffer;
    QImageReader m_reader;
};

QString cacheKey(const Picture &picture, const QSize &pixels, qreal ratio)
{
    return QStringLiteral("coingrab-picture:%1:%2x%3:%4")
        .arg(picture.key())
        .arg(pixels.width())
        .arg(pixels.height())
        .arg(ratio);
}

// The rendering of picture over `pixels` as it is shown, `ratio` of them to
// a logical pixel, kept for reuse.
QPixmap keepRendering(const Picture &picture, const QSize &pixels, qreal ratio, const QImage &image)
{
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setDevicePixelRatio(ratio);
    QPixmapCache::insert(cacheKey(picture, pixels, ratio), pixmap);
    return pixmap;
}

// A band of the coin picture this large renders in about a millisecond.
constexpr int BandPixels = 25000;

} // namespace

Picture::Picture(QByteArray svg)
    : m_svg(std::move(svg))
    , m_key(qHash(m_svg))
{
}

Picture loadPicture(const QString &path, const QString &what)
{
    // Each picture is read and checked once a run, however many windows,
    // boxes and preparations ask for it: the program's pictures are its
    // resources, which do not change.
    static QHash<QString, Picture> loaded;
    if (const auto found = loaded.constFind(path); found != loaded.cend())
        return *found;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        Picture picture(file.readAll());
        PictureReader read(picture.svg());
        if (read.reader().canRead() && read.reader().size().isValid())
            return *loaded.insert(path, std::move(picture));
    }
    throw Failure(ExitFailure, QStringLiteral("Could not load %1 (%2).").arg(what, path));
}

QSize devicePixels(const QSize &size, qreal ratio)
{
    return (QSizeF(size) * ratio).toSize();
}

QPixmap renderPicture(const Picture &picture, const QSize &pixels, qreal ratio)
{
    QPixmap pixmap;
    if (QPixmapCache::find(cacheKey(picture, pixels, ratio), &pixmap))
        return pixmap;
    PictureReader read(picture.svg());
    read.stretchOver(pixels);
    return keepRendering(picture, pixels, ratio, read.reader().read());
}

QPixmap paintedIn(QPixmap picture, const QColor &colour)
{
    QPainter painter(&picture);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(picture.rect(), colour);
    painter.end();
    return picture;
}

bool PictureAhead::renderNext(const Picture &picture, const QSize &pixels, qreal ratio)
{
    if (pixels.isEmpty())
        return false;
    if (m_image.size() != pixels) {
        m_image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        m_image.fill(Qt::transparent);
        m_top = 0;
    }
    const QRect band(0, m_top, pixels.width(),
                     std::min(pixels.height() - m_top, std::max(1, BandPixels / pixels.width())));
    PictureReader read(picture.svg());
    read.stretchOver(pixels);
    read.reader().setScaledClipRect(band);
    QPainter painter(&m_image);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(band.topLeft(), read.reader().read());
    painter.end();
    m_top = band.bottom() + 1;
    if (m_top < pixels.height())
        return true;
    keepRendering(picture, pixels, ratio, std::exchange(m_image, {}));
    return false;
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
