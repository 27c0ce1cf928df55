// Follows a JACK transport: from the state a process cycle read (rolling or
// stopped, frame, and the bar, beat and tempo when a timebase master gives
// them), the steps and clocks due up to a time, each with its exact time on
// the steady clock. Without a timebase master the steps run at the
// sequence's own tempo from the transport's frame. No Qt, no device.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "midi/midi_clock_follower.h"
#include "midi/midi_services.h"

namespace kw {

class TransportFollower {
public:
    using Clock = std::chrono::steady_clock;
    using Event = MidiClockFollower::Event;
    using Listener = std::function<void(const Event&)>;

    explicit TransportFollower(Listener listener = {}) : listener_(std::move(listener)) {}
    void setListener(Listener listener) { listener_ = std::move(listener); }

    // Takes the state last read and tells every step and clock due before
    // `until` (now plus the lead the sends need), each with its own time. A
    // start of rolling tells Continue with the position, a stop Stop, a jump
    // of the position (a locate, or more than a step missed) Position: no
    // steps are made up. `stepIntervalMs` times the steps without a
    // timebase master.
    void follow(const TransportState& state, Clock::time_point now, Clock::time_point until,
                int stepIntervalMs);
    void reset();

    // The position in clocks (24 a quarter note) at `t`.
    static double clocksAt(const TransportState& s, Clock::time_point t, int stepIntervalMs);
    // Clocks per nanosecond while rolling.
    static double clocksPerNs(const TransportState& s, int stepIntervalMs);
    // The same per nanosecond of the transport's own time (frames at the
    // nominal rate).
    static double clocksPerTransportNs(const TransportState& s, int stepIntervalMs);

    bool rolling() const { return rolling_; }
    double beatsPerMinute() const { return bpm_; }
    bool known() const { return known_; }
    // "JACK transport: 120 BPM, rolling" and the like.
    std::string describe() const;

private:
    void tell(Event::Kind kind, int64_t position, Clock::time_point at, bool late = false);

    Listener listener_;
    bool known_ = false;
    bool rolling_ = false;
    bool beats_ = false;
    double bpm_ = 0;
    int64_t next_ = 0;           // the next clock to tell
    int64_t shownPosition_ = -1; // the step told last by Position while stopped
    double stoodAt_ = -1;        // the clocks where it stood while stopped, -1 unknown
};

} // namespace kw
