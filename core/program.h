// The program's state: one object owns everything that lives for the whole
// run. main() makes one; every test makes a fresh one.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/explore.h"
#include "core/observers.h"
#include "core/sysex.h"
#include "core/tone.h"
#include "core/tone_history.h"
#include "core/types.h"

namespace kw {

class Prompter;
class RandomSource;
class MidiServices;
class FileDialog;
struct PanelState;

// The dialogs that behave as modal; at most one is open.
enum class ModalDialog { None, File_Dlg, TName, Help, MIDI_Setup, Bank, Library, Explore, Breed };
// The dialog's name ("File_Dlg", "TName", "Help", "MIDI_Setup", "Bank", "Library",
// "Explore", "Breed"), ""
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
    case ModalDialog::Library:
        return "Library";
    case ModalDialog::Explore:
        return "Explore";
    case ModalDialog::Breed:
        return "Breed";
    case ModalDialog::None:
        break;
    }
    return {};
}

// Four recently used files, entry 0 the most recent; "" is an empty slot.
using RecentList = std::array<std::string, 4>;

// The tone's file and the recent tone files.
struct ToneFileState {
    std::string ToneFileName; // file last opened or saved, "" when none
    RecentList RecentTones;   // File > Tone's recent items, paths exactly as given
    // The file the tone was last opened from (File > Open, a recent item),
    // "" after New: the main window's caption names it, and Save is offered.
    std::string OpenedToneFile;
    // Save is offered for a tone that came from no file of its own (one
    // taken from a bank); it then asks for a name.
    bool SaveOffered = false;
};

// The tone a Random replaced, kept for Edit > Undo; all zero at start-up.
struct UndoState {
    ToneRecord UndoToneData{};
    PatchRecord UndoPatchData{};
    bool UndoAvailable = false; // Edit > Undo is offered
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
    bool SequencePreload = false; // recent sequence 1 is loaded at start-up
    bool SavePositions = false;   // the windows' positions are remembered
    // The zoom of the main window's windows in percent: 100, 125, 150 or 200.
    int Zoom = 100;
    // The sequencer sends MIDI clock (6 a step), Start and Stop while it plays.
    bool SendMidiClock = false;
    // Where the built-in preview plays ("" chooses by itself: JACK when MIDI
    // goes through JACK, else the sound server, else ALSA) and the frames of
    // its sound device's period (one of PreviewBufferSizes).
    std::string PreviewAudioDevice;
    int PreviewBufferFrames = 256;
    // MIDI > Follow Instrument: the panel follows what the instrument sends.
    bool FollowInstrument = false;
    // What the sequencer's steps follow: its own timer, MIDI clock from the
    // input device, or the JACK transport.
    SyncSource Sync = SyncSource::Internal;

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
    // main window's client area at 100 % (the same places at every zoom).
    struct Position {
        int Left = 0;
        int Top = 0;
    };
    Position FileDialogPos;
    Position PatchPos;
    Position SequencerPos;
    // The editor's controls locked against Mutate and Breed.
    ToneLocks LockedControls;
    // Mutate's and Breed's amount, 1..100 %, for this run.
    int MutateAmount = 30;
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
    // The sequence was opened from or saved to a file since the last New:
    // File > Sequence > Save is offered.
    bool SequenceHasFile = false;
};

// What a window that shows the sequence is told; each call comes after the
// change. The sequencer window's calls come only while it is open, the file
// dialog's only while the dialog is.
class SequenceObserver {
public:
    virtual ~SequenceObserver() = default;
    // A file's tempo and range index are in place: the sequencer shows them
    // (the range through its own change handling) and its caption.
    virtual void sequenceLoaded() {}
    // The cells changed as a whole: the sequencer draws its grid again.
    virtual void cellsReplaced() {}
    // The sequence's name changed: the sequencer shows its caption again.
    virtual void nameChanged() {}
    // playback.StepInterval changed: the step timer takes it.
    virtual void stepIntervalChanged() {}
    // The file dialog's sequence miniature shows SequenceData again (the
    // dialog owns its geometry).
    virtual void previewChanged() {}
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
    // A sequence is there to play: the editor's ED_Seq_Start and ED_Seq_Stop
    // show their enabled pictures.
    bool SequenceReady = false;
};

// Which windows and dialogs are open: logic touches a window only while it
// is; and whether a whole tone is being put on them.
struct WindowFlags {
    bool PatchOpen = false;
    bool SequencerOpen = false;
    bool FileDialogOpen = false;
    // The modal dialog that is open, None when none is.
    ModalDialog OpenDialogName = ModalDialog::None;
    // True while a whole tone is being put on the panels: commits then leave
    // the display alone.
    bool PanelLoading = false;
    // The unsaved tone was given up for the tone the open dialog opens: the
    // opened tone counts as saved. Cleared when that dialog closes.
    bool ToneGivenUpForOpen = false;
};

// System-exclusive heads held ready for the current model and channel, the
// last tone image and the text of the last pair message built.
struct SysExState {
    SysExHead ToneHead;
    SysExHead ParamHead;
    SysExHead PatchHead;
    ToneImageBytes ToneImage{};
    Bytes LastSysExMessage; // the last pair message sent; its text: LastSysExText()
};

// The output port.
struct MidiOutState {
    intptr_t OutHandle = -1; // open port, -1 when none
    int16_t OutDevice = 0;   // chosen output device, -1 the platform default
    bool MidiEnabled = false;
    // Tone > Send is offered: it follows the MIDI Setup dialog's "MIDI
    // Enabled" box, and is off from a start-up without MIDI.
    bool ToneSendEnabled = true;
    // The time the messages being sent are meant for, on the steady clock:
    // set by a timed source (a sequencer step, an oscillator tick) around its
    // sends. The clock's epoch means "now" (every other send).
    std::chrono::steady_clock::time_point SendAt{};
};

// Marks the sends made while it lives as meant for `due` (see SendAt).
class TimedSends {
public:
    TimedSends(MidiOutState& out, std::chrono::steady_clock::time_point due)
        : out_(out), before_(out.SendAt) {
        out_.SendAt = due;
    }
    ~TimedSends() { out_.SendAt = before_; }
    TimedSends(const TimedSends&) = delete;
    TimedSends& operator=(const TimedSends&) = delete;

private:
    MidiOutState& out_;
    std::chrono::steady_clock::time_point before_;
};

// A part of the program that takes the input port's messages (Tone >
// Receive, Follow): every whole message, in arrival order, and word that the
// port stopped working (it is closed by then).
struct InputListener {
    int id = 0;
    std::function<void(const Bytes&)> message;
    // The port stopped working, with the device layer's error code.
    std::function<void(int code)> stopped;
    // Says what went wrong itself: no box for it when the port fails.
    bool quiet = false;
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
    // Tone > Receive is offered: MIDI enabled and an input device, from
    // start-up on.
    bool ToneReceiveEnabled = false;
    // Messages from the input port not yet handled; empty when none.
    Bytes PendingInput1;
    Bytes PendingInput2;
    // Who takes the input port's messages, in the order they joined; the
    // port is open while any does. The wait for a tone's own place in it.
    std::vector<InputListener> InputListeners;
    int NextInputListener = 1;
    int ReceiveListener = 0; // 0: not listening
    // Follow Instrument listens: its menu item is checked.
    bool Following = false;
    // Captures listening (Library > Capture...): Follow holds off meanwhile.
    int Capturing = 0;
};

// Calls from the program's logic up into the parts that sit above it (the
// MIDI output, playback, the windows). An unset hook does nothing.
struct ProgramHooks {
    // The MIDI output sends a system-exclusive byte string.
    std::function<void(ByteView)> sendLong;
    // Playback stops the sequence if one plays (timer off, step 0, output closed, button up).
    std::function<void()> stopSequence;
    // The main window applies settings.MainWindow now (Reset Settings).
    std::function<void()> mainGeometryChanged;
    // The wait for a tone began (true) or ended: the editor's sequence buttons and menus show it.
    std::function<void(bool)> receivingChanged;
    // The input port is wanted for Tone > Receive: whatever holds it for
    // itself (the sequencer following MIDI clock) closes it now.
    std::function<void()> releaseInput;
    // The windows that show the sequence (SequenceObserver), told of each change.
    ObserverList<SequenceObserver> sequenceObservers;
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
    // Every change of the tone in this run, and the compare.
    ToneHistory history{tone};
    ToneFileState toneFile;
    Settings settings;
    SysExState sysex;
    MidiOutState midiOut;
    MidiSetupState midiSetup;
    // The panel engine's state while a panel engine exists; the engine owns
    // it (panel/panel_state.h), core never looks inside.
    PanelState* panel = nullptr;
    SequenceState sequence;
    PlaybackState playback;
    WindowFlags windows;
    UndoState undo;
    ProgramHooks hooks;
    Services services;
};

} // namespace kw
