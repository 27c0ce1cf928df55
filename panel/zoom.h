// Windows shown larger. Every window is built in panel units, the pixels of
// its control table at 1x; a window shown at a zoom factor places and sizes
// each of its widgets at the panel rectangle times the factor, scales its
// fonts the same, and its panel controls divide the pointer's positions by
// the factor again, so the engine, the control tables and the stored window
// positions stay in panel units. The art is drawn at the zoomed size (it is
// vector art) and the display font is a real font, so both stay sharp.
#pragma once

#include <QFont>
#include <QPointF>
#include <QRect>

class QMdiSubWindow;
class QWidget;

namespace kw {

// The factor of a zoom level in percent (100, 125, 150, 200).
inline double zoomFactor(int percent) {
    return percent / 100.0;
}

// A panel rectangle at `factor`: each edge rounded on its own, so that
// rectangles that touch at 1x touch at every zoom.
QRect zoomedRect(const QRect& panel, double factor);
int zoomed(int panel, double factor);
QPoint zoomedPoint(QPoint panel, double factor);
// A position in zoomed pixels back in panel units.
QPointF unzoomed(QPointF shown, double factor);
// A pointer position on `widget` in panel units of the widget: the point in
// its parent rounded to the panel pixel it shows, so that a pointer at the
// zoomed place of a panel pixel is exactly there, as at 1x. At 1x the
// position as it is.
QPointF panelPosition(const QWidget* widget, QPointF local);
QPoint unzoomedPoint(QPoint shown, double factor);

// The factor `widget` is shown at: the one of the nearest window (itself or
// an ancestor) that setZoom was given; 1 when none was.
double zoomOf(const QWidget* widget);

// The widget's rectangle in panel units, as it was built or last placed by
// setPanelGeometry (its geometry while it was never zoomed).
QRect panelGeometry(const QWidget* widget);
// Places the widget at a panel rectangle, shown at its window's factor.
void setPanelGeometry(QWidget* widget, const QRect& panel);
void movePanel(QWidget* widget, QPoint panelTopLeft);
// Gives the widget a font in panel units (its size as at 1x).
void setPanelFont(QWidget* widget, const QFont& font);

// Shows `window` and every widget on it at `factor`: the window's own size
// (fixed or not), the places and sizes of its children and theirs, and the
// fonts that were set on them. The widgets inside composite widgets (a
// list's scroll bars and viewport, a box's line edit) follow their owner's
// own layout. The first call takes the widgets as they are as panel units.
void setZoom(QWidget* window, double factor);

// Zooms the window `inner` of the main window's area and fits its
// sub-window `sub` around it: the sub-window's fixed size follows the inner
// window's, its frame stays as it was.
void zoomSubWindow(QMdiSubWindow* sub, QWidget* inner, double factor);

} // namespace kw
