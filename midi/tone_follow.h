// Follow Instrument: while it is on, the input port is open and what the
// instrument sends shows in the editor. A tone parameter message of the
// configured model on the configured channel changes that parameter (an edit
// like the user's own, one history step per control); a whole tone message
// replaces the tone as Tone > Receive does. Nothing received is sent on, and
// a message equal to one the editor itself sent in the last 200 ms is its own
// coming back (a MIDI thru) and is ignored. While Tone > Receive waits, a
// modal dialog is open or Compare sounds, messages are dropped, not held:
// what the instrument sent meanwhile is not played back later.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>

#include "core/types.h"

namespace kw {

struct Program;

// What an incoming message is to follow.
struct FollowMessage {
    enum class Kind { Other, Parameter, Tone };
    Kind kind = Kind::Other;
    int number = 0;    // the tone parameter, 0..58
    uint8_t value = 0; // its value, 0..127
    ToneRecord tone{}; // the whole tone's record
};

// Reads `message` as the configured model and channel give it (the held
// ParamHead and ToneHead): "F0 41 36 0n dd 20 01 pp vv F7" with pp a tone
// parameter, or the 67-byte tone message "F0 41 35 0n dd 20 01" + 59 record
// bytes + F7. Any other length, head, channel or model, a parameter outside
// the tone, or a data byte above 127: Other.
FollowMessage readFollowMessage(const Program& p, ByteView message);

// The editor's own system-exclusive messages of the last WindowMs, one each
// (a buffer of several is split as the wire carries it). At most Capacity
// are kept: at the wire's pace 200 ms holds about 60.
class EchoMemory {
public:
    static constexpr int64_t WindowMs = 200;
    static constexpr size_t Capacity = 1024;

    void sent(ByteView bytes, int64_t nowMs);
    // Whether `message` equals one sent at most WindowMs before `nowMs`.
    bool isEcho(ByteView message, int64_t nowMs);

private:
    void forget(int64_t nowMs);
    struct Sent {
        Bytes bytes;
        int64_t at;
    };
    std::deque<Sent> sent_;
};

class ToneFollow {
public:
    explicit ToneFollow(Program& p);
    ~ToneFollow();
    ToneFollow(const ToneFollow&) = delete;
    ToneFollow& operator=(const ToneFollow&) = delete;

    // Milliseconds of a steady clock; tests set their own.
    std::function<int64_t()> clock;
    // Tone parameter `number` changed from the instrument: the panel moves
    // its control (the name display for a name byte). Sends nothing.
    std::function<void(int number)> showParameter;

    // MIDI > Follow Instrument: on (the setting kept, the port opened) or off.
    void toggle();
    // Listens when the setting is on and MIDI has an input device; true when
    // it listens.
    bool resume();
    // Stops listening and leaves the setting as it is (the MIDI Setup dialog
    // closes the port while it is open, and resume() follows it).
    void pause();
    bool listening() const;

    // The editor sent these bytes (every system-exclusive send goes here).
    void noteSent(ByteView bytes);
    // An incoming whole message.
    void take(const Bytes& message);

private:
    void stopped();

    Program& p_;
    int listener_ = 0;
    EchoMemory echoes_;
};

} // namespace kw
