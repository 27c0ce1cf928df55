#include "midi/midi_output.h"

#include <array>
#include <chrono>
#include <thread>

#include "core/program.h"
#include "core/prompter.h"
#include "core/sysex.h"
#include "midi/midi_services.h"

namespace kw {

namespace {

constexpr uint8_t NoteOn = 0x90;
constexpr uint8_t ControlChange = 0xB0;
constexpr uint8_t AllNotesOffController = 0x7B;
// How long a port that reports it is still playing is given to finish.
constexpr auto CloseRetryLimit = std::chrono::seconds(1);

using ShortMessage = std::array<uint8_t, 3>;

// Data bytes go out as their low 7 bits: a byte of 128 or more would be read
// as a status byte on the wire.
ShortMessage allNotesOff(const Program& p) {
    return {channelStatus(p, ControlChange), AllNotesOffController, 0};
}

ShortMessage noteOn(const Program& p, int note, int velocity) {
    return {channelStatus(p, NoteOn), dataByte(note), dataByte(velocity)};
}

// The device layer takes a short message as status | data 1 << 8 | data 2 << 16.
uint32_t packed(const ShortMessage& m) {
    return m[0] | uint32_t(m[1]) << 8 | uint32_t(m[2]) << 16;
}

std::string errorText(Program& p, int code) {
    std::string text = p.services.midi ? p.services.midi->outputErrorText(code) : std::string();
    return text.empty() ? std::string(UnknownErrorText) : text;
}

void show(Program& p, const std::string& text) {
    if (p.services.prompter)
        p.services.prompter->show(text);
}

// Sends one short message on the open port and reports a failure under
// `label`. With no port open there is nothing to send to: the failure that
// left it closed has been reported already.
int sendShort(Program& p, const ShortMessage& message, const char* label) {
    intptr_t handle = p.midiOut.OutHandle;
    if (handle == -1)
        return midierr::InvalidHandle;
    const auto due = p.midiOut.SendAt;
    int result = due == std::chrono::steady_clock::time_point{}
                     ? p.services.midi->sendShort(handle, packed(message))
                     : p.services.midi->sendShortAt(handle, packed(message), due);
    if (result != 0)
        MIDI_Out_Error(p, result, label);
    return result;
}

// Closes `handle`, trying again while the port says it is still playing, for
// at most CloseRetryLimit. Nothing else runs meanwhile.
int closeRetrying(MidiServices* midi, intptr_t handle) {
    const auto deadline = std::chrono::steady_clock::now() + CloseRetryLimit;
    int result = midi->closeOutput(handle);
    while (result == midierr::StillPlaying && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        result = midi->closeOutput(handle);
    }
    return result;
}

// Closes the port after an error: nothing raised here is reported.
void closeAfterError(Program& p, bool notesOff) {
    intptr_t handle = p.midiOut.OutHandle;
    if (handle == -1)
        return;
    p.midiOut.OutHandle = -1;
    MidiServices* midi = p.services.midi;
    if (notesOff)
        midi->sendShort(handle, packed(allNotesOff(p)));
    closeRetrying(midi, handle);
}

} // namespace

std::chrono::nanoseconds timedSendLead(const Program& p) {
    constexpr std::chrono::milliseconds Lead{10};
    const MidiServices* midi = p.services.midi;
    return midi && midi->scheduleLatency() > std::chrono::nanoseconds(0)
               ? Lead
               : std::chrono::nanoseconds(0);
}

uint8_t channelStatus(const Program& p, uint8_t kind) {
    return static_cast<uint8_t>(kind | ((p.settings.Channel - 1) & 0x0F));
}

int MIDI_Out_Open(Program& p) {
    if (!p.midiOut.MidiEnabled || p.midiOut.OutHandle != -1)
        return 0;
    intptr_t handle = -1;
    int result = p.services.midi ? p.services.midi->openOutput(p.midiOut.OutDevice, handle)
                                 : midierr::NoDriver;
    if (result == 0) {
        p.midiOut.OutHandle = handle;
    } else {
        p.midiOut.OutHandle = -1;
        MIDI_Out_Error(p, result, "MIDI_Out_Open");
    }
    return result;
}

void MIDI_Out_Close(Program& p) {
    if (p.midiOut.OutHandle == -1)
        return;
    MIDI_AllNotesOff(p);
    const intptr_t handle = p.midiOut.OutHandle;
    if (handle == -1)
        return; // the All Notes Off failed, and its report closed the port
    const int result = closeRetrying(p.services.midi, handle);
    p.midiOut.OutHandle = -1;
    if (result != 0)
        MIDI_Out_Error(p, result, "MIDI_Out_Close");
}

void MIDI_AllNotesOff(Program& p) {
    if (!p.midiOut.MidiEnabled)
        return;
    MIDI_Out_Open(p);
    // Reported under the name the instrument's users know it by.
    sendShort(p, allNotesOff(p), "MIDI_Put");
}

void MIDI_SendNote(Program& p, int note, int velocity) {
    if (!p.midiOut.MidiEnabled)
        return;
    MIDI_Out_Open(p);
    sendShort(p, noteOn(p, note, velocity), "MIDI_SendNote");
}

void Seq_SendNote(Program& p, int note, int velocity) {
    sendShort(p, noteOn(p, note, velocity), "Seq_SendNote");
}

void Seq_SendAllNotesOff(Program& p) {
    if (!p.midiOut.MidiEnabled)
        return;
    MIDI_Out_Open(p);
    sendShort(p, allNotesOff(p), "Seq_SendAllNotesOff");
}

void Seq_SendRealtime(Program& p, uint8_t status) {
    sendShort(p, {status, 0, 0}, "Seq_SendRealtime");
}

void MIDI_SendLong(Program& p, ByteView bytes) {
    if (!p.midiOut.MidiEnabled)
        return;
    // A port that does not open has been reported, and MIDI is off: the
    // preparation would only fail again for want of the port.
    if (MIDI_Out_Open(p) != 0)
        return;
    MidiServices* midi = p.services.midi;
    if (!midi)
        return;
    const intptr_t handle = p.midiOut.OutHandle;
    const int prepared = midi->prepareLong(handle, bytes);
    if (prepared != 0)
        show(p, "OutPreparerHeader\n" + errorText(p, prepared));
    const auto due = p.midiOut.SendAt;
    const int sent = due == std::chrono::steady_clock::time_point{}
                         ? midi->sendLong(handle, bytes)
                         : midi->sendLongAt(handle, bytes, due);
    midi->unprepareLong(handle);
    // A port that takes the header but cannot send it has failed: report it
    // once, like every other send.
    if (prepared == 0 && sent != 0)
        MIDI_Out_Error(p, sent, "MIDI_SendLong");
}

void MIDI_Out_Error(Program& p, int code, const std::string& label) {
    if (code == 0)
        return;
    const std::string text = errorText(p, code);
    if (code > 0) {
        // Switched off before the box is shown, so that timer ticks running
        // while it is open send nothing more to the failing port.
        const bool notesOff = p.midiOut.MidiEnabled;
        p.midiOut.MidiEnabled = false;
        closeAfterError(p, notesOff);
    }
    show(p, label + "*: (" + std::to_string(code) + ") " + text);
}

void Menu_MIDI_CloseOutput(Program& p) {
    MIDI_AllNotesOff(p);
    if (p.hooks.stopSequence)
        p.hooks.stopSequence();
    while (p.midiOut.OutHandle != -1)
        MIDI_Out_Close(p);
}

void connectMidiOutput(Program& p) {
    p.hooks.sendLong = [&p](ByteView bytes) {
        MIDI_SendLong(p, bytes);
    };
}

} // namespace kw
