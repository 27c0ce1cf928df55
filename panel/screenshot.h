// What the screenshot programs share: a window shown on the offscreen
// platform and saved as a PNG at the device pixel ratio QT_SCALE_FACTOR sets.
#pragma once

#include <QCoreApplication>
#include <QPixmap>
#include <QWidget>
#include <cstdio>

namespace kw {

// Shows `window`, lets it paint, and writes it to `path`. Returns the exit
// code: 0, or 1 when the file cannot be written (told on stderr by `program`).
inline int saveWindowPng(QWidget& window, const char* path, const char* program) {
    window.show();
    QCoreApplication::processEvents();
    const QPixmap shot = window.grab();
    if (!shot.save(QString::fromLocal8Bit(path), "PNG")) {
        std::fprintf(stderr, "%s: cannot write %s\n", program, path);
        return 1;
    }
    std::printf("%s: %dx%d pixels at device pixel ratio %g\n", path, shot.width(), shot.height(),
                shot.devicePixelRatio());
    return 0;
}

} // namespace kw
