// The main window's menu tree, built from one table.
#pragma once

#include <QString>
#include <array>
#include <cstddef>

class QAction;
class QMenu;
class QMenuBar;

namespace kw {

// Every menu and menu item in menu order, by its name after "Menu_".
// clang-format off
#define KW_MENU_IDS(X) \
    X(File) X(File_SYX) X(File_SYX_New) X(File_SYX_Open) X(File_SYX_Save) X(File_SYX_SaveAs) \
    X(File_SYX_OpenBank) X(File_SYX_Trenn_1) X(File_SYX_1) X(File_SYX_2) X(File_SYX_3) X(File_SYX_4) X(File_Seq) \
    X(File_Seq_New) X(File_Seq_Open) X(File_Seq_Save) X(File_Seq_SaveAs) X(File_Seq_Trenn_1) \
    X(File_Seq_1) X(File_Seq_2) X(File_Seq_3) X(File_Seq_4) X(File_Osc) X(File_Trenn_2) \
    X(File_Exit) \
    X(Edit) X(Edit_Undo) X(Edit_Trenn1) X(Edit_History) X(Edit_StepBack) X(Edit_StepForward) \
    X(Edit_Trenn2) X(Edit_Compare) X(Edit_Trenn_Explore) X(Edit_Mutate) X(Edit_Morph) X(Edit_Breed) \
    X(MIDI) X(MIDI_CloseOutput) X(MIDI_Setup) X(MIDI_Follow) X(MIDI_Trenn) X(MIDI_Osc) X(MIDI_Seq) \
    X(MIDI_Seq_Load) \
    X(Tone) X(Tone_Name) X(Tone_Patch) X(Tone_Trenn1) X(Tone_Random) X(Tone_Trenn2) \
    X(Tone_Receive) X(Tone_Send) \
    X(Library) X(Library_ImportFiles) X(Library_ImportFolder) X(Library_Trenn) X(Library_Open) \
    X(Library_AddTone) X(Library_Trenn_Instrument) X(Library_Capture) X(Library_Write) \
    X(Windows) X(Windows_SavePos) X(Windows_Reset) X(Windows_Zoom) X(Windows_Zoom_100) \
    X(Windows_Zoom_125) X(Windows_Zoom_150) X(Windows_Zoom_200) \
    X(Help) X(Help_Howto) X(Help_Search) X(Help_Trenn) X(Help_About)
// clang-format on

// A menu or menu item of the main window.
enum class MenuId {
    None, // the menu bar itself, as a parent
#define KW_MENU_ID(name) name,
    KW_MENU_IDS(KW_MENU_ID)
#undef KW_MENU_ID
        Count
};

// The object name of a menu or menu item: "Menu_" and the id's name.
QString menuName(MenuId id);

struct MenuTree {
    std::array<QMenu*, static_cast<size_t>(MenuId::Count)> menus{};     // null for items
    std::array<QAction*, static_cast<size_t>(MenuId::Count)> actions{}; // separators too
    QMenu* menu(MenuId id) const { return menus[static_cast<size_t>(id)]; }
    QAction* action(MenuId id) const { return actions[static_cast<size_t>(id)]; }
};

// Fills `bar` with the program's menus. Every menu and action carries its
// name as objectName.
MenuTree buildMenus(QMenuBar* bar);

} // namespace kw
