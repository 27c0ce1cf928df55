// The history window's controls: one row per control with its name, caption,
// place and size in pixels and what it does. The window is built from this
// table; it has no artwork of its own.
#pragma once

#include <array>
#include <string_view>

namespace kw {

inline constexpr int HistoryWindowWidth = 420;
inline constexpr int HistoryWindowHeight = 300;

enum class HistoryAction {
    List,    // the steps, newest last: time, what changed, where it stands
    Restore, // the selected step becomes the current tone
    Back,    // the step before the current one
    Forward, // the step after it on the line last walked
    ToneB,   // the selected step's tone as tone B of Merge and Morph
};

struct HistoryControl {
    std::string_view name;
    std::string_view caption;
    std::string_view accessibleName;
    int left;
    int top;
    int width;
    int height;
    HistoryAction action;
};

// clang-format off
inline constexpr std::array<HistoryControl, 5> historyControls{{
    {"History_List", "", "Steps of the edit history", 4, 4, 412, 258, HistoryAction::List},
    {"History_Button_Restore", "&Restore", "Restore", 4, 268, 96, 26, HistoryAction::Restore},
    {"History_Button_ToneB", "&Use as tone B", "Use as tone B", 104, 268, 112, 26,
     HistoryAction::ToneB},
    {"History_Button_Back", "Step &back", "Step back", 224, 268, 94, 26, HistoryAction::Back},
    {"History_Button_Forward", "Step &forward", "Step forward", 322, 268, 94, 26,
     HistoryAction::Forward},
}};
// clang-format on

// The list's columns: when the step was made, what changed, and whether it
// is the current step, the saved one or on a branch.
inline constexpr int HistoryTimeColumn = 0;
inline constexpr int HistoryChangeColumn = 1;
inline constexpr int HistoryStateColumn = 2;
inline constexpr std::array<std::string_view, 3> historyColumnTitles{"Time", "Change", "State"};
inline constexpr std::array<int, 3> historyColumnWidths{76, 216, 98};

} // namespace kw
