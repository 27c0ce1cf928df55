// The device layer on RtMidi, for the ALSA sequencer. (JACK has a device
// layer of its own on libjack: midi/jack_services.h.)
#pragma once

#include <QObject>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "midi/midi_input_relay.h"
#include "midi/midi_services.h"

class RtMidi;
class RtMidiIn;
class RtMidiOut;

namespace kw {

// The name shown and stored for a port as RtMidi lists it. ALSA appends the
// port's client:port numbers, which change when devices are plugged in another
// order; they are cut off. Everything else is kept whole.
std::string stableDeviceName(const std::string& listedName, bool alsa);

// The error code for an RtMidi error type (RtMidiError::Type).
int errorCodeForRtMidi(int rtMidiErrorType);

// What RtMidi reported during one call, filled by its error callback.
struct RtMidiReports {
    mutable std::mutex mutex;
    bool failed = false;
    int code = 0;
    std::string last;
    void clear();
    int result() const; // 0, or the code of the first failure since clear()
};

class RtMidiServices : public QObject, public MidiServices {
    Q_OBJECT
public:
    // `clientName` names the output's client ("Knobwerk"); the input's client
    // is `clientName` + " In".
    explicit RtMidiServices(std::string clientName = "Knobwerk");
    ~RtMidiServices() override;

    // False when the ALSA sequencer could not be opened: there are no
    // devices then, and every open fails.
    bool available() const { return alsa_; }
    // The last report RtMidi made, for diagnostics.
    std::string lastReport() const;

    int outputCount() override;
    std::string outputName(int device) override;
    int inputCount() override;
    std::string inputName(int device) override;

    int openOutput(int device, intptr_t& handle) override;
    int sendShort(intptr_t handle, uint32_t packed) override;
    int prepareLong(intptr_t handle, ByteView bytes) override;
    int sendLong(intptr_t handle, ByteView bytes) override;
    int unprepareLong(intptr_t handle) override;
    int closeOutput(intptr_t handle) override;
    std::string outputErrorText(int code) override;

    int openInput(int device, intptr_t& handle, InputCallback callback,
                  InputErrorCallback onError = {}) override;
    int startInput(intptr_t handle) override;
    int resetInput(intptr_t handle) override;
    int closeInput(intptr_t handle) override;
    // Real-time bytes with the moment RtMidi's thread received them.
    int setInputRealtime(intptr_t handle, RealtimeCallback callback) override;
    std::string inputErrorText(int code) override;

private:
    static void onRtMidiInput(double stamp, std::vector<unsigned char>* message, void* self);

    template <class T>
    bool ensureClient(std::unique_ptr<T>& rt, RtMidiReports& reports, const std::string& name);
    bool ensureOutput();
    bool ensureInput();
    std::vector<std::string> listPorts(RtMidi& rt, RtMidiReports& reports);
    std::vector<std::string> shownNames(RtMidi* rt, RtMidiReports& reports);
    int findPort(RtMidi& rt, RtMidiReports& reports, const std::vector<std::string>& listed,
                 int device);
    int checkOutput(intptr_t handle);
    int sendBytes(const uint8_t* bytes, size_t size);

    bool alsa_ = false;
    std::string clientName_;
    intptr_t nextHandle_ = 1;

    std::unique_ptr<RtMidiOut> out_;
    RtMidiReports outReports_;
    ListedDevices outList_;
    intptr_t outHandle_ = 0;

    std::unique_ptr<RtMidiIn> in_;
    RtMidiReports inReports_;
    ListedDevices inList_;
    intptr_t inHandle_ = 0;
    InputCallback inCallback_;
    // RtMidi hands over what the ALSA sequencer gave it, not always whole
    // messages: the relay takes the bytes to the GUI thread and frames them
    // there, as the JACK layer does.
    MidiInputRelay relay_;
    // Read on RtMidi's input thread.
    std::atomic<bool> inputStarted_{false};
};

} // namespace kw
