#include "midi/midi_output.h"

#include <QCoreApplication>

#include "core/program.h"
#include "core/prompter.h"
#include "midi/midi_services.h"

namespace kw {

namespace {

uint8_t channelNibble(const Program& p) {
    return static_cast<uint8_t>((p.settings.Channel - 1) & 0x0F);
}

// Status, data 1 and data 2 in the one value a short message travels in.
uint32_t packShort(uint8_t status, uint8_t data1, uint8_t data2) {
    return uint32_t(status) | uint32_t(data1) << 8 | uint32_t(data2) << 16;
}

// Note On; note and velocity are data bytes and go out as their low 7 bits.
uint32_t noteOn(const Program& p, int note, int velocity) {
    return packShort(static_cast<uint8_t>(0x90 | channelNibble(p)),
                     static_cast<uint8_t>(note & 0x7F), static_cast<uint8_t>(velocity & 0x7F));
}

uint32_t allNotesOff(const Program& p) {
    return packShort(static_cast<uint8_t>(0xB0 | channelNibble(p)), 0x7B, 0x00);
}

std::string errorText(MidiServices* midi, int code) {
    std::string text = midi ? midi->outputErrorText(code) : std::string();
    return text.empty() ? std::string(UnknownErrorText) : text;
}

void showBox(Program& p, const std::string& text) {
    if (p.services.prompter)
        p.services.prompter->show(text);
}

} // namespace

std::string allNotesOffText(const Program& p) {
    const uint32_t packed = allNotesOff(p);
    return {char(packed & 0xFF), char((packed >> 8) & 0xFF), char((packed >> 16) & 0xFF)};
}

void MIDI_Out_Open(Program& p) {
    MidiOutState& out = p.midiOut;
    MidiServices* midi = p.services.midi;
    if (!out.MidiEnabled || out.OutHandle != -1 || !midi)
        return;
    intptr_t handle = -1;
    const int result = midi->openOutput(out.OutDevice, handle);
    if (result == 0) {
        out.OutHandle = handle;
        return;
    }
    out.OutHandle = -1;
    MIDI_Out_Error(p, result, "MIDI_Out_Open");
    out.MidiEnabled = false;
}

void MIDI_Out_Close(Program& p) {
    MidiOutState& out = p.midiOut;
    if (out.OutHandle == -1)
        return;
    MidiServices* midi = p.services.midi;
    if (!midi) {
        out.OutHandle = -1;
        return;
    }
    MIDI_AllNotesOff(p);
    // A failing All Notes Off has closed the port through its error already.
    const intptr_t handle = out.OutHandle;
    if (handle == -1)
        return;
    int result = 0;
    do {
        QCoreApplication::processEvents();
        if (out.OutHandle != handle)
            return; // a handler that ran meanwhile has closed it
        result = midi->closeOutput(handle);
    } while (result == midierr::StillPlaying);
    out.OutHandle = -1;
    MIDI_Out_Error(p, result, "MIDI_Out_Close");
}

int MIDI_Put(Program& p, const std::string& text) {
    if (!p.services.midi)
        return midierr::NoDriver;
    if (p.midiOut.OutHandle == -1)
        MIDI_Out_Open(p);
    auto at = [&](size_t i) {
        return i < text.size() ? static_cast<uint8_t>(text[i]) : uint8_t(0);
    };
    const int result =
        p.services.midi->sendShort(p.midiOut.OutHandle, packShort(at(0), at(1), at(2)));
    MIDI_Out_Error(p, result, "MIDI_Put");
    return result;
}

void MIDI_AllNotesOff(Program& p) {
    if (!p.midiOut.MidiEnabled)
        return;
    MIDI_Out_Open(p);
    MIDI_Put(p, allNotesOffText(p));
}

void MIDI_SendNote(Program& p, int note, int velocity) {
    if (!p.midiOut.MidiEnabled || !p.services.midi)
        return;
    MIDI_Out_Open(p);
    const int result = p.services.midi->sendShort(p.midiOut.OutHandle, noteOn(p, note, velocity));
    MIDI_Out_Error(p, result, "MIDI_SendNote");
}

void Seq_SendNote(Program& p, int note, int velocity) {
    if (!p.services.midi)
        return;
    const int result = p.services.midi->sendShort(p.midiOut.OutHandle, noteOn(p, note, velocity));
    MIDI_Out_Error(p, result, "Seq_SendNote");
}

void Seq_SendAllNotesOff(Program& p) {
    if (!p.midiOut.MidiEnabled || !p.services.midi)
        return;
    MIDI_Out_Open(p);
    const int result = p.services.midi->sendShort(p.midiOut.OutHandle, allNotesOff(p));
    MIDI_Out_Error(p, result, "Seq_SendAllNotesOff");
}

void MIDI_SendLong(Program& p, const Bytes& bytes) {
    MidiServices* midi = p.services.midi;
    if (!p.midiOut.MidiEnabled || !midi)
        return;
    MIDI_Out_Open(p);
    // Each send keeps its own handle: handlers that run below may close the
    // port or open another one.
    const intptr_t handle = p.midiOut.OutHandle;
    const int prepared = midi->prepareLong(handle, bytes);
    if (prepared != 0 && !p.midiOut.reportingError)
        showBox(p, "OutPreparerHeader\n" + errorText(midi, prepared));
    const int sent = midi->sendLong(handle, bytes);
    // A send that fails on a prepared message means the port has gone: say so
    // once and switch MIDI off, as for every other send. A failed preparation
    // has been shown already.
    if (prepared == 0)
        MIDI_Out_Error(p, sent, "MIDI_SendLong");
    QCoreApplication::processEvents();
    midi->unprepareLong(handle);
}

void MIDI_Out_Error(Program& p, int code, const std::string& label) {
    MidiOutState& out = p.midiOut;
    // Errors raised while one is shown and handled are its consequences.
    if (code == 0 || out.reportingError)
        return;
    out.reportingError = true;
    showBox(p, label + "*: (" + std::to_string(code) + ") " + errorText(p.services.midi, code));
    if (code > 0) {
        MIDI_Out_Close(p);
        out.MidiEnabled = false;
    }
    out.reportingError = false;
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
