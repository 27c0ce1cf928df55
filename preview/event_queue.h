// A single-producer, single-consumer ring of small events: the sending thread
// pushes, the audio thread pops. Its room is taken once, when it is made;
// push and pop never allocate, lock or wait.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace kw::preview {

struct Event {
    enum Kind : uint8_t {
        ToneParam,  // a: number, b: value
        PatchParam, // a: number, b: value
        NoteOn,     // a: note, b: velocity (1..127)
        NoteOff,    // a: note
        AllNotesOff,
        AllSoundOff,
        PitchBend, // a: low 7 bits, b: high 7 bits
        ModWheel,  // a: value
        Pressure,  // a: value
    };
    Kind kind = AllNotesOff;
    uint8_t a = 0;
    uint8_t b = 0;
};

class EventQueue {
public:
    // Room for `capacity` events, rounded up to a power of two.
    explicit EventQueue(size_t capacity) {
        size_t n = 1;
        while (n < capacity)
            n <<= 1;
        mask_ = n - 1;
        ring_ = std::make_unique<Event[]>(n);
    }

    // False when the ring is full (the event is not taken).
    bool push(const Event& e) {
        const size_t head = head_.load(std::memory_order_relaxed);
        const size_t tail = tail_.load(std::memory_order_acquire);
        if (head - tail > mask_)
            return false;
        ring_[head & mask_] = e;
        head_.store(head + 1, std::memory_order_release);
        return true;
    }

    bool pop(Event& e) {
        const size_t tail = tail_.load(std::memory_order_relaxed);
        if (tail == head_.load(std::memory_order_acquire))
            return false;
        e = ring_[tail & mask_];
        tail_.store(tail + 1, std::memory_order_release);
        return true;
    }

private:
    std::unique_ptr<Event[]> ring_;
    size_t mask_ = 0;
    alignas(64) std::atomic<size_t> head_{0};
    alignas(64) std::atomic<size_t> tail_{0};
};

} // namespace kw::preview
