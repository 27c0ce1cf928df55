// Renders the program's icon (an SVG) to the PNG sizes of the desktop's
// hicolor icon theme:
//
//   knobwerk_icons ICON.svg OUT_DIR NAME SIZE...
//
// writes OUT_DIR/SIZExSIZE/apps/NAME.png for each size.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>
#include <cstdlib>

#include "panel/qt_text.h"

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: knobwerk_icons ICON.svg OUT_DIR NAME SIZE...\n");
        return 2;
    }
    // Rendering needs the font and image machinery, not a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QSvgRenderer svg(kw::losslessToQString(argv[1]));
    if (!svg.isValid()) {
        std::fprintf(stderr, "knobwerk_icons: cannot read %s\n", argv[1]);
        return 1;
    }
    const QString outDir = kw::losslessToQString(argv[2]);
    const QString name = kw::toQString(argv[3]);
    for (int i = 4; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        if (size <= 0 || size > 1024) {
            std::fprintf(stderr, "knobwerk_icons: bad size %s\n", argv[i]);
            return 2;
        }
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            svg.render(&painter, QRectF(0, 0, size, size));
        }
        const QString folder = QStringLiteral("%1/%2x%2/apps").arg(outDir).arg(size);
        const QString file = folder + '/' + name + QStringLiteral(".png");
        if (!QDir().mkpath(folder) || !image.save(file, "PNG")) {
            std::fprintf(stderr, "knobwerk_icons: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
