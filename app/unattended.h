// Helpers for unattended runs of the program (start-up checks, benchmarks):
// message boxes answered as they come, and a hook on the first paint.
#pragma once

#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <functional>

namespace kw {

// Closes every message box as soon as it is shown, as OK would, and prints
// its text to stderr.
class BoxAnswerer : public QObject {
public:
    BoxAnswerer() { qApp->installEventFilter(this); }
    ~BoxAnswerer() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show)
            if (auto* box = qobject_cast<QMessageBox*>(watched)) {
                std::fprintf(stderr, "knobwerk: %s\n", qPrintable(box->text()));
                QTimer::singleShot(0, box, [box = QPointer<QMessageBox>(box)] {
                    if (box)
                        box->close();
                });
            }
        return false;
    }
};

// Runs a function once, on the GUI thread, after a widget has first been
// painted.
class FirstPaint : public QObject {
public:
    FirstPaint(QWidget* widget, std::function<void()> then) : then_(std::move(then)) {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && then_) {
            watched->removeEventFilter(this);
            // After the paint event is done, not inside it.
            QTimer::singleShot(0, this, [this] {
                auto then = std::move(then_);
                then_ = nullptr;
                then();
            });
        }
        return false;
    }

private:
    std::function<void()> then_;
};

} // namespace kw
