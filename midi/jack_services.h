// The device layer on a JACK server, through libjack itself. One client for
// both directions, opened when the devices are first listed; its ports
// "MIDI Out" and "MIDI In" exist only while they are open, and the client
// runs process cycles only while a port is open, so an idle program is not
// woken by the server. An output port that has sent nothing for a while
// rests: the client leaves the server's cycles, and the next send brings it
// back with the port's connections as they were. An output port whose device
// goes away and comes back under its name is connected to it again.
//
// Nothing here waits on the server on the GUI thread for longer than a
// deadline: every libjack call that talks to the server runs on a helper
// thread, and a call that misses its deadline gives the client up. A client
// given up never sends or receives again; the next use makes a new one.
#pragma once

#include <QObject>
#include <array>
#include <atomic>
#include <bitset>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "midi/midi_input_framer.h"
#include "midi/midi_services.h"
#include "midi/wake_signal.h"

class QTimer;

namespace kw {

namespace jackdetail {
struct Client;
class Worker;
} // namespace jackdetail

class JackMidiServices : public QObject, public MidiServices {
    Q_OBJECT
    using Clock = std::chrono::steady_clock;

public:
    // How long the GUI thread waits for the server at most, per operation.
    static constexpr std::chrono::milliseconds Deadline{900};
    // A server that has run no process cycle for this long while a port is
    // open has stalled.
    static constexpr std::chrono::milliseconds StallTime{500};
    // Sends wait this long at most for room in the queue.
    static constexpr std::chrono::milliseconds RoomWait{1000};
    // An output port (with no input port open) that has sent nothing for
    // this long, with no note left sounding, rests. Longer than any pause in
    // what the program plays: the sequencer's slowest step is 7.5 s, the
    // oscillator's slowest tick 999 ms, the sound check's wait 1 s.
    static constexpr std::chrono::milliseconds RestAfter{10000};

    // `clientName` is the JACK client's name ("Knobwerk").
    explicit JackMidiServices(std::string clientName = "Knobwerk");
    ~JackMidiServices() override;

    // True once the output port's client has been given up (its server went
    // away or stalled): sends on the port fail until it is closed.
    bool outputServerGone() const;
    // True while the device the output port was opened on is not there (its
    // port went away): sends on the port fail until it is back, and when it
    // comes back under its name the port is connected to it again.
    bool outputDeviceGone() const;
    // Starts opening the client on the worker, without waiting: the first
    // call that needs the client takes it then, or waits (within its own
    // deadline) only for what is left of the open. At start-up the server is
    // thereby asked while the windows are built.
    void prepareClient();
    // The JACK client's name as the server knows it; "" without a client.
    std::string clientName() const;
    // Open JACK clients of this object (0 or 1), for tests.
    bool hasClient() const;
    // True while the client runs process cycles.
    bool isActive() const;
    // For tests: rest after `idle` instead of RestAfter.
    void setRestAfter(std::chrono::milliseconds idle) { restAfter_ = idle; }

    // Audio out of the same client (the built-in preview): two ports "Audio
    // Out L" and "Audio Out R", connected to the system's first two playback
    // ports, rendered by `render` on the server's process thread, which must
    // not allocate, lock or wait. The client takes part in the cycles while
    // audio plays.
    struct AudioSource {
        void (*render)(void* user, float* left, float* right, int frames);
        void* user;
    };
    // The server's sample rate, 0 without a server.
    int audioSampleRate();
    // Starts the audio; a device-layer code. `source` must outlive closeAudio.
    int openAudio(const AudioSource* source);
    // Stops it; true once no cycle can render any more (false when the
    // server stalled and the client was given up with a cycle maybe under way).
    bool closeAudio();
    bool audioPlaying() const;

    int outputCount() override;
    std::string outputName(int device) override;
    int inputCount() override;
    std::string inputName(int device) override;

    int openOutput(int device, intptr_t& handle) override;
    int sendShort(intptr_t handle, uint32_t packed) override;
    int prepareLong(intptr_t handle, ByteView bytes) override;
    int sendLong(intptr_t handle, ByteView bytes) override;
    int unprepareLong(intptr_t handle) override;
    // Timed messages go at the frame of their time plus one period and a
    // millisecond (the latency, constant while the period is); one whose time
    // has passed by more than a period when its cycle comes (the server
    // stalled) is dropped. Untimed ones go in the next cycle, in order with
    // the timed ones.
    int sendShortAt(intptr_t handle, uint32_t packed, Clock::time_point due) override;
    int sendLongAt(intptr_t handle, ByteView bytes, Clock::time_point due) override;
    // 0 until the client has run a cycle.
    std::chrono::nanoseconds scheduleLatency() const override;
    // Timed messages dropped as stale since the client opened.
    uint64_t droppedLate() const;
    int closeOutput(intptr_t handle) override;
    std::string outputErrorText(int code) override;

    int openInput(int device, intptr_t& handle, InputCallback callback,
                  InputErrorCallback onError = {}) override;
    int startInput(intptr_t handle) override;
    int resetInput(intptr_t handle) override;
    int closeInput(intptr_t handle) override;
    std::string inputErrorText(int code) override;
    // Real-time bytes with the time of their frame in the cycle.
    int setInputRealtime(intptr_t handle, RealtimeCallback callback) override;
    // The client runs cycles while the transport is followed, and each cycle
    // reads it (jack_transport_query); readTransport takes the last reading
    // without a lock or a wait.
    bool followTransport(bool on) override;
    bool readTransport(TransportState& state) override;

private:
    enum class Side { Out, In };

    bool ensureClient(Clock::time_point deadline);
    // A new client object (not opened yet) whose cycle wakes this object.
    std::shared_ptr<jackdetail::Client> newClient();
    void giveUpClient();
    void dropDeadClient();
    std::vector<std::string> listPorts(Side side);
    int findPort(Side side, int device, std::string& target);
    int openPort(Side side, int device, Clock::time_point deadline);
    int closePort(Side side);
    bool drainOutput(Clock::time_point deadline);
    int queueMessage(const uint8_t* bytes, size_t size, Clock::time_point due);
    void noteSent(const uint8_t* bytes, size_t size);
    void scheduleRest();
    void restIfIdle();
    void wakeOutput();
    int checkOutput(intptr_t handle) const;
    void readInput();
    void reportInputLost(intptr_t handle);

    std::string clientName_;
    std::shared_ptr<jackdetail::Worker> worker_;
    std::shared_ptr<jackdetail::Client> client_;
    // A client being opened by prepareClient(), and whether its open worked.
    std::shared_ptr<jackdetail::Client> prepared_;
    std::shared_ptr<std::atomic<bool>> preparedOpened_;
    intptr_t nextHandle_ = 1;

    ListedDevices outList_;
    intptr_t outHandle_ = 0;
    bool outLost_ = false;  // the client under outHandle_ was given up or died
    uint64_t queued_ = 0;   // bytes written to the output queue since the port opened
    std::string outDevice_; // the port the output port was opened on
    Clock::time_point lastOutput_{};
    std::chrono::milliseconds restAfter_ = RestAfter;
    QTimer* restTimer_ = nullptr;
    bool resting_ = false;                        // asked to rest, and nothing sent since
    std::array<std::bitset<128>, 16> sounding_{}; // notes on, per channel

    bool audioOpen_ = false;

    ListedDevices inList_;
    intptr_t inHandle_ = 0;
    bool inLost_ = false;
    bool inputStarted_ = false;
    InputCallback inCallback_;
    InputErrorCallback inErrorCallback_;
    RealtimeCallback inRealtime_;
    MidiInputFramer framer_;
    bool transportOpen_ = false;
    WakeReceiver* wake_ = nullptr; // the process cycle signals input here
};

} // namespace kw
