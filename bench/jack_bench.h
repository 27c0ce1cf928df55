// What the JACK benchmarks share: a prompter that prints every box (any box
// is an error there) and the program's output pointed at a receiving client.
#pragma once

#include <cstdio>
#include <string>

#include "core/program.h"
#include "core/prompter.h"
#include "midi/midi_output.h"
#include "midi/midi_services.h"
#include "tests/midi/jack_server.h"

namespace kw::bench {

class PrintingPrompter : public Prompter {
public:
    Answer message(const std::string& text, const std::string&, Icon, Buttons) override {
        std::fprintf(stderr, "box: %s\n", text.c_str());
        ++boxes;
        return Answer::Ok;
    }
    std::string input(const std::string&, const std::string&, const std::string&) override {
        return {};
    }
    void beep() override {}
    int boxes = 0;
};

// Starts the server and opens the receiving client on it; says why not.
inline bool startJack(test::JackServer& server, test::JackReceiver& receiver) {
    std::string error;
    if (!server.start(&error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    if (!receiver.open()) {
        std::fprintf(stderr, "cannot open the receiving client\n");
        return false;
    }
    return true;
}

// MIDI on, the output device the JACK port `port`, the system-exclusive
// sends wired to the output.
inline void sendTo(Program& p, MidiServices& midi, Prompter& prompter, const std::string& port) {
    p.services.prompter = &prompter;
    p.services.midi = &midi;
    p.midiOut.MidiEnabled = true;
    p.midiOut.OutDevice = -1;
    for (int i = 0; i < midi.outputCount(); ++i)
        if (midi.outputName(i) == port)
            p.midiOut.OutDevice = static_cast<int16_t>(i);
    connectMidiOutput(p);
}

} // namespace kw::bench
