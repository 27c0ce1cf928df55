// The help window's demonstration panel without its widgets: the control
// table, the five values the controls edit, what the display shows for each,
// the help text of each control, and the hooks through which the panel engine
// reads and writes the values. Nothing here sends MIDI or touches the tone.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "panel/engine.h"

namespace kw {

// One control of the demonstration panel (see help/demo_controls.def).
struct DemoControl {
    std::string_view name;
    int tab;
    ControlKind kind;
    int entry;
    int left;
    int y; // sliders: bottom; switches: Top in the highest position; LEDs: Top of LED 0
    int width;
    int height;
    int positions; // switches: 4 or 2; LEDs: their number
};

std::span<const DemoControl> demoControls();

inline constexpr int DemoEntries = 5;
inline constexpr int DemoPanelWidth = 145;
inline constexpr int DemoPanelHeight = 108;
inline constexpr int DemoSliderPageStep = 16;
inline constexpr int DemoLedSpacing = 15;
inline constexpr std::array<uint8_t, DemoEntries> DemoInitialValues = {0, 63, 0, 0, 0};

// What the display shows for a value of an entry: the switch position 1..4,
// semitones, 0..99, "ON"/"OFF", "A".."D".
std::string demoDisplayText(int entry, int value);

// The help text of a control, lines separated by a line feed.
std::string_view demoInfoText(int entry);
// What the help shows before a control is chosen.
inline constexpr std::string_view DemoIntroText =
    "Select a control element on the left and read the corresponding description here. With "
    "the keyboard, use TAB/SHIFT+TAB to jump to the next/previous control.";
// What the display shows when the window opens, and a second after the last change.
inline constexpr std::string_view DemoStartText = "Waiting for action...\n";
inline constexpr std::string_view DemoWaitingText = "Waiting...";

// The panel's hooks: Value reads DemoValues; Commit and Store both store the
// value and show it; Send does nothing. None of them touches the tone.
class DemoHooks : public PanelHooks {
public:
    uint8_t Value(uint8_t entry) override;
    void Commit(uint8_t entry, uint8_t value) override;
    void Store(uint8_t entry, uint8_t value) override;
    void Send(uint8_t) override {}
    // The controls by what they are, their values as the display shows them.
    SpokenValue spoken(const PanelBinding& b, int led = -1) override;

    std::array<uint8_t, DemoEntries> DemoValues = DemoInitialValues;
    // Shows a value's text on the panel's display and restarts the display timer.
    std::function<void(const std::string&)> show;
};

} // namespace kw
