/*
 * Turns rows of a control table into widgets that share one PanelBinding per row, and keeps what a
 * window has built. The binding is allocated first and the widgets get a raw pointer to it.
 * PanelControls::add then announces the widgets and takes the binding over. Qt parents own the
 * widgets while the bindings belong to PanelControls, so unbind must cut the raw pointers before
 * the bindings go if the widgets live longer.
 */
#include "panel/panel_builder.h"

#include <QWidget>
#include <algorithm>

#include "core/program.h"
#include "panel/control_geometry.h"
#include "panel/qt_text.h"
#include "panel/widgets.h"

namespace kw {

// The order of the tests matters: a slider first, then whatever has positions, then an LED
// selector. Everything left over is built as a knob.
BuiltControl buildControl(Program& p, const ControlRow& c, PanelHooks* hooks, int pageStep,
                          QWidget* parent) {
    BuiltControl built;
    const QString name = toQString(controlName(c));
    const ControlKind kind = controlKind(c);
    const int positions = controlPositions(c);
    auto b = std::make_unique<PanelBinding>();
    b->kind = kind;
    b->name = controlName(c);
    b->parameter = c.parameter.number;
    b->hooks = hooks;
    PanelWidget* w = nullptr;
    if (kind == ControlKind::Slider) {
        b->bottom = static_cast<int16_t>(c.y);
        b->pageStep = static_cast<uint8_t>(pageStep);
        w = new PanelWidget(p, name, kind, {c.left, c.y, geometry::Thumb, geometry::Thumb},
                            {Picture::Set::Buttons, buttons::SliderThumb}, c.help, parent);
    } else if (positions > 0) {
        b->top = static_cast<int16_t>(c.y);
        b->positions = positions;
        b->keyMaximum = positions == 3 ? 64 : 127;
        // c.y is the topmost position of a switch, but value 0 is the lowest: with three positions
        // the widget starts at c.y + 2 * LeverStep.
        const int lowest = c.y + (positions - 1) * geometry::LeverStep;
        const int picture =
            kind == ControlKind::LeverLeft ? buttons::SwitchLeft : buttons::SwitchRight;
        w = new PanelWidget(p, name, kind, {c.left, lowest, geometry::Thumb, geometry::Thumb},
                            {Picture::Set::Buttons, picture}, c.help, parent);
    } else if (kind == ControlKind::Led) {
        const ParamInfo& info = controlParam(c);
        // With a negative step LED 0 is the lowest and the others stack upwards from it.
        b->leds.firstOnTop = c.ledStep > 0;
        for (int i = 0; i < controlLeds(c); ++i) {
            auto* led = new PanelWidget(p, name + QStringLiteral("_%1").arg(i), kind,
                                        {c.left, c.y + c.ledStep * i, geometry::Led, geometry::Led},
                                        {Picture::Set::Led, i == 0 ? 1 : 0}, c.help, parent);
            led->binding = b.get();
            // Only LED 0 is a stop of the focus order; the selector moves on
            // from any of its LEDs itself.
            if (i > 0)
                led->setFocusPolicy(Qt::ClickFocus);
            b->leds.leds.push_back(led);
            // Entry i of `values` is the parameter code that LED i stands for, so both lists must
            // grow together.
            b->leds.values.push_back(info.codes[size_t(i)]);
            built.widgets.push_back(led);
        }
        // Needs at least one LED in the row; front() of an empty vector is undefined.
        w = built.widgets.front();
    } else {
        b->degreesPerUnit = isFineKnob(*b) ? 3 : 12;
        w = new PanelWidget(p, name, kind, {c.left, c.y, geometry::KnobWidth, geometry::KnobHeight},
                            {Picture::Set::Buttons, buttons::KnobBody}, c.help, parent);
        // The handle is a child of the knob's body: its position is relative to the body, and it
        // is deleted with it.
        auto* handle = new PanelWidget(p, name + QStringLiteral("_Knopf"), kind,
                                       {geometry::HandleAtLoadLeft, geometry::HandleAtLoadTop,
                                        geometry::Handle, geometry::Handle},
                                       {Picture::Set::Buttons, buttons::KnobHandle}, 0, w);
        handle->binding = b.get();
        b->handle = handle;
        if (c.handleTab >= 0)
            built.stops.emplace_back(c.handleTab, handle);
        else
            handle->setFocusPolicy(Qt::ClickFocus);
    }
    // LEDs were bound and listed in their own loop. For the other kinds the control goes to the
    // front, ahead of a knob's handle.
    if (kind != ControlKind::Led) {
        w->binding = b.get();
        b->control = w;
        built.widgets.insert(built.widgets.begin(), w);
        if (b->handle)
            built.widgets.push_back(static_cast<PanelWidget*>(b->handle));
    }
    built.stops.emplace_back(c.tab, w);
    built.widget = w;
    built.binding = std::move(b);
    return built;
}

void chainFocusOrder(std::vector<std::pair<int, QWidget*>> stops) {
    // Stable, so stops with equal places keep the order they were added in: places 3, 1, 3 become
    // 1, 3, 3 with the earlier 3 first. A knob's handle is added before its body.
    std::stable_sort(stops.begin(), stops.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 1; i < stops.size(); ++i)
        QWidget::setTabOrder(stops[i - 1].second, stops[i].second);
}

PanelBinding& PanelControls::add(Program& p, const ControlRow& c, PanelHooks& hooks,
                                 ControlAnnouncer& announcer, int pageStep, QWidget* parent) {
    BuiltControl built = buildControl(p, c, &hooks, pageStep, parent);
    for (PanelWidget* w : built.widgets) {
        // Reads the parameter from the binding, so this loop has to run before the binding is
        // moved away below.
        announcer.watch(built.binding->parameter, w);
        widgets.push_back(w);
    }
    stops.insert(stops.end(), built.stops.begin(), built.stops.end());
    bindings.push_back(std::move(built.binding));
    // The reference stays good when later rows are added: the vector may move its unique_ptrs, but
    // not the bindings they point to.
    return *bindings.back();
}

void PanelControls::place(Program& p, std::span<const uint8_t> values) {
    placeParameter(p, values, -1);
}

// A negative `number` selects every control. `values` is indexed without a check, so it must reach
// the highest parameter number in the table.
void PanelControls::placeParameter(Program& p, std::span<const uint8_t> values, int number) {
    for (const auto& b : bindings) {
        if (number >= 0 && b->parameter != number)
            continue;
        // A knob's handle moves where it is, never hidden: a hidden handle
        // would hand the keyboard focus on to the next control.
        placeControl(*b, values[b->parameter]);
        // If the blink sits on one of this selector's LEDs, it moves to the selector's focus
        // target after the new value is placed. A blink on another control is left alone.
        const auto& leds = b->leds.leds;
        if (isLed(*b) && std::find(leds.begin(), leds.end(), p.panel->FocusedControl) != leds.end())
            p.panel->FocusedControl = focusTarget(*b);
    }
}

void PanelControls::unbind() {
    for (PanelWidget* w : widgets)
        w->binding = nullptr;
}

} // namespace kw
