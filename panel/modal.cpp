#include "panel/modal.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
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
