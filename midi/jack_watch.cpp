#include "midi/jack_watch.h"

#include <jack/jack.h>

#include <algorithm>
#include <chrono>
#include <thread>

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

bool JackWatch::waitForConnection(const std::string& target, const std::string& sourcePortName,
                                  int timeoutMs) {
    if (!client_ || gone())
        return false;
    const std::string suffix = ":" + sourcePortName;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline && !gone()) {
        bool connected = false;
        if (jack_port_t* port = jack_port_by_name(client_, target.c_str())) {
            if (const char** names = jack_port_get_all_connections(client_, port)) {
                for (const char** n = names; *n && !connected; ++n) {
                    const std::string name = *n;
                    connected =
                        name.size() > suffix.size() &&
                        name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
                }
                jack_free(names);
            }
        }
        if (connected) {
            // The graph with the new connection runs from the next cycle on.
            const double period = double(jack_get_buffer_size(client_)) /
                                  std::max<jack_nframes_t>(1, jack_get_sample_rate(client_));
            std::this_thread::sleep_for(std::chrono::duration<double>(2 * period));
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

} // namespace kw
