/*
 * Runs the patch window from opening to closing. openPatchWindow either brings an open window
 * forward or builds one, zooms it, shows it and then loads it. The constructor ties the controls
 * to the panel engine through hooks_ and registers the window with the tone and the freeze
 * callback; the destructor takes both back. While PatchOpen is set, a replaced patch is put on the
 * controls again. Closing stores the position in panel units and clears that flag.
 */
#include "patch/patch_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>

#include "art/artwork.h"
#include "core/params.h"
#include "core/program.h"
#include "panel/display.h"
#include "panel/modal.h"
#include "panel/panel_builder.h"
#include "panel/qt_text.h"
#include "panel/tooltips.h"
#include "panel/widgets.h"
#include "panel/zoom.h"

namespace kw {

PatchWindow::PatchWindow(Program& p, ValueDisplay* display, QWidget* parent)
    : QWidget(parent), p_(p), hooks_(p, ParamTable::Patch) {
    setObjectName(QStringLiteral("Patch"));
    setWindowTitle(QStringLiteral("Patch Parameter"));
    // This is the size at 1x. The first zoom takes the sizes it finds as panel units, so no factor
    // belongs here.
    setFixedSize(PatchWidth, PatchHeight);
    // Qt no longer clears the background before painting, so paintEvent has to cover the whole
    // exposed rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    installPanelAccessibility();
    // The display timer restarts on every commit, also while a whole tone
    // is put on the panel and for the entries that show no number.
    hooks_.restartTimerWhileLoading = true;
    if (display) {
        // The hooks keep the bare pointer, so the display must live as long as they can be called.
        // Without a display both hooks stay unset.
        hooks_.showDisplayValue = [display](const std::string& text) {
            display->Show_Display_Value(toQString(text));
        };
        hooks_.restartDisplayTimer = [display] {
            display->restartTimer();
        };
    }
    buildControls();
    installToolTips(this, {});
    // The window sees Escape before its controls do.
    installEventFilter(this);
    for (PanelWidget* w : controls_.widgets)
        w->installEventFilter(this);

    p_.tone.addObserver(this);
    // The callback holds this window's address, which is why the destructor resets it. Enabling
    // also shows the frame again; disabling leaves its visibility alone.
    p_.panel->freeze.setPatchWindowEnabled = [this](bool enabled) {
        frame()->setEnabled(enabled);
        if (enabled)
            frame()->show();
    };
}

PatchWindow::~PatchWindow() {
    p_.tone.removeObserver(this);
    p_.panel->freeze.setPatchWindowEnabled = nullptr;
    // Also cleared in closeEvent; repeated here for a window destroyed without a close event.
    p_.windows.PatchOpen = false;
    // The children outlive the bindings: events during their teardown must
    // not reach the engine.
    controls_.unbind();
}

void PatchWindow::buildControls() {
    for (const ControlRow& c : patchControls()) {
        // The key rules below capture b by reference. Each binding is held through a pointer, so
        // its address stays the same while the vector grows.
        PanelBinding& b = controls_.add(p_, c, hooks_, announcer_, PatchSliderPageStep, this);
        if (c.parameter == PatchParam::Pitch_Bend_Range)
            b.keyRule = [this, &b](PanelKey key) {
                Pitch_Bend_Range_Key(p_, b, key);
            };
        else if (c.parameter == PatchParam::Portamento_Switch)
            b.keyRule = [this, &b](PanelKey key) {
                Portamento_Switch_Key(p_, b, key);
            };
    }
    // An LED selector's Tab and Shift+Tab go to its neighbours in the focus order.
    auto& bindings = controls_.bindings;
    const size_t n = bindings.size();
    for (size_t i = 0; i < n; ++i) {
        // Both ends wrap, so this must wait until every row is added. With seven bindings, 6 leads
        // on to 0, and 0 back to (0 + 7 - 1) % 7 = 6; adding n first keeps the unsigned index from
        // going below zero.
        bindings[i]->leds.next = bindings[(i + 1) % n].get();
        bindings[i]->leds.previous = bindings[(i + n - 1) % n].get();
    }
    chainFocusOrder(controls_.stops);
}

// Gives null for an entry that has no row. load uses the result unchecked, so Portamento_Time must
// stay in the table.
PanelBinding* PatchWindow::bindingOf(int entry) const {
    for (const auto& b : controls_.bindings)
        if (b->parameter == entry)
            return b.get();
    return nullptr;
}

void PatchWindow::load() {
    Unhighlight_Focused(p_);
    p_.windows.PatchOpen = true;
    Refresh_Patch_Panel();
    p_.panel->BlinkPhase = 0;
    PanelBinding* first = bindingOf(paramNumber(PatchParam::Portamento_Time));
    // The engine's focused control and Qt's keyboard focus are set separately and have to name the
    // same control. The cast crosses from PanelControl to QWidget, so the control must be a
    // widget.
    p_.panel->FocusedControl = first->control;
    dynamic_cast<QWidget*>(first->control)->setFocus(Qt::OtherFocusReason);
}

void PatchWindow::Refresh_Patch_Panel() {
    controls_.place(p_, p_.tone.PatchData());
    announcer_.announceChanges();
}

void PatchWindow::patchReplaced() {
    // The window observes the tone from construction to destruction, so a call can come before
    // load or after closing; the flag skips those.
    if (p_.windows.PatchOpen)
        Refresh_Patch_Panel();
}

QWidget* PatchWindow::frame() {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        return sub;
    return this;
}

void PatchWindow::closeWindow() {
    // Closing the sub-window makes Qt close its inner widget too, which brings closeEvent here.
    frame()->close();
}

bool PatchWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        closeWindow();
        // Returning true ends the event here, so the control that has the focus never gets the
        // Escape.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void PatchWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape)
        closeWindow();
    else
        QWidget::keyPressEvent(event);
}

bool PatchWindow::focusNextPrevChild(bool next) {
    // The focus goes round the seven controls in the table's order; an LED
    // selector is entered at its LED 0, a knob at its body.
    auto* focused = qobject_cast<PanelWidget*>(QApplication::focusWidget());
    const auto here =
        std::find_if(controls_.bindings.begin(), controls_.bindings.end(),
                     [&](const auto& b) { return focused && focused->binding == b.get(); });
    // With the focus on none of the bound controls, Qt's own order decides.
    if (here == controls_.bindings.end())
        return QWidget::focusNextPrevChild(next);
    const size_t n = controls_.bindings.size();
    const size_t i = size_t(here - controls_.bindings.begin());
    // Tab from the last control goes to the first and Shift+Tab from the first to the last. The
    // search above compares bindings, so whichever LED of a selector has the focus, the whole
    // selector is left in one step.
    PanelBinding& to = *controls_.bindings[next ? (i + 1) % n : (i + n - 1) % n];
    PanelControl* target = isLed(to) ? to.leds.leds.front() : to.control;
    dynamic_cast<QWidget*>(target)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void PatchWindow::closeEvent(QCloseEvent* event) {
    // A window can get more than one close event; only the first stores the position.
    if (!closed_) {
        closed_ = true;
        if (p_.settings.SavePositions) {
            // At 150 percent a frame at (300, 150) is stored as (200, 100), so the position holds
            // for whatever zoom is set at the next opening.
            const QPoint at = unzoomedPoint(frame()->pos(), zoomOf(this));
            p_.settings.PatchPos = {at.x(), at.y()};
        }
        p_.windows.PatchOpen = false;
    }
    event->accept();
}

void PatchWindow::paintEvent(QPaintEvent* event) {
    paintPanelPicture(this, event->rect(), QStringLiteral("patch_panel"), QColor(0x1d, 0x1d, 0x20));
}

PatchWindow* openPatchWindow(Program& p, QMdiArea* area, ValueDisplay* display, PatchWindow* open) {
    const double factor = zoomFactor(p.settings.Zoom);
    const QPoint at = zoomedPoint({p.settings.PatchPos.Left, p.settings.PatchPos.Top}, factor);
    // A window that is already open is only moved and raised. It is not loaded again, so its
    // focused control is not reset.
    if (open) {
        QWidget* frame = open->frame();
        auto* sub = qobject_cast<QMdiSubWindow*>(frame);
        if (sub)
            moveIntoArea(sub, at);
        else
            frame->move(at);
        frame->show();
        frame->raise();
        if (sub)
            area->setActiveSubWindow(sub);
        return open;
    }
    auto* window = new PatchWindow(p, display);
    // The close box, no minimise or maximise; gone when closed.
    QMdiSubWindow* sub = addDialogWindow(area, window);
    sub->setObjectName(QStringLiteral("Patch_Window"));
    sub->setWindowTitle(window->windowTitle());
    // The 1x outer size must be set before zooming, which scales the inner window and keeps the
    // frame. The frame takes 8 by 27 pixels, so at 200 percent 576 by 338 inside becomes 584 by
    // 365 outside.
    sub->setFixedSize(PatchOuterWidth, PatchOuterHeight);
    zoomSubWindow(sub, window, factor);
    moveIntoArea(sub, at);
    sub->show();
    area->setActiveSubWindow(sub);
    // Comes after showing and activating, since activation can itself move the focus to a child;
    // load then settles it on the first control.
    window->load();
    return window;
}

} // namespace kw
