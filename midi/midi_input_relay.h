// Carries the bytes a MIDI library's own input thread receives to the GUI
// thread, and frames them there into whole messages. The input thread only
// copies and posts; the bytes waiting on the way are bounded, and what does
// not fit is dropped and counted as lost, so a flood cannot grow the queue
// without end.
#pragma once

#include <QObject>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "midi/midi_input_framer.h"

namespace kw {

class MidiInputRelay : public QObject {
    Q_OBJECT
public:
    // Bytes posted and not yet framed at most.
    static constexpr size_t MaxWaiting = 1 << 20;

    explicit MidiInputRelay(QObject* parent = nullptr);

    // From any thread: copies `size` bytes and posts them to the GUI
    // thread. False when they were dropped for want of room.
    bool post(const uint8_t* bytes, size_t size);
    // The same, with the time the bytes arrived (the real-time bytes among
    // them go with it).
    bool post(const uint8_t* bytes, size_t size, std::chrono::steady_clock::time_point arrived);

    // GUI thread. From now on every complete message goes to `deliver`, one
    // call each; whatever was posted before is dropped unframed.
    void start(MidiInputFramer::Deliver deliver);
    // GUI thread. Nothing more is delivered, also of what was posted.
    void stop();
    // GUI thread. Real-time bytes also go to `realtime`, in order with the
    // messages, with their arrival time; empty: they are dropped.
    using DeliverRealtime =
        std::function<void(uint8_t status, std::chrono::steady_clock::time_point arrived)>;
    void setRealtime(DeliverRealtime realtime) { realtime_ = std::move(realtime); }

    size_t waitingBytes() const { return waiting_.load(); }

private:
    void arrived(uint64_t generation, const QByteArray& bytes, bool lostBefore,
                 std::chrono::steady_clock::time_point at);

    std::atomic<uint64_t> generation_{1};
    std::atomic<size_t> waiting_{0};
    std::atomic<bool> lost_{false};
    MidiInputFramer framer_;
    MidiInputFramer::Deliver deliver_;
    DeliverRealtime realtime_;
};

} // namespace kw
