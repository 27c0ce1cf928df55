#include <RtAudio.h>
#include <algorithm>
#include <vector>

#include "preview/audio_output.h"
#include "preview/synth.h"

namespace kw::preview {

namespace {

constexpr unsigned int Rate = 48000;

class RtAudioOutput : public AudioOutput {
public:
    explicit RtAudioOutput(unsigned int frames) : frames_(frames) {}
    ~RtAudioOutput() override { stop(); }

    double sampleRate() const override { return Rate; }

    // The sound server first, so that the preview shares the card with the
    // desktop; then ALSA's default device.
    std::string start(Synth& synth) override {
        stop();
        synth_ = &synth;
        std::vector<RtAudio::Api> compiled;
        RtAudio::getCompiledApi(compiled);
        std::string errors;
        for (RtAudio::Api api : {RtAudio::LINUX_PULSE, RtAudio::LINUX_ALSA}) {
            if (std::find(compiled.begin(), compiled.end(), api) == compiled.end())
                continue;
            const std::string why = tryApi(api);
            if (why.empty())
                return {};
            errors += (errors.empty() ? "" : "; ") + RtAudio::getApiDisplayName(api) + ": " + why;
        }
        return errors.empty() ? "no audio system" : errors;
    }

    bool running() const override { return audio_ && audio_->isStreamRunning(); }

    bool stop() override {
        if (!audio_)
            return true;
        try {
            if (audio_->isStreamRunning())
                audio_->stopStream();
            if (audio_->isStreamOpen())
                audio_->closeStream();
        } catch (const RtAudioError&) {
        }
        audio_.reset();
        return true;
    }

private:
    std::string tryApi(RtAudio::Api api) {
        try {
            auto audio = std::make_unique<RtAudio>(api);
            audio->showWarnings(false);
            if (audio->getDeviceCount() == 0)
                return "no output device";
            RtAudio::StreamParameters out;
            out.deviceId = audio->getDefaultOutputDevice();
            out.nChannels = 2;
            RtAudio::StreamOptions options;
            options.flags = RTAUDIO_NONINTERLEAVED | RTAUDIO_SCHEDULE_REALTIME;
            options.streamName = "Knobwerk preview";
            unsigned int frames = frames_;
            audio->openStream(&out, nullptr, RTAUDIO_FLOAT32, Rate, &frames, &callback, this,
                              &options);
            try {
                audio->startStream();
            } catch (const RtAudioError&) {
                audio->closeStream();
                throw;
            }
            audio_ = std::move(audio);
            return {};
        } catch (const RtAudioError& e) {
            return e.getMessage().empty() ? std::string("cannot be opened") : e.getMessage();
        }
    }

    // RtAudio's audio thread: the two channels one after the other.
    static int callback(void* output, void*, unsigned int frames, double, RtAudioStreamStatus,
                        void* self) {
        auto* me = static_cast<RtAudioOutput*>(self);
        float* left = static_cast<float*>(output);
        me->synth_->render(left, left + frames, int(frames));
        return 0;
    }

    std::unique_ptr<RtAudio> audio_;
    unsigned int frames_;
    Synth* synth_ = nullptr;
};

} // namespace

std::unique_ptr<AudioOutput> openRtAudioOutput(unsigned int frames) {
    return std::make_unique<RtAudioOutput>(frames);
}

} // namespace kw::preview
