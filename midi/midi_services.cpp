/*
 * Holds the plain helpers of the device layer: error texts, the cutting of long buffers and
 * short-message lengths. None of them keeps state.
 */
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
    case midierr::NoAudio:
        return "The built-in preview has no audio output: no sound server, JACK server or sound "
               "card answered.";
    case midierr::StillPlaying:
        return "The MIDI port is still sending data.";
    default:
        return {};
    }
}

// F0 01 F0 02 F7 05 becomes F0 01, then F0 02 F7, then 05. An empty buffer gives no messages.
std::vector<Bytes> splitLongMessage(ByteView bytes) {
    std::vector<Bytes> messages;
    Bytes current;
    for (uint8_t b : bytes) {
        if (b == 0xF0 && !current.empty()) {
            messages.push_back(std::move(current));
            // A moved-from vector has no specified content, so it is cleared before reuse.
            current.clear();
        }
        current.push_back(b);
        if (b == 0xF7) {
            messages.push_back(std::move(current));
            current.clear();
        }
    }
    if (!current.empty())
        messages.push_back(std::move(current));
    return messages;
}

// MidiInputFramer relies on this to know when a message is complete. C0 to DF, F1 and F3 take one
// data byte; 80 to BF, E0 to EF and F2 take two.
int shortMessageLength(uint8_t status) {
    if (status >= 0xF4 || status == 0xF0)
        return 1;
    if ((status >= 0xC0 && status <= 0xDF) || status == 0xF1 || status == 0xF3)
        return 2;
    return 3;
}

} // namespace kw
