#include "midi/jack_watch.h"

#include <thread>

#include "midi/midi_log.h"

#ifdef KNOBWERK_HAVE_JACK
#include <jack/jack.h>
#endif

namespace kw {

#ifdef KNOBWERK_HAVE_JACK

namespace {

// libjack writes its complaints (no server, a server that went away) to the
// terminal; they belong with the rest of what the MIDI layer notices.
void logJackError(const char* text) {
    qCInfo(lcMidi, "JACK: %s", text);
}

} // namespace

struct JackWatchCallbacks {
    static int process(jack_nframes_t, void* self) {
        static_cast<JackWatch*>(self)->cycles_.fetch_add(1, std::memory_order_release);
        return 0;
    }
    static void shutdown(jack_status_t, const char* reason, void* self) {
        static_cast<JackWatch*>(self)->lost_.store(true);
        qCInfo(lcMidi, "JACK server gone: %s", reason ? reason : "");
    }
};

std::unique_ptr<JackWatch> JackWatch::open(const std::string& clientName) {
    jack_set_error_function(&logJackError);
    jack_set_info_function(&logJackError);
    jack_status_t status{};
    jack_client_t* client = jack_client_open(clientName.c_str(), JackNoStartServer, &status);
    if (!client)
        return nullptr;
    std::unique_ptr<JackWatch> watch(new JackWatch);
    watch->client_ = client;
    jack_on_info_shutdown(client, &JackWatchCallbacks::shutdown, watch.get());
    jack_set_process_callback(client, &JackWatchCallbacks::process, watch.get());
    if (jack_activate(client) != 0)
        return nullptr;
    return watch;
}

JackWatch::~JackWatch() {
    if (client_)
        jack_client_close(static_cast<jack_client_t*>(client_));
}

int JackWatch::connections(const std::string& portName) const {
    if (lost_.load())
        return -1;
    jack_port_t* port = jack_port_by_name(static_cast<jack_client_t*>(client_), portName.c_str());
    return port ? jack_port_connected(port) : -1;
}

#else

int JackWatch::connections(const std::string&) const {
    return -1;
}

std::unique_ptr<JackWatch> JackWatch::open(const std::string&) {
    return nullptr;
}

JackWatch::~JackWatch() = default;

#endif

bool JackWatch::waitForConnection(const std::string& portName, int before,
                                  std::chrono::milliseconds patience) const {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    const uint64_t start = cycles_.load(std::memory_order_acquire);
    for (;;) {
        const int now = connections(portName);
        if (now > before)
            return true;
        // The count stays the same when a connection of a port closed just
        // before goes at the cycle this one comes: three cycles on, both
        // changes have been made.
        if (now > 0 && cycles_.load(std::memory_order_acquire) >= start + 3)
            return true;
        if (now < 0 || std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
}

bool JackWatch::makeRoom(size_t cost, std::chrono::milliseconds patience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        if (lost_.load())
            return false;
        // The server empties the queue once a cycle. A message written before
        // a cycle that began after the write has surely been taken, and such a
        // cycle is over once three more have been counted.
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
