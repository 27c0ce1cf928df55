// A JACK server of the test's own, on the dummy driver under a unique name,
// and clients on it that receive and send. The server runs in its own process group and
// dies with the test process, also when the test crashes.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <vector>

#include "core/types.h"

typedef struct _jack_client jack_client_t;
typedef struct _jack_port jack_port_t;

namespace kw::test {

class JackServer {
public:
    // The dummy driver runs `periodFrames` frames a cycle at 48 kHz; the
    // server without real-time priority unless `realtime` (for benchmarks).
    explicit JackServer(int periodFrames = 64, bool realtime = false);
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
    bool realtime_ = false;
};

// A client name of this process's own: the sockets of JACK clients are named
// after the client, not the server, so tests running side by side on one
// machine would otherwise take each other's.
std::string uniqueClientName(const std::string& base);

// A JACK client on libjack with one MIDI input port, "<client>:in", that
// keeps every event it receives, as it came, with its arrival time.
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
    // The frame each message sat at: its cycle's first frame plus its
    // offset in the cycle (where a sound card would play it).
    std::vector<uint64_t> frames() const;
    // The time of that frame on the steady clock: when its cycle began (the
    // server's estimate, or when it ran here where that is off by more than
    // a period) plus its offset in the cycle. Unlike the frame count it
    // loses nothing when the server runs a cycle late (a server without
    // real-time priority on a busy machine drops the frames of a late cycle).
    std::vector<Clock::time_point> frameTimes() const;
    // Cycles run, and those that ran more than half a period late.
    uint64_t cycles() const { return cycles_.load(); }
    uint64_t lateCycles() const { return lateCycles_.load(); }
    void clear();

private:
    static int process(uint32_t frames, void* self);
    std::string clientName_;
    jack_client_t* client_ = nullptr;
    jack_port_t* port_ = nullptr;
    mutable std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<Bytes> messages_;
    std::vector<Clock::time_point> arrivals_;
    std::vector<uint64_t> frames_;
    std::vector<Clock::time_point> frameTimes_;
    std::atomic<uint64_t> cycles_{0};
    std::atomic<uint64_t> lateCycles_{0};
    Clock::time_point lastCycle_{}; // the process callback's own
};

// A JACK client on libjack with one MIDI output port, "<client>:out". Each
// message goes out as one event with the bytes exactly as given.
class JackSender {
public:
    explicit JackSender(std::string clientName = uniqueClientName("kw-sender"));
    ~JackSender();
    bool open();
    void close();
    std::string portName() const { return clientName_ + ":out"; }
    // Goes out in the next period, with whatever else is waiting.
    void send(const Bytes& message);
    // Goes out in a period of its own, after everything sent before.
    void sendInOwnPeriod(const Bytes& message);
    // Waits until everything sent has gone out; false on timeout.
    bool waitSent(std::chrono::milliseconds timeout);
    // The number of the period each message went out in, in sending order.
    std::vector<uint64_t> periods() const;

private:
    static int process(uint32_t frames, void* self);
    struct Pending {
        Bytes bytes;
        bool ownPeriod;
    };
    std::string clientName_;
    jack_client_t* client_ = nullptr;
    jack_port_t* port_ = nullptr;
    mutable std::mutex mutex_;
    std::condition_variable sent_;
    std::deque<Pending> pending_;
    std::vector<uint64_t> periods_;
    uint64_t cycle_ = 0;
};

// A JACK client that sends MIDI clock on "<client>:out" to the frame: 24
// clocks a quarter note at a tempo, Start (or Song Position and Continue)
// with the first, Stop in place of a clock; it keeps every byte it sent with
// the frame it sat at.
class JackClockSender {
public:
    explicit JackClockSender(std::string clientName = uniqueClientName("kw-clock"));
    ~JackClockSender();
    bool open();
    void close();
    std::string portName() const { return clientName_ + ":out"; }
    jack_client_t* client() const { return client_; }
    uint32_t sampleRate() const;
    // From the next period: Start and the first clock at its frame 0, then a
    // clock every quarter note / 24 at `bpm`. With `songPosition` 0 and more,
    // Song Position and Continue instead of Start.
    void start(double bpm, int songPosition = -1);
    // Clock only, with neither Start nor Stop, from the next period.
    void clockOnly(double bpm);
    // The clocks from the one after the next are at `bpm`.
    void setTempo(double bpm);
    // Stop in place of the next clock, and no clock after it.
    void stop();
    // No clock any more, and no Stop: a clock that stops in the middle.
    void halt();
    struct Sent {
        uint8_t status;
        uint64_t frame;
    };
    std::vector<Sent> sent() const;
    // Clocks sent so far.
    size_t clocks() const;

private:
    static int process(uint32_t frames, void* self);
    std::string clientName_;
    jack_client_t* client_ = nullptr;
    jack_port_t* port_ = nullptr;
    mutable std::mutex mutex_;
    std::vector<Sent> sent_;
    size_t clocks_ = 0;
    bool running_ = false;
    bool startPending_ = false;
    bool startBytes_ = true;
    int songPosition_ = -1;
    bool stopPending_ = false;
    double interval_ = 1000; // frames between clocks
    double next_ = 0;        // the next clock's frame
};

} // namespace kw::test
