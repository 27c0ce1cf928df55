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

// Runs on the server's process thread, once a cycle.
int JackWatch::countCycle(uint32_t, void* watch) {
    static_cast<JackWatch*>(watch)->cycles_.fetch_add(1, std::memory_order_release);
    return 0;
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
    cycles_.store(0, std::memory_order_release);
    forgetWritten();
    jack_on_info_shutdown(
        client_,
        [](jack_status_t code, const char* reason, void* watch) {
            serverGone(static_cast<int>(code), reason, watch);
        },
        this);
    // Active, to count the cycles; its process callback only adds one.
    jack_set_process_callback(client_, &JackWatch::countCycle, this);
    jack_activate(client_);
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
            waitCycles(2);
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

void JackWatch::waitCycles(int cycles) {
    double period = 0.05;
    if (client_ && !gone())
        period = double(jack_get_buffer_size(client_)) /
                 std::max<jack_nframes_t>(1, jack_get_sample_rate(client_));
    std::this_thread::sleep_for(std::chrono::duration<double>(cycles * period));
}

bool JackWatch::makeRoom(size_t cost, std::chrono::milliseconds patience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        if (!client_ || gone())
            return false;
        // What was handed over before a cycle that began afterwards has been
        // taken; such a cycle is over once three more have been counted.
        const uint64_t now = cycles_.load(std::memory_order_acquire);
        while (!written_.empty() && written_.front().cycle + 3 <= now) {
            writtenBytes_ -= written_.front().bytes;
            written_.pop_front();
        }
        if (written_.empty() || writtenBytes_ + cost <= QueueBudget)
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
}

void JackWatch::noteWritten(size_t cost) {
    written_.push_back({cycles_.load(std::memory_order_acquire), cost});
    writtenBytes_ += cost;
}

void JackWatch::forgetWritten() {
    written_.clear();
    writtenBytes_ = 0;
}

} // namespace kw
