// Drives a front panel through its real widgets: mouse presses and moves are
// delivered to the top-level window at the widget's place (so Qt's pointer
// capture routes them as it does for a user), keys to the focused control.
#pragma once

#include <QTest>
#include <QWidget>
#include <QWindow>

namespace kw::test {

struct PanelDriver {
    explicit PanelDriver(QWidget* top) : top_(top) {}

    QWindow* win() { return top_->windowHandle(); }
    // A point of `w` in the top-level window.
    QPoint at(QWidget* w, QPoint local) { return w->mapTo(top_, local); }
    void press(QWidget* w, QPoint local, Qt::MouseButton b = Qt::LeftButton) {
        QTest::mousePress(win(), b, {}, at(w, local));
    }
    // A pointer move with the button held, `local` relative to `w` now.
    void move(QWidget* w, QPoint local) { QTest::mouseMove(win(), at(w, local)); }
    // The button released at a point of the window (a point other than the
    // pointer's moves it there first).
    void release(QPoint windowPos = {1, 1}, Qt::MouseButton b = Qt::LeftButton) {
        QTest::mouseRelease(win(), b, {}, windowPos);
    }
    void key(QWidget* w, int k, Qt::KeyboardModifiers m = {}) {
        w->setFocus();
        QTest::keyClick(w, Qt::Key(k), m);
    }

private:
    QWidget* top_;
};

} // namespace kw::test
