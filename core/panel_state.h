// The state of the panel control engine, shared by every panel window. The
// controls themselves belong to their windows; the engine only refers to them.
#pragma once

#include <cstdint>
#include <string_view>

namespace kw {

class PanelControl;

// The dialogs that behave as modal; at most one is open.
enum class ModalDialog { None, File_Dlg, TName, Help, MIDI_Setup, Bank };
// The dialog's name ("File_Dlg", "TName", "Help", "MIDI_Setup", "Bank"), ""
// for None.
constexpr std::string_view modalDialogName(ModalDialog d) {
    switch (d) {
    case ModalDialog::File_Dlg:
        return "File_Dlg";
    case ModalDialog::TName:
        return "TName";
    case ModalDialog::Help:
        return "Help";
    case ModalDialog::MIDI_Setup:
        return "MIDI_Setup";
    case ModalDialog::Bank:
        return "Bank";
    case ModalDialog::None:
        break;
    }
    return {};
}

struct PanelState {
    // The control that blinks: a slider or switch itself, a knob's handle, an
    // LED selector's selected LED. Empty when none.
    PanelControl* FocusedControl = nullptr;
    // FocusedControl kept while a modal dialog is open.
    PanelControl* SavedFocus = nullptr;
    int BlinkPhase = 0; // 0 or 1
    // Previous horizontal pointer position of a knob drag, shared by all
    // knobs: quarter pixels for coarse knobs, pixels for fine knobs.
    int16_t LastDragX = 0;
    int16_t LastSwitchValue = 0; // value left by the previous switch drag step
    int16_t LastSwitchParam = 0; // parameter of the previous switch drag step
    // The switch being dragged and the value the instrument last had from it
    // (as it was at the press, or as the drag last sent it); -1 for none.
    int16_t DragSwitchParam = -1;
    int16_t DragSwitchSent = -1;
    // The modal dialog that is open, None when none is.
    ModalDialog OpenDialogName = ModalDialog::None;
    int16_t CurrentHelpTopic = 0; // help number of FocusedControl at the last blink
    // True while a whole tone is being put on the panels: commits then leave
    // the display alone.
    bool PanelLoading = false;

    // A control that goes away is no longer referred to.
    void forget(const PanelControl* control) {
        if (FocusedControl == control)
            FocusedControl = nullptr;
        if (SavedFocus == control)
            SavedFocus = nullptr;
    }
};

} // namespace kw
