#include "tests/midi/jack_server.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <jack/jack.h>
#include <jack/midiport.h>
#include <sstream>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace kw::test {

namespace {

// The end of a log, without the server's reports of late cycles: a server
// without real-time scheduling on a busy machine has many.
std::string tail(const std::string& path) {
    std::ifstream in(path);
    std::string text;
    for (std::string line; std::getline(in, line);)
        if (line.find("XRun") == std::string::npos)
            text += line + "\n";
    return text.size() > 3000 ? text.substr(text.size() - 3000) : text;
}

// Tells whether a client can connect, without libjack's complaints about a
// server that is not up yet.
bool serverAnswers(const std::string& name) {
    jack_set_error_function([](const char*) {});
    jack_status_t status{};
    jack_client_t* probe = jack_client_open(
        uniqueClientName("kw-probe").c_str(),
        static_cast<jack_options_t>(JackNoStartServer | JackServerName), &status, name.c_str());
    jack_set_error_function(nullptr);
    if (!probe)
        return false;
    jack_client_close(probe);
    return true;
}

// Starts jackd in a process group of its own that dies with this process.
pid_t spawnJackd(const std::string& name, const std::string& logPath, int periodFrames,
                 bool realtime) {
    const std::string period = std::to_string(periodFrames); // nothing allocates after the fork
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid != 0) {
        if (pid > 0)
            setpgid(pid, pid);
        return pid;
    }
    setpgid(0, 0);
    // The server must not outlive the test, whatever ends it.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent)
        _exit(1);
    int log = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (log >= 0) {
        dup2(log, 1);
        dup2(log, 2);
    }
    if (realtime)
        execlp("jackd", "jackd", "-R", "-P", "70", "-S", "-t", "100", "-n", name.c_str(), "-d",
               "dummy", "-r", "48000", "-p", period.c_str(), static_cast<char*>(nullptr));
    else
        execlp("jackd", "jackd", "--no-realtime", "-S", "-t", "100", "-n", name.c_str(), "-d",
               "dummy", "-r", "48000", "-p", period.c_str(), static_cast<char*>(nullptr));
    _exit(127);
}

} // namespace

std::string uniqueClientName(const std::string& base) {
    return base + "-" + std::to_string(getpid());
}

JackServer::JackServer(int periodFrames, bool realtime)
    : periodFrames_(periodFrames), realtime_(realtime) {}

// Each start has a name of its own: libjack keeps some state of a server that
// died for the rest of the process, and a new server under the same name can
// then miss its clients' wake-ups.
namespace {

// True when some jackd process runs on this machine.
bool anyJackdRunning() {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        std::ifstream comm(entry.path() / "comm");
        std::string name;
        if (comm && std::getline(comm, name) && (name == "jackd" || name == "jackdbus"))
            return true;
    }
    return false;
}

} // namespace

// Servers killed without ending (a crashed test run, a machine stopped under
// it) keep their slots in JACK's machine-wide registry until it has none
// left. With no JACK server running at all, the registry holds nothing
// worth keeping: it is removed, and the next server makes a new one.
bool JackServer::start(std::string* error) {
    if (startOnce(error))
        return true;
    if (error->find("Too many servers") == std::string::npos || anyJackdRunning())
        return false;
    std::error_code ec;
    std::filesystem::remove("/dev/shm/jack-shm-registry", ec);
    return startOnce(error);
}

bool JackServer::startOnce(std::string* error) {
    stop();
    static std::atomic<int> counter{0};
    name_ = "kwtest-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
    logPath_ = (std::filesystem::temp_directory_path() / (name_ + ".log")).string();
    ::setenv("JACK_DEFAULT_SERVER", name_.c_str(), 1);
    ::setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
    ::setenv("JACK_NO_START_SERVER", "1", 1);
    pid_ = spawnJackd(name_, logPath_, periodFrames_, realtime_);
    if (pid_ < 0) {
        *error = "fork failed";
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            *error = "jackd exited at start:\n" + tail(logPath_);
            return false;
        }
        if (serverAnswers(name_))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    *error = "jackd did not accept clients within 15 s:\n" + tail(logPath_);
    stop();
    return false;
}

bool JackServer::waitExit(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        int status = 0;
        pid_t r = waitpid(pid_, &status, WNOHANG);
        if (r == pid_ || (r < 0 && errno == ECHILD)) {
            pid_ = -1;
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void JackServer::kill(int signal) {
    if (pid_ <= 0)
        return;
    ::kill(-pid_, signal);
    bool graceful = signal != SIGKILL;
    if (!waitExit(std::chrono::seconds(10))) {
        ::kill(-pid_, SIGKILL);
        waitExit(std::chrono::seconds(10));
        graceful = false;
    }
    if (!graceful)
        reclaimSlot();
}

// JACK's registry, shared by every user of the machine, has room for eight
// servers, and the slot of a killed one is freed only when a server of the
// same name starts. A short run under the name, ended gracefully, frees it
// (and the killed server's shared memory with it). No client of this process
// talks to that server.
void JackServer::reclaimSlot() {
    removeLeftovers();
    const std::string socket = "/dev/shm/jack_" + name_ + "_0_0";
    pid_ = spawnJackd(name_, logPath_, periodFrames_, realtime_);
    if (pid_ < 0)
        return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::error_code ec;
    while (std::chrono::steady_clock::now() < deadline && !std::filesystem::exists(socket, ec)) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ::kill(-pid_, SIGTERM);
    if (!waitExit(std::chrono::seconds(10))) {
        ::kill(-pid_, SIGKILL);
        waitExit(std::chrono::seconds(10));
    }
}

void JackServer::stop() {
    if (pid_ > 0)
        kill(SIGTERM);
    removeLeftovers();
}

// A server that was killed leaves its socket and semaphore files behind; they
// carry the server's name, which is ours alone.
void JackServer::removeLeftovers() {
    if (name_.empty())
        return;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/shm", ec)) {
        const std::string file = entry.path().filename().string();
        if (file.rfind("jack_" + name_ + "_", 0) == 0 ||
            (file.rfind("jack_sem.", 0) == 0 && file.find("_" + name_ + "_") != std::string::npos))
            std::filesystem::remove(entry.path(), ec);
    }
    std::filesystem::remove(logPath_, ec);
}

std::string JackServer::logTail() const {
    return "jackd " + name_ + " said:\n" + tail(logPath_);
}

namespace {

// A running client of the test's own on the current server with one MIDI
// port; false (and nothing left open) when it cannot be made.
bool openTestClient(const std::string& name, const char* portName, unsigned long flags,
                    JackProcessCallback process, void* self, jack_client_t*& client,
                    jack_port_t*& port) {
    jack_status_t status{};
    client = jack_client_open(name.c_str(), JackNoStartServer, &status);
    if (!client)
        return false;
    port = jack_port_register(client, portName, JACK_DEFAULT_MIDI_TYPE, flags, 0);
    jack_set_process_callback(client, process, self);
    if (port && jack_activate(client) == 0)
        return true;
    jack_client_close(client);
    client = nullptr;
    port = nullptr;
    return false;
}

} // namespace

JackReceiver::JackReceiver(std::string clientName) : clientName_(std::move(clientName)) {}

JackReceiver::~JackReceiver() {
    close();
}

bool JackReceiver::open() {
    close();
    return openTestClient(clientName_, "in", JackPortIsInput, &JackReceiver::process, this, client_,
                          port_);
}

void JackReceiver::close() {
    if (client_)
        jack_client_close(client_); // no callback runs after it
    client_ = nullptr;
    port_ = nullptr;
}

int JackReceiver::process(uint32_t frames, void* self) {
    auto* r = static_cast<JackReceiver*>(self);
    void* buffer = jack_port_get_buffer(r->port_, frames);
    const uint32_t count = jack_midi_get_event_count(buffer);
    // A cycle that runs more than half a period after its time (a server
    // without real-time priority on a busy machine) is late: by the steady
    // clock, more than one and a half periods after the one before.
    jack_nframes_t first = 0;
    jack_time_t start = 0, next = 0;
    float periodUsecs = 0;
    jack_get_cycle_times(r->client_, &first, &start, &next, &periodUsecs);
    const double nsPerFrame =
        1e9 / double(std::max<jack_nframes_t>(1, jack_get_sample_rate(r->client_)));
    const auto ran = Clock::now();
    if (r->lastCycle_ != Clock::time_point{} &&
        double(std::chrono::duration_cast<std::chrono::nanoseconds>(ran - r->lastCycle_).count()) >
            1.5 * nsPerFrame * frames)
        r->lateCycles_.fetch_add(1, std::memory_order_relaxed);
    r->lastCycle_ = ran;
    r->cycles_.fetch_add(1, std::memory_order_relaxed);
    if (count == 0)
        return 0;
    const auto now = Clock::now();
    // The time of the cycle's first frame: the server's estimate when it is
    // sane (at most a period before now), else now. The estimate is
    // filtered, and after cycles run late it trails the time for a while.
    const int64_t sinceStart = (int64_t(jack_get_time()) - int64_t(start)) * 1000;
    const auto cycleStart = sinceStart >= 0 && double(sinceStart) <= nsPerFrame * frames
                                ? now - std::chrono::nanoseconds(sinceStart)
                                : now;
    {
        std::lock_guard lock(r->mutex_);
        for (uint32_t i = 0; i < count; ++i) {
            jack_midi_event_t event;
            if (jack_midi_event_get(&event, buffer, i) == 0) {
                r->messages_.emplace_back(event.buffer, event.buffer + event.size);
                r->arrivals_.push_back(now);
                r->frames_.push_back(uint64_t(first) + event.time);
                r->frameTimes_.push_back(
                    cycleStart + std::chrono::nanoseconds(std::llround(nsPerFrame * event.time)));
            }
        }
    }
    r->arrived_.notify_all();
    return 0;
}

bool JackReceiver::waitFor(size_t count, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return arrived_.wait_for(lock, timeout, [&] { return messages_.size() >= count; });
}

std::vector<Bytes> JackReceiver::messages() const {
    std::lock_guard lock(mutex_);
    return messages_;
}

std::vector<JackReceiver::Clock::time_point> JackReceiver::arrivals() const {
    std::lock_guard lock(mutex_);
    return arrivals_;
}

std::vector<uint64_t> JackReceiver::frames() const {
    std::lock_guard lock(mutex_);
    return frames_;
}

std::vector<JackReceiver::Clock::time_point> JackReceiver::frameTimes() const {
    std::lock_guard lock(mutex_);
    return frameTimes_;
}

void JackReceiver::clear() {
    std::lock_guard lock(mutex_);
    messages_.clear();
    arrivals_.clear();
    frames_.clear();
    frameTimes_.clear();
    lateCycles_ = 0;
    cycles_ = 0;
}

JackSender::JackSender(std::string clientName) : clientName_(std::move(clientName)) {}

JackSender::~JackSender() {
    close();
}

bool JackSender::open() {
    close();
    return openTestClient(clientName_, "out", JackPortIsOutput, &JackSender::process, this, client_,
                          port_);
}

void JackSender::close() {
    if (client_)
        jack_client_close(client_);
    client_ = nullptr;
    port_ = nullptr;
}

void JackSender::send(const Bytes& message) {
    std::lock_guard lock(mutex_);
    pending_.push_back({message, false});
}

void JackSender::sendInOwnPeriod(const Bytes& message) {
    std::lock_guard lock(mutex_);
    pending_.push_back({message, true});
}

bool JackSender::waitSent(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return sent_.wait_for(lock, timeout, [&] { return pending_.empty(); });
}

std::vector<uint64_t> JackSender::periods() const {
    std::lock_guard lock(mutex_);
    return periods_;
}

int JackSender::process(uint32_t frames, void* self) {
    auto* s = static_cast<JackSender*>(self);
    void* buffer = jack_port_get_buffer(s->port_, frames);
    jack_midi_clear_buffer(buffer);
    std::lock_guard lock(s->mutex_);
    const uint64_t cycle = ++s->cycle_;
    bool first = true;
    bool alone = false;
    while (!s->pending_.empty()) {
        const Pending& next = s->pending_.front();
        if (!first && (alone || next.ownPeriod))
            break;
        jack_midi_data_t* event = jack_midi_event_reserve(buffer, 0, next.bytes.size());
        if (!event)
            break;
        std::copy(next.bytes.begin(), next.bytes.end(), event);
        alone = next.ownPeriod;
        first = false;
        s->periods_.push_back(cycle);
        s->pending_.pop_front();
    }
    if (s->pending_.empty())
        s->sent_.notify_all();
    return 0;
}

JackClockSender::JackClockSender(std::string clientName) : clientName_(std::move(clientName)) {
    sent_.reserve(1 << 16);
}

JackClockSender::~JackClockSender() {
    close();
}

bool JackClockSender::open() {
    close();
    return openTestClient(clientName_, "out", JackPortIsOutput, &JackClockSender::process, this,
                          client_, port_);
}

void JackClockSender::close() {
    if (client_)
        jack_client_close(client_);
    client_ = nullptr;
    port_ = nullptr;
}

uint32_t JackClockSender::sampleRate() const {
    return client_ ? jack_get_sample_rate(client_) : 48000;
}

void JackClockSender::start(double bpm, int songPosition) {
    const double rate = sampleRate();
    std::lock_guard lock(mutex_);
    interval_ = rate * 60.0 / (bpm * 24.0);
    startPending_ = true;
    startBytes_ = true;
    songPosition_ = songPosition;
    stopPending_ = false;
}

void JackClockSender::clockOnly(double bpm) {
    start(bpm);
    std::lock_guard lock(mutex_);
    startBytes_ = false;
}

void JackClockSender::setTempo(double bpm) {
    const double rate = sampleRate();
    std::lock_guard lock(mutex_);
    interval_ = rate * 60.0 / (bpm * 24.0);
}

void JackClockSender::stop() {
    std::lock_guard lock(mutex_);
    stopPending_ = true;
}

void JackClockSender::halt() {
    std::lock_guard lock(mutex_);
    running_ = false;
    startPending_ = false;
}

std::vector<JackClockSender::Sent> JackClockSender::sent() const {
    std::lock_guard lock(mutex_);
    return sent_;
}

size_t JackClockSender::clocks() const {
    std::lock_guard lock(mutex_);
    return clocks_;
}

int JackClockSender::process(uint32_t frames, void* self) {
    auto* s = static_cast<JackClockSender*>(self);
    void* buffer = jack_port_get_buffer(s->port_, frames);
    jack_midi_clear_buffer(buffer);
    std::lock_guard lock(s->mutex_);
    const uint64_t first = jack_last_frame_time(s->client_);
    auto put = [&](uint32_t offset, std::initializer_list<uint8_t> bytes) {
        if (jack_midi_data_t* event = jack_midi_event_reserve(buffer, offset, bytes.size())) {
            std::copy(bytes.begin(), bytes.end(), event);
            if (s->sent_.size() < s->sent_.capacity())
                s->sent_.push_back({*bytes.begin(), first + offset});
        }
    };
    if (s->startPending_) {
        s->startPending_ = false;
        s->running_ = true;
        s->next_ = double(first);
        if (s->startBytes_ && s->songPosition_ >= 0) {
            put(0,
                {0xF2, uint8_t(s->songPosition_ & 0x7F), uint8_t((s->songPosition_ >> 7) & 0x7F)});
            put(0, {0xFB});
        } else if (s->startBytes_) {
            put(0, {0xFA});
        }
    }
    while (s->running_ && s->next_ < double(first + frames)) {
        const double at = std::max(s->next_, double(first));
        const auto offset = uint32_t(std::floor(at) - double(first));
        if (s->stopPending_) {
            put(offset, {0xFC});
            s->stopPending_ = false;
            s->running_ = false;
            break;
        }
        put(offset, {0xF8});
        ++s->clocks_;
        s->next_ += s->interval_;
    }
    return 0;
}

} // namespace kw::test
