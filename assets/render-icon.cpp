// SPDX-License-Identifier: MIT
// Draws the program's icon at one size in pixels, as the PNG that icon
// themes look for before the vector: render-icon PICTURE.svg SIZE OUT.png.
// A build tool only, run by data/CMakeLists.txt; never installed. The PNG
// holds the pixels and a fixed resolution, no time and no name, so that
// every build gives the same bytes.
#include <QImage>
#include <QPainter>
#include <QString>
#include <QSvgRenderer>

#include <cstdio>

int main(int argc, char *argv[])
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s PICTURE.svg SIZE OUT.png\n", argv[0]);
        return 2;
    }
    const QString picture = QString::fromLocal8Bit(argv[1]);
    const QString output = QString::fromLocal8Bit(argv[3]);
    bool isNumber = false;
    const int size = QString::fromLatin1(argv[2]).toInt(&isNumber);
    if (!isNumber || size < 1 || size > 4096) {
        std::fprintf(stderr, "render-icon: %s is no size in pixels\n", argv[2]);
        return 2;
    }
    QSvgRenderer renderer(picture);
    if (!renderer.isValid()) {
        std::fprintf(stderr, "render-icon: cannot read the picture %s\n", argv[1]);
        return 1;
    }

    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.setAspectRatioMode(Qt::KeepAspectRatio);
        renderer.render(&painter, QRectF(0, 0, size, size));
    }
    // Straight alpha, as PNG stores it, and a resolution of its own (96 dpi)
    // rather than the one Qt guesses for a screen, which a tool has none of.
    image = image.convertToFormat(QImage::Format_ARGB32);
    constexpr int DotsPerMeter = 3780;
    image.setDotsPerMeterX(DotsPerMeter);
    image.setDotsPerMeterY(DotsPerMeter);
    if (!image.save(output, "PNG")) {
        std::fprintf(stderr, "render-icon: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
