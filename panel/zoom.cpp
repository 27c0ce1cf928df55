/*
 * Scales a window and its children from their 1x values. Those values are saved as properties on
 * the widgets the first time they are needed, and later zooms start from them again, so rounding
 * never builds up from one zoom to the next. The factor is kept on the window and found by walking
 * up the parents. Code that moves a widget or changes its font after a zoom must use the panel
 * functions here, or the next zoom brings the old values back.
 */
#include "panel/zoom.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QMdiSubWindow>
#include <QVariant>
#include <QWidget>
#include <cmath>

namespace kw {

namespace {

// The properties that keep a widget's panel units and its window's factor.
constexpr char ZoomProperty[] = "kwZoom";
constexpr char GeometryProperty[] = "kwPanelGeometry";
constexpr char FixedSizeProperty[] = "kwPanelFixedSize";
constexpr char FontProperty[] = "kwPanelFont";

QFont zoomedFont(QFont font, double factor) {
    // A font has either a pixel or a point size; the unset one is negative. Pixel sizes are whole
    // and must stay above zero: 11 at 1.5 is 16.5 and becomes 17.
    if (font.pixelSize() > 0)
        font.setPixelSize(std::max(1, zoomed(font.pixelSize(), factor)));
    else if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * factor);
    return font;
}

bool isFixedSize(const QWidget* w) {
    return w->minimumSize() == w->maximumSize() && !w->minimumSize().isEmpty();
}

// Widgets that lay out their own children: those stay theirs.
bool laysOutItsChildren(const QWidget* w) {
    // Such a widget is still resized and given its font; the zoom just doesn't go down into its
    // children.
    return qobject_cast<const QAbstractScrollArea*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QAbstractSpinBox*>(w);
}

// The fixed size at 1x, taken the first time it is asked for.
QSize panelFixedSize(QWidget* w) {
    const QVariant v = w->property(FixedSizeProperty);
    if (v.isValid())
        return v.toSize();
    // Must first be read at 1x, because a zoom overwrites the minimum size. The invalid size
    // returned here tells callers that the widget isn't fixed.
    if (!isFixedSize(w))
        return {};
    w->setProperty(FixedSizeProperty, w->minimumSize());
    return w->minimumSize();
}

// The font set on the widget at 1x, taken the first time; none when the
// widget takes its parent's.
QFont panelFont(QWidget* w, bool always, bool* has) {
    const QVariant v = w->property(FontProperty);
    if (v.isValid()) {
        *has = true;
        return v.value<QFont>();
    }
    *has = always || w->testAttribute(Qt::WA_SetFont);
    // An inherited font is left alone, since it already follows the zoomed parent. Scaling it
    // again would turn 10 pixels at factor 2 into 40 instead of 20.
    if (*has)
        w->setProperty(FontProperty, w->font());
    return w->font();
}

void zoomFont(QWidget* w, double factor, bool always) {
    bool has = false;
    const QFont font = panelFont(w, always, &has);
    if (has)
        w->setFont(zoomedFont(font, factor));
}

void zoomChildren(QWidget* parent, double factor) {
    for (QObject* o : parent->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || w->isWindow())
            continue;
        const QRect panel = panelGeometry(w);
        w->setProperty(GeometryProperty, panel);
        const QSize fixed = panelFixedSize(w);
        // The limits change before the geometry, as setGeometry is held within the old ones.
        // Sizing from the same corner gives both the same rounding.
        if (fixed.isValid())
            w->setFixedSize(zoomedRect(QRect(panel.topLeft(), fixed), factor).size());
        w->setGeometry(zoomedRect(panel, factor));
        zoomFont(w, factor, false);
        if (!laysOutItsChildren(w))
            zoomChildren(w, factor);
    }
}

} // namespace

int zoomed(int panel, double factor) {
    return static_cast<int>(std::lround(panel * factor));
}

QRect zoomedRect(const QRect& panel, double factor) {
    if (factor == 1.0)
        return panel;
    // The edges are rounded, not the width, so neighbours still touch. At 1.5, x 3 and width 5
    // give edges 5 and 12, so a width of 7, and a box starting at 8 also begins at 12.
    const int left = zoomed(panel.x(), factor);
    const int top = zoomed(panel.y(), factor);
    const int right = zoomed(panel.x() + panel.width(), factor);
    const int bottom = zoomed(panel.y() + panel.height(), factor);
    return QRect(left, top, right - left, bottom - top);
}

QPoint zoomedPoint(QPoint panel, double factor) {
    return {zoomed(panel.x(), factor), zoomed(panel.y(), factor)};
}

QPointF unzoomed(QPointF shown, double factor) {
    return shown / factor;
}

QPointF panelPosition(const QWidget* widget, QPointF local) {
    const double factor = zoomOf(widget);
    const QWidget* parent = widget->parentWidget();
    if (factor == 1.0 || !parent)
        return unzoomed(local, factor);
    // In the parent, where the widget sits at its panel place times the
    // factor: the pointer's panel pixel there, less the widget's panel place.
    const QPointF inParent = widget->mapTo(parent, local);
    const QPoint place = panelGeometry(widget).topLeft();
    return QPointF(std::round(inParent.x() / factor) - place.x(),
                   std::round(inParent.y() / factor) - place.y());
}

QPoint unzoomedPoint(QPoint shown, double factor) {
    return {static_cast<int>(std::lround(shown.x() / factor)),
            static_cast<int>(std::lround(shown.y() / factor))};
}

double zoomOf(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const QVariant v = w->property(ZoomProperty);
        // The nearest factor wins, and the search does not go beyond the window. A null widget
        // gives 1.
        if (v.isValid())
            return v.toDouble();
        if (w->isWindow())
            break;
    }
    return 1.0;
}

QRect panelGeometry(const QWidget* widget) {
    const QVariant v = widget->property(GeometryProperty);
    return v.isValid() ? v.toRect() : widget->geometry();
}

void setPanelGeometry(QWidget* widget, const QRect& panel) {
    // The parent's factor counts, since the widget's place is measured in the parent.
    const double factor = widget->parentWidget() ? zoomOf(widget->parentWidget()) : 1.0;
    // A place saved by an earlier zoom must be updated even when back at 1x, or the next zoom
    // would use the old one. Without one, the live geometry is the 1x value.
    if (factor != 1.0 || widget->property(GeometryProperty).isValid())
        widget->setProperty(GeometryProperty, panel);
    widget->setGeometry(zoomedRect(panel, factor));
}

void movePanel(QWidget* widget, QPoint panelTopLeft) {
    QRect panel = panelGeometry(widget);
    if (panel.topLeft() == panelTopLeft)
        return;
    panel.moveTopLeft(panelTopLeft);
    setPanelGeometry(widget, panel);
}

void setPanelFont(QWidget* widget, const QFont& font) {
    const double factor = zoomOf(widget);
    if (factor != 1.0 || widget->property(FontProperty).isValid())
        widget->setProperty(FontProperty, font);
    widget->setFont(zoomedFont(font, factor));
}

void setZoom(QWidget* window, double factor) {
    // A window never zoomed is shown as built at 1x: nothing to change.
    if (factor == zoomOf(window) && (factor == 1.0 || window->property(ZoomProperty).isValid()))
        return;
    // Stored before anything is resized, so a resize handler that asks zoomOf gets the new factor.
    window->setProperty(ZoomProperty, factor);
    const QSize fixed = panelFixedSize(window);
    if (fixed.isValid())
        window->setFixedSize(zoomedRect(QRect(QPoint(), fixed), factor).size());
    // The window's font is always saved and scaled, as children without a font of their own take
    // theirs from it.
    zoomFont(window, factor, true);
    zoomChildren(window, factor);
}

void zoomSubWindow(QMdiSubWindow* sub, QWidget* inner, double factor) {
    // The frame doesn't zoom, so its share is measured before the inner size changes. With 177 by
    // 106 around 169 by 78 it is 8 by 28, and factor 2 gives 338 + 8 by 156 + 28.
    const QSize frame = sub->size() - inner->size();
    const bool fixed = sub->minimumSize() == sub->maximumSize();
    setZoom(inner, factor);
    if (fixed)
        sub->setFixedSize(inner->size() + frame);
    else
        sub->resize(inner->size() + frame);
}

} // namespace kw
