// What the main window shows of the program: its caption and the state of
// its menu items, derived from the program state after every turn of the
// event loop, so the logic below knows no menu.
#pragma once

#include <array>
#include <string>

#include "core/program.h"

namespace kw {

struct MenuItemState {
    bool enabled = true;
    bool visible = true;
    bool checked = false;
    std::string caption; // "" keeps the menu's own caption
    bool operator==(const MenuItemState&) const = default;
};
using RecentItems = std::array<MenuItemState, 4>;

struct ShellState {
    std::string Caption; // "Knobwerk", or "Knobwerk - " and the opened file in upper case
    MenuItemState Menu_File_SYX_Save;
    // Menu_File_SYX_1..4 and their separator.
    RecentItems Menu_File_SYX_Recent;
    MenuItemState Menu_File_SYX_Trenn_1;
    MenuItemState Menu_File_Seq_Save;
    // Menu_File_Seq_1..4 and their separator.
    RecentItems Menu_File_Seq_Recent;
    MenuItemState Menu_File_Seq_Trenn_1;
    MenuItemState Menu_Edit_Undo;
    // Walking the history: offered when there is a step to go to.
    MenuItemState Menu_Edit_StepBack;
    MenuItemState Menu_Edit_StepForward;
    // Checked while the stored tone sounds; offered when there is one.
    MenuItemState Menu_Edit_Compare;
    MenuItemState Menu_MIDI_Seq_Load;   // checked: preload recent sequence 1 at start-up
    MenuItemState Menu_Windows_SavePos; // checked: remember window positions
    int zoom = 100;                     // Windows > Zoom: the level checked, in percent
    // The editor's ED_Seq_Start and ED_Seq_Stop show their enabled pictures.
    bool seqButtonsEnabled = false;
    MenuItemState Menu_Tone_Send;
    MenuItemState Menu_Tone_Receive;
    // Offered as Tone > Receive is; checked while the panel follows the
    // instrument.
    MenuItemState Menu_MIDI_Follow;
    bool toneSaved = true; // the caption's mark of unsaved changes
    bool operator==(const ShellState&) const = default;
};

// Each recent item is visible exactly when its slot is not empty, with the
// caption "&1 ".."&4 " and the path (an "&" in it doubled so it shows as
// itself); the separator is visible when any slot is not empty.
void showRecent(const RecentList& list, RecentItems& items, MenuItemState& separator);

// The main window's caption and menu items for the program as it is now.
ShellState shellStateOf(const Program& p);

} // namespace kw
