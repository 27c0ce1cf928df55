// Turns the bytes that arrive on an input port into whole messages. JACK
// hands over events as the sender cut them: a system-exclusive message may
// come in several pieces over several periods, a clock byte may sit in the
// middle of one, and a message cut off by its sender may be followed by the
// next. The framer delivers each complete message once, as one byte string.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "core/types.h"

namespace kw {

class MidiInputFramer {
public:
    using Deliver = std::function<void(const Bytes&)>;

    // A system-exclusive message longer than this, F0 and F7 counted, is
    // dropped whole.
    static constexpr size_t MaxMessageSize = 65536;

    // Takes the next bytes in arrival order; calls `deliver` for every
    // message they complete:
    // - F0 starts a system-exclusive message and F7 ends it; the message
    //   goes out with both. A message that another status byte (or another
    //   F0) interrupts is unfinished and dropped.
    // - Real-time bytes (F8 to FF) are taken out wherever they are, and not
    //   delivered: nothing here uses clock or sensing.
    // - Channel messages and system-common messages go out when their data
    //   bytes are complete; data bytes after a channel message reuse its
    //   status (running status). Data bytes with no status are dropped.
    void feed(const uint8_t* bytes, size_t size, const Deliver& deliver);
    // The same, with the real-time bytes handed to `realtime` where they
    // are (between the messages; one inside a message comes before it).
    using DeliverRealtime = std::function<void(uint8_t)>;
    void feed(const uint8_t* bytes, size_t size, const Deliver& deliver,
              const DeliverRealtime& realtime);
    // Some bytes were lost before the next ones: a message in progress is
    // dropped, and the next message needs a status byte of its own.
    void reset();

private:
    Bytes message_;
    bool inSysEx_ = false;
    bool tooLong_ = false;
    uint8_t runningStatus_ = 0; // 0: none
    size_t expected_ = 0;       // bytes of the short message in progress
};

} // namespace kw
