#include "midi/midi_services.h"

namespace kw {

std::string midiErrorText(int code) {
    switch (code) {
    case midierr::NoError:
        return "The operation succeeded.";
    case midierr::Unspecified:
        return "The MIDI port reported an error.";
    case midierr::BadDeviceId:
        return "There is no MIDI device with this number.";
    case midierr::Allocated:
        return "The MIDI device is already in use.";
    case midierr::InvalidHandle:
        return "The MIDI port is not open.";
    case midierr::NoDriver:
        return "No MIDI driver is present, or the MIDI server has stopped.";
    case midierr::NoMemory:
        return "There is not enough memory for the MIDI port.";
    case midierr::StillPlaying:
        return "The MIDI port is still sending data.";
    default:
        return {};
    }
}

} // namespace kw
