#include "panel/editor.h"

#include <QMdiSubWindow>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <utility>

#include "art/artwork.h"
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

} // namespace

Editor::Editor(Program& p, ValueDisplay* display, QWidget* parent)
    : QWidget(parent), p_(p), hooks_(p, ParamTable::Tone) {
    setObjectName(QStringLiteral("Editor"));
    setWindowFlag(Qt::FramelessWindowHint);
    setFixedSize(EditorWidth, EditorHeight);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The panel picture, the largest part of the first frame, is drawn
    // while the start-up goes on.
    prepareArtPixmap(QStringLiteral("editor_panel"), size(), devicePixelRatioF());
    installPanelAccessibility();

    new PictureBox(QStringLiteral("Pic_Knobwerk"), QStringLiteral("pic_knobwerk"),
                   {PicKnobwerkLeft, PicKnobwerkTop, PicKnobwerkWidth, PicKnobwerkHeight}, this);
    new PictureBox(QStringLiteral("Pic_MS"), QStringLiteral("pic_ms"),
                   {PicMsLeft, PicMsTop, PicMsWidth, PicMsHeight}, this);
    buildControls();

    toneName_ = new DisplayBox(QStringLiteral("Tone_Name"),
                               {ToneNameLeft, ToneNameTop, ToneNameWidth, ToneNameHeight}, this);
    toneName_->onActivate = [this] {
        if (p_.windows.OpenDialogName == ModalDialog::None && toneNameActivated)
            toneNameActivated();
    };
    toneName_->onFocusOut = [this] {
        Unhighlight_Focused(p_);
    };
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

    p_.tone.addObserver(this);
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
}

Editor::~Editor() {
    timer1_.stop();
    p_.tone.removeObserver(this);
    p_.panel->freeze.setBlinkRunning = nullptr;
    p_.panel->freeze.setEditorEnabled = nullptr;
    // The children outlive the bindings: events during their teardown must
    // not reach the engine.
    controls_.unbind();
    toneName_->onActivate = nullptr;
    toneName_->onFocusOut = nullptr;
}

void Editor::buildControls() {
    for (const ControlRow& c : editorControls()) {
        PanelBinding& b = controls_.add(p_, c, hooks_, announcer_, SliderPageStep, this);
        if (isToggle(b))
            b.keyRule = [this, &b](PanelKey key) {
                vcaModeKey(b, key);
            };
        if (c.parameter == ToneParam::DCO1_Range)
            dco1Range_ = dynamic_cast<PanelWidget*>(b.control);
    }
    std::vector<std::pair<int, QWidget*>> stops = controls_.stops;
    for (const EditorButton& c : editorButtons())
        stops.emplace_back(c.tab, buildButton(c));
    chainFocusOrder(std::move(stops));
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
        const bool start = c.name == "ED_Seq_Start";
        auto* icon =
            new PictureBox(name + QStringLiteral("_Pic"),
                           start ? QStringLiteral("start_enabled") : QStringLiteral("stop_enabled"),
                           {3, 3, 16, 16}, box);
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
    controls_.place(p_, p_.tone.ToneData());
    announcer_.announceChanges();
}

void Editor::windowActivated() {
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
    return QWidget::event(event);
}

void Editor::paintEvent(QPaintEvent* event) {
    // The panel's colour under the artwork.
    paintPanelPicture(this, event->rect(), QStringLiteral("editor_panel"),
                      QColor(0x2a, 0x2b, 0x2e));
}

} // namespace kw
