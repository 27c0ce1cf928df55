// Follows MIDI clock from an input: 24 clocks a quarter note, a step (a
// sixteenth note) every 6 clocks; Start (FA), Continue (FB) and Stop (FC);
// Song Position Pointer (F2) in sixteenths. Fed message by message with the
// time each arrived, it tells what playback is to do, and keeps the tempo
// and the state a window shows. No Qt, no device: everything is in the
// calls, so it is tested with made-up times.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "core/program.h"
#include "core/types.h"

namespace kw {

class MidiClockFollower {
public:
    using Clock = std::chrono::steady_clock;

    static constexpr int ClocksPerStep = 6;
    static constexpr int ClocksPerQuarter = 24;
    // A clock handed over this long after it arrived is late: its step
    // moves on without sounding (no heap of catch-up notes after a stall).
    static constexpr std::chrono::milliseconds LateAfter{20};
    // A second clock this soon after one is the same clock twice (two
    // routes to the same port): it is not counted.
    static constexpr std::chrono::microseconds DoubleWithin{1000};
    // No clock for four intervals (at least LostAtLeast; LostFirst before an
    // interval is known) while playing: the clock has stopped.
    static constexpr std::chrono::milliseconds LostAtLeast{200};
    static constexpr std::chrono::milliseconds LostFirst{3000};

    struct Event {
        enum Kind : uint8_t {
            Start,    // from the beginning: the next clock plays step 0
            Continue, // from the position: the next clock on a step plays it
            Stop,     // silence
            Step,     // a step: `position` in steps since the beginning
            Tick,     // a clock between steps
            Position, // the position was set (`position` in steps); no step played
            Lost,     // the clock stopped while playing: silence, position kept
        };
        Kind kind;
        int64_t position = 0;
        Clock::time_point at{}; // when the byte arrived
        bool late = false;      // Step and Tick: handed over too late to sound
    };
    using Listener = std::function<void(const Event&)>;

    enum class State : uint8_t { NoClock, Stopped, Playing, Lost };

    explicit MidiClockFollower(Listener listener = {}) : listener_(std::move(listener)) {}
    void setListener(Listener listener) { listener_ = std::move(listener); }

    // A real-time byte (F8 to FF) that arrived at `at`, handed over at `now`.
    void realtime(uint8_t status, Clock::time_point at, Clock::time_point now);
    // A whole message (Song Position Pointer is the one that counts here).
    void message(ByteView bytes, Clock::time_point at);
    // From a timer: notices a clock that has stopped.
    void check(Clock::time_point now);
    // Playback was started here (the window's start button): it follows the
    // clock from the next step on, as after Continue.
    void startHere();
    // Playback was stopped here: the clock is followed again after the next
    // Start or Continue.
    void stopHere();
    // Forgets everything (another input, another choice).
    void reset();

    State state() const { return state_; }
    bool playing() const { return playing_; }
    // Clocks since the beginning while playing.
    int64_t clocks() const { return position_; }
    // The tempo of the last quarter note of clocks, 0 before two clocks.
    double beatsPerMinute() const;
    // True while the clock comes unevenly (intervals that jump by half and
    // more, as two clocks merged on one port give).
    bool uneven() const { return unevenCount_ >= UnevenAt; }
    // Clocks not counted as doubles.
    uint64_t doubles() const { return doubles_; }
    // What the window shows: "MIDI clock in: 120 BPM, playing" and the like.
    std::string describe() const;

private:
    static constexpr int UnevenWindow = 12;
    static constexpr int UnevenAt = 4;

    void tell(Event::Kind kind, int64_t position, Clock::time_point at, bool late = false);
    void clock(Clock::time_point at, Clock::time_point now);
    Clock::duration lostAfter() const;

    Listener listener_;
    State state_ = State::NoClock;
    bool playing_ = false;
    int64_t position_ = 0; // clocks since the beginning
    bool haveClock_ = false;
    Clock::time_point lastClock_{};
    // The last quarter note's intervals, for the tempo.
    Clock::duration intervals_[ClocksPerQuarter]{};
    int intervalCount_ = 0;
    int intervalNext_ = 0;
    Clock::duration sum_{};
    Clock::duration lastInterval_{};
    // The last intervals that jumped (1) or not (0), as bits.
    uint32_t unevenBits_ = 0;
    int unevenCount_ = 0;
    uint64_t doubles_ = 0;
};

// The step (0..7) that position `position` (in steps since the beginning)
// plays in direction `mode`, and the direction it goes on in (0 forward, 1
// backward): forward and the random modes count 0..7, backward 7..0, to and
// fro runs 0..7..1 and again.
struct StepAtPosition {
    int16_t step;
    uint8_t direction;
};
StepAtPosition stepAtPosition(int64_t position, DirectionMode mode);

} // namespace kw
