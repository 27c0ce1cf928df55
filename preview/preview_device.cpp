/*
 * Puts a synth and an audio output behind the same calls as the real MIDI outputs: the preview's
 * handle leads to them, other handles go on to the wrapped services. Opening the preview makes the
 * audio output, then the synth, then tries the keyboard. One real input port can serve both
 * keyboard and program; keyboardOn_ and programInput_ record who uses it, and whichever leaves
 * while the other remains leaves the port open.
 */
#include "preview/preview_device.h"

#include "preview/audio_output.h"
#include "preview/synth.h"

namespace kw::preview {

PreviewMidiServices::PreviewMidiServices(MidiServices& devices, AudioFactory audio,
                                         KeyboardDevice keyboard, AudioDevices audioDevices)
    : devices_(devices), makeAudio_(std::move(audio)), keyboardDevice_(std::move(keyboard)),
      audioDevices_(std::move(audioDevices)) {}

// The keyboard goes first, because its messages feed the synth that stopAudio() gives up.
PreviewMidiServices::~PreviewMidiServices() {
    closeKeyboard();
    stopAudio();
}

void PreviewMidiServices::fromInput(const Bytes& message) {
    // Channel messages play the preview; the program gets everything while
    // it has started its input.
    if (keyboardOn_ && synth_ && !message.empty() && message[0] >= 0x80 && message[0] < 0xF0)
        synth_->receive(message);
    if (programInput_ && programStarted_ && programCallback_) {
        // closeInput() empties programCallback_, so a call through the member could destroy the
        // function while it runs.
        const InputCallback callback = programCallback_; // it may close the port
        callback(message);
    }
}

void PreviewMidiServices::inputFailed(int code) {
    keyboardOn_ = false;
    if (programInput_ && programOnError_) {
        // Copied for the same reason as the callback in fromInput().
        const InputErrorCallback onError = programOnError_;
        onError(code);
    }
}

void PreviewMidiServices::openKeyboard() {
    // Calling an empty std::function throws, so a missing chooser counts as -1, no keyboard.
    const int device = keyboardDevice_ ? keyboardDevice_() : -1;
    if (device < 0 || device >= devices_.inputCount() || keyboardOn_)
        return;
    if (realInput_ == 0) {
        intptr_t handle = 0;
        if (devices_.openInput(
                device, handle, [this](const Bytes& m) { fromInput(m); },
                [this](int code) { inputFailed(code); }) != 0)
            return; // no keyboard: the preview plays what the program sends
        if (devices_.startInput(handle) != 0) {
            devices_.closeInput(handle);
            return;
        }
        // Recorded only after open and start have both succeeded, so that a failure leaves
        // realInput_ at 0, which means no port.
        realInput_ = handle;
        realInputDevice_ = device;
    } else if (realInputDevice_ != device) {
        return; // the program holds another device; the keyboard waits
    }
    keyboardOn_ = true;
}

void PreviewMidiServices::closeKeyboard() {
    if (!keyboardOn_)
        return;
    keyboardOn_ = false;
    // If the program shares the port, only the flag changes: fromInput() stops feeding the synth
    // and still serves the program.
    if (!programInput_ && realInput_ != 0) {
        devices_.resetInput(realInput_);
        devices_.closeInput(realInput_);
        realInput_ = 0;
        realInputDevice_ = -1;
    }
}

int PreviewMidiServices::openInput(int device, intptr_t& handle, InputCallback callback,
                                   InputErrorCallback onError) {
    // The program gets one input port at a time, since there is a single set of callbacks and
    // flags for it.
    if (programInput_)
        return midierr::Allocated;
    if (realInput_ != 0 && realInputDevice_ != device) {
        // The program wants another device: the keyboard gives way.
        closeKeyboard();
    }
    // A port that the keyboard holds on this device is joined, not opened a second time.
    if (realInput_ == 0) {
        intptr_t real = 0;
        const int result = devices_.openInput(
            device, real, [this](const Bytes& m) { fromInput(m); },
            [this](int code) { inputFailed(code); });
        if (result != 0)
            return result;
        realInput_ = real;
        realInputDevice_ = device;
    }
    programInput_ = true;
    programStarted_ = false;
    programCallback_ = std::move(callback);
    programOnError_ = std::move(onError);
    // The program gets this fixed handle even when no keyboard plays, so its later calls come
    // through the sharing logic below.
    handle = SharedInput;
    return midierr::NoError;
}

int PreviewMidiServices::startInput(intptr_t handle) {
    if (handle != SharedInput || !programInput_)
        return devices_.startInput(handle);
    // With the keyboard on, the device is not started again; programStarted_ alone lets
    // fromInput() pass messages to the program.
    if (!keyboardOn_) {
        if (const int result = devices_.startInput(realInput_))
            return result;
    }
    programStarted_ = true;
    return midierr::NoError;
}

int PreviewMidiServices::resetInput(intptr_t handle) {
    if (handle != SharedInput || !programInput_)
        return devices_.resetInput(handle);
    programStarted_ = false;
    // The device is not reset under a playing keyboard. Clearing programStarted_ is what stops the
    // program's messages.
    return keyboardOn_ ? midierr::NoError : devices_.resetInput(realInput_);
}

int PreviewMidiServices::closeInput(intptr_t handle) {
    if (handle != SharedInput || !programInput_)
        return devices_.closeInput(handle);
    programInput_ = false;
    programStarted_ = false;
    programCallback_ = {};
    programOnError_ = {};
    // realInput_ stays set here, so that closeKeyboard() can close the port later.
    if (keyboardOn_)
        return midierr::NoError;
    const int result = devices_.closeInput(realInput_);
    realInput_ = 0;
    realInputDevice_ = -1;
    return result;
}

void PreviewMidiServices::stopAudio() {
    // A device that cannot promise that its callback has ended keeps the
    // synth it may still be rendering until the program ends.
    if (audio_ && !audio_->stop() && synth_)
        stranded_.push_back(std::move(synth_));
    // The output goes before the synth, which it was started with by reference. A stranded synth
    // has already moved out, so the second reset then does nothing.
    audio_.reset();
    synth_.reset();
}

int PreviewMidiServices::countedDevices() {
    // Negative counts are stored as 0, so a negative counted_ can only mean that no count was
    // taken.
    if (counted_ < 0)
        counted_ = std::max(devices_.outputCount(), 0);
    return counted_;
}

int PreviewMidiServices::previewOutput() {
    return countedDevices();
}

int PreviewMidiServices::outputCount() {
    // Always counts afresh, which may move the preview's number: with two devices beneath, they
    // are 0 and 1, the preview is 2 and the result is 3.
    counted_ = std::max(devices_.outputCount(), 0);
    return counted_ + 1;
}

std::string PreviewMidiServices::outputName(int device) {
    return device == previewOutput() ? std::string(PreviewOutputName) : devices_.outputName(device);
}

int PreviewMidiServices::openOutput(int device, intptr_t& handle) {
    // The platform's default output is the first device; the preview when
    // there is none now, whatever the last count found.
    const bool preview = device == -1 ? devices_.outputCount() <= 0 : device == countedDevices();
    if (!preview)
        return devices_.openOutput(device, handle);
    if (open_)
        return midierr::Allocated;
    audioError_.clear();
    audio_ = makeAudio_ ? makeAudio_() : nullptr;
    if (!audio_) {
        audioError_ = "no audio output";
        return midierr::NoAudio;
    }
    // open() must precede sampleRate(), because an output may learn its rate only here, as the
    // JACK one does.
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
        // Same order as in stopAudio(): the output first, then the synth it was given.
        audio_.reset();
        synth_.reset();
        return midierr::NoAudio;
    }
    open_ = true;
    handle = Handle;
    // The result of this is not checked: the preview opens with or without a keyboard.
    openKeyboard();
    return midierr::NoError;
}

int PreviewMidiServices::sendShort(intptr_t handle, uint32_t packed) {
    if (handle != Handle)
        return devices_.sendShort(handle, packed);
    // Tested before audio_ and synth_ are used, as both are null while the preview is closed.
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
    // sendLong() hands the bytes straight to the synth, so there is nothing to prepare and only
    // the port's state matters.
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
    // Nothing is torn down here: open_ stays true, so closeOutput() still accepts the handle and
    // releases audio and synth.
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
    closeKeyboard();
    stopAudio();
    open_ = false;
    return midierr::NoError;
}

std::string PreviewMidiServices::outputErrorText(int code) {
    // Adds the reason kept from the last audio failure, for example "(no audio output)".
    if (code == midierr::NoAudio)
        return midiErrorText(code) + " (" + audioError_ + ")";
    return devices_.outputErrorText(code);
}

} // namespace kw::preview
