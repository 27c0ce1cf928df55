// A JACK client of the test's own that stands in for the instrument on both
// sides: "<client>:out" plays messages at the pace of the MIDI wire (31,250
// baud: 320 µs a byte) or any faster pace, each at its own frame; "<client>:in" keeps what
// reaches it, and in echo mode sends every message straight back out in the
// same cycle, as a MIDI thru does.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <jack/jack.h>
#include <jack/midiport.h>
#include <mutex>
#include <string>
#include <vector>

#include "core/types.h"

namespace kw::test {

class JackInstrument {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr double WireBytesPerSecond = 3125.0;

    explicit JackInstrument(std::string clientName) : name_(std::move(clientName)) {}
    ~JackInstrument() { close(); }
    JackInstrument(const JackInstrument&) = delete;
    JackInstrument& operator=(const JackInstrument&) = delete;

    bool open() {
        jack_status_t status{};
        client_ = jack_client_open(name_.c_str(), JackNoStartServer, &status);
        if (!client_)
            return false;
        out_ = jack_port_register(client_, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
        in_ = jack_port_register(client_, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
        rate_ = jack_get_sample_rate(client_);
        jack_set_process_callback(client_, &JackInstrument::process, this);
        if (out_ && in_ && jack_activate(client_) == 0)
            return true;
        close();
        return false;
    }
    void close() {
        if (client_)
            jack_client_close(client_);
        client_ = nullptr;
    }
    std::string outName() const { return name_ + ":out"; }
    std::string inName() const { return name_ + ":in"; }
    void setEcho(bool on) { echo_.store(on); }
    // Plays faster than the wire (a flood); the wire's pace by default.
    void setBytesPerSecond(double rate) { bytesPerSecond_.store(rate); }

    // Plays the messages one after another at the wire's pace, after
    // whatever is playing.
    void play(const std::vector<Bytes>& messages) {
        std::lock_guard lock(mutex_);
        for (const Bytes& m : messages)
            queue_.push_back(m);
    }
    // Waits until everything played has gone out; false on timeout.
    bool waitPlayed(std::chrono::milliseconds timeout) {
        std::unique_lock lock(mutex_);
        return played_.wait_for(lock, timeout, [&] { return queue_.empty(); });
    }
    // When each message played went out, on the steady clock: its cycle's
    // start plus its offset in the cycle.
    std::vector<Clock::time_point> playedAt() const {
        std::lock_guard lock(mutex_);
        return playedAt_;
    }
    std::vector<Bytes> received() const {
        std::lock_guard lock(mutex_);
        return received_;
    }

private:
    static int process(jack_nframes_t frames, void* self) {
        auto* s = static_cast<JackInstrument*>(self);
        const Clock::time_point cycleStart = Clock::now();
        void* out = jack_port_get_buffer(s->out_, frames);
        void* in = jack_port_get_buffer(s->in_, frames);
        jack_midi_clear_buffer(out);
        std::lock_guard lock(s->mutex_);
        const uint32_t count = jack_midi_get_event_count(in);
        for (uint32_t i = 0; i < count; ++i) {
            jack_midi_event_t e;
            if (jack_midi_event_get(&e, in, i) != 0)
                continue;
            s->received_.emplace_back(e.buffer, e.buffer + e.size);
            if (s->echo_.load())
                jack_midi_event_write(out, e.time, e.buffer, e.size);
        }
        // The wire carries one byte every rate / 3125 frames.
        const double framesPerByte = double(s->rate_) / s->bytesPerSecond_.load();
        const double cycleEnd = s->frame_ + frames;
        while (!s->queue_.empty()) {
            const Bytes& next = s->queue_.front();
            const double due = std::max(s->nextFrame_, s->frame_);
            if (due >= cycleEnd)
                break;
            const auto offset = jack_nframes_t(due - s->frame_);
            if (jack_midi_event_write(out, offset, next.data(), next.size()) != 0)
                break; // the buffer is full: the next cycle
            s->playedAt_.push_back(cycleStart +
                                   std::chrono::nanoseconds(int64_t(offset * 1e9 / s->rate_)));
            s->nextFrame_ = due + framesPerByte * double(next.size());
            s->queue_.pop_front();
        }
        s->frame_ = cycleEnd;
        if (s->queue_.empty())
            s->played_.notify_all();
        return 0;
    }

    std::string name_;
    jack_client_t* client_ = nullptr;
    jack_port_t* out_ = nullptr;
    jack_port_t* in_ = nullptr;
    jack_nframes_t rate_ = 48000;
    std::atomic<bool> echo_{false};
    std::atomic<double> bytesPerSecond_{WireBytesPerSecond};
    mutable std::mutex mutex_;
    std::condition_variable played_;
    std::deque<Bytes> queue_;
    std::vector<Clock::time_point> playedAt_;
    std::vector<Bytes> received_;
    double frame_ = 0;     // frames run so far
    double nextFrame_ = 0; // where the wire is free again
};

} // namespace kw::test
