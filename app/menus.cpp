/*
 * Turns a constant table into the menu bar's menus, items and separators. One pass over the rows
 * creates each Qt object under the parent its row names and files it by MenuId in the returned
 * tree, where later rows look up their parent. The ids and the object names both expand from
 * KW_MENU_IDS, so a number picks the same entry in either.
 */
#include "app/menus.h"
#include "panel/qt_text.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <iterator>

namespace kw {

namespace {

// Bits that a row combines with |. Submenu is tested before Separator, and Checkable counts only
// for a plain item, while Hidden and Disabled apply to all three kinds. Separator | Hidden is 10,
// for example: a separator line that is created but not shown.
enum Flags {
    None = 0,
    Submenu = 1,   // opens a menu of its own
    Separator = 2, // a separator line
    Checkable = 4, // carries a check mark
    Hidden = 8,    // never shown
    Disabled = 16, // disabled at start
};

using M = MenuId;

// One row of the table. The row of a parent menu must carry Submenu and stand above the rows that
// name it. In a caption, & marks the letter that picks the entry from the keyboard; an empty
// shortcut means the item has none.
struct Entry {
    MenuId parent; // None for the menu bar
    MenuId id;
    const char* caption;
    const char* shortcut;
    int flags;
};

// In menu order.
constexpr Entry kMenuTree[] = {
    {M::None, M::File, "&File", "", Submenu},
    {M::File, M::File_SYX, "&Tone", "", Submenu},
    {M::File_SYX, M::File_SYX_New, "&New", "Ctrl+N", None},
    {M::File_SYX, M::File_SYX_Open, "&Open...", "Ctrl+O", None},
    {M::File_SYX, M::File_SYX_Save, "&Save", "Ctrl+S", Disabled},
    {M::File_SYX, M::File_SYX_SaveAs, "Save &as...", "", None},
    {M::File_SYX, M::File_SYX_OpenBank, "Open &Bank...", "", None},
    {M::File_SYX, M::File_SYX_Trenn_1, "", "", Separator | Hidden},
    {M::File_SYX, M::File_SYX_1, "&1 ", "", Hidden},
    {M::File_SYX, M::File_SYX_2, "&2 ", "", Hidden},
    {M::File_SYX, M::File_SYX_3, "&3 ", "", Hidden},
    {M::File_SYX, M::File_SYX_4, "&4 ", "", Hidden},
    {M::File, M::File_Seq, "Se&quence", "", Submenu},
    {M::File_Seq, M::File_Seq_New, "&New", "", None},
    {M::File_Seq, M::File_Seq_Open, "&Open...", "", None},
    {M::File_Seq, M::File_Seq_Save, "&Save", "", None},
    {M::File_Seq, M::File_Seq_SaveAs, "Save &as...", "", None},
    {M::File_Seq, M::File_Seq_Trenn_1, "", "", Separator | Hidden},
    {M::File_Seq, M::File_Seq_1, "&1 ", "", Hidden},
    {M::File_Seq, M::File_Seq_2, "&2 ", "", Hidden},
    {M::File_Seq, M::File_Seq_3, "&3 ", "", Hidden},
    {M::File_Seq, M::File_Seq_4, "&4 ", "", Hidden},
    {M::File, M::File_Osc, "Os&cillator", "", Submenu | Hidden},
    {M::File, M::File_Trenn_2, "", "", Separator},
    {M::File, M::File_Exit, "E&xit", "Ctrl+X", None},
    {M::None, M::Edit, "&Edit", "", Submenu},
    {M::Edit, M::Edit_Undo, "&Undo", "Ctrl+Z", Disabled},
    {M::Edit, M::Edit_Trenn1, "", "", Separator},
    {M::Edit, M::Edit_History, "&History...", "Ctrl+H", None},
    {M::Edit, M::Edit_StepBack, "Step &back", "Ctrl+Alt+Z", Disabled},
    {M::Edit, M::Edit_StepForward, "Step &forward", "Ctrl+Alt+Y", Disabled},
    {M::Edit, M::Edit_Trenn2, "", "", Separator},
    {M::Edit, M::Edit_Compare, "&Compare", "F5", Checkable},
    {M::Edit, M::Edit_Trenn_Explore, "", "", Separator},
    {M::Edit, M::Edit_Mutate, "&Mutate", "Ctrl+M", None},
    {M::Edit, M::Edit_Morph, "Merge and M&orph...", "", None},
    {M::Edit, M::Edit_Breed, "&Breed...", "Ctrl+B", None},
    {M::None, M::MIDI, "&MIDI", "", Submenu},
    {M::MIDI, M::MIDI_CloseOutput, "&Close MIDI Output", "Ctrl+C", None},
    {M::MIDI, M::MIDI_Setup, "&Setup...", "", None},
    {M::MIDI, M::MIDI_Follow, "&Follow Instrument", "", Checkable | Disabled},
    {M::MIDI, M::MIDI_Trenn, "", "", Separator},
    {M::MIDI, M::MIDI_Osc, "Osc&illator...", "Ctrl+I", None},
    {M::MIDI, M::MIDI_Seq, "Seq&uencer...", "Ctrl+U", None},
    {M::MIDI, M::MIDI_Seq_Load, "Preload Sequence", "", Checkable},
    {M::None, M::Tone, "&Tone", "", Submenu},
    {M::Tone, M::Tone_Name, "&Name...", "", None},
    {M::Tone, M::Tone_Patch, "&Patch...", "Ctrl+P", None},
    {M::Tone, M::Tone_Trenn1, "", "", Separator},
    {M::Tone, M::Tone_Random, "&Random", "Ctrl+R", None},
    {M::Tone, M::Tone_Trenn2, "", "", Separator},
    {M::Tone, M::Tone_Receive, "Recei&ve ", "Ctrl+V", Disabled},
    {M::Tone, M::Tone_Send, "Sen&d", "Ctrl+T", None},
    {M::None, M::Library, "&Library", "", Submenu},
    {M::Library, M::Library_ImportFiles, "Import &Files...", "", None},
    {M::Library, M::Library_ImportFolder, "Import &Folder...", "", None},
    {M::Library, M::Library_Trenn, "", "", Separator},
    {M::Library, M::Library_Open, "&Library...", "Ctrl+L", None},
    {M::Library, M::Library_AddTone, "&Add Tone", "", None},
    {M::Library, M::Library_Trenn_Instrument, "", "", Separator},
    {M::Library, M::Library_Capture, "&Capture...", "", None},
    {M::Library, M::Library_Write, "&Write to Instrument...", "", None},
    {M::None, M::Windows, "&Windows", "", Submenu},
    {M::Windows, M::Windows_SavePos, "&Save Positions", "", Checkable},
    {M::Windows, M::Windows_Reset, "&Reset Settings...", "", None},
    {M::Windows, M::Windows_Zoom, "&Zoom", "", Submenu},
    {M::Windows_Zoom, M::Windows_Zoom_100, "&100 %", "Ctrl+0", Checkable},
    {M::Windows_Zoom, M::Windows_Zoom_125, "1&25 %", "", Checkable},
    {M::Windows_Zoom, M::Windows_Zoom_150, "1&50 %", "", Checkable},
    {M::Windows_Zoom, M::Windows_Zoom_200, "&200 %", "", Checkable},
    {M::None, M::Help, "&Help", "", Submenu},
    {M::Help, M::Help_Howto, "&How to use Knobwerk...", "", None},
    {M::Help, M::Help_Search, "&Search...", "F1", None},
    {M::Help, M::Help_Trenn, "", "", Separator},
    {M::Help, M::Help_About, "&About...", "", None},
};

// The names after "Menu_", in MenuId order.
// clang-format off
constexpr const char* kNames[] = {
    "",
#define KW_MENU_NAME(name) #name,
    KW_MENU_IDS(KW_MENU_NAME)
#undef KW_MENU_NAME
};
// clang-format on

} // namespace

// The empty first name stands for None and keeps the list in step with the enum: File_SYX_Open has
// the value 4, and kNames[4] gives "Menu_File_SYX_Open". Count lies one past the last name and
// must not be passed.
QString menuName(MenuId id) {
    return QStringLiteral("Menu_") + toQString(kNames[static_cast<size_t>(id)]);
}

// The menu bar and its menus own the objects made here; the tree holds bare pointers to them,
// which stay valid only as long as those objects live.
MenuTree buildMenus(QMenuBar* bar) {
    MenuTree tree;
    for (const Entry& e : kMenuTree) {
        const QString name = menuName(e.id);
        // Null for a row on the menu bar. Only the Submenu branch copes with that, so separators
        // and plain items must name a menu that an earlier row has already put into the tree.
        QMenu* parent = e.parent != MenuId::None ? tree.menu(e.parent) : nullptr;
        QAction* action = nullptr;
        if (e.flags & Submenu) {
            QMenu* menu =
                parent ? parent->addMenu(toQString(e.caption)) : bar->addMenu(toQString(e.caption));
            menu->setObjectName(name);
            tree.menus[static_cast<size_t>(e.id)] = menu;
            // A submenu is represented by the action that opens it. Hiding or disabling that
            // action below therefore acts on the whole menu, and its menu() tells it apart from a
            // plain item.
            action = menu->menuAction();
        } else if (e.flags & Separator) {
            action = parent->addSeparator();
        } else {
            action = parent->addAction(toQString(e.caption));
            if (*e.shortcut)
                action->setShortcut(QKeySequence(toQString(e.shortcut)));
            // The bit test gives 4 or 0, which becomes true or false. A checkable item starts
            // without its check mark.
            action->setCheckable(e.flags & Checkable);
        }
        // Shared by all three kinds. MIDI_Follow has Checkable | Disabled, 20: the Hidden bit (8)
        // is clear, so it shows, and the Disabled bit (16) is set, so it starts greyed out.
        action->setObjectName(name);
        action->setVisible(!(e.flags & Hidden));
        action->setEnabled(!(e.flags & Disabled));
        // Each id needs a row of its own, as a second row with the same id would replace the first
        // one's pointer. The slot of None stays null, so loops over the array have to check for
        // null.
        tree.actions[static_cast<size_t>(e.id)] = action;
    }
    return tree;
}

} // namespace kw
