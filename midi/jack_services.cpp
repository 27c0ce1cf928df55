#include "midi/jack_services.h"

#include <jack/jack.h>
#include <jack/midiport.h>
#include <jack/ringbuffer.h>

#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "core/startup_trace.h"

namespace kw {

namespace jackdetail {

using Clock = std::chrono::steady_clock;

const char* const OutputPortName = "MIDI Out";
const char* const InputPortName = "MIDI In";

// Bytes each queue holds: messages with a two-byte length in front and a
// time after that (in the output queue the time the message is meant for,
// in the input queue the time its event sits at in its cycle).
constexpr size_t QueueBytes = 16384;
constexpr size_t LengthBytes = sizeof(uint16_t);
constexpr size_t DueBytes = sizeof(int64_t);
constexpr size_t OutHeaderBytes = LengthBytes + DueBytes;
constexpr size_t InHeaderBytes = LengthBytes + DueBytes;
// Timed messages are delivered one period and this much after their time:
// the margin the sending thread may be late by without its message being so.
constexpr int64_t ScheduleMarginNs = 1000000;
// A gap between cycles this long (and of three periods at least) is a stall.
// A busy machine delays a cycle by a few milliseconds now and then; what is
// late then goes late rather than not at all.
constexpr int64_t StallGapNs = 20000000;

int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

// Runs jobs one after the other on a thread of its own. A job that talks to
// the server can block as long as the server stalls; whoever waits for it
// waits with a deadline, and the jobs behind it wait their turn.
class Worker {
public:
    static std::shared_ptr<Worker> start() {
        auto w = std::make_shared<Worker>();
        w->thread_ = std::thread([w] { w->loop(); });
        return w;
    }

    void post(std::function<void()> job) {
        {
            std::lock_guard lock(mutex_);
            jobs_.push_back(std::move(job));
            ++posted_;
        }
        wake_.notify_all();
    }

    // Runs `job` and waits until it is done, or until `deadline`; false when
    // the deadline came first (the job still runs later).
    bool run(std::function<void()> job, Clock::time_point deadline) {
        std::unique_lock lock(mutex_);
        jobs_.push_back(std::move(job));
        const uint64_t ticket = ++posted_;
        wake_.notify_all();
        if (done_.wait_until(lock, deadline, [&] { return finished_ >= ticket; }))
            return true;
        late_ = std::max(late_, ticket);
        return false;
    }

    // True while a job that missed its deadline has not finished: the
    // server it talks to does not answer, and nothing new is started.
    bool busy() const {
        std::lock_guard lock(mutex_);
        return finished_ < late_;
    }

    // Lets the queued jobs run and the thread end, waiting until `deadline`;
    // a thread still stuck in the server then is left to end on its own.
    void stop(Clock::time_point deadline) {
        std::unique_lock lock(mutex_);
        stopping_ = true;
        wake_.notify_all();
        const bool ended = done_.wait_until(lock, deadline, [&] { return ended_; });
        lock.unlock();
        if (ended && thread_.joinable())
            thread_.join();
        else if (thread_.joinable())
            thread_.detach();
    }

private:
    void loop() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
            if (jobs_.empty())
                break;
            std::function<void()> job = std::move(jobs_.front());
            jobs_.pop_front();
            lock.unlock();
            job();
            job = nullptr;
            lock.lock();
            ++finished_;
            done_.notify_all();
        }
        ended_ = true;
        done_.notify_all();
    }

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::deque<std::function<void()>> jobs_;
    uint64_t posted_ = 0;
    uint64_t finished_ = 0;
    uint64_t late_ = 0;
    bool stopping_ = false;
    bool ended_ = false;
    std::thread thread_;
};

// One JACK client and what its process cycle shares with the other threads.
// `jack` and the registered ports are used on the worker only; the process
// cycle sees the ports through the atomics, which are null while a port is
// not to be used.
struct Client {
    Client()
        : outQueue(jack_ringbuffer_create(QueueBytes)),
          inQueue(jack_ringbuffer_create(QueueBytes * 4)) {}
    ~Client() {
        jack_ringbuffer_free(outQueue);
        jack_ringbuffer_free(inQueue);
    }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    jack_client_t* jack = nullptr;
    std::string name;
    jack_port_t* registered[2] = {nullptr, nullptr}; // out, in
    // The audio ports and what renders into them (the built-in preview),
    // while audio plays.
    jack_port_t* audioRegistered[2] = {nullptr, nullptr}; // left, right
    std::atomic<jack_port_t*> audioLeft{nullptr};
    std::atomic<jack_port_t*> audioRight{nullptr};
    std::atomic<const JackMidiServices::AudioSource*> audio{nullptr};
    std::atomic<uint32_t> sampleRate{0}; // set when the client opens
    std::atomic<jack_port_t*> outPort{nullptr};
    std::atomic<jack_port_t*> inPort{nullptr};
    std::atomic<bool> active{false};
    // Set from a request to join the cycles again until the client has: a
    // server that runs no cycle meanwhile has stalled.
    std::atomic<bool> waking{false};
    // The cycle leaves the output queue alone: the output port is not
    // connected again yet.
    std::atomic<bool> holdOutput{false};
    std::atomic<bool> givenUp{false};
    std::atomic<bool> gone{false};
    // Set when the client is about to be closed: the close does in one
    // request what the jobs still waiting would do in several.
    std::atomic<bool> closing{false};
    // A port came or went somewhere on the server.
    std::atomic<bool> portsChanged{false};
    // The device the output port was opened on is not there.
    std::atomic<bool> targetMissing{false};
    // The device the input port was connected to (worker only), and that it
    // went away while the port was open.
    std::string inTarget;
    std::atomic<bool> inputTargetMissing{false};
    std::atomic<uint64_t> cycles{0};
    std::atomic<int64_t> lastCycleNs{0};
    std::atomic<uint64_t> consumed{0}; // output bytes taken into port buffers
    // The delay of timed messages (one period and the margin), set by the
    // cycle; timed messages dropped because their time had passed by more
    // than a period (after a stall).
    std::atomic<int64_t> latencyNs{0};
    std::atomic<uint64_t> droppedLate{0};
    // The transport as the last cycle read it, while asked for: written by
    // the cycle, read by the GUI thread, neither waiting (a sequence count,
    // odd while the cycle writes).
    std::atomic<bool> transportWanted{false};
    struct {
        std::atomic<uint32_t> sequence{0};
        std::atomic<bool> rolling{false};
        std::atomic<uint32_t> frameRate{0};
        std::atomic<uint64_t> frame{0};
        std::atomic<int64_t> atNs{0};
        std::atomic<double> nsPerFrame{0};
        std::atomic<bool> hasBeats{false};
        std::atomic<double> beat{0};
        std::atomic<double> bpm{0};
        std::atomic<double> beatType{4};
    } transport;
    bool transportHeld = false; // worker only: the client runs cycles for the transport
    jack_ringbuffer_t* outQueue;
    jack_ringbuffer_t* inQueue;
    bool inputDropped = false;          // process cycle only
    int64_t lastProcessNs = 0;          // process cycle only: when the last one ran
    std::shared_ptr<WakeFlag> wakeFlag; // raised when input or news is queued
    // Worker only: out of the cycles with the output port open, and the
    // connections the port had then.
    bool resting = false;
    std::vector<std::string> restingConnections;

    bool stalled() const {
        return (active.load() || waking.load()) &&
               nowNs() - lastCycleNs.load() >
                   std::chrono::nanoseconds(JackMidiServices::StallTime).count();
    }
    void wake() const {
        if (wakeFlag)
            wakeFlag->raise();
    }
};

// Where a cycle lies on the steady clock, for placing timed messages.
struct CycleTime {
    bool known = false;
    int64_t startNs = 0; // the cycle's first frame
    double nsPerFrame = 0;
};

// A message that may be dropped when its time has passed long ago: a note
// struck, a clock, a system-exclusive value (a newer one follows). A release
// (Note Off, Note On at velocity 0, a controller such as All Notes Off) goes
// however late, so that nothing is left sounding.
bool droppable(const jack_ringbuffer_t* queue, size_t length) {
    uint8_t head[3] = {0, 0, 0};
    jack_ringbuffer_data_t parts[2];
    jack_ringbuffer_get_read_vector(queue, parts);
    for (size_t i = 0; i < std::min<size_t>(length, 3); ++i) {
        const size_t at = OutHeaderBytes + i;
        head[i] = uint8_t(at < parts[0].len ? parts[0].buf[at] : parts[1].buf[at - parts[0].len]);
    }
    const uint8_t kind = head[0] & 0xF0;
    if (kind == 0x80 || kind == 0xB0)
        return false;
    if (kind == 0x90)
        return length >= 3 && head[2] != 0;
    return true;
}

CycleTime cycleTime(Client& c, jack_nframes_t frames) {
    CycleTime t;
    jack_nframes_t currentFrames = 0;
    jack_time_t currentUsecs = 0, nextUsecs = 0;
    float periodUsecs = 0;
    if (!c.jack || frames == 0 ||
        jack_get_cycle_times(c.jack, &currentFrames, &currentUsecs, &nextUsecs, &periodUsecs) !=
            0 ||
        nextUsecs <= currentUsecs)
        return t;
    // The server's clock and the steady clock, read side by side: their
    // difference carries the cycle's start over.
    const int64_t steadyNow = nowNs();
    const int64_t jackNow = static_cast<int64_t>(jack_get_time());
    const int64_t sinceStart = (jackNow - static_cast<int64_t>(currentUsecs)) * 1000;
    t.nsPerFrame = double(nextUsecs - currentUsecs) * 1000.0 / double(frames);
    // The server's estimate of the cycle's start is filtered; after cycles
    // run late (a stall, a busy machine) it can trail the time by far more
    // than a period, or lead it, for a long while. The cycle runs now then.
    const double period = t.nsPerFrame * double(frames);
    t.startNs =
        sinceStart >= 0 && double(sinceStart) <= period ? steadyNow - sinceStart : steadyNow;
    t.known = true;
    return t;
}

void takeOutput(Client& c, void* buffer, jack_nframes_t frames, const CycleTime& cycle) {
    // Only what was queued when the cycle began. A cycle that is under way
    // when its server stops goes on running in this process; were it to take
    // what the program queues meanwhile, the server would deliver all of it
    // when it resumes, although the program has given the port up by then.
    size_t available = jack_ringbuffer_read_space(c.outQueue);
    uint64_t taken = 0;
    const int64_t latency =
        static_cast<int64_t>(frames) * 1000000000 /
            std::max<uint32_t>(1, c.sampleRate.load(std::memory_order_relaxed)) +
        ScheduleMarginNs;
    c.latencyNs.store(latency, std::memory_order_relaxed);
    // After a stall (this cycle runs more than three periods and StallGapNs
    // after the one before, by the steady clock) what waited for
    // it and whose time has passed by more than a period is stale; a message
    // merely handed over late goes late.
    const int64_t period = latency - ScheduleMarginNs;
    const int64_t now = nowNs();
    const bool afterStall = c.lastProcessNs != 0 && now - c.lastProcessNs > 3 * period &&
                            now - c.lastProcessNs > StallGapNs;
    c.lastProcessNs = now;
    // Events go into the buffer in time order: none before the one before.
    jack_nframes_t at = 0;
    for (;;) {
        if (available < OutHeaderBytes)
            break;
        char header[OutHeaderBytes];
        jack_ringbuffer_peek(c.outQueue, header, OutHeaderBytes);
        uint16_t length = 0;
        int64_t due = 0;
        std::memcpy(&length, header, LengthBytes);
        std::memcpy(&due, header + LengthBytes, DueBytes);
        if (available < OutHeaderBytes + length)
            break; // the sender is still writing it
        bool drop = false;
        if (due != 0 && afterStall && due + latency < now - period &&
            droppable(c.outQueue, length)) {
            drop = true; // stale after a stall: dropped, not sent late in a heap
        } else if (due != 0 && cycle.known) {
            // A timed message sits at the frame of its time plus the latency.
            const double offset =
                std::floor(double(due + latency - cycle.startNs) / cycle.nsPerFrame + 0.5);
            if (offset >= double(frames))
                break; // for a later cycle; what is behind it waits its turn
            if (offset > double(at))
                at = static_cast<jack_nframes_t>(offset);
        }
        jack_midi_data_t* event = drop ? nullptr : jack_midi_event_reserve(buffer, at, length);
        if (!event) {
            if (!drop && jack_midi_get_event_count(buffer) > 0)
                break; // this period is full; the rest goes in the next
            // It would never fit into a period, or it is stale: dropped, not
            // stuck in front.
            if (drop)
                c.droppedLate.fetch_add(1, std::memory_order_relaxed);
            jack_ringbuffer_read_advance(c.outQueue, OutHeaderBytes + length);
        } else {
            jack_ringbuffer_read_advance(c.outQueue, OutHeaderBytes);
            jack_ringbuffer_read(c.outQueue, reinterpret_cast<char*>(event), length);
        }
        taken += OutHeaderBytes + length;
        available -= OutHeaderBytes + length;
    }
    if (taken)
        c.consumed.fetch_add(taken, std::memory_order_release);
}

// Each event goes with the time of its frame on the steady clock (the
// cycle's time when that is not known).
void takeInput(Client& c, void* buffer, const CycleTime& cycle) {
    bool wrote = false;
    const uint32_t count = jack_midi_get_event_count(buffer);
    for (uint32_t i = 0; i < count; ++i) {
        jack_midi_event_t event;
        if (jack_midi_event_get(&event, buffer, i) != 0 || event.size == 0)
            continue;
        const size_t need = InHeaderBytes + event.size + (c.inputDropped ? InHeaderBytes : 0);
        if (event.size > 0xFFFF || jack_ringbuffer_write_space(c.inQueue) < need) {
            c.inputDropped = true;
            continue;
        }
        if (c.inputDropped) {
            // A record of length 0 tells the reader that bytes went missing here.
            const uint16_t lost = 0;
            const int64_t none = 0;
            jack_ringbuffer_write(c.inQueue, reinterpret_cast<const char*>(&lost), LengthBytes);
            jack_ringbuffer_write(c.inQueue, reinterpret_cast<const char*>(&none), DueBytes);
            c.inputDropped = false;
        }
        const uint16_t length = static_cast<uint16_t>(event.size);
        const int64_t at = cycle.known
                               ? cycle.startNs + std::llround(double(event.time) * cycle.nsPerFrame)
                               : nowNs();
        jack_ringbuffer_write(c.inQueue, reinterpret_cast<const char*>(&length), LengthBytes);
        jack_ringbuffer_write(c.inQueue, reinterpret_cast<const char*>(&at), DueBytes);
        jack_ringbuffer_write(c.inQueue, reinterpret_cast<const char*>(event.buffer), event.size);
        wrote = true;
    }
    if (wrote)
        c.wake();
}

// Publishes the transport for the GUI thread; real-time safe.
void readTransport(Client& c, const CycleTime& cycle) {
    jack_position_t pos{};
    const jack_transport_state_t state = jack_transport_query(c.jack, &pos);
    auto& t = c.transport;
    const uint32_t sequence = t.sequence.load(std::memory_order_relaxed);
    t.sequence.store(sequence + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    t.rolling.store(state == JackTransportRolling, std::memory_order_relaxed);
    t.frameRate.store(pos.frame_rate, std::memory_order_relaxed);
    t.frame.store(pos.frame, std::memory_order_relaxed);
    t.atNs.store(cycle.known ? cycle.startNs : nowNs(), std::memory_order_relaxed);
    t.nsPerFrame.store(cycle.known ? cycle.nsPerFrame : 0, std::memory_order_relaxed);
    const bool beats = (pos.valid & JackPositionBBT) && pos.ticks_per_beat > 0 &&
                       pos.beats_per_bar > 0 && pos.bar >= 1 && pos.beat >= 1;
    t.hasBeats.store(beats, std::memory_order_relaxed);
    if (beats) {
        t.beat.store(double(pos.bar - 1) * double(pos.beats_per_bar) + double(pos.beat - 1) +
                         double(pos.tick) / pos.ticks_per_beat,
                     std::memory_order_relaxed);
        t.bpm.store(pos.beats_per_minute, std::memory_order_relaxed);
        t.beatType.store(pos.beat_type, std::memory_order_relaxed);
    }
    t.sequence.store(sequence + 2, std::memory_order_release);
}

// The server's process thread, once a period while the client is active.
int process(jack_nframes_t frames, void* arg) {
    Client& c = *static_cast<Client*>(arg);
    const bool use = !c.givenUp.load(std::memory_order_acquire);
    const CycleTime cycle = use ? cycleTime(c, frames) : CycleTime{};
    if (jack_port_t* port = c.outPort.load(std::memory_order_acquire)) {
        void* buffer = jack_port_get_buffer(port, frames);
        // Cleared every period, or the last period's events would go again.
        jack_midi_clear_buffer(buffer);
        if (use && !c.holdOutput.load(std::memory_order_acquire))
            takeOutput(c, buffer, frames, cycle);
    }
    if (jack_port_t* port = c.inPort.load(std::memory_order_acquire); port && use)
        takeInput(c, jack_port_get_buffer(port, frames), cycle);
    if (use && c.transportWanted.load(std::memory_order_acquire))
        readTransport(c, cycle);
    if (const JackMidiServices::AudioSource* source = c.audio.load(std::memory_order_acquire)) {
        auto* left = static_cast<float*>(
            jack_port_get_buffer(c.audioLeft.load(std::memory_order_acquire), frames));
        auto* right = static_cast<float*>(
            jack_port_get_buffer(c.audioRight.load(std::memory_order_acquire), frames));
        if (use)
            source->render(source->user, left, right, int(frames));
        else
            std::fill(left, left + frames, 0.0f), std::fill(right, right + frames, 0.0f);
    }
    c.lastCycleNs.store(nowNs(), std::memory_order_release);
    c.cycles.fetch_add(1, std::memory_order_release);
    return 0;
}

// libjack's thread, when a port is registered or unregistered anywhere on
// the server: only a flag and a wake-up.
void portRegistered(jack_port_id_t, int, void* arg) {
    Client& c = *static_cast<Client*>(arg);
    c.portsChanged.store(true, std::memory_order_release);
    c.wake();
}

// libjack's thread, when the server goes away: only flags and a wake-up.
void serverGone(jack_status_t, const char*, void* arg) {
    Client& c = *static_cast<Client*>(arg);
    c.gone.store(true, std::memory_order_release);
    c.wake();
}

// Worker only. Waits until `n` more process cycles have run.
bool waitCycles(Client& c, uint64_t n, Clock::time_point deadline) {
    const uint64_t target = c.cycles.load() + n;
    while (c.cycles.load() < target) {
        if (c.gone.load() || Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

// Worker only.
bool openClient(Client& c, const std::string& name) {
    jack_status_t status{};
    // Asking is how to find out whether a server runs; libjack's complaints
    // when none does are not news to anyone.
    startupMark("JACK client: opening");
    jack_set_error_function([](const char*) {});
    c.jack = jack_client_open(name.c_str(), JackNoStartServer, &status);
    jack_set_error_function(nullptr);
    startupMark(c.jack ? "JACK client: opened" : "JACK client: no server");
    if (!c.jack)
        return false;
    c.name = jack_get_client_name(c.jack);
    c.sampleRate = jack_get_sample_rate(c.jack);
    jack_set_process_callback(c.jack, &process, &c);
    jack_set_port_registration_callback(c.jack, &portRegistered, &c);
    jack_on_info_shutdown(c.jack, &serverGone, &c);
    return true;
}

// Worker only. Ends the client, whatever state its server is in. Its cycle
// keeps clearing the output's buffer until it has stopped: with a server that
// resumes after a stall, the close can take a while, and a buffer left alone
// would send its last events again in every cycle.
void closeClient(Client& c) {
    c.givenUp = true;
    c.inPort = nullptr;
    if (c.jack)
        jack_client_close(c.jack); // also deactivates; no callback runs after it
    c.outPort = nullptr;
    c.audio = nullptr;
    c.jack = nullptr;
    c.registered[0] = c.registered[1] = nullptr;
    c.audioRegistered[0] = c.audioRegistered[1] = nullptr;
    c.active = false;
}

// Worker only. Takes port `side` (0 out, 1 in) out of use and unregisters
// it; the client stops running cycles when no port is left.
void releasePort(Client& c, int side, Clock::time_point deadline) {
    jack_port_t* port = c.registered[side];
    if (!port || !c.jack || c.closing.load())
        return;
    (side == 0 ? c.outPort : c.inPort).store(nullptr, std::memory_order_release);
    if (!c.registered[1 - side] && !c.audioRegistered[0] && !c.transportHeld) {
        if (c.active.load())
            jack_deactivate(c.jack); // returns once no cycle runs
        c.active = false;
    } else {
        waitCycles(c, 2, deadline); // the cycle that may still use it has ended
    }
    if (c.closing.load())
        return; // the close, just behind, takes the port with the client
    jack_port_unregister(c.jack, port);
    c.registered[side] = nullptr;
    if (side == 0) {
        c.resting = false;
        c.holdOutput = false;
        c.restingConnections.clear();
    }
}

bool connectedExactly(jack_port_t* port, const std::string& target) {
    bool found = false;
    if (const char** names = jack_port_get_connections(port)) {
        for (const char** n = names; *n && !found; ++n)
            found = target == *n;
        jack_free(names);
    }
    return found;
}

// Worker only. Takes a client whose one open port is the output out of the
// server's cycles, so that the server no longer wakes this process every
// period for nothing. The port stays registered; the server drops its
// connections, which are noted to be made again.
void restClient(Client& c) {
    if (!c.jack || c.gone.load() || c.closing.load() || !c.active.load() || c.resting ||
        !c.registered[0] || c.registered[1] || c.audioRegistered[0] || c.transportHeld)
        return;
    c.restingConnections.clear();
    if (const char** names = jack_port_get_connections(c.registered[0])) {
        for (const char** n = names; *n; ++n)
            c.restingConnections.emplace_back(*n);
        jack_free(names);
    }
    // Whatever is queued from now on waits for the connections.
    c.holdOutput = true;
    jack_deactivate(c.jack);
    c.active = false;
    c.resting = true;
}

// Worker only. Brings a resting client back into the cycles and connects its
// output port again to the ports it was connected to that are still there;
// the cycle takes the output queue again once the connections carry data.
// False when the server refuses: the client is of no more use.
bool wakeClient(Client& c, Clock::time_point deadline, const std::string& device = {}) {
    if (!c.resting) {
        c.waking = false;
        return true;
    }
    if (!c.jack || c.gone.load() || c.closing.load()) {
        c.waking = false;
        return false;
    }
    c.lastCycleNs = nowNs();
    if (jack_activate(c.jack) != 0) {
        c.gone = true; // a server that will not run the client is as good as gone
        c.waking = false;
        c.wake();
        return false;
    }
    c.active = true;
    c.resting = false;
    jack_port_t* port = c.registered[0];
    const std::string own = jack_port_name(port);
    std::vector<std::string> made;
    // The device, also when it came back while the client rested: a client
    // out of the cycles hears nothing of ports coming and going.
    const bool deviceThere = !device.empty() && jack_port_by_name(c.jack, device.c_str());
    c.targetMissing = !device.empty() && !deviceThere;
    if (deviceThere && std::find(c.restingConnections.begin(), c.restingConnections.end(),
                                 device) == c.restingConnections.end())
        c.restingConnections.push_back(device);
    for (const std::string& target : c.restingConnections) {
        const int result = jack_connect(c.jack, own.c_str(), target.c_str());
        if (result == 0 || result == EEXIST)
            made.push_back(target);
    }
    c.restingConnections.clear();
    // As when the port was opened: the data goes from the cycle after the
    // connections show.
    for (const std::string& target : made)
        while (!connectedExactly(port, target) && !c.gone.load() && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    waitCycles(c, 2, deadline);
    c.holdOutput = false;
    c.waking = false;
    return true;
}

// Worker only. Notes whether the output's device is there, and connects the
// output port to it again when it has come back (a device replugged, or its
// client restarted, under the same name). A resting client is connected when
// it wakes.
void followDevice(Client& c, const std::string& device) {
    if (!c.jack || c.gone.load() || c.closing.load() || !c.registered[0])
        return;
    const bool there = jack_port_by_name(c.jack, device.c_str()) != nullptr;
    c.targetMissing = !there;
    if (!there || c.resting || !c.active.load() || connectedExactly(c.registered[0], device))
        return;
    const std::string own = jack_port_name(c.registered[0]);
    jack_connect(c.jack, own.c_str(), device.c_str());
}

// Worker only. Registers port `side`, runs the client and connects the port
// to `target`; returns a device-layer code. On failure nothing is left.
int acquirePort(Client& c, int side, const std::string& target, Clock::time_point deadline) {
    if (!c.jack || c.gone.load())
        return midierr::NoDriver;
    const bool out = side == 0;
    jack_port_t* port =
        jack_port_register(c.jack, out ? OutputPortName : InputPortName, JACK_DEFAULT_MIDI_TYPE,
                           out ? JackPortIsOutput : JackPortIsInput, 0);
    if (!port)
        return midierr::Unspecified;
    c.registered[side] = port;
    (out ? c.outPort : c.inPort).store(port, std::memory_order_release);
    if (c.resting) {
        // The output port rests with the client: both come back.
        if (!wakeClient(c, deadline)) {
            releasePort(c, side, deadline);
            return midierr::NoDriver;
        }
    } else if (!c.active.load()) {
        c.lastCycleNs = nowNs();
        if (jack_activate(c.jack) != 0) {
            releasePort(c, side, deadline);
            return midierr::NoDriver;
        }
        c.active = true;
    }
    const std::string own = jack_port_name(port);
    const int connected = out ? jack_connect(c.jack, own.c_str(), target.c_str())
                              : jack_connect(c.jack, target.c_str(), own.c_str());
    if (connected != 0 && connected != EEXIST) {
        releasePort(c, side, deadline);
        return midierr::BadDeviceId;
    }
    // The connection shows once the server has made it, and carries data
    // from the cycle after; a message sent before would reach nobody.
    while (!connectedExactly(port, target)) {
        if (c.gone.load() || Clock::now() >= deadline) {
            releasePort(c, side, deadline);
            return c.gone.load() ? midierr::NoDriver : midierr::BadDeviceId;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    if (!waitCycles(c, 2, deadline)) {
        releasePort(c, side, deadline);
        return midierr::NoDriver;
    }
    if (!out) {
        c.inTarget = target;
        c.inputTargetMissing = false;
    }
    return 0;
}

// Worker only. Notes when the device the input port listens to has gone
// (unplugged, its client closed): nothing more can come from it.
void checkInputDevice(Client& c) {
    if (!c.jack || c.gone.load() || c.closing.load() || !c.registered[1] || c.inTarget.empty())
        return;
    if (jack_port_by_name(c.jack, c.inTarget.c_str()))
        return;
    c.inputTargetMissing.store(true, std::memory_order_release);
    c.wake();
}

// Worker only. Stops the audio and unregisters its ports; the client stops
// running cycles when no port is left.
void releaseAudio(Client& c, Clock::time_point deadline) {
    c.audio.store(nullptr, std::memory_order_release);
    if (!c.jack || c.closing.load())
        return;
    if (!c.registered[0] && !c.registered[1] && !c.transportHeld) {
        if (c.active.load())
            jack_deactivate(c.jack); // returns once no cycle runs
        c.active = false;
    } else if (!waitCycles(c, 2, deadline)) { // the cycle that may still render has ended
        return;
    }
    for (jack_port_t*& port : c.audioRegistered) {
        if (port)
            jack_port_unregister(c.jack, port);
        port = nullptr;
    }
    c.audioLeft = nullptr;
    c.audioRight = nullptr;
}

// Worker only. Registers the two audio ports, runs the client, connects the
// ports to the first two playback ports of the system and lets the cycle
// render `source` into them; returns a device-layer code.
int acquireAudio(Client& c, const JackMidiServices::AudioSource* source,
                 Clock::time_point deadline) {
    if (!c.jack || c.gone.load())
        return midierr::NoDriver;
    const char* names[2] = {"Audio Out L", "Audio Out R"};
    for (int i = 0; i < 2; ++i) {
        c.audioRegistered[i] = jack_port_register(c.jack, names[i], JACK_DEFAULT_AUDIO_TYPE,
                                                  JackPortIsOutput | JackPortIsTerminal, 0);
        if (!c.audioRegistered[i]) {
            releaseAudio(c, deadline);
            return midierr::Unspecified;
        }
    }
    c.audioLeft = c.audioRegistered[0];
    c.audioRight = c.audioRegistered[1];
    c.audio.store(source, std::memory_order_release);
    if (c.resting) {
        if (!wakeClient(c, deadline)) {
            releaseAudio(c, deadline);
            return midierr::NoDriver;
        }
    } else if (!c.active.load()) {
        c.lastCycleNs = nowNs();
        if (jack_activate(c.jack) != 0) {
            releaseAudio(c, deadline);
            return midierr::NoDriver;
        }
        c.active = true;
    }
    if (const char** playback = jack_get_ports(c.jack, nullptr, JACK_DEFAULT_AUDIO_TYPE,
                                               JackPortIsPhysical | JackPortIsInput)) {
        for (int i = 0; i < 2 && playback[0]; ++i) {
            const char* target = playback[1] ? playback[i] : playback[0];
            jack_connect(c.jack, jack_port_name(c.audioRegistered[i]), target);
        }
        jack_free(playback);
    }
    return 0;
}

} // namespace jackdetail

using namespace jackdetail;

namespace {

// Jobs end this long before the GUI thread stops waiting for them, so that
// their own failures are reported as theirs.
constexpr auto JobMargin = std::chrono::milliseconds(150);
// At exit the GUI waits this long for the client to close.
constexpr auto ExitWait = std::chrono::milliseconds(300);

int sideIndex(bool out) {
    return out ? 0 : 1;
}

} // namespace

JackMidiServices::JackMidiServices(std::string clientName)
    : clientName_(std::move(clientName)), worker_(Worker::start()) {
    wake_ = new WakeReceiver([this] { readInput(); }, this);
    restTimer_ = new QTimer(this);
    restTimer_->setSingleShot(true);
    connect(restTimer_, &QTimer::timeout, this, &JackMidiServices::restIfIdle);
}

JackMidiServices::~JackMidiServices() {
    const auto deadline = Clock::now() + ExitWait;
    if (prepared_) {
        std::shared_ptr<Client> c = std::move(prepared_);
        c->closing = true;
        c->givenUp = true;
        worker_->post([c] { closeClient(*c); });
    }
    if (client_) {
        if (outHandle_ != 0 && !outLost_)
            drainOutput(deadline);
        std::shared_ptr<Client> c = client_;
        client_->closing = true;
        client_->givenUp = true;
        worker_->post([c] { closeClient(*c); });
        client_.reset();
    }
    worker_->stop(deadline);
}

bool JackMidiServices::outputServerGone() const {
    return outLost_;
}

bool JackMidiServices::outputDeviceGone() const {
    return outHandle_ != 0 && client_ && client_->targetMissing.load();
}

std::string JackMidiServices::clientName() const {
    return client_ ? client_->name : std::string();
}

bool JackMidiServices::hasClient() const {
    return client_ != nullptr;
}

bool JackMidiServices::isActive() const {
    return client_ && client_->active.load();
}

std::shared_ptr<Client> JackMidiServices::newClient() {
    auto c = std::make_shared<Client>();
    c->wakeFlag = wake_->flag();
    wake_->setWanted(true);
    return c;
}

void JackMidiServices::prepareClient() {
    if (client_ || prepared_ || worker_->busy())
        return;
    std::shared_ptr<Client> c = newClient();
    auto opened = std::make_shared<std::atomic<bool>>(false);
    worker_->post([c, opened, name = clientName_] { *opened = openClient(*c, name); });
    prepared_ = std::move(c);
    preparedOpened_ = std::move(opened);
}

// The client of this object, opened when there is none.
bool JackMidiServices::ensureClient(Clock::time_point deadline) {
    dropDeadClient();
    if (client_)
        return true;
    if (prepared_) {
        // The open prepareClient() started counts as this call's: jobs run
        // in turn, so an empty one is done once the open is.
        std::shared_ptr<Client> c = std::move(prepared_);
        const std::shared_ptr<std::atomic<bool>> opened = std::move(preparedOpened_);
        if (!worker_->run([] {}, deadline)) {
            c->givenUp = true;
            worker_->post([c] { closeClient(*c); });
            return false;
        }
        if (!*opened)
            return false;
        client_ = std::move(c);
        dropDeadClient(); // its server went away since: a new client, as below
        if (client_)
            return true;
    }
    if (worker_->busy())
        return false;
    std::shared_ptr<Client> c = newClient();
    auto opened = std::make_shared<std::atomic<bool>>(false);
    const std::string name = clientName_;
    if (!worker_->run([c, opened, name] { *opened = openClient(*c, name); }, deadline)) {
        c->givenUp = true;
        worker_->post([c] { closeClient(*c); });
        return false;
    }
    if (!*opened)
        return false;
    client_ = std::move(c);
    return true;
}

// Stops using the client: its cycle neither sends nor receives from now on,
// and it is closed on the worker as soon as the server lets it. Ports open
// on it are lost: their handles fail until they are closed.
void JackMidiServices::giveUpClient() {
    if (!client_)
        return;
    std::shared_ptr<Client> c = std::move(client_);
    resting_ = false;
    restTimer_->stop();
    // The cycle goes on clearing the output's buffer until the client is
    // closed; left alone, the buffer would send its last events again.
    c->givenUp = true;
    c->closing = true;
    if (c->gone.load() && !worker_->busy()) {
        // A client whose server has gone must be closed before a new server
        // under the same name comes up; libjack crashes closing it then. With
        // the server gone nothing waits for it, so this is quick.
        worker_->run([c] { closeClient(*c); }, Clock::now() + Deadline);
    } else {
        worker_->post([c] { closeClient(*c); });
    }
    if (outHandle_ != 0)
        outLost_ = true;
    if (inHandle_ != 0 && !inLost_) {
        inLost_ = true;
        inputStarted_ = false;
        // Told later, on its own: the caller may be in the middle of
        // something the news would interrupt.
        const intptr_t handle = inHandle_;
        QMetaObject::invokeMethod(
            this, [this, handle] { reportInputLost(handle); }, Qt::QueuedConnection);
    }
}

void JackMidiServices::reportInputLost(intptr_t handle) {
    if (handle != inHandle_ || !inLost_ || !inErrorCallback_)
        return;
    const InputErrorCallback callback = inErrorCallback_; // it may close the port
    callback(midierr::NoDriver);
}

// A client whose server has gone is useless for good.
void JackMidiServices::dropDeadClient() {
    if (client_ && client_->gone.load())
        giveUpClient();
}

std::vector<std::string> JackMidiServices::listPorts(Side side) {
    std::vector<std::string> names;
    const auto deadline = Clock::now() + Deadline;
    if (!ensureClient(deadline))
        return names;
    std::shared_ptr<Client> c = client_;
    auto listed = std::make_shared<std::vector<std::string>>();
    const unsigned long flags = side == Side::Out ? JackPortIsInput : JackPortIsOutput;
    const bool done = worker_->run(
        [c, listed, flags] {
            if (!c->jack)
                return;
            const std::string own = c->name + ":";
            if (const char** ports =
                    jack_get_ports(c->jack, nullptr, JACK_DEFAULT_MIDI_TYPE, flags)) {
                for (const char** p = ports; *p; ++p)
                    if (std::strncmp(*p, own.c_str(), own.size()) != 0)
                        listed->push_back(*p);
                jack_free(ports);
            }
        },
        deadline);
    if (!done) {
        giveUpClient();
        return names;
    }
    return *listed;
}

int JackMidiServices::outputCount() {
    return outList_.take(listPorts(Side::Out));
}

std::string JackMidiServices::outputName(int device) {
    if (!outList_.listed())
        outputCount();
    return outList_.name(device);
}

int JackMidiServices::inputCount() {
    return inList_.take(listPorts(Side::In));
}

std::string JackMidiServices::inputName(int device) {
    if (!inList_.listed())
        inputCount();
    return inList_.name(device);
}

// The port that was listed as `device` (-1: the first one there now), when
// it is still there.
int JackMidiServices::findPort(Side side, int device, std::string& target) {
    const ListedDevices& listed = side == Side::Out ? outList_ : inList_;
    const std::vector<std::string> current = listPorts(side);
    if (device == -1) {
        if (current.empty())
            return midierr::BadDeviceId;
        target = current.front();
        return 0;
    }
    const std::string name = listed.name(device);
    if (name.empty() || std::find(current.begin(), current.end(), name) == current.end())
        return midierr::BadDeviceId;
    target = name;
    return 0;
}

int JackMidiServices::openPort(Side side, int device, Clock::time_point deadline) {
    if (worker_->busy())
        return midierr::NoDriver;
    if (!ensureClient(deadline))
        return midierr::NoDriver;
    if (!(side == Side::Out ? outList_ : inList_).listed())
        side == Side::Out ? outputCount() : inputCount();
    std::string target;
    if (int result = findPort(side, device, target))
        return result;
    if (!client_)
        return midierr::NoDriver; // given up while listing
    if (resting_)
        wakeOutput(); // one client runs both ports
    std::shared_ptr<Client> c = client_;
    const int index = sideIndex(side == Side::Out);
    if (side == Side::In) {
        // Whatever a port opened before left unread is not for this one.
        jack_ringbuffer_read_advance(c->inQueue, jack_ringbuffer_read_space(c->inQueue));
        framer_.reset();
    }
    auto result = std::make_shared<int>(midierr::NoDriver);
    const auto jobDeadline = deadline - JobMargin;
    if (!worker_->run([c, index, target, result,
                       jobDeadline] { *result = acquirePort(*c, index, target, jobDeadline); },
                      deadline)) {
        giveUpClient();
        return midierr::NoDriver;
    }
    if (*result == midierr::NoDriver)
        dropDeadClient();
    if (*result == 0 && side == Side::Out) {
        outDevice_ = target;
        c->targetMissing = false;
    }
    return *result;
}

// Waits until everything queued for the output has been taken by a process
// cycle, and that cycle has ended; false when the server has gone, stalls
// or the deadline passes first.
bool JackMidiServices::drainOutput(Clock::time_point deadline) {
    if (!client_)
        return false;
    if (resting_)
        return true; // the queue was empty when the client went to rest
    Client& c = *client_;
    auto failed = [&] {
        return c.gone.load() || c.stalled() || Clock::now() >= deadline;
    };
    while (c.consumed.load(std::memory_order_acquire) < queued_) {
        if (failed())
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    const uint64_t target = c.cycles.load() + 2;
    while (c.cycles.load() < target) {
        if (failed())
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return true;
}

int JackMidiServices::closePort(Side side) {
    const auto deadline = Clock::now() + Deadline;
    dropDeadClient();
    if (!client_)
        return 0;
    if (side == Side::Out && !drainOutput(deadline)) {
        giveUpClient();
        return 0;
    }
    std::shared_ptr<Client> c = client_;
    const int index = sideIndex(side == Side::Out);
    if (side == Side::In)
        c->inPort = nullptr; // the cycle takes nothing more from it
    // What the port had to deliver has gone out: the rest is the server's
    // bookkeeping, which takes it a few milliseconds a request and as long as
    // it stalls. It runs on the worker; the jobs behind it find it done.
    worker_->post([c, index] { releasePort(*c, index, Clock::now() + Deadline - JobMargin); });
    return 0;
}

int JackMidiServices::openOutput(int device, intptr_t& handle) {
    if (outHandle_ != 0)
        return midierr::Allocated;
    const int result = openPort(Side::Out, device, Clock::now() + Deadline);
    if (result != 0)
        return result;
    queued_ = client_->consumed.load();
    outLost_ = false;
    handle = outHandle_ = nextHandle_++;
    lastOutput_ = Clock::now();
    sounding_ = {};
    scheduleRest();
    return 0;
}

int JackMidiServices::checkOutput(intptr_t handle) const {
    if (handle <= 0 || handle != outHandle_)
        return midierr::InvalidHandle;
    if (outLost_ || !client_ || client_->gone.load())
        return midierr::NoDriver;
    if (client_->targetMissing.load())
        return midierr::BadDeviceId;
    return 0;
}

// Queues one whole message for the process cycle. The queue is bounded: a
// send that finds no room waits for the cycle to make some, and fails when
// none comes within a second, or at once when the server has stalled.
int JackMidiServices::queueMessage(const uint8_t* bytes, size_t size, Clock::time_point due) {
    if (size == 0)
        return 0;
    if (size > QueueBytes - 1 - OutHeaderBytes)
        return midierr::Unspecified;
    Client& c = *client_;
    const size_t need = OutHeaderBytes + size;
    // While the client comes back from its rest the port is not connected:
    // the message goes as soon as it is, as an untimed one would.
    int64_t dueNs = 0;
    if (due != Clock::time_point{} && !resting_ && !c.waking.load())
        dueNs = std::max<int64_t>(
            1,
            std::chrono::duration_cast<std::chrono::nanoseconds>(due.time_since_epoch()).count());
    const auto deadline = Clock::now() + RoomWait;
    while (jack_ringbuffer_write_space(c.outQueue) < need) {
        if (c.gone.load() || c.stalled() || Clock::now() >= deadline) {
            giveUpClient();
            return midierr::NoDriver;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    const uint16_t length = static_cast<uint16_t>(size);
    // Written whole and made visible at once, so the cycle never sees half.
    jack_ringbuffer_data_t space[2];
    jack_ringbuffer_get_write_vector(c.outQueue, space);
    size_t at = 0;
    auto put = [&](const void* from, size_t n) {
        const auto* src = static_cast<const char*>(from);
        while (n > 0) {
            jack_ringbuffer_data_t& part = at < space[0].len ? space[0] : space[1];
            const size_t offset = at < space[0].len ? at : at - space[0].len;
            const size_t chunk = std::min(n, part.len - offset);
            std::memcpy(part.buf + offset, src, chunk);
            src += chunk;
            at += chunk;
            n -= chunk;
        }
    };
    put(&length, LengthBytes);
    put(&dueNs, DueBytes);
    put(bytes, size);
    jack_ringbuffer_write_advance(c.outQueue, need);
    queued_ += need;
    lastOutput_ = Clock::now();
    if (resting_)
        wakeOutput();
    else
        scheduleRest();
    return 0;
}

// Keeps note of the notes a short message leaves sounding: while one is, the
// output does not rest.
void JackMidiServices::noteSent(const uint8_t* bytes, size_t size) {
    if (size < 3)
        return;
    std::bitset<128>& channel = sounding_[bytes[0] & 0x0F];
    const uint8_t note = bytes[1] & 0x7F;
    switch (bytes[0] & 0xF0) {
    case 0x90:
        channel.set(note, bytes[2] != 0);
        break;
    case 0x80:
        channel.reset(note);
        break;
    case 0xB0:
        if (bytes[1] == 120 || bytes[1] == 123) // All Sound Off, All Notes Off
            channel.reset();
        break;
    default:
        break;
    }
}

// Counts the output's idle time from the last send on.
void JackMidiServices::scheduleRest() {
    if (!restTimer_->isActive())
        restTimer_->start(restAfter_);
}

// When the output has been idle long enough, takes the client out of the
// cycles on the worker; the GUI thread does not wait for it.
void JackMidiServices::restIfIdle() {
    if (!client_ || resting_ || outHandle_ == 0 || outLost_ || inHandle_ != 0 || audioOpen_ ||
        transportOpen_)
        return;
    const auto idle = Clock::now() - lastOutput_;
    if (idle < restAfter_) {
        restTimer_->start(std::chrono::ceil<std::chrono::milliseconds>(restAfter_ - idle));
        return;
    }
    const bool sounding =
        std::any_of(sounding_.begin(), sounding_.end(), [](const auto& c) { return c.any(); });
    if (sounding || client_->consumed.load() < queued_ || client_->gone.load() || worker_->busy()) {
        restTimer_->start(restAfter_);
        return;
    }
    resting_ = true;
    std::shared_ptr<Client> c = client_;
    worker_->post([c] { restClient(*c); });
}

// Brings a resting client back, on the worker: what is queued meanwhile goes
// out once the output port is connected again.
void JackMidiServices::wakeOutput() {
    resting_ = false;
    std::shared_ptr<Client> c = client_;
    c->lastCycleNs = nowNs();
    c->waking = true;
    worker_->post([c, device = outDevice_] { wakeClient(*c, Clock::now() + Deadline, device); });
    scheduleRest();
}

int JackMidiServices::sendShort(intptr_t handle, uint32_t packed) {
    return sendShortAt(handle, packed, {});
}

int JackMidiServices::sendShortAt(intptr_t handle, uint32_t packed, Clock::time_point due) {
    dropDeadClient();
    if (int result = checkOutput(handle))
        return result;
    const uint8_t bytes[3] = {uint8_t(packed & 0xFF), uint8_t((packed >> 8) & 0xFF),
                              uint8_t((packed >> 16) & 0xFF)};
    const auto size = static_cast<size_t>(shortMessageLength(bytes[0]));
    const int result = queueMessage(bytes, size, due);
    if (result == 0)
        noteSent(bytes, size);
    return result;
}

int JackMidiServices::prepareLong(intptr_t handle, ByteView) {
    return handle > 0 && handle == outHandle_ ? 0 : midierr::InvalidHandle;
}

// JACK's events carry one message each.
int JackMidiServices::sendLong(intptr_t handle, ByteView bytes) {
    return sendLongAt(handle, bytes, {});
}

int JackMidiServices::sendLongAt(intptr_t handle, ByteView bytes, Clock::time_point due) {
    dropDeadClient();
    if (int result = checkOutput(handle))
        return result;
    for (const Bytes& message : splitLongMessage(bytes))
        if (int result = queueMessage(message.data(), message.size(), due))
            return result;
    return 0;
}

int JackMidiServices::unprepareLong(intptr_t handle) {
    return handle > 0 && handle == outHandle_ ? 0 : midierr::InvalidHandle;
}

int JackMidiServices::closeOutput(intptr_t handle) {
    if (handle <= 0 || handle != outHandle_)
        return midierr::InvalidHandle;
    if (!outLost_)
        closePort(Side::Out);
    outHandle_ = 0;
    outLost_ = false;
    resting_ = false;
    restTimer_->stop();
    sounding_ = {};
    return 0;
}

std::string JackMidiServices::outputErrorText(int code) {
    return midiErrorText(code);
}

int JackMidiServices::openInput(int device, intptr_t& handle, InputCallback callback,
                                InputErrorCallback onError) {
    if (inHandle_ != 0)
        return midierr::Allocated;
    inputStarted_ = false;
    const int result = openPort(Side::In, device, Clock::now() + Deadline);
    if (result != 0)
        return result;
    inLost_ = false;
    inCallback_ = std::move(callback);
    inErrorCallback_ = std::move(onError);
    handle = inHandle_ = nextHandle_++;
    return 0;
}

int JackMidiServices::startInput(intptr_t handle) {
    if (handle <= 0 || handle != inHandle_)
        return midierr::InvalidHandle;
    dropDeadClient();
    if (inLost_)
        return midierr::NoDriver;
    readInput(); // what came before the start is not delivered
    framer_.reset();
    inputStarted_ = true;
    return 0;
}

int JackMidiServices::resetInput(intptr_t handle) {
    if (handle <= 0 || handle != inHandle_)
        return midierr::InvalidHandle;
    inputStarted_ = false;
    inRealtime_ = {};
    return 0;
}

int JackMidiServices::closeInput(intptr_t handle) {
    if (handle <= 0 || handle != inHandle_)
        return midierr::InvalidHandle;
    inputStarted_ = false;
    if (!inLost_)
        closePort(Side::In);
    inHandle_ = 0;
    inLost_ = false;
    inCallback_ = {};
    inErrorCallback_ = {};
    inRealtime_ = {};
    // The output, when open, may rest from now on, once it has been idle.
    if (outHandle_ != 0 && !resting_)
        restTimer_->start(restAfter_);
    return 0;
}

std::string JackMidiServices::inputErrorText(int code) {
    return midiErrorText(code);
}

// On the GUI thread, when the process cycle has queued input or the server
// has gone: the queued bytes are framed into messages and handed on.
void JackMidiServices::readInput() {
    dropDeadClient();
    if (client_ && client_->portsChanged.exchange(false)) {
        std::shared_ptr<Client> c = client_;
        if (outHandle_ != 0 && !outLost_)
            worker_->post([c, device = outDevice_] { followDevice(*c, device); });
        if (inHandle_ != 0 && !inLost_)
            worker_->post([c] { checkInputDevice(*c); });
    }
    if (client_ && inHandle_ != 0 && !inLost_ && inputStarted_ &&
        client_->inputTargetMissing.exchange(false)) {
        // The port stays until it is closed; its listener hears that it has
        // stopped, on its own, as for a server that has gone.
        inputStarted_ = false;
        const intptr_t handle = inHandle_;
        QMetaObject::invokeMethod(
            this,
            [this, handle] {
                if (handle != inHandle_ || !inErrorCallback_)
                    return;
                const InputErrorCallback callback = inErrorCallback_; // it may close the port
                callback(midierr::BadDeviceId);
            },
            Qt::QueuedConnection);
    }
    if (!client_ || inHandle_ == 0 || inLost_)
        return;
    jack_ringbuffer_t* queue = client_->inQueue;
    // Messages, and real-time bytes (an empty message) with their times, in
    // the order they came.
    struct Received {
        Bytes message;
        uint8_t realtime = 0;
        Clock::time_point at{};
    };
    std::vector<Received> received;
    Bytes event;
    for (;;) {
        const size_t available = jack_ringbuffer_read_space(queue);
        if (available < InHeaderBytes)
            break;
        char header[InHeaderBytes];
        jack_ringbuffer_peek(queue, header, InHeaderBytes);
        uint16_t length = 0;
        int64_t atNs = 0;
        std::memcpy(&length, header, LengthBytes);
        std::memcpy(&atNs, header + LengthBytes, DueBytes);
        if (available < InHeaderBytes + length)
            break;
        jack_ringbuffer_read_advance(queue, InHeaderBytes);
        event.resize(length);
        jack_ringbuffer_read(queue, reinterpret_cast<char*>(event.data()), length);
        const Clock::time_point at{std::chrono::nanoseconds(atNs)};
        if (length == 0)
            framer_.reset(); // bytes were lost here
        else if (inputStarted_)
            framer_.feed(
                event.data(), event.size(),
                [&](const Bytes& m) {
                    received.push_back({m, 0, at});
                },
                [&](uint8_t b) {
                    if (inRealtime_)
                        received.push_back({{}, b, at});
                });
    }
    const intptr_t handle = inHandle_;
    for (const Received& r : received) {
        if (inHandle_ != handle || !inputStarted_ || !inCallback_)
            break; // the callback closed or stopped the port
        if (r.message.empty()) {
            if (const RealtimeCallback callback = inRealtime_)
                callback(r.realtime, r.at);
            continue;
        }
        const InputCallback callback = inCallback_;
        callback(r.message);
    }
}

int JackMidiServices::audioSampleRate() {
    if (!ensureClient(Clock::now() + Deadline))
        return 0;
    return int(client_->sampleRate.load());
}

int JackMidiServices::openAudio(const AudioSource* source) {
    if (audioOpen_)
        return midierr::Allocated;
    const auto deadline = Clock::now() + Deadline;
    if (worker_->busy() || !ensureClient(deadline))
        return midierr::NoDriver;
    if (resting_)
        wakeOutput(); // one client runs every port
    std::shared_ptr<Client> c = client_;
    auto result = std::make_shared<int>(midierr::NoDriver);
    const auto jobDeadline = deadline - JobMargin;
    if (!worker_->run(
            [c, source, result, jobDeadline] { *result = acquireAudio(*c, source, jobDeadline); },
            deadline)) {
        giveUpClient();
        return midierr::NoDriver;
    }
    if (*result == midierr::NoDriver)
        dropDeadClient();
    audioOpen_ = *result == 0;
    return *result;
}

bool JackMidiServices::closeAudio() {
    if (!audioOpen_)
        return true;
    audioOpen_ = false;
    if (!client_)
        return true; // given up: its cycle renders nothing any more
    std::shared_ptr<Client> c = client_;
    c->audio.store(nullptr, std::memory_order_release);
    const auto deadline = Clock::now() + Deadline;
    if (!worker_->run([c, deadline] { releaseAudio(*c, deadline - JobMargin); }, deadline)) {
        giveUpClient();
        return false;
    }
    return c->audio.load() == nullptr && (!c->active.load() || c->audioRegistered[0] == nullptr);
}

bool JackMidiServices::audioPlaying() const {
    return audioOpen_ && client_ && !client_->gone.load() && !client_->givenUp.load() &&
           client_->audio.load() != nullptr && client_->active.load() && !client_->stalled();
}

} // namespace kw

namespace kw {

std::chrono::nanoseconds JackMidiServices::scheduleLatency() const {
    return std::chrono::nanoseconds(client_ ? client_->latencyNs.load() : 0);
}

uint64_t JackMidiServices::droppedLate() const {
    return client_ ? client_->droppedLate.load() : 0;
}

} // namespace kw

namespace kw {

int JackMidiServices::setInputRealtime(intptr_t handle, RealtimeCallback callback) {
    if (handle <= 0 || handle != inHandle_)
        return midierr::InvalidHandle;
    inRealtime_ = std::move(callback);
    return 0;
}

bool JackMidiServices::followTransport(bool on) {
    if (!on) {
        transportOpen_ = false;
        if (!client_)
            return true;
        std::shared_ptr<Client> c = client_;
        c->transportWanted = false;
        worker_->post([c] {
            c->transportHeld = false;
            if (c->jack && !c->closing.load() && c->active.load() && !c->registered[0] &&
                !c->registered[1] && !c->audioRegistered[0]) {
                jack_deactivate(c->jack);
                c->active = false;
            }
        });
        if (outHandle_ != 0 && !resting_)
            restTimer_->start(restAfter_);
        return true;
    }
    if (worker_->busy() || !ensureClient(Clock::now() + Deadline))
        return false;
    if (transportOpen_ && client_->transportWanted.load() && client_->active.load())
        return true;
    if (resting_)
        wakeOutput(); // one client runs every port
    transportOpen_ = true;
    std::shared_ptr<Client> c = client_;
    c->transportWanted = true;
    // Started on the worker; the GUI thread does not wait for the server.
    worker_->post([c] {
        if (!c->jack || c->gone.load() || c->closing.load())
            return;
        c->transportHeld = true;
        if (!c->active.load() && !c->resting) {
            c->lastCycleNs = nowNs();
            if (jack_activate(c->jack) != 0) {
                c->gone = true;
                c->wake();
                return;
            }
            c->active = true;
        }
    });
    return true;
}

bool JackMidiServices::readTransport(TransportState& state) {
    state = {};
    dropDeadClient();
    if (!client_ || !transportOpen_ || !client_->active.load() || client_->stalled())
        return false;
    const auto& t = client_->transport;
    // A few tries while the cycle writes; never a wait.
    for (int attempt = 0; attempt < 4; ++attempt) {
        const uint32_t before = t.sequence.load(std::memory_order_acquire);
        if (before == 0)
            return false; // no cycle has read it yet
        if (before & 1u)
            continue;
        TransportState read;
        read.rolling = t.rolling.load(std::memory_order_relaxed);
        read.frameRate = t.frameRate.load(std::memory_order_relaxed);
        read.frame = t.frame.load(std::memory_order_relaxed);
        read.atNs = t.atNs.load(std::memory_order_relaxed);
        read.nsPerFrame = t.nsPerFrame.load(std::memory_order_relaxed);
        read.hasBeats = t.hasBeats.load(std::memory_order_relaxed);
        read.beat = t.beat.load(std::memory_order_relaxed);
        read.beatsPerMinute = t.bpm.load(std::memory_order_relaxed);
        read.beatType = t.beatType.load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        if (t.sequence.load(std::memory_order_relaxed) != before)
            continue;
        read.known = true;
        state = read;
        return true;
    }
    return false;
}

} // namespace kw
