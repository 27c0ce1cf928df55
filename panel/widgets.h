// The widgets of a front panel: picture areas that show one piece of the
// artwork, panel controls that forward their events to the engine, and the
// one-line display box.
#pragma once

#include <QAccessible>
#include <QFont>
#include <QWidget>
#include <functional>

#include "panel/engine.h"

namespace kw {

struct Program;

// The artwork name of a shared control picture ("buttons_6", "led_1", ...).
QString pictureName(Picture picture);

// Paints the part `exposed` of a window's panel picture, drawn at the
// window's size and device pixel ratio, over the colour `under`.
void paintPanelPicture(QWidget* window, const QRect& exposed, const QString& picture, QColor under);

// A picture area showing one piece of artwork at its own size.
class PictureBox : public QWidget {
    Q_OBJECT
public:
    PictureBox(const QString& name, const QString& picture, QRect geometry, QWidget* parent);
    QString picture() const { return picture_; }
    // Re-paints only when the picture changes.
    void setPicture(const QString& picture);

    // Mouse buttons on the picture, for the windows that give it a meaning.
    std::function<void(Qt::MouseButton)> onPress;
    std::function<void(Qt::MouseButton)> onRelease;

    // A picture that is a control (a button, a lamp to switch): what
    // assistive tools learn of it. Set through makeAccessibleControl.
    struct Access {
        QAccessible::Role role = QAccessible::NoRole;
        QString name;
        std::function<bool()> checked; // lit, for a lamp; empty for a button
        std::function<void()> press;   // what a click does
    };
    const Access& access() const { return access_; }
    // Makes the picture a control that Tab reaches, that Space and Enter
    // press as a click does, and that assistive tools see as `access` says.
    void makeAccessibleControl(Access access);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QString picture_;
    Access access_;
};

// A panel control: a picture area bound to the engine. It takes the focus by
// Tab and by click, and forwards focus, mouse and key events to the engine.
// While a button is held Qt keeps the pointer captured by this widget, so
// moves outside it (negative positions too) still arrive here.
class PanelWidget : public PictureBox, public PanelControl {
    Q_OBJECT
public:
    PanelWidget(Program& program, const QString& name, ControlKind kind, QRect geometry,
                Picture picture, int helpContextId, QWidget* parent);

    // In panel units: the engine never sees the window's zoom.
    int left() const override;
    int top() const override;
    void setLeft(int left) override;
    void setTop(int top) override;
    void showPicture(Picture picture) override;
    void setShown(bool shown) override { setVisible(shown); }
    void takeFocus() override { setFocus(Qt::OtherFocusReason); }

    // Locked against Mutate and Breed: assistive tools hear it with the
    // control's description.
    bool locked() const { return locked_; }
    void setLocked(bool locked) { locked_ = locked; }
    // A Ctrl+click, the L key or the context menu's item asks to lock or
    // unlock the control; unset: the control cannot be locked.
    std::function<void()> onLockToggle;

    // The context menu's item, while its menu is open.
    static constexpr const char* LockItemName = "Control_Lock";

protected:
    bool event(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    Program& program_;
    bool locked_ = false;
};

// The key as the engine knows it: keypad + and - only with the keypad
// modifier, 0 from either keyboard.
PanelKey panelKeyFromQt(int key, Qt::KeyboardModifiers modifiers);

// A locked one-line text box: black, cyan text (or `textColour`), centred, at
// most ten characters (or `maxLength`); it shows the text's first line. A click
// or a key press calls `onActivate`.
class DisplayBox : public QWidget {
    Q_OBJECT
public:
    DisplayBox(const QString& name, QRect geometry, QWidget* parent,
               QColor textColour = QColor(0, 255, 255), int maxLength = MaxLength);
    QString text() const { return text_; }
    void setText(const QString& text);

    std::function<void()> onActivate;
    std::function<void()> onFocusOut;

    static constexpr int MaxLength = 10;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QString text_;
    QColor textColour_;
    int maxLength_;
};

} // namespace kw
