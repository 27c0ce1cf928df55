/*
 * Derives the main window's caption and menu states from the program without changing it.
 * shellStateOf() fills a fresh ShellState, so a field it does not set keeps its default, and
 * showRecent() serves both lists of recent files.
 */
#include "app/shell_state.h"

#include "core/file_io.h"

namespace kw {

namespace {

// Menus take a single "&" as the mark of a shortcut key, so "A&B.syx" becomes "A&&B.syx".
std::string menuText(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '&')
            out += '&';
        out += c;
    }
    return out;
}

MenuItemState enabledIf(bool enabled) {
    MenuItemState m;
    m.enabled = enabled;
    return m;
}

MenuItemState checkedIf(bool checked) {
    MenuItemState m;
    m.checked = checked;
    return m;
}

} // namespace

void showRecent(const RecentList& list, RecentItems& items, MenuItemState& separator) {
    bool any = false;
    // The list may hold no more entries than the four of items, since its size alone bounds the
    // index.
    for (size_t i = 0; i < list.size(); ++i) {
        items[i].visible = !list[i].empty();
        // Slot 0 with "A&B.syx" reads "&1 A&&B.syx": the first "&" stays single to make the digit
        // the shortcut key. An empty slot gets a caption too, but is hidden.
        items[i].caption = "&" + std::to_string(i + 1) + " " + menuText(list[i]);
        any = any || items[i].visible;
    }
    separator.visible = any;
}

ShellState shellStateOf(const Program& p) {
    ShellState s;
    const std::string& opened = p.toneFile.OpenedToneFile;
    s.Caption = opened.empty() ? "Knobwerk" : "Knobwerk - " + displayUpper(opened);
    s.Menu_File_SYX_Save = enabledIf(!opened.empty() || p.toneFile.SaveOffered);
    showRecent(p.toneFile.RecentTones, s.Menu_File_SYX_Recent, s.Menu_File_SYX_Trenn_1);
    s.Menu_File_Seq_Save = enabledIf(p.sequence.SequenceHasFile);
    showRecent(p.sequence.RecentSequences, s.Menu_File_Seq_Recent, s.Menu_File_Seq_Trenn_1);
    s.Menu_Edit_Undo = enabledIf(p.undo.UndoAvailable);
    s.Menu_Edit_StepBack = enabledIf(p.history.backTarget().has_value());
    s.Menu_Edit_StepForward = enabledIf(p.history.forwardTarget().has_value());
    s.Menu_Edit_Compare = enabledIf(p.history.canCompare());
    // Has to follow the enabledIf() assignment, which replaces the whole item and would reset
    // checked to false.
    s.Menu_Edit_Compare.checked = p.history.comparing();
    s.Menu_MIDI_Seq_Load = checkedIf(p.settings.SequencePreload);
    s.Menu_Windows_SavePos = checkedIf(p.settings.SavePositions);
    s.zoom = p.settings.Zoom;
    s.seqButtonsEnabled = p.playback.SequenceReady;
    s.Menu_Tone_Send = enabledIf(p.midiOut.ToneSendEnabled);
    s.Menu_Tone_Receive = enabledIf(p.midiSetup.ToneReceiveEnabled);
    s.Menu_MIDI_Follow = enabledIf(p.midiSetup.ToneReceiveEnabled);
    s.Menu_MIDI_Follow.checked = p.midiSetup.Following;
    s.toneSaved = p.tone.ToneSaved();
    return s;
}

} // namespace kw
