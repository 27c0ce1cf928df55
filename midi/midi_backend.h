// Which device layer the program talks to: the ALSA sequencer through
// RtMidi, or a JACK server through libjack.
#pragma once

#include <memory>
#include <string>

#include "midi/midi_services.h"

namespace kw {

enum class MidiSystem {
    Platform, // the ALSA sequencer, and JACK when that cannot be opened
    Alsa,
    Jack,
};

// "alsa" or "jack" in any letter case; anything else is the platform's choice.
MidiSystem midiSystemFromName(const std::string& name);

struct MidiBackend {
    std::unique_ptr<MidiServices> services; // never null
    std::string apiName;                    // "alsa", "jack", or "" for none
};

// The device layer for `system`: the ALSA sequencer first (unless JACK is
// asked for), then JACK (unless ALSA is asked for). Asked for explicitly, a
// missing ALSA sequencer means no MIDI devices at all.
MidiBackend openMidiBackend(MidiSystem system, const std::string& clientName = "Knobwerk");

} // namespace kw
