// The panel control engine behind every front panel: sliders, lever switches,
// two-position toggles, tune knobs and LED selectors. Windows describe each
// control with a PanelBinding and read, store, show and send values through
// their PanelHooks; the engine moves and re-paints the controls through the
// PanelControl interface, so it runs without any widget.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "panel/control_geometry.h"
#include "panel/panel_state.h"

namespace kw {

struct Program;
struct PanelBinding;

// The keys the engine knows. KeypadPlus and KeypadMinus are the numeric
// keypad's only; Zero is the 0 of the main keyboard and of the keypad.
enum class PanelKey {
    Other,
    Up,
    Down,
    Left,
    Right,
    PageUp,
    PageDown,
    Home,
    End,
    KeypadPlus,
    KeypadMinus,
    Zero,
    Tab,
    BackTab,
};

// What a panel control is. Each kind has its short Tag text, which
// controlTag gives (the control export and the tests read it there).
enum class ControlKind {
    None,          // a picture area that is no engine control
    Slider,        // slider
    LeverLeft,     // lever switch or toggle, labels on its left
    LeverRight,    // lever switch or toggle, labels on its right
    Knob1,         // coarse knob of DCO-1
    Knob2,         // coarse knob of DCO-2
    KnobH,         // coarse knob of the patch window
    FineKnob,      // fine knob
    PatchFineKnob, // fine knob of the patch window
    Led,           // LED of a selector
};
inline constexpr ControlKind LastControlKind = ControlKind::Led;
std::string_view controlTag(ControlKind kind);

// One of the shared control pictures.
struct Picture {
    enum class Set { Buttons, Led, ButtonUp3D, ButtonDn3D, Dlg2Up, Dlg2Dn };
    Set set = Set::Buttons;
    int index = 0; // Buttons 0..10, Led 0..6
    bool operator==(const Picture&) const = default;
};

// Indices into the Buttons pictures; the highlighted look is normal + 1.
namespace buttons {
inline constexpr int SwitchLeft = 0;
inline constexpr int SwitchRight = 2;
inline constexpr int KnobHandle = 4;
inline constexpr int SliderThumb = 6;
inline constexpr int KnobBody = 8;
inline constexpr int KeysIdle = 9;
inline constexpr int KeysPlaying = 10;
} // namespace buttons

// A picture area on a panel that the engine moves, re-paints and focuses.
// Coordinates are pixels in the parent (the window, or the knob body for a
// knob handle).
class PanelControl {
public:
    PanelControl() = default;
    PanelControl(const PanelControl&) = delete;
    PanelControl& operator=(const PanelControl&) = delete;
    virtual ~PanelControl();

    virtual int left() const = 0;
    virtual int top() const = 0;
    virtual void setLeft(int left) = 0;
    virtual void setTop(int top) = 0;
    virtual void showPicture(Picture picture) = 0;
    virtual void setShown(bool shown) = 0;
    virtual void takeFocus() = 0;

    ControlKind kind = ControlKind::None;
    std::string_view tag() const { return controlTag(kind); }
    int helpContextId = 0;           // help number, 0 when none
    PanelBinding* binding = nullptr; // the binding the control belongs to
    PanelState* engine = nullptr;    // cleared of this control when it goes away
};

// What assistive tools are told of a control that sets no parameter of the
// tables (a window's own panel): its name, the value as shown, and that
// value as a number with its range. An empty name: the tables tell.
struct SpokenValue {
    std::string name;
    std::string value;
    double number = 0;
    double minimum = 0;
    double maximum = 0;
};

// What a window does with its parameter values.
class PanelHooks {
public:
    virtual ~PanelHooks() = default;
    // The spoken form of the control bound by `b`, for a window whose
    // controls are not in the parameter tables; `led` is an LED's index in
    // its selector (its name is then the position it selects), -1 for the
    // control.
    virtual SpokenValue spoken(const PanelBinding& b, int led = -1) {
        (void)b;
        (void)led;
        return {};
    }
    // The stored value.
    virtual uint8_t Value(uint8_t parameter) = 0;
    // Stores, shows, restarts the display timer, sends. Storing is an edit:
    // the window's data then has an unsaved change.
    virtual void Commit(uint8_t parameter, uint8_t value) = 0;
    // Stores only.
    virtual void Store(uint8_t parameter, uint8_t value) = 0;
    // Sends the stored value when automatic sending is on.
    virtual void Send(uint8_t parameter) = 0;
};

// LED selector: the LEDs in index order, the lit one, the value committed
// for each, and where Tab and Shift+Tab go.
struct LedGroup {
    std::vector<PanelControl*> leds;
    int selection = 0;
    std::vector<uint8_t> values;
    bool firstOnTop = true; // LED 0 is the topmost on the screen
    PanelBinding* next = nullptr;
    PanelBinding* previous = nullptr;
};

struct PanelBinding {
    PanelControl* control = nullptr; // the control (knobs: the body)
    ControlKind kind = ControlKind::None;
    std::string_view name; // the control's name in its window's table ("Key_Mode")
    uint8_t parameter = 0;
    PanelHooks* hooks = nullptr;
    int16_t bottom = 0;             // sliders: Top at value 0; see geometry::SliderTravel
    uint8_t pageStep = 16;          // sliders
    int16_t top = 0;                // lever switches and toggles: Top in the highest position
    int positions = 4;              // lever switches: 4 or 3; 2 for the toggles
    uint8_t keyMaximum = 127;       // lever switches: highest value the keys set
    PanelControl* handle = nullptr; // knobs
    int16_t centreLeft = geometry::HandleCentreLeft;
    int16_t centreTop = geometry::HandleCentreTop;
    int16_t degreesPerUnit = 12; // knobs: 12 per semitone, 3 per cent
    LedGroup leds;
    // A window's own key rule for this control, used instead of the kind's.
    std::function<void(PanelKey)> keyRule;
};

// Where the controls sit for a value.
int sliderTop(int bottom, int value);
// The switch's Top for the value, or `current` for a byte above 127.
int switchTop(int top, int positions, int value, int current);
struct HandlePosition {
    int left;
    int top;
    bool operator==(const HandlePosition&) const = default;
};
HandlePosition knobHandlePosition(double units, int degreesPerUnit,
                                  int centreLeft = geometry::HandleCentreLeft,
                                  int centreTop = geometry::HandleCentreTop);

bool isSlider(const PanelBinding& b);
bool isToggle(const PanelBinding& b);
bool isLever(const PanelBinding& b);
bool isCoarseKnob(const PanelBinding& b);
bool isFineKnob(const PanelBinding& b);
bool isKnob(const PanelBinding& b);
bool isLed(const PanelBinding& b);

// The control that receives the focus for a binding: an LED selector's
// selected LED, otherwise the control.
PanelControl* focusTarget(PanelBinding& b);

void Slider_Key(Program& p, PanelBinding& b, PanelKey key);
void Slider_Drag(Program& p, PanelBinding& b, double y);
void Place_Slider(PanelBinding& b);
// Puts a control where `value` places it: a slider's thumb, a switch, a
// knob's handle, an LED selector's lit LED. Edits and whole-tone refreshes
// both place through it.
void placeControl(PanelBinding& b, int value);
void Switch_Key(Program& p, PanelBinding& b, PanelKey key);
void Switch_Drag(Program& p, PanelBinding& b, double y);
void Place_Switch(PanelBinding& b);
void Toggle_Switch(Program& p, PanelBinding& b);
// The keys that flip a toggle.
bool togglesSwitch(PanelKey key);
void Coarse_Knob_Key(Program& p, PanelBinding& b, PanelKey key);
void Coarse_Knob_Drag(Program& p, PanelBinding& b, double x);
void Fine_Knob_Key(Program& p, PanelBinding& b, PanelKey key);
void Fine_Knob_Drag(Program& p, PanelBinding& b, double x);
void Place_Knob_Handle(Program& p, PanelBinding& b, double units);
void Select_Led(Program& p, PanelBinding& b, int index);
void Led_Key(Program& p, PanelBinding& b, PanelKey key);
void Highlight_Focused(Program& p);
void Unhighlight_Focused(Program& p);

// Event routing: what each control does with its events, by kind.
void panelFocusIn(Program& p, PanelBinding& b);
void panelFocusOut(Program& p);
void panelMousePress(Program& p, PanelBinding& b, PanelControl& pressed);
// The button let go: a dragged switch sends its value once when the drag
// left the instrument elsewhere.
void panelMouseRelease(Program& p, PanelBinding& b);
// x and y relative to the control the button was pressed on.
void panelMouseMove(Program& p, PanelBinding& b, double x, double y, bool buttonHeld);
void panelKey(Program& p, PanelBinding& b, PanelKey key);

} // namespace kw
