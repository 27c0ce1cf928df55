#include "preview/audio_output.h"

namespace kw::preview {

namespace {

// An output that cannot start, saying why: a chosen device that is not
// there is reported when the preview opens, as a missing device is.
class MissingAudioOutput : public AudioOutput {
public:
    explicit MissingAudioOutput(std::string why) : why_(std::move(why)) {}
    std::string open() override { return why_; }
    double sampleRate() const override { return 48000; }
    std::string start(Synth&) override { return why_; }
    bool running() const override { return false; }
    bool stop() override { return true; }

private:
    std::string why_;
};

} // namespace

std::vector<std::string> audioOutputNames(JackMidiServices* jack) {
    std::vector<std::string> names;
    if (jack)
        names.push_back(JackAudioName);
    for (std::string& name : rtAudioOutputNames())
        names.push_back(std::move(name));
    return names;
}

std::unique_ptr<AudioOutput> openChosenAudioOutput(const AudioChoice& choice,
                                                   JackMidiServices* jack) {
    if (choice.device == JackAudioName) {
        if (!jack)
            return std::make_unique<MissingAudioOutput>("MIDI does not go through JACK");
        return openJackAudioOutput(*jack);
    }
    if (choice.device.empty() && jack) {
        auto out = openJackAudioOutput(*jack);
        if (out->open().empty())
            return out;
    }
    // No JACK server, or a device of its own: the sound server or ALSA.
    return openRtAudioOutput(choice.frames, choice.device);
}

} // namespace kw::preview
