// The oscillator's own widgets: the drawing area that paints the curve, and
// a lamp that knows click and double-click.
#pragma once

#include <QWidget>
#include <functional>

#include "panel/widgets.h"

namespace kw {

class OscillatorEngine;

// The black drawing area: grey grid and centre line, the curve's segments
// and connectors, the green position line. Mouse moves with a button held
// and mouse releases go to the callbacks, in the area's pixels.
class OscDrawingArea : public QWidget {
    Q_OBJECT
public:
    OscDrawingArea(const OscillatorEngine& engine, QRect geometry, QWidget* parent);

    std::function<void(int x, int y, bool leftHeld, bool anyHeld)> onMove;
    std::function<void()> onRelease;

    static QColor gridColour() { return {72, 72, 76}; }
    static QColor centreColour() { return {136, 136, 140}; }
    static QColor curveColour() { return {60, 220, 255}; }
    static QColor timeLineColour() { return {0, 255, 0}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    const OscillatorEngine& engine_;
};

// A lamp, or a push button, that tells a left click (pressed and released
// over it) from a double-click, and reports every press and release.
class OscLamp : public PictureBox {
    Q_OBJECT
public:
    using PictureBox::PictureBox;

    std::function<void()> onClick;
    std::function<void()> onDoubleClick;
    std::function<void()> onDown;
    std::function<void()> onUp;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    bool clickPending_ = false;
};

} // namespace kw
