/*
 * Connects the preview's synth to the JACK services. open() reads the server's sample rate and
 * must come before sampleRate(), which reports 48000 until then; start() registers render() with
 * the synth as its context.
 */
#include "midi/jack_services.h"
#include "preview/audio_output.h"
#include "preview/synth.h"

namespace kw::preview {

namespace {

// The preview on the program's own JACK client: its audio ports render the
// synth in the server's process cycle, one period of latency.
class JackAudioOutput : public AudioOutput {
public:
    explicit JackAudioOutput(JackMidiServices& jack) : jack_(jack) {}
    ~JackAudioOutput() override { stop(); }

    std::string open() override {
        rate_ = jack_.audioSampleRate();
        return rate_ > 0 ? std::string() : std::string("no JACK server answered");
    }
    double sampleRate() const override { return rate_ > 0 ? rate_ : 48000; }

    std::string start(Synth& synth) override {
        // A member because openAudio() gets its address: it lasts as long as this object, and the
        // destructor closes the audio first.
        source_ = {&render, &synth};
        const int result = jack_.openAudio(&source_);
        if (result == 0)
            return {};
        // NoDriver alone has its own text; every other nonzero code reads as a refusal.
        return result == midierr::NoDriver ? "the JACK server is missing or has stopped"
                                           : "the JACK server refused the audio ports";
    }

    bool running() const override { return jack_.audioPlaying(); }
    bool stop() override { return jack_.closeAudio(); }

private:
    static void render(void* synth, float* left, float* right, int frames) {
        static_cast<Synth*>(synth)->render(left, right, frames);
    }

    JackMidiServices& jack_;
    JackMidiServices::AudioSource source_{};
    int rate_ = 0;
};

} // namespace

std::unique_ptr<AudioOutput> openJackAudioOutput(JackMidiServices& jack) {
    return std::make_unique<JackAudioOutput>(jack);
}

} // namespace kw::preview
