#include "midi/jack_watch.h"

#include <jack/jack.h>

namespace kw {

// Runs on libjack's own thread.
void JackWatch::serverGone(int, const char*, void* watch) {
    auto* self = static_cast<JackWatch*>(watch);
    self->gone_.store(true, std::memory_order_release);
    if (self->onGone_)
        self->onGone_();
}

bool JackWatch::open(const std::string& clientName) {
    if (client_)
        return true;
    jack_status_t status{};
    // Asking is how to find out whether a server runs; libjack's complaints
    // when none does are not news to anyone.
    jack_set_error_function([](const char*) {});
    client_ = jack_client_open(clientName.c_str(), JackNoStartServer, &status);
    jack_set_error_function(nullptr); // back to libjack's own
    if (!client_)
        return false;
    gone_.store(false, std::memory_order_release);
    // Never activated: the server's shutdown reaches every open client, and
    // one that takes no part in the process cycle costs the server nothing.
    jack_on_info_shutdown(
        client_,
        [](jack_status_t code, const char* reason, void* watch) {
            serverGone(static_cast<int>(code), reason, watch);
        },
        this);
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
