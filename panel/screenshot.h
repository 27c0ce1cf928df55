// What the screenshot programs share: a shown window saved as a PNG at the
// device pixel ratio QT_SCALE_FACTOR sets.
#pragma once

#include <QCoreApplication>
#include <QPixmap>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <functional>
#include <vector>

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

// A screenshot program's work as steps, each run from the application's own
// event loop in a turn of its own, so that what one step shows is laid out
// and painted, and what it closed is gone, before the next one looks; no
// step runs a loop of its own. A step says to go on, to be run again 50 ms
// later (a window that is not active yet), or that the program failed.
enum class Step { Next, Again, Fail };

// Runs the steps in order and returns the program's exit code: 0 when every
// step went on, 1 at the first that failed.
inline int runSteps(const std::vector<std::function<Step()>>& steps) {
    size_t at = 0;
    std::function<void()> next;
    next = [&] {
        if (at == steps.size()) {
            QCoreApplication::exit(0);
            return;
        }
        switch (steps[at]()) {
        case Step::Fail:
            QCoreApplication::exit(1);
            return;
        case Step::Again:
            QTimer::singleShot(50, next);
            return;
        case Step::Next:
            ++at;
            QTimer::singleShot(0, next);
            return;
        }
    };
    QTimer::singleShot(0, next);
    return QCoreApplication::exec();
}

// A step that saves `window` to `path`.
inline Step saved(QWidget& window, const char* path, const char* program) {
    return savePng(window, path, program) ? Step::Next : Step::Fail;
}

} // namespace kw
