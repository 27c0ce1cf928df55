/*
 * Sorts each incoming byte by kind: real-time, part of a system-exclusive message, status or data.
 * The partly built message and the running status live in members, so a message may span several
 * calls of feed. Finished messages leave through deliver while feed is still running, before the
 * buffer is emptied for the next one.
 */
#include "midi/midi_input_framer.h"

#include "midi/midi_services.h"

namespace kw {

namespace {

constexpr uint8_t SysExStart = 0xF0;
constexpr uint8_t SysExEnd = 0xF7;

size_t lengthOf(uint8_t status) {
    return static_cast<size_t>(shortMessageLength(status));
}

} // namespace

void MidiInputFramer::reset() {
    message_.clear();
    inSysEx_ = false;
    tooLong_ = false;
    runningStatus_ = 0;
    expected_ = 0;
}

void MidiInputFramer::feed(const uint8_t* bytes, size_t size, const Deliver& deliver) {
    feed(bytes, size, deliver, {});
}

void MidiInputFramer::feed(const uint8_t* bytes, size_t size, const Deliver& deliver,
                           const DeliverRealtime& realtime) {
    for (size_t i = 0; i < size; ++i) {
        const uint8_t b = bytes[i];
        if (b >= 0xF8) {
            // Real-time: taken out, also from inside a message.
            if (realtime)
                realtime(b);
            continue;
        }
        if (inSysEx_) {
            if (b < 0x80) {
                // With 65535 bytes held, further data is discarded and the message marked, but it
                // is still read up to its F7, so that the rest is not taken for short-message
                // data.
                if (message_.size() + 1 < MaxMessageSize) // room for the F7
                    message_.push_back(b);
                else
                    tooLong_ = true;
                continue;
            }
            if (b == SysExEnd) {
                message_.push_back(b);
                if (!tooLong_)
                    deliver(message_);
                message_.clear();
                inSysEx_ = false;
                tooLong_ = false;
                continue;
            }
            // Interrupted by a status byte: the message is unfinished.
            message_.clear();
            inSysEx_ = false;
            tooLong_ = false;
        }
        if (b == SysExStart) {
            message_.assign(1, b);
            inSysEx_ = true;
            runningStatus_ = 0;
            expected_ = 0;
            continue;
        }
        if (b >= 0x80) {
            // A new status ends any short message left incomplete.
            message_.assign(1, b);
            expected_ = lengthOf(b);
            // System-common messages cancel running status: data bytes following a complete F6 are
            // dropped.
            runningStatus_ = b < 0xF0 ? b : 0;
            // The length of F7 is given as 1, so without this branch a stray one would be
            // delivered as a message.
            if (b == SysExEnd) {
                message_.clear(); // an end without a start
                expected_ = 0;
                continue;
            }
        } else {
            // After 90 3C 40 has gone out, 3E 40 alone starts again from the kept status and
            // yields 90 3E 40.
            if (expected_ == 0 || message_.empty()) {
                if (runningStatus_ == 0)
                    continue; // a data byte nobody asked for
                message_.assign(1, runningStatus_);
                expected_ = lengthOf(runningStatus_);
            }
            message_.push_back(b);
        }
        if (message_.size() == expected_) {
            deliver(message_);
            message_.clear();
            expected_ = 0;
        }
    }
}

} // namespace kw
