// The device layer on RtMidi: the ALSA sequencer or JACK on Linux (the
// platform's own API elsewhere). RtMidi's errors become codes; no RtMidi
// exception leaves this class.
#pragma once

#include <QByteArray>
#include <QObject>
#include <atomic>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "midi/midi_services.h"

class RtMidiIn;
class RtMidiOut;

namespace kw {

class JackWatch;

enum class MidiSystem {
    Native, // the platform's own: the ALSA sequencer, else JACK, on Linux
    Alsa,
    Jack,
};

// "alsa" and "jack" (as --midi-api takes them); anything else is Native.
MidiSystem midiSystemFromName(const std::string& name);

// The name a device is shown, stored and matched under: the port's name as
// the ALSA sequencer gives it, without the client:port numbers it appends
// (" 128:0"), which change when devices are plugged in another order.
std::string stableDeviceName(const std::string& alsaName);

// How a long buffer is handed to the platform, which carries one message per
// event: every F0..F7 message on its own and the bytes between messages as
// pieces of their own, in order. Pairs of offset and length.
std::vector<std::pair<size_t, size_t>> longMessagePieces(const Bytes& bytes);

// The bytes a short message has on the wire, by its status byte.
size_t shortMessageLength(uint8_t status);

class RtMidiServices : public QObject, public MidiServices {
    Q_OBJECT
public:
    // `clientName` names the program's client (ALSA sequencer client, JACK
    // client); the input side's client is named after it with " In".
    explicit RtMidiServices(MidiSystem system = MidiSystem::Native,
                            const std::string& clientName = "Knobwerk", QObject* parent = nullptr);
    ~RtMidiServices() override;

    // The API in use: Alsa or Jack on Linux once the choice is made.
    MidiSystem system() const { return system_; }
    // The JACK server of the open ports has gone; the ports give errors until
    // they are closed, then the next use looks for a server again.
    bool serverLost() const;

    int outputCount() override;
    std::string outputName(int device) override;
    int inputCount() override;
    std::string inputName(int device) override;
    int openOutput(int device, intptr_t& handle) override;
    int sendShort(intptr_t handle, uint32_t packed) override;
    int prepareLong(intptr_t handle, const Bytes& bytes) override;
    int sendLong(intptr_t handle, const Bytes& bytes) override;
    int unprepareLong(intptr_t handle) override;
    int closeOutput(intptr_t handle) override;
    std::string outputErrorText(int code) override;
    int openInput(int device, intptr_t& handle, InputCallback callback) override;
    int startInput(intptr_t handle) override;
    int resetInput(intptr_t handle) override;
    int closeInput(intptr_t handle) override;
    std::string inputErrorText(int code) override;

private:
    // Runs on RtMidi's input thread: copies the bytes and queues them here.
    static void onInput(double stamp, std::vector<unsigned char>* message, void* self);
    void deliverInput(uint64_t generation, const QByteArray& bytes);

    bool jackReady();
    RtMidiOut* output();
    RtMidiIn* input();
    void dropJackDevices();
    int transmit(const uint8_t* data, size_t length);

    MidiSystem system_;
    std::string clientName_;
    std::unique_ptr<JackWatch> watch_; // JACK only
    std::unique_ptr<RtMidiOut> out_;
    std::unique_ptr<RtMidiIn> in_;
    bool inTried_ = false;
    // Codes of RtMidi errors raised during the current call.
    std::atomic<int> outFailure_{0};
    std::atomic<int> inFailure_{0};

    intptr_t nextHandle_ = 1;
    intptr_t outHandle_ = 0; // 0: no port open
    intptr_t inHandle_ = 0;
    bool inStarted_ = false;
    InputCallback inCallback_;
    // Changes whenever data of the input port in flight must be dropped.
    std::atomic<uint64_t> inGeneration_{0};
};

} // namespace kw
