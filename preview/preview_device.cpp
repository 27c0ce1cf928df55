#include "preview/preview_device.h"

#include "preview/audio_output.h"
#include "preview/synth.h"

namespace kw::preview {

PreviewMidiServices::PreviewMidiServices(MidiServices& devices, AudioFactory audio)
    : devices_(devices), makeAudio_(std::move(audio)) {}

PreviewMidiServices::~PreviewMidiServices() {
    stopAudio();
}

void PreviewMidiServices::stopAudio() {
    // A device that cannot promise that its callback has ended keeps the
    // synth it may still be rendering until the program ends.
    if (audio_ && !audio_->stop() && synth_)
        stranded_.push_back(std::move(synth_));
    audio_.reset();
    synth_.reset();
}

int PreviewMidiServices::previewOutput() {
    return std::max(devices_.outputCount(), 0);
}

int PreviewMidiServices::outputCount() {
    return std::max(devices_.outputCount(), 0) + 1;
}

std::string PreviewMidiServices::outputName(int device) {
    return device == previewOutput() ? std::string(PreviewOutputName) : devices_.outputName(device);
}

int PreviewMidiServices::openOutput(int device, intptr_t& handle) {
    // The platform's default output is the first device; the preview when
    // there is none.
    if (device != previewOutput() && !(device == -1 && previewOutput() == 0))
        return devices_.openOutput(device, handle);
    if (open_)
        return midierr::Allocated;
    audioError_.clear();
    audio_ = makeAudio_ ? makeAudio_() : nullptr;
    if (!audio_) {
        audioError_ = "no audio output";
        return midierr::NoAudio;
    }
    if (const std::string error = audio_->open(); !error.empty()) {
        audioError_ = error;
        audio_.reset();
        return midierr::NoAudio;
    }
    // A fresh synth for each opening, made for the device's rate: the
    // program sends the tone again before it plays.
    synth_ = std::make_unique<Synth>(audio_->sampleRate());
    const std::string error = audio_->start(*synth_);
    if (!error.empty()) {
        audioError_ = error;
        audio_.reset();
        synth_.reset();
        return midierr::NoAudio;
    }
    open_ = true;
    handle = Handle;
    return midierr::NoError;
}

int PreviewMidiServices::sendShort(intptr_t handle, uint32_t packed) {
    if (handle != Handle)
        return devices_.sendShort(handle, packed);
    if (!open_)
        return midierr::InvalidHandle;
    if (!audio_->running())
        return lostAudio();
    synth_->receiveShort(packed);
    return midierr::NoError;
}

int PreviewMidiServices::prepareLong(intptr_t handle, ByteView bytes) {
    if (handle != Handle)
        return devices_.prepareLong(handle, bytes);
    return open_ ? midierr::NoError : midierr::InvalidHandle;
}

int PreviewMidiServices::sendLong(intptr_t handle, ByteView bytes) {
    if (handle != Handle)
        return devices_.sendLong(handle, bytes);
    if (!open_)
        return midierr::InvalidHandle;
    if (!audio_->running())
        return lostAudio();
    synth_->receive(bytes);
    return midierr::NoError;
}

// The device went away while the preview played: the send fails once, and
// the program closes the port as after any failing device.
int PreviewMidiServices::lostAudio() {
    audioError_ = "the audio device went away";
    return midierr::NoAudio;
}

int PreviewMidiServices::unprepareLong(intptr_t handle) {
    if (handle != Handle)
        return devices_.unprepareLong(handle);
    return open_ ? midierr::NoError : midierr::InvalidHandle;
}

int PreviewMidiServices::closeOutput(intptr_t handle) {
    if (handle != Handle)
        return devices_.closeOutput(handle);
    if (!open_)
        return midierr::InvalidHandle;
    stopAudio();
    open_ = false;
    return midierr::NoError;
}

std::string PreviewMidiServices::outputErrorText(int code) {
    if (code == midierr::NoAudio)
        return midiErrorText(code) + " (" + audioError_ + ")";
    return devices_.outputErrorText(code);
}

} // namespace kw::preview
