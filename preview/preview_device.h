// The preview as a MIDI output device: the device layer the program talks to,
// with one more output, "Built-in preview", after the devices of the layer
// beneath. What the program sends to it reaches the synth byte for byte, as
// it would reach the instrument; everything else goes to the layer beneath
// unchanged. Audio runs only while the preview's port is open.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "midi/midi_services.h"

namespace kw::preview {

class AudioOutput;
class Synth;

inline constexpr const char* PreviewOutputName = "Built-in preview";

class PreviewMidiServices : public MidiServices {
public:
    // Makes the audio output when the preview's port opens.
    using AudioFactory = std::function<std::unique_ptr<AudioOutput>()>;

    // The input device a MIDI keyboard plays the preview from (-1 none),
    // asked each time the preview's port opens.
    using KeyboardDevice = std::function<int()>;

    // The sound devices MIDI Setup offers for the preview (see
    // audioOutputNames), asked when the dialog opens.
    using AudioDevices = std::function<std::vector<std::string>()>;

    PreviewMidiServices(MidiServices& devices, AudioFactory audio, KeyboardDevice keyboard = {},
                        AudioDevices audioDevices = {});
    ~PreviewMidiServices() override;

    // The synth while the preview's port is open, else null (for tests).
    Synth* synth() const { return synth_.get(); }

    int previewOutput() override;
    std::vector<std::string> previewAudioDevices() override {
        return audioDevices_ ? audioDevices_() : std::vector<std::string>{};
    }

    int outputCount() override;
    std::string outputName(int device) override;
    int inputCount() override { return devices_.inputCount(); }
    std::string inputName(int device) override { return devices_.inputName(device); }

    int openOutput(int device, intptr_t& handle) override;
    int sendShort(intptr_t handle, uint32_t packed) override;
    int prepareLong(intptr_t handle, ByteView bytes) override;
    int sendLong(intptr_t handle, ByteView bytes) override;
    int unprepareLong(intptr_t handle) override;
    int closeOutput(intptr_t handle) override;
    std::string outputErrorText(int code) override;

    // While the preview plays, the keyboard's input port stays open and its
    // notes play the preview; the program's own opening of that device (Tone >
    // Receive) shares the port and gets every message as it would alone.
    int openInput(int device, intptr_t& handle, InputCallback callback,
                  InputErrorCallback onError = {}) override;
    int startInput(intptr_t handle) override;
    int resetInput(intptr_t handle) override;
    int closeInput(intptr_t handle) override;
    // True while a keyboard plays the preview (for tests).
    bool keyboardOpen() const { return keyboardOn_; }
    std::string inputErrorText(int code) override { return devices_.inputErrorText(code); }

private:
    // The preview's handle: far from the small numbers the layers hand out.
    static constexpr intptr_t Handle = intptr_t(0x7E57'0001);

    // The devices beneath as the last count found them (counted now when
    // none was taken yet): the preview's number follows the list the program
    // was given, and asking it costs the device layer nothing (with JACK and
    // no server each count is a failed client open).
    int countedDevices();
    void stopAudio();
    int lostAudio();
    void openKeyboard();
    void closeKeyboard();
    void fromInput(const Bytes& message);
    void inputFailed(int code);
    static constexpr intptr_t SharedInput = intptr_t(0x7E57'0002);

    MidiServices& devices_;
    int counted_ = -1; // outputs of the layer beneath at the last count, -1 none yet
    AudioFactory makeAudio_;
    std::unique_ptr<AudioOutput> audio_;
    std::unique_ptr<Synth> synth_;
    bool open_ = false;
    std::string audioError_;

    KeyboardDevice keyboardDevice_;
    AudioDevices audioDevices_;
    bool keyboardOn_ = false;
    intptr_t realInput_ = 0; // the device layer's input port, 0 while closed
    int realInputDevice_ = -1;
    bool programInput_ = false; // the program has the port open (SharedInput)
    bool programStarted_ = false;
    InputCallback programCallback_;
    InputErrorCallback programOnError_;
    std::vector<std::unique_ptr<Synth>> stranded_;
};

} // namespace kw::preview
