#include "app/menus.h"
#include "panel/qt_text.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace kw {

namespace {

enum Flags {
    None = 0,
    Submenu = 1,   // opens a menu of its own
    Separator = 2, // a separator line
    Checkable = 4, // carries a check mark
    Hidden = 8,    // never shown
    Disabled = 16, // disabled at start
};

struct Entry {
    const char* parent; // "" for the menu bar
    const char* name;
    const char* caption;
    const char* shortcut;
    int flags;
};

// In menu order.
constexpr Entry kMenuTree[] = {
    {"", "Menu_File", "&File", "", Submenu},
    {"Menu_File", "Menu_File_SYX", "&Tone", "", Submenu},
    {"Menu_File_SYX", "Menu_File_SYX_New", "&New", "Ctrl+N", None},
    {"Menu_File_SYX", "Menu_File_SYX_Open", "&Open...", "Ctrl+O", None},
    {"Menu_File_SYX", "Menu_File_SYX_Save", "&Save", "Ctrl+S", Disabled},
    {"Menu_File_SYX", "Menu_File_SYX_SaveAs", "Save &as...", "", None},
    {"Menu_File_SYX", "Menu_File_SYX_Trenn_1", "", "", Separator | Hidden},
    {"Menu_File_SYX", "Menu_File_SYX_1", "&1 ", "", Hidden},
    {"Menu_File_SYX", "Menu_File_SYX_2", "&2 ", "", Hidden},
    {"Menu_File_SYX", "Menu_File_SYX_3", "&3 ", "", Hidden},
    {"Menu_File_SYX", "Menu_File_SYX_4", "&4 ", "", Hidden},
    {"Menu_File", "Menu_File_Seq", "Se&quence", "", Submenu},
    {"Menu_File_Seq", "Menu_File_Seq_New", "&New", "", None},
    {"Menu_File_Seq", "Menu_File_Seq_Open", "&Open...", "", None},
    {"Menu_File_Seq", "Menu_File_Seq_Save", "&Save", "", None},
    {"Menu_File_Seq", "Menu_File_Seq_SaveAs", "Save &as...", "", None},
    {"Menu_File_Seq", "Menu_File_Seq_Trenn_1", "", "", Separator | Hidden},
    {"Menu_File_Seq", "Menu_File_Seq_1", "&1 ", "", Hidden},
    {"Menu_File_Seq", "Menu_File_Seq_2", "&2 ", "", Hidden},
    {"Menu_File_Seq", "Menu_File_Seq_3", "&3 ", "", Hidden},
    {"Menu_File_Seq", "Menu_File_Seq_4", "&4 ", "", Hidden},
    {"Menu_File", "Menu_File_Osc", "Os&cillator", "", Submenu | Hidden},
    {"Menu_File", "Menu_File_Trenn_2", "", "", Separator},
    {"Menu_File", "Menu_File_Exit", "E&xit", "Ctrl+X", None},
    {"", "Menu_Edit", "&Edit", "", Submenu},
    {"Menu_Edit", "Menu_Edit_Undo", "&Undo", "Ctrl+Z", Disabled},
    {"", "Menu_MIDI", "&MIDI", "", Submenu},
    {"Menu_MIDI", "Menu_MIDI_CloseOutput", "&Close MIDI Output", "Ctrl+C", None},
    {"Menu_MIDI", "Menu_MIDI_Setup", "&Setup...", "", None},
    {"Menu_MIDI", "Menu_MIDI_Trenn", "", "", Separator},
    {"Menu_MIDI", "Menu_MIDI_Osc", "Osc&illator...", "Ctrl+I", None},
    {"Menu_MIDI", "Menu_MIDI_Seq", "Seq&uencer...", "Ctrl+U", None},
    {"Menu_MIDI", "Menu_MIDI_Seq_Load", "Preload Sequence", "", Checkable},
    {"", "Menu_Tone", "&Tone", "", Submenu},
    {"Menu_Tone", "Menu_Tone_Name", "&Name...", "", None},
    {"Menu_Tone", "Menu_Tone_Patch", "&Patch...", "Ctrl+P", None},
    {"Menu_Tone", "Menu_Tone_Trenn1", "", "", Separator},
    {"Menu_Tone", "Menu_Tone_Random", "&Random", "Ctrl+R", None},
    {"Menu_Tone", "Menu_Tone_Trenn2", "", "", Separator},
    {"Menu_Tone", "Menu_Tone_Receive", "Recei&ve ", "Ctrl+V", Disabled},
    {"Menu_Tone", "Menu_Tone_Send", "Sen&d", "Ctrl+T", None},
    {"", "Menu_Windows", "&Windows", "", Submenu},
    {"Menu_Windows", "Menu_Windows_SavePos", "&Save Positions", "", Checkable},
    {"Menu_Windows", "Menu_Windows_Reset", "&Reset Settings...", "", None},
    {"", "Menu_Help", "&Help", "", Submenu},
    {"Menu_Help", "Menu_Help_Howto", "&How to use Knobwerk...", "", None},
    {"Menu_Help", "Menu_Help_Search", "&Search...", "F1", None},
    {"Menu_Help", "Menu_Help_Trenn", "", "", Separator},
    {"Menu_Help", "Menu_Help_About", "&About...", "", None},
};

} // namespace

MenuTree buildMenus(QMenuBar* bar) {
    MenuTree tree;
    for (const Entry& e : kMenuTree) {
        const QString name = toQString(e.name);
        QMenu* parent = *e.parent ? tree.menus.value(toQString(e.parent)) : nullptr;
        QAction* action = nullptr;
        if (e.flags & Submenu) {
            QMenu* menu =
                parent ? parent->addMenu(toQString(e.caption)) : bar->addMenu(toQString(e.caption));
            menu->setObjectName(name);
            tree.menus.insert(name, menu);
            action = menu->menuAction();
        } else if (e.flags & Separator) {
            action = parent->addSeparator();
        } else {
            action = parent->addAction(toQString(e.caption));
            if (*e.shortcut)
                action->setShortcut(QKeySequence(toQString(e.shortcut)));
            action->setCheckable(e.flags & Checkable);
        }
        action->setObjectName(name);
        action->setVisible(!(e.flags & Hidden));
        action->setEnabled(!(e.flags & Disabled));
        tree.actions.insert(name, action);
    }
    return tree;
}

} // namespace kw
