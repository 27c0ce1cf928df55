// A JACK client without ports that only listens for the server going away.
// RtMidi's own JACK clients are not told when the server dies: their sends
// would queue into a buffer that nobody drains, and wait forever once it is
// full. The watch lets the device layer notice and report an error instead.
#pragma once

#include <atomic>
#include <string>

typedef struct _jack_client jack_client_t;

namespace kw {

class JackWatch {
public:
    JackWatch() = default;
    JackWatch(const JackWatch&) = delete;
    JackWatch& operator=(const JackWatch&) = delete;
    ~JackWatch() { close(); }

    // Opens the watching client when it is not open yet; false when no JACK
    // server answers.
    bool open(const std::string& clientName);
    bool isOpen() const { return client_ != nullptr; }
    // True once the server has shut down under the open client.
    bool gone() const { return gone_.load(std::memory_order_acquire); }
    void close();

private:
    jack_client_t* client_ = nullptr;
    std::atomic<bool> gone_{false};
};

} // namespace kw
