/*
 * Hands received bytes to the relay's thread through Qt's event queue and frames them there. Each
 * piece carries the generation current when it was posted; start and stop raise that number, which
 * makes pieces still queued stale.
 */
#include "midi/midi_input_relay.h"

#include <QByteArray>
#include <QMetaObject>
#include <vector>

namespace kw {

MidiInputRelay::MidiInputRelay(QObject* parent) : QObject(parent) {}

bool MidiInputRelay::post(const uint8_t* bytes, size_t size) {
    return post(bytes, size, std::chrono::steady_clock::now());
}

bool MidiInputRelay::post(const uint8_t* bytes, size_t size,
                          std::chrono::steady_clock::time_point at) {
    if (size == 0)
        return true;
    // Room is reserved before the check and given back on refusal: with 1048570 bytes waiting, 10
    // more are refused.
    const size_t before = waiting_.fetch_add(size);
    if (before + size > MaxWaiting) {
        waiting_.fetch_sub(size);
        lost_.store(true);
        return false;
    }
    // The first piece accepted after a loss carries the mark, so the framer is reset just before
    // its bytes.
    const bool lostBefore = lost_.exchange(false);
    const uint64_t generation = generation_.load();
    QByteArray copy(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(size));
    QMetaObject::invokeMethod(
        this,
        [this, generation, copy = std::move(copy), lostBefore, at] {
            arrived(generation, copy, lostBefore, at);
        },
        Qt::QueuedConnection);
    return true;
}

void MidiInputRelay::start(MidiInputFramer::Deliver deliver) {
    generation_.fetch_add(1);
    framer_.reset();
    deliver_ = std::move(deliver);
}

void MidiInputRelay::stop() {
    generation_.fetch_add(1);
    deliver_ = {};
    // start leaves realtime_ alone, so after a stop it must be set again.
    realtime_ = {};
    framer_.reset();
}

void MidiInputRelay::arrived(uint64_t generation, const QByteArray& bytes, bool lostBefore,
                             std::chrono::steady_clock::time_point at) {
    // Stale pieces give back their room too, or the count would never fall.
    waiting_.fetch_sub(static_cast<size_t>(bytes.size()));
    if (generation != generation_.load() || !deliver_)
        return;
    if (lostBefore)
        framer_.reset(); // the message in progress lost bytes
    // Real-time bytes are kept as one-byte entries among the messages.
    std::vector<Bytes> messages;
    // Messages are collected before any is delivered, because a receiver may call stop or start,
    // which reset the framer.
    framer_.feed(
        reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size()),
        [&](const Bytes& message) { messages.push_back(message); },
        [&](uint8_t b) {
            if (realtime_)
                messages.push_back(Bytes{b});
        });
    for (const Bytes& message : messages) {
        if (generation != generation_.load() || !deliver_)
            break; // the receiver stopped the relay
        if (message.size() == 1 && message[0] >= 0xF8) {
            if (const DeliverRealtime realtime = realtime_)
                realtime(message[0], at);
            continue;
        }
        // A copy keeps the function alive if the receiver calls stop, which clears deliver_.
        const MidiInputFramer::Deliver deliver = deliver_;
        deliver(message);
    }
}

} // namespace kw
