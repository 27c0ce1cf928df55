// A JACK client without ports that listens for the server going away and
// counts the server's process cycles. RtMidi's own JACK clients are not told
// when the server dies: their sends would queue into a buffer that nobody
// drains, and wait forever once it is full; the same happens while a server
// runs no cycles. The watch lets the device layer notice and report an error
// instead, and keeps account of what the sender has queued.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>

typedef struct _jack_client jack_client_t;

namespace kw {

class JackWatch {
public:
    JackWatch() = default;
    JackWatch(const JackWatch&) = delete;
    JackWatch& operator=(const JackWatch&) = delete;
    ~JackWatch() { close(); }

    // Called on libjack's own thread when the server goes away.
    void setOnGone(std::function<void()> onGone) { onGone_ = std::move(onGone); }
    // Opens the watching client when it is not open yet; false when no JACK
    // server answers.
    bool open(const std::string& clientName);
    bool isOpen() const { return client_ != nullptr; }
    // True once the server has shut down under the open client.
    bool gone() const { return gone_.load(std::memory_order_acquire); }
    void close();
    // Waits (at most `timeoutMs`) until the port `target` has a connection
    // from a port named `sourcePortName` (the part after the client's ':'),
    // and one process cycle more, so that what is sent next travels over it.
    // False when the connection did not appear.
    // Sleeps for `cycles` of the server's process cycles (50 ms when no
    // server answers), so that a cycle running now has ended.
    void waitCycles(int cycles);
    bool waitForConnection(const std::string& target, const std::string& sourcePortName,
                           int timeoutMs);

    // RtMidi's JACK sender queues up to 16383 bytes for the server, which
    // takes them once a cycle; a message costs its length and a length field.
    // A longer message is dropped by RtMidi without a word. What is counted
    // as queued is never less than what is, and is kept to three quarters of
    // the queue, so RtMidi never has to wait for room.
    static constexpr size_t QueueSize = 16383;
    static constexpr size_t QueueBudget = 12288;
    static size_t queueCost(size_t messageLength) { return messageLength + sizeof(int); }
    // Waits until `cost` more bytes fit into the sender's queue. False when
    // the server has gone, or has run no cycle for `patience`.
    bool makeRoom(size_t cost, std::chrono::milliseconds patience);
    // Notes `cost` bytes just handed to the sender.
    void noteWritten(size_t cost);
    // The port was opened or closed: nothing of it is queued any more.
    void forgetWritten();

private:
    static void serverGone(int, const char*, void* watch);
    static int countCycle(uint32_t, void* watch);
    jack_client_t* client_ = nullptr;
    std::function<void()> onGone_;
    std::atomic<bool> gone_{false};
    std::atomic<uint64_t> cycles_{0};
    struct Written {
        uint64_t cycle; // cycles counted when it was handed over
        size_t bytes;
    };
    std::deque<Written> written_;
    size_t writtenBytes_ = 0;
};

} // namespace kw
