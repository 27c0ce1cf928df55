#include "panel/modal.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <algorithm>

#include "core/program.h"
#include "panel/engine.h"
#include "panel/widgets.h"

namespace kw {

namespace {

void call(const std::function<void(bool)>& hook, bool on) {
    if (hook)
        hook(on);
}

void showButton(QWidget* button, Picture frame, QPoint icon) {
    if (!button)
        return;
    if (auto* box = qobject_cast<PictureBox*>(button))
        box->setPicture(pictureName(frame));
    auto* pic = button->findChild<QWidget*>(button->objectName() + QStringLiteral("_Pic"),
                                            Qt::FindDirectChildrenOnly);
    if (pic)
        pic->move(icon);
}

// While a dialog window of the main window's area is open, its own access
// keys act on it. The main window's menu bar has access keys of its own
// (Alt+E opens Edit) and Qt takes a key that two widgets of one window share
// as ambiguous: the dialog's box would only get the focus. So a key pressed
// inside the dialog that exactly one of its buttons or labels has as its
// access key is kept from the shortcuts at their check and does what that
// access key does on its own: a button is clicked (as by the mouse, with the
// press shown), a label's buddy takes the focus.
class DialogAccessKeys : public QObject {
public:
    static constexpr const char* Name = "Dialog_Access_Keys";
    explicit DialogAccessKeys(QWidget* window) : QObject(window), window_(window) {
        setObjectName(QLatin1String(Name));
        qApp->installEventFilter(this);
    }
    ~DialogAccessKeys() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress)
            return false;
        auto* w = qobject_cast<QWidget*>(watched);
        if (!w || !window_ || (w != window_ && !window_->isAncestorOf(w)))
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        QWidget* owner = ownerOf(key);
        if (!owner)
            return false;
        if (type == QEvent::ShortcutOverride)
            key->accept(); // the key press that follows comes here
        else
            act(owner);
        return true;
    }

private:
    // The one enabled, shown button or label of the dialog with this access
    // key; nullptr for none, or for more than one (Qt's own turn-taking).
    QWidget* ownerOf(const QKeyEvent* key) const {
        if (key->modifiers() != Qt::AltModifier || key->key() < Qt::Key_0 ||
            key->key() > Qt::Key_Z || !window_->isEnabled())
            return nullptr;
        const QKeySequence pressed(QKeyCombination(Qt::AltModifier, Qt::Key(key->key())));
        QWidget* owner = nullptr;
        for (QWidget* child : window_->findChildren<QWidget*>()) {
            QString text;
            if (auto* button = qobject_cast<QAbstractButton*>(child))
                text = button->text();
            else if (auto* label = qobject_cast<QLabel*>(child); label && label->buddy())
                text = label->text();
            else
                continue;
            QWidget* target = reach(child);
            if (!child->isVisibleTo(window_) || !target->isEnabled() ||
                QKeySequence::mnemonic(text) != pressed)
                continue;
            if (owner)
                return nullptr;
            owner = child;
        }
        return owner;
    }

    static QWidget* reach(QWidget* owner) {
        auto* label = qobject_cast<QLabel*>(owner);
        return label ? label->buddy() : owner;
    }

    void act(QWidget* owner) {
        QWidget* target = reach(owner);
        if (owner != target && target->focusPolicy() != Qt::NoFocus)
            target->setFocus(Qt::ShortcutFocusReason);
        if (auto* button = qobject_cast<QAbstractButton*>(target))
            button->animateClick();
        else
            target->window()->setAttribute(Qt::WA_KeyboardFocusChange);
    }

    QPointer<QWidget> window_;
};

} // namespace

QMdiSubWindow* addDialogWindow(QMdiArea* area, QWidget* dialog) {
    QMdiSubWindow* window =
        area->addSubWindow(dialog, Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                       Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    keepMoveAndClose(window);
    window->setAttribute(Qt::WA_DeleteOnClose);
    return window;
}

void centreInArea(QMdiSubWindow* window) {
    if (!window || !window->mdiArea())
        return;
    const QSize room = window->mdiArea()->viewport()->size();
    window->move(std::max(0, (room.width() - window->width()) / 2),
                 std::max(0, (room.height() - window->height()) / 2));
}

void growAreaToShow(QMdiSubWindow* window) {
    QMdiArea* area = window ? window->mdiArea() : nullptr;
    if (!area)
        return;
    QWidget* top = area->window();
    if (top->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return;
    const QSize room = area->viewport()->size();
    const QSize missing = window->size().expandedTo(room) - room;
    if (missing.isNull())
        return;
    QSize grown = top->size() + missing;
    if (const QScreen* screen = top->screen())
        grown = grown.boundedTo(screen->availableGeometry().size());
    top->resize(grown);
}

QRect frameOnAScreen(const QRect& frame) {
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen->availableGeometry().intersects(frame))
            return frame;
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary)
        return frame;
    const QRect room = primary->availableGeometry();
    return {room.topLeft(), frame.size().boundedTo(room.size())};
}

void moveIntoArea(QMdiSubWindow* window, const QPoint& at) {
    if (!window)
        return;
    QPoint place = at;
    if (QMdiArea* area = window->mdiArea()) {
        const QRect room = area->viewport()->rect();
        const QRect frame(at, window->size().expandedTo(window->sizeHint()));
        if (!room.isEmpty() && !room.intersects(frame))
            place = QPoint(0, 0);
    }
    window->move(place);
}

void keepMoveAndClose(QMdiSubWindow* window) {
    QMenu* menu = window ? window->systemMenu() : nullptr;
    if (!menu)
        return;
    for (QAction* a : menu->actions())
        if (a->text() == QLatin1String("&Size") || a->text() == QLatin1String("Stay on &Top") ||
            a->text() == QLatin1String("Mi&nimize") || a->text() == QLatin1String("Ma&ximize") ||
            a->text() == QLatin1String("&Restore"))
            menu->removeAction(a);
}

void Begin_Modal_Dialog(Program& p, QWidget* dialog, ModalDialog dialogName) {
    ModalFreeze& h = p.panel->freeze;
    call(h.setBlinkRunning, false);
    Unhighlight_Focused(p);
    call(h.setPatchWindowEnabled, false);
    call(h.setSequencerWindowEnabled, false);
    call(h.setMainMenusEnabled, false);
    p.windows.OpenDialogName = dialogName;
    call(h.setMainWindowIdle, false);
    call(h.setEditorEnabled, false);
    if (dialog)
        dialog->setCursor(Qt::ArrowCursor);
    p.panel->SavedFocus = p.panel->FocusedControl;
    // While the dialog is open it stays the active window on top: the other
    // windows are disabled, and Ctrl+Tab or a click cannot bring one over it.
    auto* window = qobject_cast<QMdiSubWindow*>(dialog);
    if (!window && dialog)
        window = qobject_cast<QMdiSubWindow*>(dialog->parentWidget());
    if (window && window->mdiArea()) {
        if (!window->findChild<QObject*>(QLatin1String(DialogAccessKeys::Name),
                                         Qt::FindDirectChildrenOnly))
            new DialogAccessKeys(window);
        QMdiArea* area = window->mdiArea();
        QObject::connect(area, &QMdiArea::subWindowActivated, window,
                         [&p, area, window](QMdiSubWindow* active) {
                             if (active == window || p.windows.OpenDialogName == ModalDialog::None)
                                 return;
                             window->raise();
                             area->setActiveSubWindow(window);
                         });
    }
}

void End_Modal_Dialog(Program& p) {
    ModalFreeze& h = p.panel->freeze;
    Unhighlight_Focused(p);
    call(h.setMainWindowIdle, true);
    call(h.setEditorEnabled, true);
    call(h.setPatchWindowEnabled, true);
    call(h.setSequencerWindowEnabled, true);
    // No pending events are run here: input that reached the frozen windows
    // was refused when it came (they were disabled), so nothing is queued for
    // them, and a nested event loop would let handlers and ticks run inside
    // the dialog's own handler.
    p.windows.OpenDialogName = ModalDialog::None;
    call(h.setMainMenusEnabled, true);
    p.panel->FocusedControl = p.panel->SavedFocus;
    if (p.panel->FocusedControl)
        p.panel->FocusedControl->takeFocus();
    call(h.setBlinkRunning, true);
}

void Press_Button_3D(QWidget* button) {
    showButton(button, {Picture::Set::ButtonDn3D}, {4, 4});
}

void Release_Button_3D(QWidget* button) {
    showButton(button, {Picture::Set::ButtonUp3D}, {3, 3});
}

void Press_Dialog_Button(QWidget* button) {
    showButton(button, {Picture::Set::Dlg2Dn}, {7, 6});
}

void Release_Dialog_Button(QWidget* button) {
    showButton(button, {Picture::Set::Dlg2Up}, {6, 5});
}

} // namespace kw
