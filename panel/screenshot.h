// What the screenshot programs share: a shown window saved as a PNG at the
// device pixel ratio QT_SCALE_FACTOR sets.
#pragma once

#include <QPixmap>
#include <QWidget>
#include <cstdio>

#include "panel/qt_text.h"

namespace kw {

// Screenshot programs draw offscreen unless QT_QPA_PLATFORM says otherwise.
inline void offscreenUnlessTold() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// True with `count` arguments (the program's name among them); otherwise
// tells the usage on stderr.
inline bool hasArguments(int argc, int count, const char* usage) {
    if (argc == count)
        return true;
    std::fprintf(stderr, "usage: %s\n", usage);
    return false;
}

// Writes `window` to `path` and tells its size on stdout. False when the file
// cannot be written (told on stderr by `program`).
inline bool savePng(QWidget& window, const char* path, const char* program) {
    const QPixmap shot = window.grab();
    if (!shot.save(toQString(path), "PNG")) {
        std::fprintf(stderr, "%s: cannot write %s\n", program, path);
        return false;
    }
    std::printf("%s: %dx%d pixels at device pixel ratio %g\n", path, shot.width(), shot.height(),
                shot.devicePixelRatio());
    return true;
}

} // namespace kw
