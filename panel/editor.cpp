/*
 * Builds the tone editor's panel from the control and button tables and keeps it in step with the
 * tone. Edits run from the widgets through the panel engine into hooks_, which the constructor
 * links to the value display; in the other direction the tone's observer calls place the stored
 * values on the controls and then announce them. Lock marks follow settings.LockedControls. The
 * panel state holds callbacks and a focus pointer into this window, so the constructor sets them
 * after the controls exist and the destructor takes the callbacks back before the children go.
 */
#include "panel/editor.h"

#include <QAccessible>
#include <QMdiSubWindow>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <utility>

#include "art/artwork.h"
#include "core/explore.h"
#include "core/params.h"
#include "core/program.h"
#include "core/tone.h"
#include "panel/control_geometry.h"
#include "panel/display.h"
#include "panel/panel_builder.h"
#include "panel/qt_text.h"
#include "panel/tooltips.h"
#include "panel/widgets.h"

namespace kw {

namespace {

constexpr int BlinkMilliseconds = 250;

// The small padlock printed beside a control locked against Mutate and
// Breed, in the panel's print colour.
class LockMark : public QWidget {
public:
    static constexpr int Width = 7;
    static constexpr int Height = 9;
    LockMark(const QString& name, QPoint at, QWidget* parent) : QWidget(parent) {
        setObjectName(name);
        setGeometry(at.x(), at.y(), Width, Height);
        // Clicks on the mark pass through to whatever lies beneath it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor print(0xf2, 0xf2, 0xf2);
        // The shackle, then the body.
        painter.setPen(QPen(print, 1.2));
        painter.setBrush(Qt::NoBrush);
        // Qt counts arc angles in sixteenths of a degree, counterclockwise from three o'clock, so
        // 180 * 16 draws the upper half of the ellipse. It ends at y 0.6 + 6.0 / 2 = 3.6, at x 1.2
        // and 5.8, where the two legs take over and run just into the body at 4.5.
        painter.drawArc(QRectF(1.2, 0.6, 4.6, 6.0), 0, 180 * 16);
        painter.drawLine(QPointF(1.2, 3.6), QPointF(1.2, 4.6));
        painter.drawLine(QPointF(5.8, 3.6), QPointF(5.8, 4.6));
        painter.setPen(Qt::NoPen);
        painter.setBrush(print);
        painter.drawRect(QRectF(0, 4.5, 7, 4.5));
    }
};

} // namespace

Editor::Editor(Program& p, ValueDisplay* display, QWidget* parent)
    : QWidget(parent), p_(p), hooks_(p, ParamTable::Tone) {
    setObjectName(QStringLiteral("Editor"));
    setWindowFlag(Qt::FramelessWindowHint);
    setFixedSize(EditorWidth, EditorHeight);
    // Qt no longer clears the background before painting, so paintEvent has to cover the whole
    // exposed area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The panel picture, the largest part of the first frame, is drawn
    // while the start-up goes on.
    prepareArtPixmap(QStringLiteral("editor_panel"), size(), devicePixelRatioF());
    installPanelAccessibility();

    new PictureBox(QStringLiteral("Pic_Knobwerk"), QStringLiteral("pic_knobwerk"),
                   {PicKnobwerkLeft, PicKnobwerkTop, PicKnobwerkWidth, PicKnobwerkHeight}, this);
    new PictureBox(QStringLiteral("Pic_MS"), QStringLiteral("pic_ms"),
                   {PicMsLeft, PicMsTop, PicMsWidth, PicMsHeight}, this);
    // This also finds dco1Range_, which the focus set-up further down dereferences.
    buildControls();

    toneName_ = new DisplayBox(QStringLiteral("Tone_Name"),
                               {ToneNameLeft, ToneNameTop, ToneNameWidth, ToneNameHeight}, this);
    // Ignored while a modal dialog is open, so a second dialog cannot be started from the name
    // box.
    toneName_->onActivate = [this] {
        if (p_.windows.OpenDialogName == ModalDialog::None && toneNameActivated)
            toneNameActivated();
    };
    toneName_->onFocusOut = [this] {
        Unhighlight_Focused(p_);
    };
    // Without a display these two hooks stay empty, which is why toggleLock tests them before
    // calling. The lambdas hold the bare pointer, so the display must live as long as controls can
    // be edited.
    if (display) {
        display->attachBox(toneName_);
        hooks_.showDisplayValue = [display](const std::string& text) {
            display->Show_Display_Value(toQString(text));
        };
        hooks_.restartDisplayTimer = [display] {
            display->restartTimer();
        };
    }

    timer1_.setObjectName(QStringLiteral("Timer1"));
    timer1_.setInterval(BlinkMilliseconds);
    connect(&timer1_, &QTimer::timeout, this, [this] { Highlight_Focused(p_); });

    // From here on a replaced tone or a new name calls back into this window; the destructor ends
    // that.
    p_.tone.addObserver(this);
    // The panel state may outlive this window, so both callbacks, which capture this, are reset in
    // the destructor.
    p_.panel->freeze.setBlinkRunning = [this](bool running) {
        if (running)
            timer1_.start();
        else
            timer1_.stop();
    };
    p_.panel->freeze.setEditorEnabled = [this](bool enabled) {
        // The editor's own window, so that it cannot be activated or raised
        // over an open dialog either.
        if (auto* window = qobject_cast<QMdiSubWindow*>(parentWidget()))
            window->setEnabled(enabled);
        else
            setEnabled(enabled);
    };

    // The window loads.
    p_.panel->BlinkPhase = 0;
    p_.panel->FocusedControl = dco1Range_;
    dco1Range_->setFocus(Qt::OtherFocusReason);
    timer1_.start();
    installToolTips(this, editorTips());

    // The controls' own pictures, which the first frame shows over the
    // panel, are drawn on a thread too.
    std::vector<std::pair<QString, QSize>> pictures;
    // The window is not shown yet, so isVisible would be false for every box. isVisibleTo(this)
    // asks whether a box would appear once the editor does, which leaves out explicitly hidden
    // ones.
    for (const PictureBox* box : findChildren<PictureBox*>())
        if (!box->picture().isEmpty() && box->isVisibleTo(this))
            pictures.emplace_back(box->picture(), box->size());
    prepareArtPixmaps(pictures, devicePixelRatioF());
}

Editor::~Editor() {
    timer1_.stop();
    p_.tone.removeObserver(this);
    p_.panel->freeze.setBlinkRunning = nullptr;
    p_.panel->freeze.setEditorEnabled = nullptr;
    // The children outlive the bindings: events during their teardown must
    // not reach the engine.
    controls_.unbind();
    // The name box is a child widget and is deleted only after this body, and losing focus then
    // would still call into the engine.
    toneName_->onActivate = nullptr;
    toneName_->onFocusOut = nullptr;
}

void Editor::buildControls() {
    for (const ControlRow& c : editorControls()) {
        // The key rule below captures the binding by reference and widgets are matched to it by
        // address, so controls_ must not move a binding once it is added.
        PanelBinding& b = controls_.add(p_, c, hooks_, announcer_, SliderPageStep, this);
        // With a keyRule set, panelKey hands over every key and does no switch handling of its
        // own.
        if (isToggle(b))
            b.keyRule = [this, &b](PanelKey key) {
                vcaModeKey(b, key);
            };
        if (c.parameter == ToneParam::DCO1_Range)
            dco1Range_ = dynamic_cast<PanelWidget*>(b.control);
        if (c.parameter.table == ParamTable::Tone && isSoundParam(c.parameter.number))
            addLockable(c, b);
    }
    // The buttons join the controls' focus stops in one list of tab number and widget, so that a
    // single chain runs through both.
    std::vector<std::pair<int, QWidget*>> stops = controls_.stops;
    for (const EditorButton& c : editorButtons())
        stops.emplace_back(c.tab, buildButton(c));
    chainFocusOrder(std::move(stops));
}

void Editor::addLockable(const ControlRow& c, PanelBinding& b) {
    // Beside the control where it sits for value 0, as built: right of a
    // slider's thumb at the bottom of its travel, of a switch in its lowest
    // position, of a knob's body, of an LED selector's first LED.
    std::vector<PanelWidget*> widgets;
    // A binding can have several widgets, such as the LEDs of a selector. All of them are
    // collected, so the lock can be toggled from, and shown on, each.
    for (PanelWidget* w : controls_.widgets)
        if (w->binding == &b)
            widgets.push_back(w);
    auto* control = dynamic_cast<PanelWidget*>(b.control);
    if (!control || widgets.empty())
        return;
    // QRect's right and bottom are the last pixels inside. A 16-pixel square at 100, 50 has right
    // 115 and bottom 65: the mark goes to x 117, leaving one pixel free, and to y 57, so both end
    // on row 65. For LeverRight it goes to x 91 and covers 91 to 97.
    const QRect r = control->geometry();
    // A switch with its labels on the right has the mark on its left.
    const int left =
        b.kind == ControlKind::LeverRight ? r.left() - 2 - LockMark::Width : r.right() + 2;
    auto* mark = new LockMark(toQString(controlName(c)) + QStringLiteral("_Lock"),
                              {left, r.bottom() + 1 - LockMark::Height}, this);
    const int number = c.parameter.number;
    for (PanelWidget* w : widgets)
        w->onLockToggle = [this, number] {
            toggleLock(number);
        };
    lockables_.push_back({number, mark, std::move(widgets)});
}

void Editor::toggleLock(int number) {
    // Numbers that are not sound parameters have no lock, and the test comes before the number is
    // used as a bit index.
    if (!isSoundParam(number))
        return;
    p_.settings.LockedControls.flip(size_t(number));
    showLocks();
    const bool locked = p_.settings.LockedControls.test(size_t(number));
    if (hooks_.showDisplayValue)
        hooks_.showDisplayValue(locked ? "LOCKED" : "UNLOCKED");
    if (hooks_.restartDisplayTimer)
        hooks_.restartDisplayTimer();
    // The event goes out after showLocks has given the widgets their new state, so a tool that
    // asks at once hears the new one.
    for (const Lockable& l : lockables_)
        if (l.number == number)
            for (PanelWidget* w : l.widgets) {
                QAccessibleEvent changed(w, QAccessible::DescriptionChanged);
                QAccessible::updateAccessibility(&changed);
            }
}

// Brings the marks and widgets in line with the settings and changes no setting, so it can be
// called again at any time.
void Editor::showLocks() {
    for (const Lockable& l : lockables_) {
        const bool locked = p_.settings.LockedControls.test(size_t(l.number));
        l.mark->setVisible(locked);
        for (PanelWidget* w : l.widgets)
            w->setLocked(locked);
    }
}

QWidget* Editor::lockMark(int number) const {
    for (const Lockable& l : lockables_)
        if (l.number == number)
            return l.mark;
    return nullptr;
}

PictureBox* Editor::buildButton(const EditorButton& c) {
    const QString name = toQString(c.name);
    PictureBox* box;
    if (c.keys) {
        box = new PictureBox(name, pictureName({Picture::Set::Buttons, buttons::KeysIdle}),
                             {c.left, c.top, geometry::KeysWidth, geometry::KeysHeight}, this);
        box->onPress = [this](Qt::MouseButton b) {
            emit keysPicPressed(b);
        };
        box->onRelease = [this](Qt::MouseButton b) {
            emit keysPicReleased(b);
        };
    } else {
        box = new PictureBox(name, pictureName({Picture::Set::ButtonUp3D}),
                             {c.left, c.top, geometry::Button3D, geometry::Button3D}, this);
        // The name picks the role: a button that is neither the keyboard picture nor ED_Seq_Start
        // is wired as the stop button.
        const bool start = c.name == "ED_Seq_Start";
        // The icon is a child of the button, so its place is relative to it: 3 + 16 + 3 fills the
        // 22 pixels of Button3D.
        auto* icon =
            new PictureBox(name + QStringLiteral("_Pic"),
                           start ? QStringLiteral("start_enabled") : QStringLiteral("stop_enabled"),
                           {3, 3, 16, 16}, box);
        // Without this the icon would take the clicks in the middle of the button and the box's
        // onPress would not run.
        icon->setAttribute(Qt::WA_TransparentForMouseEvents);
        if (start) {
            box->onPress = [this](Qt::MouseButton b) {
                emit seqStartPressed(b);
            };
            box->onRelease = [this](Qt::MouseButton b) {
                emit seqStartReleased(b);
            };
        } else {
            box->onPress = [this](Qt::MouseButton b) {
                emit seqStopPressed(b);
            };
            box->onRelease = [this](Qt::MouseButton b) {
                emit seqStopReleased(b);
            };
        }
    }
    // Accepts focus by click and by Tab; the buttons are stops in the focus chain.
    box->setFocusPolicy(Qt::StrongFocus);
    return box;
}

void Editor::vcaModeKey(PanelBinding& b, PanelKey key) {
    // The keys that flip it flip it exactly as a click, which sends; then
    // every key, flipping or not, sends the value as it now is.
    if (togglesSwitch(key))
        Toggle_Switch(p_, b);
    Send_Tone_Parameter(p_, paramNumber(ToneParam::VCA_Mode));
    p_.tone.markSaved(false);
}

void Editor::showToneName() {
    const std::string name = displayedToneName(p_);
    toneName_->setText(toneNameToQString(name));
}

void Editor::Refresh_Tone_Panel() {
    showToneName();
    // Placing only moves widgets and does not commit, so the tone is not changed. The
    // announcements come last, when the controls already show the new values.
    controls_.place(p_, p_.tone.ToneData());
    announcer_.announceChanges();
}

void Editor::showParameter(int number) {
    // The first NameLength parameters are the bytes of the name and have no control of their own,
    // so the whole name is shown again.
    if (number < NameLength)
        showToneName();
    else
        controls_.placeParameter(p_, p_.tone.ToneData(), number);
    announcer_.announceChanges();
}

void Editor::windowActivated() {
    // Phase 0 makes the next timer tick show phase 1, the highlighted picture. The control focused
    // before got its normal picture back when the window was deactivated.
    p_.panel->BlinkPhase = 0;
    p_.panel->FocusedControl = dco1Range_;
}

void Editor::windowDeactivated() {
    Unhighlight_Focused(p_);
}

bool Editor::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate)
        windowActivated();
    else if (event->type() == QEvent::WindowDeactivate)
        windowDeactivated();
    // The base class still needs both activation events, so they are passed on and not consumed.
    return QWidget::event(event);
}

void Editor::paintEvent(QPaintEvent* event) {
    // The panel's colour under the artwork.
    paintPanelPicture(this, event->rect(), QStringLiteral("editor_panel"),
                      QColor(0x2a, 0x2b, 0x2e));
}

} // namespace kw
