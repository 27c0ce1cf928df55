// A fresh program object wired to the test doubles: scripted prompter, fake
// MIDI devices, fixed random numbers, and a record of every long message.
#pragma once

#include <vector>

#include "core/program.h"
#include "panel/panel_state.h"
#include "tests/support/fake_midi.h"
#include "tests/support/fixed_random.h"
#include "tests/support/scripted_prompter.h"

namespace kw::test {

struct TestProgram {
    TestProgram() {
        p.services.prompter = &prompter;
        p.services.random = &random;
        p.services.midi = &midi;
        p.hooks.sendLong = [this](ByteView b) {
            sentLong.emplace_back(b.begin(), b.end());
        };
        p.midiOut.MidiEnabled = true;
    }
    TestProgram(const TestProgram&) = delete;
    TestProgram& operator=(const TestProgram&) = delete;

    ScriptedPrompter prompter;
    FakeMidiServices midi;
    FixedRandom random;
    std::vector<Bytes> sentLong;
    Program p;
    PanelEngine panel{p};
};

// The modal dialog of that name, None for "" (rows of tables name them).
inline ModalDialog modalDialogNamed(const std::string& name) {
    for (ModalDialog d :
         {ModalDialog::File_Dlg, ModalDialog::TName, ModalDialog::Help, ModalDialog::MIDI_Setup})
        if (modalDialogName(d) == name)
            return d;
    return ModalDialog::None;
}

// "F0 41 35" style text for a byte string, for readable failure messages.
std::string hexDump(const Bytes& bytes);
// The text hexDump gives for a Note On on channel 1: "90 3C 7F".
std::string noteOnText(int note, int velocity);
Bytes bytesFromHex(const std::string& spacedHex);

} // namespace kw::test
