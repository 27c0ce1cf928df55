#include "midi/midi_backend.h"

#include <cctype>

#include "midi/jack_services.h"
#include "midi/rtmidi_services.h"

namespace kw {

MidiSystem midiSystemFromName(const std::string& name) {
    std::string lower;
    for (char c : name)
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower == "alsa")
        return MidiSystem::Alsa;
    if (lower == "jack")
        return MidiSystem::Jack;
    return MidiSystem::Platform;
}

MidiBackend openMidiBackend(MidiSystem system, const std::string& clientName) {
    if (system != MidiSystem::Jack) {
        auto alsa = std::make_unique<RtMidiServices>(clientName);
        if (alsa->available() || system == MidiSystem::Alsa) {
            const bool there = alsa->available();
            return {std::move(alsa), there ? "alsa" : ""};
        }
    }
    auto jack = std::make_unique<JackMidiServices>(clientName);
    // The device list is the start-up's first question to the server: the
    // client is opened while the windows are built.
    jack->prepareClient();
    return {std::move(jack), "jack"};
}

} // namespace kw
