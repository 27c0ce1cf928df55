#include "oscillator/osc_widgets.h"

#include <QMouseEvent>
#include <QPainter>
#include <cmath>

#include "oscillator/oscillator.h"
#include "panel/zoom.h"

namespace kw {

namespace {

// A line as the area draws it: every pixel from one end to the other, the
// right end of a horizontal line left out, so that neighbouring segments
// meet without overlapping.
void drawLine(QPainter& painter, const OscLine& l, const QColor& colour) {
    if (l.y1 == l.y2) {
        painter.fillRect(QRect(std::min(l.x1, l.x2), l.y1, std::abs(l.x2 - l.x1), 1), colour);
    } else {
        const int top = std::min(l.y1, l.y2);
        painter.fillRect(QRect(l.x1, top, 1, std::abs(l.y2 - l.y1) + 1), colour);
    }
}

} // namespace

OscDrawingArea::OscDrawingArea(const OscillatorEngine& engine, QRect geometry, QWidget* parent)
    : QWidget(parent), engine_(engine) {
    setObjectName(QStringLiteral("Picture1"));
    setGeometry(geometry);
    setCursor(Qt::CrossCursor);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void OscDrawingArea::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    // The curve is drawn in panel units, scaled to the window's zoom.
    const double zoom = zoomOf(this);
    painter.scale(zoom, zoom);
    // VLine(0) .. VLine(16)
    for (int i = 0; i < OscSegments - 1; ++i)
        painter.fillRect(QRect(OscSegmentWidth * (i + 1), 0, 1, OscLastRow + 1), gridColour());
    // HLine
    painter.fillRect(QRect(0, engine_.centreRow(), panelGeometry(this).width(), 1), centreColour());
    const OscPicture& pic = engine_.picture();
    for (const OscLine& l : pic.segments)
        drawLine(painter, l, curveColour());
    for (int k = 1; k < OscSegments; ++k)
        if (!pic.isParked(k))
            drawLine(painter, pic.connectors[k], curveColour());
    // TimeLine
    painter.fillRect(QRect(engine_.timeLineX(), 0, 1, OscLastRow + 1), timeLineColour());
}

void OscDrawingArea::mouseMoveEvent(QMouseEvent* event) {
    if (!onMove)
        return;
    const QPointF at = panelPosition(this, event->position());
    onMove(int(std::floor(at.x())), int(std::floor(at.y())), event->buttons() & Qt::LeftButton,
           event->buttons() != Qt::NoButton);
}

void OscDrawingArea::mouseReleaseEvent(QMouseEvent*) {
    if (onRelease)
        onRelease();
}

void OscLamp::mousePressEvent(QMouseEvent* event) {
    clickPending_ = event->button() == Qt::LeftButton;
    if (onDown)
        onDown();
}

void OscLamp::mouseReleaseEvent(QMouseEvent* event) {
    const bool click = clickPending_ && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    clickPending_ = false;
    if (onUp)
        onUp();
    if (click && onClick)
        onClick();
}

void OscLamp::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second press of a double-click is no click of its own.
    clickPending_ = false;
    if (event->button() == Qt::LeftButton && onDoubleClick)
        onDoubleClick();
    if (onDown)
        onDown();
}

} // namespace kw
