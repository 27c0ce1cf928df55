#include "midi/midi_output.h"

#include <QCoreApplication>

#include "core/program.h"
#include "core/prompter.h"
#include "midi/midi_services.h"

namespace kw {

namespace {

constexpr uint8_t NoteOn = 0x90;
constexpr uint8_t ControlChange = 0xB0;
constexpr uint8_t AllNotesOffController = 0x7B;

uint32_t pack(uint8_t status, uint8_t data1, uint8_t data2) {
    return status | uint32_t(data1) << 8 | uint32_t(data2) << 16;
}

// Data bytes go out as their low 7 bits: a byte of 128 or more would be read
// as a status byte on the wire.
uint8_t dataByte(int value) {
    return static_cast<uint8_t>(value & 0x7F);
}

uint32_t allNotesOff(const Program& p) {
    return pack(channelStatus(p, ControlChange), AllNotesOffController, 0);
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
int sendShort(Program& p, uint32_t packed, const char* label) {
    intptr_t handle = p.midiOut.OutHandle;
    if (handle == -1)
        return midierr::InvalidHandle;
    int result = p.services.midi->sendShort(handle, packed);
    if (result != 0)
        MIDI_Out_Error(p, result, label);
    return result;
}

// Closes the port after an error: nothing raised here is reported. The handle
// is given up first, so that handlers running during the retry see no port.
void closeAfterError(Program& p, bool notesOff) {
    intptr_t handle = p.midiOut.OutHandle;
    if (handle == -1)
        return;
    p.midiOut.OutHandle = -1;
    MidiServices* midi = p.services.midi;
    if (notesOff)
        midi->sendShort(handle, allNotesOff(p));
    int result;
    do {
        QCoreApplication::processEvents();
        result = midi->closeOutput(handle);
    } while (result == midierr::StillPlaying);
}

} // namespace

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
    int result;
    do {
        QCoreApplication::processEvents();
        if (p.midiOut.OutHandle != handle)
            return; // a handler that ran meanwhile has closed it
        result = p.services.midi->closeOutput(handle);
    } while (result == midierr::StillPlaying);
    p.midiOut.OutHandle = -1;
    if (result != 0)
        MIDI_Out_Error(p, result, "MIDI_Out_Close");
}

int MIDI_Put(Program& p, const std::string& text) {
    if (p.midiOut.OutHandle == -1)
        MIDI_Out_Open(p);
    auto at = [&](size_t i) {
        return i < text.size() ? static_cast<uint8_t>(text[i]) : uint8_t(0);
    };
    return sendShort(p, pack(at(0), at(1), at(2)), "MIDI_Put");
}

void MIDI_AllNotesOff(Program& p) {
    if (!p.midiOut.MidiEnabled)
        return;
    MIDI_Out_Open(p);
    const uint32_t packed = allNotesOff(p);
    MIDI_Put(p, std::string{char(packed & 0xFF), char((packed >> 8) & 0xFF),
                            char((packed >> 16) & 0xFF)});
}

void MIDI_SendNote(Program& p, int note, int velocity) {
    if (!p.midiOut.MidiEnabled)
        return;
    MIDI_Out_Open(p);
    sendShort(p, pack(channelStatus(p, NoteOn), dataByte(note), dataByte(velocity)),
              "MIDI_SendNote");
}

void Seq_SendNote(Program& p, int note, int velocity) {
    sendShort(p, pack(channelStatus(p, NoteOn), dataByte(note), dataByte(velocity)),
              "Seq_SendNote");
}

void Seq_SendAllNotesOff(Program& p) {
    if (!p.midiOut.MidiEnabled)
        return;
    MIDI_Out_Open(p);
    sendShort(p, allNotesOff(p), "Seq_SendAllNotesOff");
}

void MIDI_SendLong(Program& p, const Bytes& bytes) {
    if (!p.midiOut.MidiEnabled)
        return;
    MIDI_Out_Open(p);
    MidiServices* midi = p.services.midi;
    if (!midi)
        return;
    const intptr_t handle = p.midiOut.OutHandle;
    const int prepared = midi->prepareLong(handle, bytes);
    if (prepared != 0)
        show(p, "OutPreparerHeader\n" + errorText(p, prepared));
    const int sent = midi->sendLong(handle, bytes);
    QCoreApplication::processEvents();
    midi->unprepareLong(handle);
    // A port that takes the header but cannot send it has failed: report it
    // once, like every other send. A handler that ran meanwhile may have
    // reported and closed it already.
    if (prepared == 0 && sent != 0 && p.midiOut.OutHandle == handle)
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
    p.hooks.sendLong = [&p](const Bytes& bytes) {
        MIDI_SendLong(p, bytes);
    };
}

} // namespace kw
