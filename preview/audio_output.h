// Where the preview's audio goes: a sound device driven by a real-time
// callback of its own. The callback renders the synth and nothing else: it
// never allocates, locks or waits.
#pragma once

#include <memory>
#include <string>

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
// device, through RtAudio, at 48 kHz in periods of `frames`. Whether there
// is one shows when it starts.
std::unique_ptr<AudioOutput> openRtAudioOutput(unsigned int frames = 256);

// Two audio ports of the program's own JACK client (the device layer's).
std::unique_ptr<AudioOutput> openJackAudioOutput(JackMidiServices& jack);

} // namespace kw::preview
