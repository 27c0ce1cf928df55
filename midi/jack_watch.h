// A JACK client without ports that only listens for the server going away.
// RtMidi's own JACK clients are not told when the server dies: their sends
// would queue into a buffer that nobody drains, and wait forever once it is
// full. The watch lets the device layer notice and report an error instead.
#pragma once

#include <atomic>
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
    bool waitForConnection(const std::string& target, const std::string& sourcePortName,
                           int timeoutMs);

private:
    static void serverGone(int, const char*, void* watch);
    jack_client_t* client_ = nullptr;
    std::function<void()> onGone_;
    std::atomic<bool> gone_{false};
};

} // namespace kw
