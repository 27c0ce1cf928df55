/*
 * Supplies the data and the value rules behind the help window's practice controls. The control
 * table is expanded at compile time from the .def list, and its entry numbers index five stored
 * bytes. The panel engine reads a byte through Value and writes it through Commit or Store, and a
 * write hands the text from demoDisplayText to the show callback.
 */
#include "help/demo_panel.h"

#include <algorithm>

#include "core/params.h"

namespace kw {

namespace {

constexpr DemoControl kControls[] = {
#define DEMO_CONTROL(name, tab, kind, entry, left, y, width, height, positions)                    \
    {name, tab, ControlKind::kind, entry, left, y, width, height, positions},
#include "help/demo_controls.def"
#undef DEMO_CONTROL
};

} // namespace

std::span<const DemoControl> demoControls() {
    return kControls;
}

std::string demoDisplayText(int entry, int value) {
    switch (entry) {
    case 0:
        // High values are position 1: 127 gives 0 / 32 + 1 = 1, 64 gives 63 / 32 + 1 = 2, and 0
        // gives 127 / 32 + 1 = 4.
        return std::to_string((127 - value) / 32 + 1);
    case 1:
        return std::to_string(Tune_To_Semitones(value));
    case 2:
        return std::to_string(Slider_Display(value));
    case 3:
        return value >= 64 ? "ON" : "OFF";
    case 4:
        return value >= 0 && value <= 3 ? std::string(1, static_cast<char>('A' + value)) : "";
    default:
        return {};
    }
}

std::string_view demoInfoText(int entry) {
    switch (entry) {
    case 0:
        return "Click and hold down a mouse button, move up or down.\n"
               "Keyboard: up/down, page up/down, home/end, +/-";
    case 1:
        return "Click and hold down a mouse button and move left or right.\n"
               "Keyboard: left/right, page up/down, home/end, +/-";
    case 2:
        return "Click and hold down a mouse button, move up or down.\n"
               "Keyboard: cursor up/down, page up/down, home/end, +/-";
    case 3:
    case 4:
        return "Click to change. Applies to:\n"
               " Editor: VCA Mode, Portamento Switch\n"
               " Patch: After Touch, Key Mode\n"
               "Keyboard: cursor up/down, page up/down, home/end, +/-";
    default:
        return {};
    }
}

SpokenValue DemoHooks::spoken(const PanelBinding& b, int led) {
    static constexpr std::string_view names[DemoEntries] = {
        "four-position switch", "tune knob", "slider", "two-position switch", "LED selector"};
    const int entry = b.parameter;
    if (entry >= DemoEntries)
        return {};
    SpokenValue s;
    s.name = names[entry];
    const int value = Value(b.parameter);
    s.value = demoDisplayText(entry, value);
    switch (entry) {
    case 0: // the lowest position first, as the keys count
        // Runs against the displayed number: 127 / 32 = 3 here, while the display shows 1. The
        // clamp holds a value above 127 at 3.
        s.number = std::clamp(value / 32, 0, 3);
        s.maximum = 3;
        break;
    case 1:
        s.number = Tune_To_Semitones(value);
        s.minimum = -12;
        s.maximum = 12;
        break;
    case 2:
        s.number = Slider_Display(value);
        s.maximum = 99;
        break;
    case 3:
        s.number = value >= 64 ? 1 : 0;
        s.maximum = 1;
        break;
    default:
        s.number = value;
        s.maximum = 3;
        // The default -1 stands for no particular LED and leaves the name as it is; led 1 gives
        // "LED selector B".
        if (led >= 0) // the LED is the letter printed beside it
            s.name += " " + demoDisplayText(entry, led);
        break;
    }
    return s;
}

uint8_t DemoHooks::Value(uint8_t entry) {
    return entry < DemoEntries ? DemoValues[entry] : 0;
}

void DemoHooks::Commit(uint8_t entry, uint8_t value) {
    if (entry >= DemoEntries)
        return;
    DemoValues[entry] = value;
    // An empty std::function throws when called, so the hooks also work before a window has set
    // show.
    if (show)
        show(demoDisplayText(entry, value));
}

void DemoHooks::Store(uint8_t entry, uint8_t value) {
    Commit(entry, value);
}

} // namespace kw
