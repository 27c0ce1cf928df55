/*
 * Plays the synth through RtAudio on PulseAudio or ALSA, in stereo floats at a fixed 48 kHz.
 * start() turns the chosen name into an API and a device, and tryApi() opens the stream and keeps
 * it in audio_ only once started. RtAudio then calls callback(), which renders straight into its
 * buffer. Errors travel as text, with an empty string for success.
 */
#include <RtAudio.h>
#include <algorithm>
#include <cstring>
#include <vector>

#include "preview/audio_output.h"
#include "preview/synth.h"

namespace kw::preview {

namespace {

constexpr unsigned int Rate = 48000;
constexpr const char* PulseName = "PulseAudio";
constexpr const char* AlsaPrefix = "ALSA: ";

// Asked for an API it was built without, RtAudio's constructor falls back to another one, so this
// is checked first.
bool compiled(RtAudio::Api api) {
    std::vector<RtAudio::Api> apis;
    RtAudio::getCompiledApi(apis);
    return std::find(apis.begin(), apis.end(), api) != apis.end();
}

class RtAudioOutput : public AudioOutput {
public:
    RtAudioOutput(unsigned int frames, std::string device)
        : frames_(frames), device_(std::move(device)) {}
    ~RtAudioOutput() override { stop(); }

    double sampleRate() const override { return Rate; }

    // The sound server first, so that the preview shares the card with the
    // desktop; then ALSA's default device. A chosen device is tried alone.
    std::string start(Synth& synth) override {
        // Ends an earlier stream before synth_ changes, since its callback reads that pointer.
        stop();
        synth_ = &synth;
        if (device_ == PulseName)
            return named(RtAudio::LINUX_PULSE, tryApi(RtAudio::LINUX_PULSE, {}));
        // True only for a prefix at position 0. "ALSA: X" gives the name "X"; the bare prefix
        // gives an empty name, hence ALSA's default device.
        if (device_.rfind(AlsaPrefix, 0) == 0)
            return named(RtAudio::LINUX_ALSA,
                         tryApi(RtAudio::LINUX_ALSA, device_.substr(std::strlen(AlsaPrefix))));
        // An unknown name fails here and does not fall back to a default device.
        if (!device_.empty())
            return "no audio device called " + device_;
        std::string errors;
        for (RtAudio::Api api : {RtAudio::LINUX_PULSE, RtAudio::LINUX_ALSA}) {
            // Skipped without a message, so errors stays empty when neither API is built in.
            if (!compiled(api))
                continue;
            const std::string why = tryApi(api, {});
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
        // Also reached after an exception; destroying the RtAudio object closes a stream that is
        // still open.
        audio_.reset();
        return true;
    }

private:
    static std::string named(RtAudio::Api api, const std::string& why) {
        if (why.empty())
            return {};
        return RtAudio::getApiDisplayName(api) + ": " + why;
    }

    // Opens `api`'s device called `name`, its default device for "".
    std::string tryApi(RtAudio::Api api, const std::string& name) {
        if (!compiled(api))
            return "not built in";
        try {
            auto audio = std::make_unique<RtAudio>(api);
            audio->showWarnings(false);
            const unsigned int count = audio->getDeviceCount();
            if (count == 0)
                return "no output device";
            RtAudio::StreamParameters out;
            out.deviceId = audio->getDefaultOutputDevice();
            if (!name.empty()) {
                // count serves as "not found": with three devices the ids are 0 to 2, so 3 matches
                // none. The loop ends at the first match.
                out.deviceId = count;
                for (unsigned int d = 0; d < count && out.deviceId == count; ++d) {
                    const RtAudio::DeviceInfo info = audio->getDeviceInfo(d);
                    if (info.probed && info.outputChannels >= 2 && info.name == name)
                        out.deviceId = d;
                }
                if (out.deviceId == count)
                    return "no output device called " + name;
            }
            out.nChannels = 2;
            RtAudio::StreamOptions options;
            // callback() relies on the non-interleaved layout, with each channel in one piece.
            options.flags = RTAUDIO_NONINTERLEAVED | RTAUDIO_SCHEDULE_REALTIME;
            options.streamName = "Knobwerk preview";
            // openStream() may write back another buffer size; the copy keeps the requested one in
            // frames_.
            unsigned int frames = frames_;
            audio->openStream(&out, nullptr, RTAUDIO_FLOAT32, Rate, &frames, &callback, this,
                              &options);
            try {
                audio->startStream();
            } catch (const RtAudioError&) {
                // Closed here, then rethrown so that the outer handler turns the error into text.
                audio->closeStream();
                throw;
            }
            // Kept only once the stream has started, so a failed attempt leaves audio_ null for
            // the next API.
            audio_ = std::move(audio);
            return {};
        } catch (const RtAudioError& e) {
            // An empty message would read as success, so it gets a text of its own.
            return e.getMessage().empty() ? std::string("cannot be opened") : e.getMessage();
        }
    }

    // RtAudio's audio thread: the two channels one after the other.
    static int callback(void* output, void*, unsigned int frames, double, RtAudioStreamStatus,
                        void* self) {
        auto* me = static_cast<RtAudioOutput*>(self);
        float* left = static_cast<float*>(output);
        // With 256 frames, left fills samples 0 to 255 and right 256 to 511.
        me->synth_->render(left, left + frames, int(frames));
        // Zero tells RtAudio to keep the stream running.
        return 0;
    }

    std::unique_ptr<RtAudio> audio_;
    unsigned int frames_;
    std::string device_;
    Synth* synth_ = nullptr;
};

} // namespace

std::unique_ptr<AudioOutput> openRtAudioOutput(unsigned int frames, const std::string& device) {
    return std::make_unique<RtAudioOutput>(frames, device);
}

std::vector<std::string> rtAudioOutputNames() {
    std::vector<std::string> names;
    if (compiled(RtAudio::LINUX_PULSE))
        names.push_back(PulseName);
    if (!compiled(RtAudio::LINUX_ALSA))
        return names;
    // If ALSA fails partway, the names gathered so far are still returned.
    try {
        RtAudio alsa(RtAudio::LINUX_ALSA);
        alsa.showWarnings(false);
        const unsigned int count = alsa.getDeviceCount();
        for (unsigned int d = 0; d < count; ++d) {
            const RtAudio::DeviceInfo info = alsa.getDeviceInfo(d);
            // Same conditions as in tryApi(), and the prefix is what start() strips off again.
            if (info.probed && info.outputChannels >= 2)
                names.push_back(AlsaPrefix + info.name);
        }
    } catch (const RtAudioError&) {
    }
    return names;
}

} // namespace kw::preview
