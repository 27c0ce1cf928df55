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
#include "panel/display.h"
#include "panel/qt_text.h"
#include "panel/widgets.h"

namespace kw {

namespace {

constexpr int BlinkMilliseconds = 250;
constexpr int VcaModeParam = 58;
constexpr int Dco1RangeParam = 11;
// Where a knob handle sits when the window loads.
constexpr QPoint HandleAtLoad{12, 6};

} // namespace

Editor::Editor(Program& p, ValueDisplay* display, QWidget* parent)
    : QWidget(parent), p_(p), hooks_(p) {
    setObjectName(QStringLiteral("Editor"));
    setWindowFlag(Qt::FramelessWindowHint);
    setFixedSize(EditorWidth, EditorHeight);
    setAttribute(Qt::WA_OpaquePaintEvent);
    installPanelAccessibility();

    new PictureBox(QStringLiteral("Pic_Knobwerk"), QStringLiteral("pic_knobwerk"),
                   {PicKnobwerkLeft, PicKnobwerkTop, PicKnobwerkWidth, PicKnobwerkHeight}, this);
    new PictureBox(QStringLiteral("Pic_MS"), QStringLiteral("pic_ms"),
                   {PicMsLeft, PicMsTop, PicMsWidth, PicMsHeight}, this);
    buildControls();

    toneName_ = new DisplayBox(QStringLiteral("Tone_Name"),
                               {ToneNameLeft, ToneNameTop, ToneNameWidth, ToneNameHeight}, this);
    toneName_->onActivate = [this] {
        if (p_.panel.OpenDialogName == ModalDialog::None && toneNameActivated)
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
    p_.hooks.setBlinkRunning = [this](bool running) {
        if (running)
            timer1_.start();
        else
            timer1_.stop();
    };
    p_.hooks.setEditorEnabled = [this](bool enabled) {
        // The editor's own window, so that it cannot be activated or raised
        // over an open dialog either.
        if (auto* window = qobject_cast<QMdiSubWindow*>(parentWidget()))
            window->setEnabled(enabled);
        else
            setEnabled(enabled);
    };

    // The window loads.
    p_.panel.BlinkPhase = 0;
    p_.panel.FocusedControl = dco1Range_;
    dco1Range_->setFocus(Qt::OtherFocusReason);
    timer1_.start();
}

Editor::~Editor() {
    timer1_.stop();
    p_.tone.removeObserver(this);
    p_.hooks.setBlinkRunning = nullptr;
    p_.hooks.setEditorEnabled = nullptr;
    // The children outlive the bindings: events during their teardown must
    // not reach the engine.
    for (PanelWidget* c : controls_)
        c->binding = nullptr;
    toneName_->onActivate = nullptr;
    toneName_->onFocusOut = nullptr;
}

void Editor::buildControls() {
    std::vector<std::pair<int, QWidget*>> tabOrder;
    for (const EditorControl& c : editorControls()) {
        const QString name = toQString(controlName(c));
        const ControlKind kind = controlKind(c);
        const int positions = controlPositions(c);
        auto b = std::make_unique<PanelBinding>();
        b->kind = kind;
        b->parameter = static_cast<uint8_t>(c.parameter);
        b->hooks = &announcing_;
        PanelWidget* w = nullptr;
        if (kind == ControlKind::Slider) {
            b->bottom = static_cast<int16_t>(c.y);
            b->pageStep = SliderPageStep;
            w = new PanelWidget(p_, name, kind, {c.left, c.y, 16, 16},
                                {Picture::Set::Buttons, buttons::SliderThumb}, c.help, this);
        } else if (positions > 0) {
            b->top = static_cast<int16_t>(c.y);
            b->positions = positions;
            b->keyMaximum = positions == 3 ? 64 : 127;
            const int lowest = c.y + (positions - 1) * 10;
            const int picture =
                kind == ControlKind::LeverLeft ? buttons::SwitchLeft : buttons::SwitchRight;
            w = new PanelWidget(p_, name, kind, {c.left, lowest, 16, 16},
                                {Picture::Set::Buttons, picture}, c.help, this);
            if (isToggle(*b)) {
                PanelBinding* raw = b.get();
                b->keyRule = [this, raw](PanelKey key) {
                    vcaModeKey(*raw, key);
                };
            }
        } else {
            b->degreesPerUnit = isFineKnob(*b) ? 3 : 12;
            w = new PanelWidget(p_, name, kind, {c.left, c.y, 28, 26},
                                {Picture::Set::Buttons, buttons::KnobBody}, c.help, this);
            auto* handle = new PanelWidget(p_, name + QStringLiteral("_Knopf"), kind,
                                           {HandleAtLoad, QSize(4, 4)},
                                           {Picture::Set::Buttons, buttons::KnobHandle}, 0, w);
            handle->binding = b.get();
            b->handle = handle;
            controls_.push_back(handle);
            tabOrder.emplace_back(c.handleTab, handle);
        }
        w->binding = b.get();
        b->control = w;
        announcing_.watch(b->parameter, w);
        if (auto* handle = dynamic_cast<PanelWidget*>(b->handle))
            announcing_.watch(b->parameter, handle);
        controls_.push_back(w);
        tabOrder.emplace_back(c.tab, w);
        if (c.parameter == Dco1RangeParam)
            dco1Range_ = w;
        bindings_.push_back(std::move(b));
    }
    for (const EditorButton& c : editorButtons())
        tabOrder.emplace_back(c.tab, buildButton(c));
    std::stable_sort(tabOrder.begin(), tabOrder.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 1; i < tabOrder.size(); ++i)
        QWidget::setTabOrder(tabOrder[i - 1].second, tabOrder[i].second);
}

PictureBox* Editor::buildButton(const EditorButton& c) {
    const QString name = toQString(c.name);
    PictureBox* box;
    if (c.keys) {
        box = new PictureBox(name, pictureName({Picture::Set::Buttons, buttons::KeysIdle}),
                             {c.left, c.top, 43, 22}, this);
        box->onPress = [this](Qt::MouseButton b) {
            emit keysPicPressed(b);
        };
        box->onRelease = [this](Qt::MouseButton b) {
            emit keysPicReleased(b);
        };
    } else {
        box = new PictureBox(name, pictureName({Picture::Set::ButtonUp3D}), {c.left, c.top, 22, 22},
                             this);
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
    Send_Tone_Parameter(p_, VcaModeParam);
    p_.tone.markSaved(false);
}

void Editor::showToneName() {
    const std::string name = p_.tone.ToneNameText();
    toneName_->setText(toneNameToQString(name));
}

void Editor::Refresh_Tone_Panel() {
    showToneName();
    for (const auto& b : bindings_) {
        const int v = p_.tone.ToneData()[b->parameter];
        // A knob's handle moves where it is, never hidden: a hidden handle
        // would hand the keyboard focus on to the next control.
        placeControl(*b, v);
    }
    announcing_.announceChanges();
}

void Editor::windowActivated() {
    p_.panel.BlinkPhase = 0;
    p_.panel.FocusedControl = dco1Range_;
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
    QPainter painter(this);
    const QRect r = event->rect();
    painter.fillRect(r, QColor(0x2a, 0x2b, 0x2e)); // the panel's colour under the artwork
    const qreal dpr = devicePixelRatioF();
    const QPixmap panel = artPixmap(QStringLiteral("editor_panel"), size(), dpr);
    painter.drawPixmap(QRectF(r), panel,
                       QRectF(QPointF(r.topLeft()) * dpr, QSizeF(r.size()) * dpr));
}

} // namespace kw
