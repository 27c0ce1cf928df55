#include "midi/transport_follower.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kw {

namespace {

constexpr int ClocksPerStep = MidiClockFollower::ClocksPerStep;
constexpr double ClocksPerQuarter = MidiClockFollower::ClocksPerQuarter;

int64_t nsOf(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

// Quarter notes a beat of the bar's beat type (4: a quarter, 8: an eighth).
double quartersPerBeat(const TransportState& s) {
    return s.beatType > 0 ? 4.0 / s.beatType : 1.0;
}

} // namespace

double TransportFollower::clocksPerNs(const TransportState& s, int stepIntervalMs) {
    if (!s.rolling)
        return 0;
    // The transport moves a frame a frame: on the steady clock a frame is
    // the server's, which runs a little off its nominal rate.
    const double frameScale =
        s.nsPerFrame > 0 && s.frameRate > 0 ? 1e9 / double(s.frameRate) / s.nsPerFrame : 1.0;
    return frameScale * clocksPerTransportNs(s, stepIntervalMs);
}

double TransportFollower::clocksPerTransportNs(const TransportState& s, int stepIntervalMs) {
    if (s.hasBeats && s.beatsPerMinute > 0)
        return s.beatsPerMinute / 60e9 * quartersPerBeat(s) * ClocksPerQuarter;
    return double(ClocksPerStep) / (double(std::max(1, stepIntervalMs)) * 1e6);
}

double TransportFollower::clocksAt(const TransportState& s, Clock::time_point t,
                                   int stepIntervalMs) {
    double atCycle = 0;
    if (s.hasBeats)
        atCycle = s.beat * quartersPerBeat(s) * ClocksPerQuarter;
    else if (s.frameRate > 0)
        atCycle = double(s.frame) / double(s.frameRate) * 1000.0 /
                  double(std::max(1, stepIntervalMs)) * ClocksPerStep;
    return atCycle + double(nsOf(t) - s.atNs) * clocksPerNs(s, stepIntervalMs);
}

void TransportFollower::tell(Event::Kind kind, int64_t position, Clock::time_point at, bool late) {
    if (listener_)
        listener_(Event{kind, position, at, late});
}

void TransportFollower::follow(const TransportState& s, Clock::time_point now,
                               Clock::time_point until, int stepIntervalMs) {
    if (!s.known) {
        known_ = false;
        return;
    }
    known_ = true;
    beats_ = s.hasBeats;
    bpm_ = s.hasBeats && s.beatsPerMinute > 0
               ? s.beatsPerMinute * quartersPerBeat(s)
               : 60000.0 / (4.0 * double(std::max(1, stepIntervalMs)));
    const double clocksNow = clocksAt(s, now, stepIntervalMs);
    if (!s.rolling) {
        if (rolling_) {
            rolling_ = false;
            tell(Event::Stop, int64_t(std::floor(clocksNow)) / ClocksPerStep, now);
        }
        stoodAt_ = clocksNow;
        // Where a start would begin: the next step boundary.
        const int64_t step = int64_t(std::ceil(clocksNow / ClocksPerStep - 1e-9));
        if (step != shownPosition_) {
            shownPosition_ = step;
            tell(Event::Position, step, now);
        }
        return;
    }
    const double rate = clocksPerNs(s, stepIntervalMs);
    const double base =
        clocksAt(s, Clock::time_point(std::chrono::nanoseconds(s.atNs)), stepIntervalMs);
    auto timeOf = [&](int64_t clock) {
        const double ns = double(s.atNs) + (double(clock) - base) / rate;
        return Clock::time_point(std::chrono::nanoseconds(std::llround(ns)));
    };
    // The first clock from the reading's cycle on; one that passed less
    // than a quarter of a clock before it still goes (it is a cycle or so
    // late, not missed).
    const auto nextBoundary = [&] {
        return int64_t(std::ceil(base - 0.25));
    };
    const double clocksUntil = clocksAt(s, until, stepIntervalMs);
    if (!rolling_) {
        rolling_ = true;
        // From where it stood, when it has not gone a step beyond that since:
        // the step the located position names, however late this reading.
        next_ = stoodAt_ >= 0 && base >= stoodAt_ && base - stoodAt_ < ClocksPerStep
                    ? int64_t(std::ceil(stoodAt_ - 1e-6))
                    : nextBoundary();
        tell(Event::Continue, (next_ + ClocksPerStep - 1) / ClocksPerStep, now);
    } else if (double(next_) < clocksNow - ClocksPerStep ||
               double(next_) > clocksUntil + ClocksPerStep) {
        // Moved elsewhere (a locate), or more than a step went by unseen:
        // on from here, nothing made up.
        next_ = nextBoundary();
        tell(Event::Position, (next_ + ClocksPerStep - 1) / ClocksPerStep, now);
    }
    shownPosition_ = -1;
    stoodAt_ = -1;
    while (double(next_) <= clocksUntil) {
        const Clock::time_point due = timeOf(next_);
        const bool late = now - due > MidiClockFollower::LateAfter;
        if (next_ >= 0 && next_ % ClocksPerStep == 0)
            tell(Event::Step, next_ / ClocksPerStep, due, late);
        else if (next_ >= 0)
            tell(Event::Tick, next_ / ClocksPerStep, due, late);
        ++next_;
    }
}

void TransportFollower::reset() {
    Listener keep = std::move(listener_);
    *this = TransportFollower(std::move(keep));
}

std::string TransportFollower::describe() const {
    if (!known_)
        return "JACK transport: no JACK server";
    char text[96];
    std::snprintf(text, sizeof text, "JACK transport: %.0f BPM%s, %s", bpm_,
                  beats_ ? "" : " (sequence)", rolling_ ? "rolling" : "stopped");
    return text;
}

} // namespace kw
