#include "midi/midi_services.h"

namespace kw {

std::string midiErrorText(int code) {
    switch (code) {
    case midierr::Unspecified:
        return "An unspecified error occurred in the MIDI system.";
    case midierr::BadDeviceId:
        return "The MIDI device is not available.";
    case midierr::Allocated:
        return "The MIDI device is already in use.";
    case midierr::InvalidHandle:
        return "The MIDI port is not open.";
    case midierr::NoDriver:
        return "The MIDI system is not available: the ALSA sequencer or the JACK server is "
               "missing or has stopped.";
    case midierr::NoMemory:
        return "There is not enough memory for the MIDI operation.";
    case midierr::StillPlaying:
        return "The MIDI port is still sending data.";
    default:
        return {};
    }
}

} // namespace kw
