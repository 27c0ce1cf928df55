/*
 * Draws the panel's picture areas and the text display, and turns Qt events into callbacks or
 * engine calls. A picture box paints artwork at its current size and can be made a keyboard
 * control; a panel widget builds on it and passes focus, mouse and key events to the engine
 * through its binding, doing without the engine while that is unset. Positions cross to the engine
 * in panel units, converted by the zoom functions. Lock requests are taken out before the engine
 * sees them and go to a callback.
 */
#include "panel/widgets.h"

#include <QAccessible>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <cmath>

#include "art/artwork.h"
#include "core/program.h"
#include "panel/accessibility.h"
#include "panel/zoom.h"

namespace kw {

// The index counts for Buttons and Led alone: Led with index 1 gives "led_1". A set outside the
// cases gives an empty name, for which PictureBox draws no artwork.
QString pictureName(Picture picture) {
    switch (picture.set) {
    case Picture::Set::Buttons:
        return QStringLiteral("buttons_%1").arg(picture.index);
    case Picture::Set::Led:
        return QStringLiteral("led_%1").arg(picture.index);
    case Picture::Set::ButtonUp3D:
        return QStringLiteral("button_up3d");
    case Picture::Set::ButtonDn3D:
        return QStringLiteral("button_dn3d");
    case Picture::Set::Dlg2Up:
        return QStringLiteral("dlg2_up");
    case Picture::Set::Dlg2Dn:
        return QStringLiteral("dlg2_dn");
    }
    return {};
}

void paintPanelPicture(QWidget* window, const QRect& r, const QString& picture, QColor under) {
    QPainter painter(window);
    painter.fillRect(r, under);
    // The artwork is made for the whole window in device pixels, so the source part is scaled
    // while the target is not: at a ratio of 2, the area at 10,20 sized 30 by 40 is taken from
    // 20,40 sized 60 by 80. Call this while the window is handling its paint event, as Qt requires
    // for painting on a widget.
    const qreal dpr = window->devicePixelRatioF();
    const QPixmap panel = artPixmap(picture, window->size(), dpr);
    painter.drawPixmap(QRectF(r), panel,
                       QRectF(QPointF(r.topLeft()) * dpr, QSizeF(r.size()) * dpr));
}

PictureBox::PictureBox(const QString& name, const QString& picture, QRect geometry, QWidget* parent)
    : QWidget(parent), picture_(picture) {
    setObjectName(name);
    setGeometry(geometry);
    // The artwork may have transparent parts: the panel behind shows through.
    setAttribute(Qt::WA_NoSystemBackground);
}

void PictureBox::setPicture(const QString& picture) {
    if (picture == picture_)
        return;
    picture_ = picture;
    update();
}

void PictureBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Asking for the current size and pixel ratio makes the artwork follow a zoom without any
    // stored scale.
    if (!picture_.isEmpty())
        painter.drawPixmap(0, 0, artPixmap(picture_, size(), devicePixelRatioF()));
    // A control reached by the keyboard shows where the focus is.
    if (access_.press && hasFocus()) {
        painter.setPen(QPen(QColor(255, 255, 255), 1, Qt::DotLine));
        // A one-pixel outline reaches one pixel beyond the rectangle's width and height, so
        // without the adjustment the right and bottom edges would be clipped.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void PictureBox::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // The dotted frame depends on the focus, so the box must be painted again when the focus comes
    // or goes.
    if (access_.press)
        update();
}

void PictureBox::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    if (access_.press)
        update();
}

void PictureBox::mousePressEvent(QMouseEvent* event) {
    // The base handler isn't called, so the click stays accepted and does not go on to the parent,
    // even with no callback set.
    if (onPress)
        onPress(event->button());
}

void PictureBox::mouseReleaseEvent(QMouseEvent* event) {
    if (onRelease)
        onRelease(event->button());
}

void PictureBox::makeAccessibleControl(Access access) {
    installPanelAccessibility();
    // A set `press` is what turns on the focus frame and the keys; an Access without it leaves
    // both off.
    access_ = std::move(access);
    setFocusPolicy(Qt::StrongFocus);
}

void PictureBox::keyPressEvent(QKeyEvent* event) {
    const bool pressKey = event->key() == Qt::Key_Space || event->key() == Qt::Key_Return ||
                          event->key() == Qt::Key_Enter;
    // The keypad modifier is let through because the keypad's Enter carries it. With Ctrl, Shift
    // or Alt held the key goes to the base class. A disabled control takes the key but does not
    // press.
    if (access_.press && pressKey && !(event->modifiers() & ~Qt::KeypadModifier)) {
        if (isEnabled())
            access_.press();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

PanelWidget::PanelWidget(Program& program, const QString& name, ControlKind kind, QRect geometry,
                         Picture picture, int helpContextId, QWidget* parent)
    : PictureBox(name, pictureName(picture), geometry, parent), program_(program) {
    // The parameters hide the members of the same name, hence `this->`.
    this->kind = kind;
    this->helpContextId = helpContextId;
    engine = program.panel;
    setFocusPolicy(Qt::StrongFocus);
}

int PanelWidget::left() const {
    // Reads the stored 1x place, not the widget's actual x, which is scaled and rounded when the
    // window is zoomed.
    return panelGeometry(this).x();
}

int PanelWidget::top() const {
    return panelGeometry(this).y();
}

void PanelWidget::setLeft(int left) {
    movePanel(this, {left, top()});
}

void PanelWidget::setTop(int top) {
    movePanel(this, {left(), top});
}

void PanelWidget::showPicture(Picture picture) {
    setPicture(pictureName(picture));
}

bool PanelWidget::event(QEvent* event) {
    // An LED selector moves the focus on Tab and Shift+Tab itself.
    if (event->type() == QEvent::KeyPress && binding && isLed(*binding)) {
        // This must happen before the base class sees the key: QWidget uses Tab to move the focus
        // itself, and keyPressEvent would normally not be reached.
        auto* key = static_cast<QKeyEvent*>(event);
        PanelKey k = panelKeyFromQt(key->key(), key->modifiers());
        if (k == PanelKey::Tab || k == PanelKey::BackTab) {
            panelKey(program_, *binding, k);
            return true;
        }
    }
    return PictureBox::event(event);
}

void PanelWidget::focusInEvent(QFocusEvent* event) {
    PictureBox::focusInEvent(event);
    if (binding)
        panelFocusIn(program_, *binding);
}

void PanelWidget::focusOutEvent(QFocusEvent* event) {
    PictureBox::focusOutEvent(event);
    // The engine is told that the focus left, but not from which control.
    if (binding)
        panelFocusOut(program_);
}

void PanelWidget::mousePressEvent(QMouseEvent* event) {
    // Ctrl+click locks or unlocks: the value stays as it is.
    if (onLockToggle && event->button() == Qt::LeftButton &&
        (event->modifiers() & Qt::ControlModifier)) {
        onLockToggle();
        return;
    }
    if (binding)
        panelMousePress(program_, *binding, *this);
}

void PanelWidget::mouseMoveEvent(QMouseEvent* event) {
    if (!binding)
        return;
    // Drags move by panel units: the same gesture does the same at every zoom.
    const QPointF at = panelPosition(this, event->position());
    panelMouseMove(program_, *binding, at.x(), at.y(), event->buttons() != Qt::NoButton);
}

void PanelWidget::mouseReleaseEvent(QMouseEvent* event) {
    PictureBox::mouseReleaseEvent(event);
    // buttons() holds those still down after this release. With left and right held, letting go of
    // the right one leaves the left, and the engine is told only at the second release.
    if (binding && event->buttons() == Qt::NoButton)
        panelMouseRelease(program_, *binding);
}

void PanelWidget::keyPressEvent(QKeyEvent* event) {
    // Plain L is taken when locking is possible; Shift+L or Ctrl+L goes on to the engine like
    // other keys.
    if (onLockToggle && event->key() == Qt::Key_L &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        onLockToggle();
        return;
    }
    if (binding)
        panelKey(program_, *binding, panelKeyFromQt(event->key(), event->modifiers()));
}

void PanelWidget::contextMenuEvent(QContextMenuEvent* event) {
    if (!onLockToggle) {
        PictureBox::contextMenuEvent(event);
        return;
    }
    // Shown with popup(), which returns at once: no event loop of its own.
    auto* menu = new QMenu(this);
    // Each request makes a new menu; without this they would pile up as children of the control
    // until it is destroyed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* lock = menu->addAction(QStringLiteral("&Lock against Mutate and Breed"));
    lock->setObjectName(QLatin1String(LockItemName));
    lock->setCheckable(true);
    lock->setChecked(locked_);
    // `triggered` comes from the user's choice, not from setChecked above. The callback is tested
    // again because it may have been cleared while the menu was open. The item's tick is not the
    // lock state: locked_ changes through setLocked.
    connect(lock, &QAction::triggered, this, [this] {
        if (onLockToggle)
            onLockToggle();
    });
    menu->popup(event->globalPos());
}

PanelKey panelKeyFromQt(int key, Qt::KeyboardModifiers modifiers) {
    // The main keyboard's + and - become Other, while 0 isn't tested for the keypad.
    const bool keypad = modifiers & Qt::KeypadModifier;
    switch (key) {
    case Qt::Key_Up:
        return PanelKey::Up;
    case Qt::Key_Down:
        return PanelKey::Down;
    case Qt::Key_Left:
        return PanelKey::Left;
    case Qt::Key_Right:
        return PanelKey::Right;
    case Qt::Key_PageUp:
        return PanelKey::PageUp;
    case Qt::Key_PageDown:
        return PanelKey::PageDown;
    case Qt::Key_Home:
        return PanelKey::Home;
    case Qt::Key_End:
        return PanelKey::End;
    case Qt::Key_Plus:
        return keypad ? PanelKey::KeypadPlus : PanelKey::Other;
    case Qt::Key_Minus:
        return keypad ? PanelKey::KeypadMinus : PanelKey::Other;
    case Qt::Key_0:
        return PanelKey::Zero;
    case Qt::Key_Tab:
        // Shift+Tab may arrive as Tab with Shift or as Backtab; both give BackTab.
        return (modifiers & Qt::ShiftModifier) ? PanelKey::BackTab : PanelKey::Tab;
    case Qt::Key_Backtab:
        return PanelKey::BackTab;
    default:
        return PanelKey::Other;
    }
}

DisplayBox::DisplayBox(const QString& name, QRect geometry, QWidget* parent, QColor textColour,
                       int maxLength)
    : QWidget(parent), textColour_(textColour), maxLength_(maxLength) {
    setObjectName(name);
    setGeometry(geometry);
    setFocusPolicy(Qt::ClickFocus); // never reached by Tab
    setCursor(Qt::IBeamCursor);
    // paintEvent fills the whole area in black, so Qt need not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void DisplayBox::setText(const QString& text) {
    // The cut comes before the comparison, so with a limit of ten, two texts that differ from the
    // eleventh character on count as the same. A line break counts towards the limit and stays in
    // text(), though only the first line is painted.
    QString shown = text.left(maxLength_);
    if (shown == text_)
        return;
    text_ = shown;
    update();
    // Assistive tools read the display by its text.
    QAccessibleEvent changed(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
}

void DisplayBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    painter.setPen(textColour_);
    painter.setFont(font());
    const QString line = text_.section(QLatin1Char('\n'), 0, 0);
    // Centred, but on whole device pixels: a text placed half a pixel off
    // would draw every stroke at half strength.
    const qreal scale = painter.device()->devicePixelRatioF();
    auto onPixel = [scale](qreal v) {
        // At a scale of 1.5, 10.5 becomes 15.75 device pixels, is rounded to 16 and comes back as
        // about 10.67.
        return std::round(v * scale) / scale;
    };
    const QFontMetricsF metrics(font(), painter.device());
    const qreal x = onPixel((width() - metrics.horizontalAdvance(line)) / 2);
    // drawText wants the baseline, not the top: in a height of 18, a font 14 high with an ascent
    // of 11 gives 2 + 11 = 13. A line wider than the box gets a negative x and loses both ends.
    const qreal baseline = onPixel((height() - metrics.height()) / 2 + metrics.ascent());
    painter.drawText(QPointF(x, baseline), line);
}

void DisplayBox::mousePressEvent(QMouseEvent* event) {
    // Only the left button opens the name dialog.
    if (event->button() == Qt::LeftButton && onActivate)
        onActivate();
}

void DisplayBox::keyPressEvent(QKeyEvent*) {
    // The key isn't looked at, so pressing Shift alone counts as well.
    if (onActivate)
        onActivate();
}

void DisplayBox::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    if (onFocusOut)
        onFocusOut();
}

} // namespace kw
