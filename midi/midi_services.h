// The device layer: every MIDI port operation the program uses. Results are
// small integer codes with fixed meanings; 0 is success.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/types.h"

namespace kw {

namespace midierr {
inline constexpr int NoError = 0;
inline constexpr int Unspecified = 1;
inline constexpr int BadDeviceId = 2;
inline constexpr int Allocated = 4;
inline constexpr int InvalidHandle = 5;
inline constexpr int NoDriver = 6;
inline constexpr int NoMemory = 7;
// The built-in preview found no audio output to play on.
inline constexpr int NoAudio = 8;
inline constexpr int StillPlaying = 65;
} // namespace midierr

// What an error box shows when a code has no text of its own.
inline constexpr const char* UnknownErrorText = "Unknown error";

// The text of a device-layer error code, "" for a code without one.
std::string midiErrorText(int code);

// The platform sends of a long buffer: one per F0..F7 message, in order. A
// message that is not ended by F7 ends where the next F0 begins; bytes outside
// any message go as they are. Joined again they are the buffer. (ALSA's
// event encoder and JACK's events carry one message each.)
std::vector<Bytes> splitLongMessage(ByteView bytes);

// The number of bytes of a short message with this status byte.
int shortMessageLength(uint8_t status);

// One direction's device names as last listed, so that a device number keeps
// meaning the device it was listed as until the next listing.
class ListedDevices {
public:
    // Keeps a fresh listing; returns how many devices it holds.
    int take(std::vector<std::string> names) {
        names_ = std::move(names);
        listed_ = true;
        return static_cast<int>(names_.size());
    }
    bool listed() const { return listed_; }
    // The name `device` was listed under, "" outside the listing.
    std::string name(int device) const {
        return device >= 0 && device < static_cast<int>(names_.size()) ? names_[device]
                                                                       : std::string();
    }
    const std::vector<std::string>& names() const { return names_; }

private:
    std::vector<std::string> names_;
    bool listed_ = false;
};

// A JACK transport as a process cycle read it.
struct TransportState {
    bool known = false; // read by a cycle of a running server
    bool rolling = false;
    uint32_t frameRate = 0;
    uint64_t frame = 0; // the transport's frame at the cycle's first frame
    int64_t atNs = 0;   // that frame's time on the steady clock, in ns
    // The length of a frame on the steady clock (the server's clock runs a
    // little off the nominal rate), 0 when not known.
    double nsPerFrame = 0;
    // Bar, beat and tempo from a timebase master, when there is one.
    bool hasBeats = false;
    double beat = 0; // beats since the beginning (bar 1, beat 1 is 0)
    double beatsPerMinute = 0;
    double beatType = 4;
};

class MidiServices {
public:
    // Receives the bytes of one incoming message, on the GUI thread.
    using InputCallback = std::function<void(const Bytes&)>;
    // Told on the GUI thread, with an error code, that an open input port
    // stopped working (its server went away): nothing more will arrive.
    using InputErrorCallback = std::function<void(int code)>;

    virtual ~MidiServices() = default;

    virtual int outputCount() = 0;
    virtual std::string outputName(int device) = 0;
    virtual int inputCount() = 0;
    virtual std::string inputName(int device) = 0;

    // Device numbers count from 0 in the order the names were listed. Names
    // are whole and stable across runs; they are what is shown and stored.
    // Opens output `device`; on success sets `handle` (greater than 0) and
    // returns 0. Device -1 is the platform's default output: the first one.
    virtual int openOutput(int device, intptr_t& handle) = 0;
    // Status, data 1 << 8 and data 2 << 16 in one value.
    virtual int sendShort(intptr_t handle, uint32_t packed) = 0;
    // A long message: prepared, sent, unprepared. The bytes may hold several
    // system-exclusive messages.
    virtual int prepareLong(intptr_t handle, ByteView bytes) = 0;
    virtual int sendLong(intptr_t handle, ByteView bytes) = 0;
    virtual int unprepareLong(intptr_t handle) = 0;
    // Timed sends: messages meant for the time `due` on the steady clock
    // (the clock the program's timers run on). A backend that can place
    // them delivers each one exactly `scheduleLatency()` after its time;
    // one that cannot sends it at once (the defaults).
    virtual int sendShortAt(intptr_t handle, uint32_t packed,
                            std::chrono::steady_clock::time_point due) {
        (void)due;
        return sendShort(handle, packed);
    }
    virtual int sendLongAt(intptr_t handle, ByteView bytes,
                           std::chrono::steady_clock::time_point due) {
        (void)due;
        return sendLong(handle, bytes);
    }
    // The constant delay from a timed message's time to its delivery; 0 for
    // a backend that sends at once.
    virtual std::chrono::nanoseconds scheduleLatency() const { return {}; }
    // Returns midierr::StillPlaying while the port cannot close yet.
    virtual int closeOutput(intptr_t handle) = 0;
    // The text for an output error code, "" when there is none.
    virtual std::string outputErrorText(int code) = 0;
    // The output device that is the program's built-in preview voice, -1
    // when the layer has none.
    virtual int previewOutput() { return -1; }
    // The sound devices the built-in preview can play to, by the names shown
    // and stored; none when the layer has no preview.
    virtual std::vector<std::string> previewAudioDevices() { return {}; }

    // Opens input `device` (handle greater than 0 on success). Messages reach
    // `callback` on the GUI thread, one complete message per call, from
    // startInput until resetInput or closeInput: system-exclusive messages
    // whole from F0 to F7, real-time bytes never. A port that stops working
    // while open tells `onError`, never from inside one of these calls.
    virtual int openInput(int device, intptr_t& handle, InputCallback callback,
                          InputErrorCallback onError = {}) = 0;
    virtual int startInput(intptr_t handle) = 0;
    // A real-time byte (F8 to FF) from an input, with the time it arrived on
    // the steady clock.
    using RealtimeCallback =
        std::function<void(uint8_t status, std::chrono::steady_clock::time_point arrived)>;
    // Also hands the real-time bytes of open input `handle` to `callback`,
    // on the GUI thread, in order with its messages, while it is started;
    // an empty callback ends that. A backend that cannot answers
    // midierr::Unspecified (the default). Arrival times: JACK's the frame
    // of the event in its cycle; others the moment the bytes were received.
    virtual int setInputRealtime(intptr_t handle, RealtimeCallback callback) {
        (void)handle;
        (void)callback;
        return midierr::Unspecified;
    }
    // Reads the JACK transport while on: the client then runs cycles even
    // with no port open. False for a layer that has none.
    virtual bool followTransport(bool on) {
        (void)on;
        return false;
    }
    // The transport as the last cycle read it; false when nothing is known.
    virtual bool readTransport(TransportState& state) {
        state = {};
        return false;
    }
    virtual int resetInput(intptr_t handle) = 0;
    virtual int closeInput(intptr_t handle) = 0;
    virtual std::string inputErrorText(int code) = 0;
};

} // namespace kw
