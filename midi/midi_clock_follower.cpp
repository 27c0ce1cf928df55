/*
 * Turns the bytes of a MIDI clock and their arrival times into playback events for one listener.
 * realtime() and message() feed it, and position_, counted in clocks, is the one place that steps
 * are derived from. The listener is called straight from these calls, after position and state
 * have been set. Silence brings no byte, so check() has to be called regularly for a loss to be
 * noticed. Nothing is locked: calls must not overlap.
 */
#include "midi/midi_clock_follower.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kw {

namespace {

constexpr uint8_t ClockByte = 0xF8;
constexpr uint8_t StartByte = 0xFA;
constexpr uint8_t ContinueByte = 0xFB;
constexpr uint8_t StopByte = 0xFC;
constexpr uint8_t SongPositionByte = 0xF2;

} // namespace

void MidiClockFollower::tell(Event::Kind kind, int64_t position, Clock::time_point at, bool late) {
    if (listener_)
        listener_(Event{kind, position, at, late});
}

void MidiClockFollower::realtime(uint8_t status, Clock::time_point at, Clock::time_point now) {
    switch (status) {
    case ClockByte:
        clock(at, now);
        break;
    case StartByte:
        position_ = 0;
        playing_ = true;
        // Without a clock the state stays NoClock; the first clock then takes it from playing_.
        if (state_ != State::NoClock)
            state_ = State::Playing;
        tell(Event::Start, 0, at);
        break;
    case ContinueByte:
        playing_ = true;
        if (state_ != State::NoClock)
            state_ = State::Playing;
        // Rounds down: at clock 8 this reports step 1, while the next Step event is step 2, at
        // clock 12.
        tell(Event::Continue, position_ / ClocksPerStep, at);
        break;
    case StopByte:
        playing_ = false;
        if (state_ != State::NoClock)
            state_ = State::Stopped;
        tell(Event::Stop, position_ / ClocksPerStep, at);
        break;
    default:
        break; // active sensing, reset and the undefined ones: not clock
    }
}

void MidiClockFollower::message(ByteView bytes, Clock::time_point at) {
    if (bytes.size() != 3 || bytes[0] != SongPositionByte || bytes[1] > 0x7F || bytes[2] > 0x7F)
        return;
    // In sixteenths, a step each: whatever its size, only a count is set.
    const int64_t sixteenths = int64_t(bytes[1]) | (int64_t(bytes[2]) << 7);
    // The low seven bits come first: F2 08 01 is 8 + 128 = 136 steps, so clock 816.
    position_ = sixteenths * ClocksPerStep;
    tell(Event::Position, sixteenths, at);
}

MidiClockFollower::Clock::duration MidiClockFollower::lostAfter() const {
    if (intervalCount_ == 0)
        return LostFirst;
    const Clock::duration average = sum_ / intervalCount_;
    // At 40 BPM clocks are 62.5 ms apart, giving 250 ms; at 120 BPM four intervals are only about
    // 83 ms, so the floor of 200 ms holds.
    return std::max<Clock::duration>(4 * average, LostAtLeast);
}

void MidiClockFollower::clock(Clock::time_point at, Clock::time_point now) {
    if (haveClock_) {
        const Clock::duration interval = at - lastClock_;
        // Returns before lastClock_ moves, so the next interval is measured from the first clock
        // of the pair. A negative interval is no double: it counts as a clock but stays out of the
        // tempo.
        if (interval >= Clock::duration::zero() && interval < DoubleWithin) {
            ++doubles_;
            return;
        }
        // A gap the clock was lost in is no interval of its tempo.
        if (interval > Clock::duration::zero() && interval <= lostAfter()) {
            // Once the ring is full, intervalNext_ is at the oldest interval, which must leave
            // sum_ before it is overwritten.
            if (intervalCount_ == ClocksPerQuarter)
                sum_ -= intervals_[intervalNext_];
            else
                ++intervalCount_;
            intervals_[intervalNext_] = interval;
            sum_ += interval;
            intervalNext_ = (intervalNext_ + 1) % ClocksPerQuarter;
            // An interval that differs from the one before by half of it.
            const bool jumped =
                lastInterval_ != Clock::duration::zero() &&
                std::abs((interval - lastInterval_).count()) * 2 > lastInterval_.count();
            // The oldest of the twelve bits leaves the count before the shift drops it, so
            // unevenCount_ stays the number of bits set.
            unevenCount_ -= int((unevenBits_ >> (UnevenWindow - 1)) & 1u);
            unevenBits_ = ((unevenBits_ << 1) | (jumped ? 1u : 0u)) & ((1u << UnevenWindow) - 1);
            unevenCount_ += jumped ? 1 : 0;
            lastInterval_ = interval;
        }
    }
    haveClock_ = true;
    lastClock_ = at;
    state_ = playing_ ? State::Playing : State::Stopped;
    if (!playing_)
        return;
    const bool late = now - at > LateAfter;
    // position_ already names the next clock when the listener runs. Clocks 0 and 6 give steps 0
    // and 1, those between are ticks of step 0. A late clock advances it too.
    const int64_t position = position_++;
    if (position % ClocksPerStep == 0)
        tell(Event::Step, position / ClocksPerStep, at, late);
    else
        tell(Event::Tick, position / ClocksPerStep, at, late);
}

void MidiClockFollower::check(Clock::time_point now) {
    if (!haveClock_ || now - lastClock_ <= lostAfter())
        return;
    // playing_ stays true, so a returning clock resumes from the kept position. Clearing
    // haveClock_ below makes a loss be told once.
    if (state_ == State::Playing) {
        state_ = State::Lost;
        tell(Event::Lost, position_ / ClocksPerStep, now);
    } else if (state_ == State::Stopped) {
        state_ = State::NoClock;
    }
    // The tempo is measured afresh when the clock comes back, from its
    // second clock on.
    haveClock_ = false;
    intervalCount_ = 0;
    intervalNext_ = 0;
    sum_ = {};
    lastInterval_ = {};
    unevenBits_ = 0;
    unevenCount_ = 0;
}

// Rounds the position up to a whole step: clock 13 becomes 18, 12 stays. The listener is not told.
void MidiClockFollower::startHere() {
    playing_ = true;
    // The next step comes at the next clock on the step grid.
    position_ = (position_ + ClocksPerStep - 1) / ClocksPerStep * ClocksPerStep;
    if (state_ == State::Stopped)
        state_ = State::Playing;
}

void MidiClockFollower::stopHere() {
    playing_ = false;
    if (state_ == State::Playing || state_ == State::Lost)
        state_ = State::Stopped;
}

void MidiClockFollower::reset() {
    // The assignment replaces every member, so the listener is taken out first and handed to the
    // new object.
    Listener keep = std::move(listener_);
    *this = MidiClockFollower(std::move(keep));
}

double MidiClockFollower::beatsPerMinute() const {
    if (intervalCount_ == 0 || sum_ <= Clock::duration::zero())
        return 0;
    // An average interval of 20 ms makes a quarter of 0.48 s, so 125 BPM. Until 24 intervals are
    // in, the average is over those there are.
    const double seconds =
        std::chrono::duration<double>(sum_).count() / double(intervalCount_) * ClocksPerQuarter;
    return 60.0 / seconds;
}

std::string MidiClockFollower::describe() const {
    std::string text = "MIDI clock in: ";
    char tempo[32];
    std::snprintf(tempo, sizeof tempo, "%.0f BPM", beatsPerMinute());
    switch (state_) {
    case State::NoClock:
        text += "no clock";
        break;
    case State::Lost:
        text += "clock stopped";
        break;
    case State::Stopped:
    case State::Playing:
        text += beatsPerMinute() > 0 ? std::string(tempo) : std::string("clock");
        text += state_ == State::Playing ? ", playing" : ", stopped";
        break;
    }
    if (uneven() && state_ != State::NoClock)
        text += ", uneven (two clocks?)";
    return text;
}

StepAtPosition stepAtPosition(int64_t position, DirectionMode mode) {
    const int64_t k = std::max<int64_t>(0, position);
    switch (mode) {
    case DirectionMode::Backward:
        return {int16_t(7 - k % 8), 1};
    case DirectionMode::PingPong: {
        // 0..7 forwards, then 6..1 backwards: 14 steps a round.
        const int64_t r = k % 14;
        // Position 7 plays step 7 already marked backward, 8 plays 6, 13 plays 1, and 14 starts
        // again at 0.
        return r < 7 ? StepAtPosition{int16_t(r), 0}
                     : StepAtPosition{int16_t(r < 8 ? 7 : 14 - r), 1};
    }
    default:
        return {int16_t(k % 8), 0};
    }
}

} // namespace kw
