// Where the preview's audio goes: a sound device driven by a real-time
// callback of its own. The callback renders the synth and nothing else: it
// never allocates, locks or waits.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "midi/midi_setup.h"

namespace kw {
class JackMidiServices;
}

namespace kw::preview {

class Synth;

class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    // Finds the device; "" when it is there, else what went wrong.
    virtual std::string open() { return {}; }
    // The sample rate the device runs at (the synth is made for it).
    virtual double sampleRate() const = 0;
    // Starts calling synth.render from the device's thread; "" when it
    // runs, else what went wrong.
    virtual std::string start(Synth& synth) = 0;
    // False once the device has gone away (its server stopped) after start.
    virtual bool running() const = 0;
    // Stops the callbacks; true when none can run any more once it returns.
    virtual bool stop() = 0;
};

// The desktop's sound server (PulseAudio) or, without one, ALSA's default
// device, through RtAudio, at 48 kHz in periods of `frames`; or, when
// `device` names one of rtAudioOutputNames(), that device alone. Whether it
// is there shows when it starts.
std::unique_ptr<AudioOutput> openRtAudioOutput(unsigned int frames = 256,
                                               const std::string& device = {});
// The output devices RtAudio finds, as shown and stored: "PulseAudio" (the
// sound server), then "ALSA: " and each ALSA device's name.
std::vector<std::string> rtAudioOutputNames();

// Two audio ports of the program's own JACK client (the device layer's).
std::unique_ptr<AudioOutput> openJackAudioOutput(JackMidiServices& jack);

// Where the user asked the preview to play: a name from audioOutputNames(),
// or "" to let it choose; and the period in frames (JACK's is the server's).
struct AudioChoice {
    std::string device;
    unsigned int frames = 256;
};
inline constexpr const char* JackAudioName = PreviewJackAudio;
// The devices to choose from: "JACK" when MIDI goes through JACK, then
// rtAudioOutputNames().
std::vector<std::string> audioOutputNames(JackMidiServices* jack);
// The output for `choice`: "" is JACK when MIDI goes through JACK and a
// server answers, else the sound server, else ALSA's default device.
std::unique_ptr<AudioOutput> openChosenAudioOutput(const AudioChoice& choice,
                                                   JackMidiServices* jack);

} // namespace kw::preview
