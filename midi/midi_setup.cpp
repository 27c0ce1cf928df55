/*
 * Turns lists of MIDI device names into device numbers kept in the shared Program state, at
 * start-up and again from the setup dialog. Enumeration comes first, because the settings file
 * holds names and a device number is just a position in the lists enumeration fills. A name that
 * is absent or matches nothing produces a message and raises SetupNeeded; confirming the dialog
 * lowers it. Confirming changes the state in memory, while closing the dialog writes the selected
 * names back for the next start. A handle of -1 marks a port as closed throughout.
 */
#include "midi/midi_setup.h"

#include <optional>
#include <vector>

#include "core/ini_file.h"
#include "core/program.h"
#include "core/prompter.h"
#include "core/settings.h"
#include "core/sysex.h"
#include "core/text.h"
#include "midi/midi_output.h"
#include "midi/midi_services.h"
#include "midi/tone_receive.h"

namespace kw {

namespace {

// Serves both as the default passed to INI_Read and as the value compared afterwards, so the two
// uses must stay identical. A settings file that holds this very text counts as having no device.
constexpr const char* NotConfigured = "Not configured";

// Without a prompter the message is dropped and the caller carries on.
void show(Program& p, const std::string& text) {
    if (p.services.prompter)
        p.services.prompter->show(text);
}

// The comparison is case-sensitive, and the first match wins: with "A", "B", "A" listed, "A" gives
// 0, never 2.
int findName(const std::vector<std::string>& names, std::string_view name) {
    const std::string wanted = trimSpaces(name);
    for (size_t d = 0; d < names.size(); ++d)
        if (trimSpaces(names[d]) == wanted)
            return static_cast<int>(d);
    return -1;
}

// Doubles as the range check for dialog selections: -1 or an index past the end gives no value.
// The size is cast to int so that a negative index is compared as signed.
std::optional<std::string> entry(const std::vector<std::string>& names, int index) {
    if (index < 0 || index >= static_cast<int>(names.size()))
        return std::nullopt;
    return names[index];
}

// Reads the device the settings file names under `key` and matches it.
void checkDevice(Program& p, const char* key, const char* kind, int16_t& device,
                 int (*find)(const Program&, std::string_view)) {
    const std::string name = Trim_At_Nul(INI_Read(p, "MIDI", key, NotConfigured));
    // Here the device number keeps its earlier value, whereas a name that is not found below
    // overwrites it with -1.
    if (name == NotConfigured) {
        show(p, std::string("MIDI ") + kind + " device not configured - starting MIDI setup.");
        p.midiSetup.SetupNeeded = true;
        return;
    }
    device = static_cast<int16_t>(find(p, name));
    if (device == -1) {
        show(p, std::string("MIDI ") + kind + " device (" + name +
                    ") not available - starting MIDI setup.");
        p.midiSetup.SetupNeeded = true;
    }
}

} // namespace

// When there is no zero character, find gives npos and substr keeps the whole text. "AB \0xy"
// becomes "AB".
std::string Trim_At_Nul(std::string_view text) {
    return trimSpaces(text.substr(0, text.find('\0')));
}

void MIDI_Init(Program& p) {
    // Must precede MIDI_Read_Setup, which searches the name lists and tests the MidiEnabled flag
    // set here.
    MIDI_Enum_Devices(p);
    MIDI_Read_Setup(p);
    p.midiSetup.ReceiveActive = false;
}

void MIDI_Enum_Devices(Program& p) {
    MidiServices* midi = p.services.midi;
    MidiSetupState& s = p.midiSetup;
    s.OutDeviceNames.clear();
    s.InDeviceNames.clear();
    // A missing MIDI service is treated like one with no devices.
    const int outputs = midi ? midi->outputCount() : 0;
    const int preview = midi ? midi->previewOutput() : -1;
    if (outputs <= 0) {
        show(p, "No MIDI output device installed. MIDI functions disabled");
        p.midiOut.MidiEnabled = false;
        // Stays 0 even if an input device turns MidiEnabled back on below.
        p.settings.Autosend = 0;
    } else {
        // The built-in preview alone: the program plays through it.
        if (outputs == 1 && preview == 0)
            show(p, PreviewInsteadText);
        // Every name is added, even an empty one, so that list position and device number stay
        // equal; findName's result is used directly as the device.
        for (int d = 0; d < outputs; ++d)
            s.OutDeviceNames.push_back(Trim_At_Nul(midi->outputName(d)));
        p.midiOut.MidiEnabled = true;
    }
    // Only marks the port as closed; nothing is closed here, so an open port has to be closed
    // before enumerating again.
    p.midiOut.OutHandle = -1;
    const int inputs = midi ? midi->inputCount() : 0;
    if (inputs <= 0) {
        show(p, "No MIDI input device installed. MIDI functions disabled");
    } else {
        for (int d = 0; d < inputs; ++d)
            s.InDeviceNames.push_back(Trim_At_Nul(midi->inputName(d)));
        // Also without outputs: the first send then fails to open and
        // switches MIDI off with its message.
        p.midiOut.MidiEnabled = true;
    }
    s.InHandle = -1;
}

void MIDI_Read_Setup(Program& p) {
    // Read before the MidiEnabled test, so the channel is set even when there are no devices.
    readChannelSetting(p);
    if (!p.midiOut.MidiEnabled)
        return;
    MIDI_Check_Output(p);
    // With nothing but the built-in preview there is no input to choose:
    // asking for one would open MIDI Setup on every start of a machine
    // without MIDI.
    MidiServices* midi = p.services.midi;
    const bool onlyPreview =
        midi && midi->previewOutput() == 0 && p.midiSetup.OutDeviceNames.size() == 1;
    if (onlyPreview && p.midiSetup.InDeviceNames.empty())
        return;
    MIDI_Check_Input(p);
}

void MIDI_Check_Output(Program& p) {
    // With the built-in preview as the only output, it is the output: chosen
    // at once when the settings name none, and the one MIDI Setup offers
    // when they name a device that is not there.
    MidiServices* midi = p.services.midi;
    const int preview = midi ? midi->previewOutput() : -1;
    const bool onlyPreview = preview == 0 && p.midiSetup.OutDeviceNames.size() == 1;
    // Returning here skips checkDevice, so a first start with just the preview shows no message
    // from it and leaves SetupNeeded alone.
    if (onlyPreview && Trim_At_Nul(INI_Read(p, "MIDI", "OUTPUT", NotConfigured)) == NotConfigured) {
        p.midiOut.OutDevice = static_cast<int16_t>(preview);
        return;
    }
    checkDevice(p, "OUTPUT", "output", p.midiOut.OutDevice, MIDI_Find_Output);
    // For a named device that is gone, checkDevice has left -1 and raised SetupNeeded. The number
    // becomes 0, but SetupNeeded stays true, so setup is still asked for.
    if (onlyPreview && p.midiOut.OutDevice == -1)
        p.midiOut.OutDevice = static_cast<int16_t>(preview);
}

void MIDI_Check_Input(Program& p) {
    checkDevice(p, "INPUT", "input", p.midiSetup.InDevice, MIDI_Find_Input);
}

int MIDI_Find_Output(const Program& p, std::string_view name) {
    return findName(p.midiSetup.OutDeviceNames, name);
}

int MIDI_Find_Input(const Program& p, std::string_view name) {
    return findName(p.midiSetup.InDeviceNames, name);
}

void Setup_Open_Ports_Closed(Program& p) {
    // The loop ends only when MIDI_Out_Close has set the handle to -1; an already closed port is
    // skipped.
    while (p.midiOut.OutHandle != -1)
        MIDI_Out_Close(p);
    while (p.midiSetup.InHandle != -1)
        MIDI_In_Close(p);
}

void Setup_Enable(Program& p, bool enabled) {
    p.midiOut.MidiEnabled = enabled;
    p.midiOut.ToneSendEnabled = enabled;
    Show_Tone_Receive_Rule(p);
}

void Setup_Synthesizer(Program& p, const std::string& model) {
    // Stored first because Build_SysEx_Heads receives only the Program and no model argument.
    p.settings.Synthesizer = model;
    Build_SysEx_Heads(p);
}

void Setup_Confirm(Program& p, int inEntry, int outEntry, int channelEntry) {
    while (p.midiSetup.InHandle != -1)
        MIDI_In_Close(p);
    while (p.midiOut.OutHandle != -1)
        MIDI_Out_Close(p);
    // An entry outside the list leaves the earlier device in place instead of storing -1.
    if (entry(p.midiSetup.InDeviceNames, inEntry))
        p.midiSetup.InDevice = static_cast<int16_t>(inEntry);
    if (entry(p.midiSetup.OutDeviceNames, outEntry))
        p.midiOut.OutDevice = static_cast<int16_t>(outEntry);
    // The list counts from 0 and the setting from 1: entry 0 stores 1, entry 15 stores 16. Entries
    // outside 0 to 15 leave the channel unchanged.
    if (channelEntry >= 0 && channelEntry < 16)
        p.settings.Channel = static_cast<uint8_t>(channelEntry + 1);
    p.midiSetup.SetupNeeded = false;
    if (p.services.prompter)
        p.services.prompter->show(sysExReminderText(p.settings.Synthesizer), Icon::Information,
                                  SysExReminderTitle);
}

void Setup_Preview_Audio(Program& p, const std::string& device, int frames) {
    p.settings.PreviewAudioDevice = device == PreviewAutomaticAudio ? std::string() : device;
    // The number goes through text because previewBufferFromSetting takes a setting's text.
    p.settings.PreviewBufferFrames = previewBufferFromSetting(std::to_string(frames));
}

void Setup_Closed(Program& p, int inEntry, int outEntry) {
    // Names are written rather than numbers, since a number is only valid for the current lists.
    // An entry outside its list is passed on as no value.
    writeSetupSettings(p, entry(p.midiSetup.InDeviceNames, inEntry),
                       entry(p.midiSetup.OutDeviceNames, outEntry));
    Build_SysEx_Heads(p);
}

std::string sysExReminderText(const std::string& synthesizer) {
    // Case is ignored, and any other model, including an empty one, gets the JX-8P steps.
    const bool mks = equalsIgnoreCase(synthesizer, "MKS-70");
    const std::vector<std::string> lines =
        mks ? std::vector<std::string>{"Please don't forget to enable the MIDI System Exclusive "
                                       "(SysEx)",
                                       "setting on your MKS-70:",
                                       "* Press MIDI button",
                                       "* Press buttons 1 and 4",
                                       "* Move Alpha Dial until the display shows 'SYSTEM "
                                       "EXCLUSIVE ON'",
                                       "* Unprotect the memory (Set 'Protect' to 'OFF')",
                                       "* Press WRITE button (display shows 'WRITTEN MIDI')",
                                       "* Protect the memory again (Set 'Protect' to 'ON')"}
            : std::vector<std::string>{"Please don't forget to enable the MIDI System Exclusive "
                                       "(SysEx)",
                                       "setting on your JX-8P:",
                                       "* Press MIDI button",
                                       "* Press buttons 2 and 6",
                                       "* Move EDIT slider until the display shows 'EXCLUSIVE ON'",
                                       "* Unprotect the memory (back side switch 'Protect' to "
                                       "'OFF')",
                                       "* Press WRITE button (display shows 'WRITTEN MIDI')",
                                       "* Protect the memory (back side switch 'Protect' to "
                                       "'ON')"};
    std::string text;
    // The second line gets an extra carriage return, leaving a blank line between the introduction
    // and the steps. Both variants must therefore keep an introduction of exactly two lines.
    for (size_t i = 0; i < lines.size(); ++i)
        text += lines[i] + (i == 1 ? "\r\r" : "\r");
    return text;
}

} // namespace kw
