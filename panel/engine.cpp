/*
 * Turns keys, mouse moves and focus changes on the panel controls into parameter bytes, and places
 * the widgets to match. The functions whose names begin with panel take the events and choose a
 * handler by the binding's kind and number of positions. Handlers read the value through the
 * binding's hooks, work out a new one, and commit it. Sliders and switches are placed from the
 * value read back after storing, knob handles from the units just computed. placeControl also
 * serves to show a value without committing it. PanelState carries the focused control, the blink
 * phase and the last drag positions from one event to the next.
 */
#include "panel/engine.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "core/numbers.h"
#include "core/params.h"
#include "core/program.h"
#include "core/tone.h"
#include "panel/control_geometry.h"

namespace kw {

PanelControl::~PanelControl() {
    // The panel state keeps pointers to controls, FocusedControl among them, so a control that
    // belongs to an engine reports its end.
    if (engine)
        engine->forget(this);
}

namespace {

int clampValue(double v) {
    // Clamping before the cast keeps a far drag from overflowing the int. The cast then drops any
    // fraction.
    return static_cast<int>(std::clamp(v, 0.0, 127.0));
}

int16_t toInt16(int v) {
    // Saturates where a plain cast would wrap: 40000 becomes 32767, not -25536.
    return static_cast<int16_t>(std::clamp<int>(v, std::numeric_limits<int16_t>::min(),
                                                std::numeric_limits<int16_t>::max()));
}

uint8_t valueOf(PanelBinding& b) {
    // A control without hooks reads as 0, and its commits do nothing.
    return b.hooks ? b.hooks->Value(b.parameter) : 0;
}

void commit(PanelBinding& b, int v) {
    // The cast keeps only the low eight bits, so 256 would become 0: callers bring the value into
    // range first.
    if (b.hooks)
        b.hooks->Commit(b.parameter, static_cast<uint8_t>(v));
}

bool isKnobKind(ControlKind kind) {
    switch (kind) {
    case ControlKind::Knob1:
    case ControlKind::Knob2:
    case ControlKind::KnobH:
    case ControlKind::FineKnob:
    case ControlKind::PatchFineKnob:
        return true;
    default:
        return false;
    }
}

bool isLeverKind(ControlKind kind) {
    return kind == ControlKind::LeverLeft || kind == ControlKind::LeverRight;
}

// The normal picture of a focused control's kind, or no picture (-1).
int normalPicture(ControlKind kind) {
    // The highlighted picture of each kind must follow its normal one directly, because the blink
    // adds the phase, 0 or 1, to this number.
    if (kind == ControlKind::LeverLeft)
        return buttons::SwitchLeft;
    if (kind == ControlKind::LeverRight)
        return buttons::SwitchRight;
    if (kind == ControlKind::Slider)
        return buttons::SliderThumb;
    if (isKnobKind(kind))
        return buttons::KnobHandle;
    return -1;
}

void showLedSelection(PanelBinding& b) {
    // Every LED is set, not just the changed one, so at most one is lit whatever the blink left
    // behind.
    for (size_t i = 0; i < b.leds.leds.size(); ++i)
        b.leds.leds[i]->showPicture(
            {Picture::Set::Led, static_cast<int>(i) == b.leds.selection ? 1 : 0});
}

int ledIndex(const PanelBinding& b, const PanelControl& led) {
    auto it = std::find(b.leds.leds.begin(), b.leds.leds.end(), &led);
    // The -1 for an unknown LED is turned away by Select_Led's range check.
    return it == b.leds.leds.end() ? -1 : static_cast<int>(it - b.leds.leds.begin());
}

} // namespace

std::string_view controlTag(ControlKind kind) {
    switch (kind) {
    case ControlKind::Slider:
        return "bm";
    case ControlKind::LeverLeft:
        return "bl";
    case ControlKind::LeverRight:
        return "br";
    case ControlKind::Knob1:
        return "kn1";
    case ControlKind::Knob2:
        return "kn2";
    case ControlKind::KnobH:
        return "knh";
    case ControlKind::FineKnob:
        return "kn2f";
    case ControlKind::PatchFineKnob:
        return "kn2fp";
    case ControlKind::Led:
        return "led";
    case ControlKind::None:
        break;
    }
    return {};
}

namespace {
int roundToInt(double v) {
    return static_cast<int>(roundHalfEven(v));
}

// The switch kind of a lever or toggle with this many positions.
Kind switchKind(int positions) {
    // Any count other than 2 or 3 is treated as four positions.
    return positions == 2 ? Kind::Switch2 : positions == 3 ? Kind::Switch3 : Kind::Switch4;
}
} // namespace

int sliderTop(int bottom, int value) {
    // A byte above the scale (only files carry one) stays on the track.
    return bottom - (std::clamp(value, 0, 127) * geometry::SliderTravel) / 127;
}

int switchTop(int top, int positions, int value, int current) {
    const int position = switchPosition(switchKind(positions), value); // 0 is the lowest
    // A value without a position leaves the cap where it is.
    if (position < 0)
        return current;
    // Tops grow downwards, so the lowest position gets the largest one. With three positions and
    // top 100, positions 0, 1 and 2 lie at 120, 110 and 100.
    return top + (positions - 1 - position) * geometry::LeverStep;
}

HandlePosition knobHandlePosition(double units, int degreesPerUnit, int centreLeft, int centreTop) {
    const double pi = 4.0 * std::atan(1.0);
    // The added 90 degrees put 0 units at the top of the circle: with centre 12, 10 and radius 5
    // the handle is at 12, 5. Positive units turn it clockwise, so a quarter turn on it is at 17,
    // 10.
    const double a = (units * degreesPerUnit + 90.0) * pi / 180.0;
    const double radius = geometry::HandleRadius;
    return {centreLeft - roundToInt(radius * std::cos(a)),
            centreTop - roundToInt(radius * std::sin(a))};
}

bool isSlider(const PanelBinding& b) {
    return b.kind == ControlKind::Slider;
}
bool isToggle(const PanelBinding& b) {
    // Toggles and levers share the two lever kinds; only the number of positions tells them apart.
    return isLeverKind(b.kind) && b.positions == 2;
}
bool isLever(const PanelBinding& b) {
    return isLeverKind(b.kind) && b.positions != 2;
}
bool isCoarseKnob(const PanelBinding& b) {
    return b.kind == ControlKind::Knob1 || b.kind == ControlKind::Knob2 ||
           b.kind == ControlKind::KnobH;
}
bool isFineKnob(const PanelBinding& b) {
    return b.kind == ControlKind::FineKnob || b.kind == ControlKind::PatchFineKnob;
}
bool isKnob(const PanelBinding& b) {
    return isKnobKind(b.kind);
}
bool isLed(const PanelBinding& b) {
    return b.kind == ControlKind::Led;
}

PanelControl* focusTarget(PanelBinding& b) {
    if (isLed(b)) {
        const auto& leds = b.leds.leds;
        // A selector takes focus at its selected LED. An invalid selection falls back to the first
        // LED, and an empty selector gives null, which callers must expect.
        if (b.leds.selection >= 0 && b.leds.selection < static_cast<int>(leds.size()))
            return leds[b.leds.selection];
        return leds.empty() ? nullptr : leds.front();
    }
    return b.control;
}

namespace {

// What the keys do to a control's value: Up and Down (and the keypad's + and
// -; Right and Left too where `sideways`) step by `step`, Page Up and Page
// Down by `page`, Home and End go to `high` and `low`, 0 to `zero` where the
// control has one. The result stays within low..high.
struct KeyScale {
    int step, page, low, high;
    bool sideways = false;
    std::optional<int> zero;
};

// The value after `key`, or nullopt for a key the control does not use.
std::optional<int> keyValue(int v, PanelKey key, const KeyScale& s) {
    switch (key) {
    case PanelKey::PageUp:
        return std::clamp(v + s.page, s.low, s.high);
    case PanelKey::PageDown:
        return std::clamp(v - s.page, s.low, s.high);
    case PanelKey::Home:
        return s.high;
    case PanelKey::End:
        return s.low;
    case PanelKey::Right:
        if (!s.sideways)
            return std::nullopt;
        // Where sideways keys count, Right does just what Up does, and Left below what Down does.
        [[fallthrough]];
    case PanelKey::Up:
    case PanelKey::KeypadPlus:
        return std::clamp(v + s.step, s.low, s.high);
    case PanelKey::Left:
        if (!s.sideways)
            return std::nullopt;
        [[fallthrough]];
    case PanelKey::Down:
    case PanelKey::KeypadMinus:
        return std::clamp(v - s.step, s.low, s.high);
    case PanelKey::Zero:
        // Empty for a control without a zero, so the key then counts as unused.
        return s.zero;
    default:
        return std::nullopt;
    }
}

} // namespace

void Slider_Key(Program&, PanelBinding& b, PanelKey key) {
    // An unused key commits nothing, but the thumb is still placed from the stored value.
    if (const auto v = keyValue(valueOf(b), key, {1, b.pageStep, 0, 127, false, std::nullopt}))
        commit(b, *v);
    Place_Slider(b);
}

void Slider_Drag(Program&, PanelBinding& b, double y) {
    // y counts downwards, so moving up raises the value: from 64, a y of -2.5 gives 66.5 and floor
    // makes it 66, while 2.5 gives 61. The commit comes first because Place_Slider reads the value
    // back.
    commit(b, clampValue(std::floor(valueOf(b) - y)));
    Place_Slider(b);
}

void Place_Slider(PanelBinding& b) {
    placeControl(b, valueOf(b));
}

void Switch_Key(Program&, PanelBinding& b, PanelKey key) {
    // A position up or down is 32; a three-position switch's keys stop at
    // its middle band's value.
    if (const auto v = keyValue(valueOf(b), key, {32, 32, 0, 127, false, std::nullopt}))
        commit(b, std::min<int>(*v, b.keyMaximum));
    // Placed after the commit, since the position comes from the stored value.
    Place_Switch(b);
}

void Switch_Drag(Program& p, PanelBinding& b, double y) {
    const int v = std::clamp(roundToInt(valueOf(b) - y), 0, 127);
    // Each step is stored, but sending is decided separately below, so a drag does not send every
    // value it passes.
    if (b.hooks)
        b.hooks->Store(b.parameter, static_cast<uint8_t>(v));
    Place_Switch(b);
    PanelState& e = *p.panel;
    // Sends only when this step moved more than 4 from the previous one on the same switch: 30 to
    // 40 sends, 30 to 33 does not. The remembered value is renewed at every step, so a slow drag
    // may send nothing until panelMouseRelease.
    if (std::abs(e.LastSwitchValue - v) > 4 && e.LastSwitchParam == b.parameter && b.hooks) {
        b.hooks->Send(b.parameter);
        if (e.DragSwitchParam == b.parameter)
            e.DragSwitchSent = toInt16(v);
    }
    e.LastSwitchValue = toInt16(v);
    e.LastSwitchParam = b.parameter;
}

void Place_Switch(PanelBinding& b) {
    placeControl(b, valueOf(b));
}

bool togglesSwitch(PanelKey key) {
    switch (key) {
    case PanelKey::PageUp:
    case PanelKey::PageDown:
    case PanelKey::Home:
    case PanelKey::End:
    case PanelKey::Up:
    case PanelKey::Down:
    case PanelKey::KeypadPlus:
    case PanelKey::KeypadMinus:
        return true;
    default:
        return false;
    }
}

void Toggle_Switch(Program&, PanelBinding& b) {
    int v = valueOf(b);
    // The halves swap by 64 and the offset inside them stays: 0 becomes 64, 100 becomes 36, and a
    // second toggle restores the byte. The cap moves by one step relative to where it is, so it
    // must already stand at the position of the old value.
    if (v <= 63) {
        b.control->setTop(b.control->top() - geometry::LeverStep);
        v += 64;
    } else if (v <= 127) {
        b.control->setTop(b.control->top() + geometry::LeverStep);
        v -= 64;
    }
    if (b.hooks) {
        b.hooks->Store(b.parameter, static_cast<uint8_t>(v));
        b.hooks->Send(b.parameter);
    }
}

namespace {

// A knob's scale: semitones for coarse knobs, bytes for fine knobs.
const KeyScale CoarseScale{1, 6, -12, 12, true, 0};
const KeyScale FineScale{1, 10, 0, 127, true, 63};

// The value on the scale after a key; a key the knob does not use leaves it.
int knobKeyValue(int v, PanelKey key, const KeyScale& scale) {
    // The second clamp matters for an unused key, where the old value comes through unclamped: a
    // fine value of 200 becomes 127.
    return std::clamp(keyValue(v, key, scale).value_or(v), scale.low, scale.high);
}

// How far a knob drag moved since the previous step, in the drag's units;
// the position becomes LastDragX.
int dragStep(PanelState& e, int position) {
    // Positions 3 and then 5 give steps of 3 and 2. Unhighlight_Focused sets LastDragX back to 0,
    // so a drag after a change of focus does not start from another knob's position. Callers pass
    // a position already limited to 16 bits.
    const int step = position - e.LastDragX;
    e.LastDragX = static_cast<int16_t>(position);
    return step;
}

} // namespace

void Coarse_Knob_Key(Program& p, PanelBinding& b, PanelKey key) {
    // The arithmetic is in semitones, not bytes, so one key press is one semitone whatever byte
    // range that covers. An unused key still commits the value, converted to semitones and back.
    const int s = knobKeyValue(Tune_To_Semitones(valueOf(b)), key, CoarseScale);
    Place_Knob_Handle(p, b, s);
    commit(b, Semitones_To_Tune(s));
}

void Coarse_Knob_Drag(Program& p, PanelBinding& b, double x) {
    // Four pixels make one semitone. Halves round to the even number: x 10 is 2.5 and gives 2, x
    // 14 is 3.5 and gives 4.
    const int q = toInt16(roundToInt(x / 4.0)); // quarter pixels
    const int s = std::clamp(Tune_To_Semitones(valueOf(b)) + dragStep(*p.panel, q), -12, 12);
    Place_Knob_Handle(p, b, s);
    commit(b, Semitones_To_Tune(s));
}

void Fine_Knob_Key(Program& p, PanelBinding& b, PanelKey key) {
    const int v = knobKeyValue(valueOf(b), key, FineScale);
    Place_Knob_Handle(p, b, Fine_To_Cents(v));
    commit(b, v);
}

void Fine_Knob_Drag(Program& p, PanelBinding& b, double x) {
    const int xi = toInt16(roundToInt(x));
    // Here one pixel is one unit of the byte, and the sum is clamped so that it cannot leave the 0
    // to 127 scale.
    const int v = std::clamp(valueOf(b) + dragStep(*p.panel, xi), 0, 127);
    Place_Knob_Handle(p, b, Fine_To_Cents(v));
    commit(b, v);
}

namespace {

void placeHandle(PanelBinding& b, double units) {
    if (!b.handle)
        return;
    const HandlePosition pos =
        knobHandlePosition(units, b.degreesPerUnit, b.centreLeft, b.centreTop);
    b.handle->setLeft(pos.left);
    b.handle->setTop(pos.top);
}

} // namespace

void Place_Knob_Handle(Program& p, PanelBinding& b, double units) {
    const PanelControl* focused = p.panel->FocusedControl;
    // During an edit a handle moves only while some knob has the panel focus. placeControl goes
    // straight to placeHandle, so a refresh moves handles whatever is focused.
    if (!focused || !isKnobKind(focused->kind))
        return;
    placeHandle(b, units);
}

void placeControl(PanelBinding& b, int value) {
    if (isSlider(b))
        b.control->setTop(sliderTop(b.bottom, value));
    else if (isLever(b) || isToggle(b))
        b.control->setTop(switchTop(b.top, b.positions, value, b.control->top()));
    else if (isFineKnob(b))
        placeHandle(b, Fine_To_Cents(value));
    else if (isCoarseKnob(b))
        placeHandle(b, Tune_To_Semitones(value));
    else if (isLed(b)) {
        // The LED of the value, LED 0 for a value no LED has.
        const auto& values = b.leds.values;
        const auto lit = std::find(values.begin(), values.end(), value);
        // Only the display falls back to LED 0; the stored value is left as it is.
        b.leds.selection = lit == values.end() ? 0 : static_cast<int>(lit - values.begin());
        showLedSelection(b);
    }
}

void Select_Led(Program& p, PanelBinding& b, int index) {
    if (index < 0 || index >= static_cast<int>(b.leds.leds.size()))
        return;
    // This must come before FocusedControl changes, because it restores the picture of the control
    // that was blinking; afterwards it would reach the new LED instead.
    Unhighlight_Focused(p);
    p.panel->FocusedControl = b.leds.leds[index];
    b.leds.selection = index;
    showLedSelection(b);
    // An LED without a value can be selected but commits nothing.
    if (index < static_cast<int>(b.leds.values.size()))
        commit(b, b.leds.values[index]);
}

void Led_Key(Program& p, PanelBinding& b, PanelKey key) {
    const int last = static_cast<int>(b.leds.leds.size()) - 1;
    // With LED 0 on top, up is -1: from selection 1, Up goes to 0 and Down to 1 - (-1) = 2. The
    // clamp stops at the ends without wrapping round.
    const int up = b.leds.firstOnTop ? -1 : 1; // index step of one LED up on the screen
    switch (key) {
    case PanelKey::Up:
    case PanelKey::PageUp:
        Select_Led(p, b, std::clamp(b.leds.selection + up, 0, last));
        break;
    case PanelKey::Down:
    case PanelKey::PageDown:
        Select_Led(p, b, std::clamp(b.leds.selection - up, 0, last));
        break;
    case PanelKey::Tab:
    case PanelKey::BackTab: {
        Unhighlight_Focused(p);
        // Tab leaves the whole selector instead of going to its next LED. At an end of the chain,
        // with no neighbour, the focus stays where it is.
        PanelBinding* to = key == PanelKey::Tab ? b.leds.next : b.leds.previous;
        if (PanelControl* target = to ? focusTarget(*to) : nullptr)
            target->takeFocus();
        break;
    }
    default:
        break;
    }
}

void Highlight_Focused(Program& p) {
    PanelState& e = *p.panel;
    // The phase alternates between 0 and 1, and goes on doing so while nothing is focused.
    e.BlinkPhase = e.BlinkPhase + 1 > 1 ? 0 : e.BlinkPhase + 1;
    PanelControl* c = e.FocusedControl;
    if (!c)
        return;
    if (c->kind == ControlKind::Led) {
        c->showPicture({Picture::Set::Led, e.BlinkPhase});
    } else if (int normal = normalPicture(c->kind); normal >= 0) {
        c->showPicture({Picture::Set::Buttons, normal + e.BlinkPhase});
    }
    // The help topic follows the focus at the next blink, not at the moment the focus moves.
    e.CurrentHelpTopic = toInt16(c->helpContextId);
}

void Unhighlight_Focused(Program& p) {
    PanelState& e = *p.panel;
    PanelControl* c = e.FocusedControl;
    if (!c)
        return;
    // A blinking LED may be dark or lit at this moment, so the group is drawn again from its
    // selection.
    if (c->kind == ControlKind::Led) {
        if (c->binding)
            showLedSelection(*c->binding);
    } else if (int normal = normalPicture(c->kind); normal >= 0) {
        c->showPicture({Picture::Set::Buttons, normal});
    }
    e.LastDragX = 0;
}

void panelFocusIn(Program& p, PanelBinding& b) {
    // For a knob the handle is focused, not the body, as it is the handle's picture that blinks.
    if (isKnob(b))
        p.panel->FocusedControl = b.handle;
    else
        p.panel->FocusedControl = focusTarget(b);
}

void panelFocusOut(Program& p) {
    Unhighlight_Focused(p);
}

void panelMousePress(Program& p, PanelBinding& b, PanelControl& pressed) {
    if (isSlider(b) || isKnob(b)) {
        // A press commits the value as it stands; only moving changes it.
        commit(b, valueOf(b));
    } else if (isToggle(b)) {
        Toggle_Switch(p, b);
    } else if (isLed(b)) {
        Select_Led(p, b, ledIndex(b, pressed));
    } else if (isLever(b)) {
        p.panel->DragSwitchParam = b.parameter;
        // Starting from the current value means that a click without movement sends nothing on
        // release.
        p.panel->DragSwitchSent = toInt16(valueOf(b));
    }
}

void panelMouseRelease(Program& p, PanelBinding& b) {
    // The drag rule leaves small and first steps unsent: the instrument gets
    // where the switch ended once, unless the drag already sent just that.
    PanelState& e = *p.panel;
    // A release counts only for the lever whose press began the drag.
    if (!isLever(b) || e.DragSwitchParam != b.parameter)
        return;
    const int v = valueOf(b);
    if (v != e.DragSwitchSent && b.hooks)
        b.hooks->Send(b.parameter);
    // -1 marks that no drag is under way, so a second release does nothing.
    e.DragSwitchParam = -1;
    e.DragSwitchSent = -1;
}

void panelMouseMove(Program& p, PanelBinding& b, double x, double y, bool buttonHeld) {
    if (!buttonHeld)
        return;
    // Toggles and LED selectors are absent here: they act on the press alone, and moving the mouse
    // does not change them.
    if (isSlider(b))
        Slider_Drag(p, b, y);
    else if (isLever(b))
        Switch_Drag(p, b, y);
    else if (isCoarseKnob(b))
        Coarse_Knob_Drag(p, b, x);
    else if (isFineKnob(b))
        Fine_Knob_Drag(p, b, x);
}

void panelKey(Program& p, PanelBinding& b, PanelKey key) {
    // A binding's own rule replaces the handling below completely, including the test for which
    // keys flip a toggle.
    if (b.keyRule) {
        b.keyRule(key);
        return;
    }
    if (isSlider(b))
        Slider_Key(p, b, key);
    else if (isToggle(b)) {
        if (togglesSwitch(key))
            Toggle_Switch(p, b);
    } else if (isLever(b))
        Switch_Key(p, b, key);
    else if (isCoarseKnob(b))
        Coarse_Knob_Key(p, b, key);
    else if (isFineKnob(b))
        Fine_Knob_Key(p, b, key);
    else if (isLed(b))
        Led_Key(p, b, key);
}

} // namespace kw
