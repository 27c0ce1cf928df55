// The bank window's controls: one row per control with its name, caption,
// place and size in pixels and what it does. The window is built from this
// table; it has no artwork of its own.
#pragma once

#include <array>
#include <string_view>

namespace kw {

inline constexpr int BankWindowWidth = 376;
inline constexpr int BankWindowHeight = 284;

enum class BankAction {
    List,   // the tones: number, bank slot, name
    Take,   // the selected tone becomes the current tone
    Cancel, // the tone from before comes back
    SaveAs, // the selected tone is written to a tone file
};

struct BankControl {
    std::string_view name;
    std::string_view caption;
    int left;
    int top;
    int width;
    int height;
    BankAction action;
};

// clang-format off
inline constexpr std::array<BankControl, 4> bankControls{{
    {"Bank_List", "", 4, 4, 240, 276, BankAction::List},
    {"Bank_Button_Take", "&Take", 250, 4, 122, 26, BankAction::Take},
    {"Bank_Button_Cancel", "Cancel", 250, 34, 122, 26, BankAction::Cancel},
    {"Bank_Button_SaveAs", "&Save selected as...", 250, 76, 122, 26, BankAction::SaveAs},
}};
// clang-format on

// The list's columns: the tone's number 1..n, its bank slot (files of 32 or
// 64 tones only) and its name.
inline constexpr int BankNumberColumn = 0;
inline constexpr int BankSlotColumn = 1;
inline constexpr int BankNameColumn = 2;
inline constexpr std::array<std::string_view, 3> bankColumnTitles{"No.", "Slot", "Name"};
inline constexpr std::array<int, 3> bankColumnWidths{40, 44, 120};

} // namespace kw
