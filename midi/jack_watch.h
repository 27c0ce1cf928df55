// A JACK client without ports that watches the server for the RtMidi ports:
// RtMidi does not tell when the server has gone, and its JACK sender waits
// forever for room in its queue once nobody empties it. The watch counts the
// server's process cycles, hears its shutdown notice, and keeps account of
// what was written into the sender's queue, so a send can fail instead.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

namespace kw {

class JackWatch {
public:
    // Bytes RtMidi's JACK sender queues for the server; a message costs its
    // length and a length field. A longer message is dropped by RtMidi
    // without a word. Only half of the queue is used, so it never fills.
    static constexpr size_t QueueSize = 16383;
    static constexpr size_t QueueBudget = 8192;
    static size_t queueCost(size_t messageLength) { return messageLength + sizeof(int); }

    // Connects to the default server (JACK_DEFAULT_SERVER); nullptr when no
    // server runs or the program was built without JACK.
    static std::unique_ptr<JackWatch> open(const std::string& clientName);
    ~JackWatch();
    JackWatch(const JackWatch&) = delete;
    JackWatch& operator=(const JackWatch&) = delete;

    // The server has shut down, or has thrown this client out.
    bool lost() const { return lost_.load(); }

    // Connections of the port called `portName` in the graph the server runs
    // now; -1 when there is no such port.
    int connections(const std::string& portName) const;
    // A new connection takes effect at the start of a later cycle, and what
    // is sent before then is lost. Waits until the port called `portName`
    // shows the connection just made (it had `before`); false when it has
    // none within `patience`.
    bool waitForConnection(const std::string& portName, int before,
                           std::chrono::milliseconds patience) const;

    // Waits until `cost` more bytes fit into the sender's queue. False when
    // the server is gone, or runs no cycle within `patience`.
    bool makeRoom(size_t cost, std::chrono::milliseconds patience);
    // Notes `cost` bytes just written into the sender's queue.
    void noteWritten(size_t cost);
    // The port was closed: its queue is gone.
    void forgetWritten();

private:
    friend struct JackWatchCallbacks;
    JackWatch() = default;

    struct Written {
        uint64_t cycle; // cycles run when it was written
        size_t bytes;
    };
    void* client_ = nullptr; // jack_client_t
    std::atomic<bool> lost_{false};
    std::atomic<uint64_t> cycles_{0};
    std::deque<Written> written_;
    size_t writtenBytes_ = 0;
};

} // namespace kw
