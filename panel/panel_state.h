// The state of the panel control engine, shared by every panel window, and
// what a modal dialog freezes. The controls themselves belong to their
// windows; the engine only refers to them.
#pragma once

#include <cstdint>
#include <functional>

#include "core/program.h"

namespace kw {

class PanelControl;

// What a modal dialog freezes, false to freeze and true to release: the tone
// editor's blink timer Timer1 and the editor window (the editor); the patch
// and sequencer windows, each only while it is open, shown again (the
// sequencer also brought to the front) when released; the main menus File,
// Edit, Tone, MIDI, Windows and Help; the busy pointer over the main window,
// shown on false (the main window). Each is set by the window it names; an
// unset one does nothing.
struct ModalFreeze {
    std::function<void(bool)> setBlinkRunning;
    std::function<void(bool)> setEditorEnabled;
    std::function<void(bool)> setPatchWindowEnabled;
    std::function<void(bool)> setSequencerWindowEnabled;
    std::function<void(bool)> setMainMenusEnabled;
    std::function<void(bool)> setMainWindowIdle;
};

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
    int16_t CurrentHelpTopic = 0; // help number of FocusedControl at the last blink
    ModalFreeze freeze;

    // A control that goes away is no longer referred to.
    void forget(const PanelControl* control) {
        if (FocusedControl == control)
            FocusedControl = nullptr;
        if (SavedFocus == control)
            SavedFocus = nullptr;
    }
};

// The panel engine of one program: it owns the engine's state and hangs it on
// the program object (Program::panel) for as long as it lives. The program's
// owner (the application, a test) makes one before any panel window.
class PanelEngine {
public:
    explicit PanelEngine(Program& p) : p_(p) { p_.panel = &state_; }
    ~PanelEngine() {
        if (p_.panel == &state_)
            p_.panel = nullptr;
    }
    PanelEngine(const PanelEngine&) = delete;
    PanelEngine& operator=(const PanelEngine&) = delete;

    PanelState& state() { return state_; }

private:
    Program& p_;
    PanelState state_;
};

} // namespace kw
