// A JACK server of the test's own, on the dummy driver under a unique name,
// and a receiving client on it. The server runs in its own process group and
// dies with the test process, also when the test crashes.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <vector>

#include "core/types.h"

class RtMidiIn;
class RtMidiOut;

namespace kw::test {

class JackServer {
public:
    // The dummy driver runs `periodFrames` frames a cycle at 48 kHz.
    explicit JackServer(int periodFrames = 64);
    JackServer(const JackServer&) = delete;
    JackServer& operator=(const JackServer&) = delete;
    ~JackServer() { stop(); }

    // Starts jackd under a new unique name and waits until it accepts clients. Clients made in this
    // process afterwards talk to it (JACK_DEFAULT_SERVER). On failure returns
    // false with the reason in `error`.
    bool start(std::string* error);
    // Ends the server gracefully (SIGKILL if it does not go) and removes what
    // it left in /dev/shm.
    void stop();
    // Sends `signal` to the server and waits until it has exited.
    void kill(int signal);
    bool running() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    const std::string& name() const { return name_; }
    // The end of what the server printed, for failure messages.
    std::string logTail() const;

private:
    bool waitExit(std::chrono::milliseconds timeout);
    bool startOnce(std::string* error);
    void reclaimSlot();
    void removeLeftovers();
    std::string name_;
    std::string logPath_;
    pid_t pid_ = -1;
    int periodFrames_ = 64;
};

// A client name of this process's own: the sockets of JACK clients are named
// after the client, not the server, so tests running side by side on one
// machine would otherwise take each other's.
std::string uniqueClientName(const std::string& base);

// A JACK client with one MIDI input port, "<client>:in", that keeps every
// message it receives with its arrival time.
class JackReceiver {
public:
    using Clock = std::chrono::steady_clock;
    explicit JackReceiver(std::string clientName = uniqueClientName("kw-receiver"));
    ~JackReceiver();

    bool open();
    void close();
    std::string portName() const { return clientName_ + ":in"; }
    // Waits until `count` messages have arrived; false on timeout.
    bool waitFor(size_t count, std::chrono::milliseconds timeout);
    std::vector<Bytes> messages() const;
    std::vector<Clock::time_point> arrivals() const;
    void clear();

private:
    static void onMessage(double, std::vector<unsigned char>* message, void* self);
    std::string clientName_;
    std::unique_ptr<RtMidiIn> in_;
    mutable std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<Bytes> messages_;
    std::vector<Clock::time_point> arrivals_;
};

// A JACK client with one MIDI output port, "<client>:out".
class JackSender {
public:
    explicit JackSender(std::string clientName = uniqueClientName("kw-sender"));
    ~JackSender();
    bool open();
    std::string portName() const { return clientName_ + ":out"; }
    void send(const Bytes& message);

private:
    std::string clientName_;
    std::unique_ptr<RtMidiOut> out_;
};

} // namespace kw::test
