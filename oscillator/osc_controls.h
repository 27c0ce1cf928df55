// The oscillator window's controls: one row per control with its name, place,
// size, kind and what it is bound to. The window is built from this table, and
// the build exports it (oscillator/export_controls.cpp) for art/draw_osc_art.py,
// which prints the panel around the controls.
#pragma once

#include <array>
#include <string_view>

namespace kw {

inline constexpr int OscWindowWidth = 394;
inline constexpr int OscWindowHeight = 192;

enum class OscKind {
    DrawingArea, // the black area the curve is drawn in
    Scroll,      // a vertical scroll control
    Number,      // the number below a scroll control
    Level,       // the level now played or drawn
    List,        // the target list
    Led,         // a 14 x 14 lamp
    Button,      // a 22 x 22 push button with an icon
};

enum class OscBinding {
    Drawing,
    Offset,
    Amplitude,
    Interval,
    Level,
    Target,
    Invert,
    Shape, // with the shape's number in `index`
    Start,
    Stop,
};

struct OscControl {
    std::string_view name;
    int left;
    int top;
    int width;
    int height;
    OscKind kind;
    OscBinding binding;
    int index = 0;
};

// clang-format off
inline constexpr std::array<OscControl, 22> oscControls{{
    {"Picture1", 98, 5, 130, 130, OscKind::DrawingArea, OscBinding::Drawing},
    {"VScrollDelta", 9, 22, 15, 100, OscKind::Scroll, OscBinding::Offset},
    {"VScrollA", 37, 22, 15, 100, OscKind::Scroll, OscBinding::Amplitude},
    {"Osc_Time", 66, 22, 15, 100, OscKind::Scroll, OscBinding::Interval},
    {"Label3", 7, 128, 20, 13, OscKind::Number, OscBinding::Offset},
    {"Label4", 35, 128, 20, 13, OscKind::Number, OscBinding::Amplitude},
    {"Label1", 63, 128, 22, 13, OscKind::Number, OscBinding::Interval},
    {"Label2", 306, 5, 40, 14, OscKind::Level, OscBinding::Level},
    {"Combo1", 233, 25, 147, 22, OscKind::List, OscBinding::Target},
    {"Osc_Invert", 234, 52, 14, 14, OscKind::Led, OscBinding::Invert},
    {"Osc_Wave_0", 234, 74, 14, 14, OscKind::Led, OscBinding::Shape, 0},
    {"Osc_Wave_1", 311, 74, 14, 14, OscKind::Led, OscBinding::Shape, 1},
    {"Osc_Wave_2", 234, 90, 14, 14, OscKind::Led, OscBinding::Shape, 2},
    {"Osc_Wave_3", 311, 90, 14, 14, OscKind::Led, OscBinding::Shape, 3},
    {"Osc_Wave_4", 234, 106, 14, 14, OscKind::Led, OscBinding::Shape, 4},
    {"Osc_Wave_5", 311, 106, 14, 14, OscKind::Led, OscBinding::Shape, 5},
    {"Osc_Wave_6", 234, 122, 14, 14, OscKind::Led, OscBinding::Shape, 6},
    {"Osc_Wave_7", 311, 122, 14, 14, OscKind::Led, OscBinding::Shape, 7},
    {"Osc_Wave_8", 234, 138, 14, 14, OscKind::Led, OscBinding::Shape, 8},
    {"Osc_Wave_9", 311, 138, 14, 14, OscKind::Led, OscBinding::Shape, 9},
    {"Osc_Start", 133, 138, 22, 22, OscKind::Button, OscBinding::Start},
    {"Osc_Stop", 163, 138, 22, 22, OscKind::Button, OscBinding::Stop},
}};
// clang-format on

} // namespace kw
