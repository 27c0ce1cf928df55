// The program's state: one object owns everything that lives for the whole
// run. main() makes one; every test makes a fresh one.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/panel_state.h"
#include "core/types.h"

namespace kw {

class Prompter;
class RandomSource;
class MidiServices;

// The tone being edited and what describes it as a whole.
struct ToneState {
    ToneRecord ToneData{};
    PatchRecord PatchData{};
    std::string ToneNameText; // name as shown: trimmed, upper case
    bool ToneSaved = true;    // no unsaved change
    std::string ToneFileName; // file last opened or saved, "" when none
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
};

// System-exclusive heads held ready for the current model and channel, the
// last tone image and the text of the last pair message built.
struct SysExState {
    std::string ToneHead;
    std::string ParamHead;
    std::string PatchHead;
    ToneImageBytes ToneImage{};
    std::string LastSysExText;
};

// The output port.
struct MidiOutState {
    intptr_t OutHandle = -1; // open port, -1 when none
    int16_t OutDevice = 0;   // chosen output device, -1 the platform default
    bool MidiEnabled = false;
};

// Calls from the program's logic up into the parts that sit above it (the
// MIDI output, the windows). An unset hook does nothing.
struct ProgramHooks {
    // Hands a system-exclusive byte string to the MIDI output.
    std::function<void(const Bytes&)> sendLong;
    // Stops the sequence when one is playing: sequencer timer off, step 0,
    // MIDI_Out_Close, playing flag cleared, the editor's start button shown
    // released. Nothing when none is playing.
    std::function<void()> stopSequence;

    // Puts the whole current tone on the tone editor's panel (the editor).
    std::function<void()> refreshTonePanel;
    // The value display: shows a text and restarts its one-second timer;
    // restarts the timer alone (the display object).
    std::function<void(const std::string&)> showDisplayValue;
    std::function<void()> restartDisplayTimer;
    // Opens the tone name dialog (its owner).
    std::function<void()> openToneNameDialog;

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
};

// The services the program talks to the outside world through; not owned.
struct Services {
    Prompter* prompter = nullptr;
    RandomSource* random = nullptr;
    MidiServices* midi = nullptr;
};

struct Program {
    Program();

    ToneState tone;
    Settings settings;
    SysExState sysex;
    MidiOutState midiOut;
    PanelState panel;
    ProgramHooks hooks;
    Services services;
};

} // namespace kw
