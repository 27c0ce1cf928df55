// A device layer with one output that takes every message and sends it
// nowhere, and no input: for the programs that show the windows without an
// instrument (the screenshot tools), where a send must succeed so that the
// windows look as they do with MIDI on.
#pragma once

#include "midi/midi_services.h"

namespace kw {

class SilentMidiServices : public MidiServices {
public:
    int outputCount() override { return 1; }
    std::string outputName(int device) override { return device == 0 ? "Silent Out" : ""; }
    int inputCount() override { return 0; }
    std::string inputName(int) override { return {}; }
    int openOutput(int device, intptr_t& handle) override {
        if (device != 0 && device != -1)
            return midierr::BadDeviceId;
        handle = 1;
        return midierr::NoError;
    }
    int sendShort(intptr_t, uint32_t) override { return midierr::NoError; }
    int prepareLong(intptr_t, ByteView) override { return midierr::NoError; }
    int sendLong(intptr_t, ByteView) override { return midierr::NoError; }
    int unprepareLong(intptr_t) override { return midierr::NoError; }
    int closeOutput(intptr_t) override { return midierr::NoError; }
    std::string outputErrorText(int code) override { return midiErrorText(code); }
    int openInput(int, intptr_t&, InputCallback, InputErrorCallback) override {
        return midierr::BadDeviceId;
    }
    int startInput(intptr_t) override { return midierr::InvalidHandle; }
    int resetInput(intptr_t) override { return midierr::InvalidHandle; }
    int closeInput(intptr_t) override { return midierr::InvalidHandle; }
    std::string inputErrorText(int code) override { return midiErrorText(code); }
};

} // namespace kw
