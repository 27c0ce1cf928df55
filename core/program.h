// The program's state: one object owns everything that lives for the whole
// run. main() makes one; every test makes a fresh one.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/panel_state.h"
#include "core/sysex.h"
#include "core/tone.h"
#include "core/types.h"

namespace kw {

class Prompter;
class RandomSource;
class MidiServices;
class FileDialog;

// Four recently used files, entry 0 the most recent; "" is an empty slot.
using RecentList = std::array<std::string, 4>;

// The tone's file and the recent tone files.
struct ToneFileState {
    std::string ToneFileName; // file last opened or saved, "" when none
    RecentList RecentTones;   // File > Tone's recent items, paths exactly as given
};

// The tone a Random replaced, kept for Edit > Undo; all zero at start-up.
struct UndoState {
    ToneRecord UndoToneData{};
    PatchRecord UndoPatchData{};
};

// Settings values held in memory, named after their settings keys.
struct Settings {
    std::string Synthesizer = "JX-8P"; // "JX-8P" or "MKS-70"
    uint8_t Channel = 1;               // 1..16
    uint8_t Autosend = 1;              // 1: every change is sent at once
    uint8_t Autoplay = 1;
    uint8_t Soundcheck = 0;
    uint8_t SoundcheckNote = 24;
    uint8_t SoundcheckVelocity = 80;

    // The settings file; "" reads every default and writes nothing.
    std::string IniPath;
    // Folders the file dialog opens in, per file type, exactly as given.
    std::string ToneDirectory;
    std::string SequenceDirectory;
    std::string OscillatorDirectory;
    // The main window's own geometry in pixels; state 0 normal, 1 minimised,
    // 2 maximised. The main window applies it and hands it back at exit.
    struct MainWindowGeometry {
        double Left = 0;
        double Top = 0;
        double Width = 541;
        double Height = 508;
        int State = 0;
    } MainWindow;
    // Remembered positions of the secondary windows, in pixels inside the
    // main window's client area.
    struct Position {
        int Left = 0;
        int Top = 0;
    };
    Position FileDialogPos;
    Position PatchPos;
    Position SequencerPos;
};

// One step sequence: 8 steps by 13 notes. Cell index = step * 13 + row; row 0
// is the highest note (base note + 12), row 12 the base note.
inline constexpr int SequenceSteps = 8;
inline constexpr int SequenceRows = 13;
inline constexpr int SequenceCells = SequenceSteps * SequenceRows;

struct SequenceRecord {
    std::array<int16_t, SequenceCells>
        cells{};            // velocities: 0, 63 or 127 (files may hold any byte)
    int16_t tempo = 30;     // 1..120
    uint8_t baseNote = 48;  // range index * 12 + transposition + 24
    int16_t rangeIndex = 2; // 0..4 in the range list; files may give more
};

struct SequenceState {
    SequenceRecord SequenceData;
    bool SequenceSaved = true;    // no unsaved change
    bool SequenceLoaded = false;  // a file with a valid header was read
    std::string SequenceFileName; // "" when none
    std::string SequenceName;     // file name part, shown in the sequencer's caption
    RecentList RecentSequences;
};

// The six ways playback walks the steps, by the index of their LED in the
// sequencer window.
enum class DirectionMode : uint8_t {
    Forward = 0,
    Backward = 1,
    PingPong = 2,   // turns on reaching step 0 or 7
    RandomStep = 7, // random direction, then a jump to one of the steps 0..6
    R1 = 8,         // random direction at every step
    R2 = 9,         // random direction at the ends of a cycle
};

// Playback: the step the next tick plays (briefly -1 or 8 after a move,
// folded back by the next tick), the step the last tick played, and the way
// the steps are walked.
struct PlaybackState {
    int16_t CurrentStep = 0;
    int16_t PreviousStep = 0;
    uint8_t SequenceDirection = 0; // 0 forward, 1 backward
    DirectionMode Direction = DirectionMode::Forward;
    bool SequencerRunning = false;
    int StepInterval = 250; // ms between steps, from the tempo
};

// Which windows are open: logic touches a window only while it is.
struct WindowFlags {
    bool PatchOpen = false;
    bool SequencerOpen = false;
    bool FileDialogOpen = false;
    // Set by a successful open or save from the file dialog: it may close.
    bool FileDialogDone = false;
    // The unsaved tone was given up for the tone the open dialog opens: the
    // opened tone counts as saved. Cleared when that dialog closes.
    bool ToneGivenUpForOpen = false;
};

// What the main window shows, kept as plain state so the logic runs without
// it; hooks.shellChanged tells the main window to show it again.
struct MenuItemState {
    bool enabled = true;
    bool visible = true;
    bool checked = false;
    std::string caption; // "" keeps the menu's own caption

    static MenuItemState disabled() {
        MenuItemState m;
        m.enabled = false;
        return m;
    }
    static MenuItemState hidden() {
        MenuItemState m;
        m.visible = false;
        return m;
    }
};
using RecentItems = std::array<MenuItemState, 4>;

struct ShellState {
    std::string Caption = "Knobwerk";
    std::string ApplicationTitle = "Knobwerk";
    MenuItemState Menu_File_SYX_Save = MenuItemState::disabled();
    // Menu_File_SYX_1..4 and their separator.
    RecentItems Menu_File_SYX_Recent{MenuItemState::hidden(), MenuItemState::hidden(),
                                     MenuItemState::hidden(), MenuItemState::hidden()};
    MenuItemState Menu_File_SYX_Trenn_1 = MenuItemState::hidden();
    MenuItemState Menu_File_Seq_Save = MenuItemState::disabled();
    // Menu_File_Seq_1..4 and their separator.
    RecentItems Menu_File_Seq_Recent{MenuItemState::hidden(), MenuItemState::hidden(),
                                     MenuItemState::hidden(), MenuItemState::hidden()};
    MenuItemState Menu_File_Seq_Trenn_1 = MenuItemState::hidden();
    MenuItemState Menu_Edit_Undo = MenuItemState::disabled();
    MenuItemState Menu_MIDI_Seq_Load;   // checked: preload recent sequence 1 at start-up
    MenuItemState Menu_Windows_SavePos; // checked: remember window positions
    // The editor's ED_Seq_Start and ED_Seq_Stop show their enabled pictures.
    bool seqButtonsEnabled = false;
    // Tone > Send follows the MIDI Setup dialog's "MIDI Enabled" box;
    // Tone > Receive too, and only with an input device, from start-up on.
    MenuItemState Menu_Tone_Send;
    MenuItemState Menu_Tone_Receive = MenuItemState::disabled();
};

// System-exclusive heads held ready for the current model and channel, the
// last tone image and the text of the last pair message built.
struct SysExState {
    SysExHead ToneHead;
    SysExHead ParamHead;
    SysExHead PatchHead;
    ToneImageBytes ToneImage{};
    std::string LastSysExText;
};

// The output port.
struct MidiOutState {
    intptr_t OutHandle = -1; // open port, -1 when none
    int16_t OutDevice = 0;   // chosen output device, -1 the platform default
    bool MidiEnabled = false;
};

// The MIDI devices found at start-up and the input port.
struct MidiSetupState {
    // Names as shown, stored and matched, index = device number; empty when
    // there is no device of that kind.
    std::vector<std::string> OutDeviceNames;
    std::vector<std::string> InDeviceNames;
    bool SetupNeeded = false; // a configured device was missing at start-up
    int16_t InDevice = 0;     // chosen input device
    intptr_t InHandle = -1;   // open input port, -1 when none
    // Waiting for a tone from the instrument; Autosend as it was before.
    bool ReceiveActive = false;
    uint8_t SavedAutosend = 0;
    // Messages from the input port not yet handled; empty when none.
    Bytes PendingInput1;
    Bytes PendingInput2;
};

// Calls from the program's logic up into the parts that sit above it (the
// MIDI output, the windows). An unset hook does nothing.
struct ProgramHooks {
    // Hands a system-exclusive byte string to the MIDI output.
    std::function<void(ByteView)> sendLong;
    // Stops the sequence when one is playing: sequencer timer off, step 0,
    // MIDI_Out_Close, playing flag cleared, the editor's start button shown
    // released. Nothing when none is playing.
    std::function<void()> stopSequence;

    // Tone files and commands: the patch panel shows the whole patch record
    // again, called only while the patch window is open.
    std::function<void()> refreshPatchPanel;
    // The main window shows ShellState again.
    std::function<void()> shellChanged;
    // The main window applies settings.MainWindow now (Reset Settings).
    std::function<void()> mainGeometryChanged;

    // Sequence files, each called only while its window is open. The
    // sequencer shows a loaded file's tempo, range index (through its own
    // change handling) and caption; redraws its grid; shows its caption.
    std::function<void()> sequencerShowLoaded;
    std::function<void()> seqRedraw;
    std::function<void()> sequencerCaptionChanged;
    // The step timer takes playback.StepInterval.
    std::function<void()> stepIntervalChanged;
    // The file dialog's sequence miniature shows SequenceData again (called
    // only while the dialog is open; the dialog owns its geometry).
    std::function<void()> showSequencePreview;

    // What a modal dialog freezes, false to freeze and true to release:
    // the tone editor's blink timer Timer1 and the editor window (the editor);
    // the patch and sequencer windows, each only while it is open, shown again
    // (the sequencer also brought to the front) when released; the main menus
    // File, Edit, Tone, MIDI, Windows and Help; the busy pointer over the main
    // window, shown on false (the main window).
    std::function<void(bool)> setBlinkRunning;
    std::function<void(bool)> setEditorEnabled;
    std::function<void(bool)> setPatchWindowEnabled;
    std::function<void(bool)> setSequencerWindowEnabled;
    std::function<void(bool)> setMainMenusEnabled;
    std::function<void(bool)> setMainWindowIdle;
    // The editor's sequencer buttons show the wait for a tone (true: the
    // start button pressed, disabled and showing the record sign, the stop
    // symbol enabled) or the sequencer's own state again (false: the start
    // button raised and enabled, the symbols as seqButtonsEnabled says).
    std::function<void(bool)> showReceiving;
};

// The services the program talks to the outside world through; not owned.
struct Services {
    Prompter* prompter = nullptr;
    RandomSource* random = nullptr;
    MidiServices* midi = nullptr;
    FileDialog* fileDialog = nullptr; // Open and Save as for tone and sequence files
};

// Calls a hook that may be unset.
inline void callHook(const std::function<void()>& hook) {
    if (hook)
        hook();
}

struct Program {
    Program();

    ToneModel tone;
    ToneFileState toneFile;
    Settings settings;
    SysExState sysex;
    MidiOutState midiOut;
    MidiSetupState midiSetup;
    PanelState panel;
    SequenceState sequence;
    PlaybackState playback;
    WindowFlags windows;
    ShellState shell;
    UndoState undo;
    ProgramHooks hooks;
    Services services;
};

} // namespace kw
