#include "midi/jack_watch.h"

#include <jack/jack.h>

namespace kw {

namespace {

// Runs on libjack's own thread.
void onServerGone(jack_status_t, const char*, void* watch) {
    static_cast<std::atomic<bool>*>(watch)->store(true, std::memory_order_release);
}

} // namespace

bool JackWatch::open(const std::string& clientName) {
    if (client_)
        return true;
    jack_status_t status{};
    client_ = jack_client_open(clientName.c_str(), JackNoStartServer, &status);
    if (!client_)
        return false;
    gone_.store(false, std::memory_order_release);
    // Never activated: the server's shutdown reaches every open client, and
    // one that takes no part in the process cycle costs the server nothing.
    jack_on_info_shutdown(client_, onServerGone, &gone_);
    return true;
}

void JackWatch::close() {
    if (!client_)
        return;
    jack_client_close(client_);
    client_ = nullptr;
    gone_.store(false, std::memory_order_release);
}

} // namespace kw
