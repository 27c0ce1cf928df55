// How fast the program hands 10-byte system-exclusive messages (an edit's
// individual parameter message) to the instrument through MIDI_SendLong, and
// how long one takes from the send call to its arrival at a JACK client,
// beside the rate of the MIDI wire itself. Starts a JACK server of its own.
//
//   build/bin/midi_bench [messages]
#include <QCoreApplication>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <rtmidi/RtMidi.h>
#include <thread>
#include <vector>

#include "core/program.h"
#include "core/prompter.h"
#include "midi/midi_output.h"
#include "midi/rtmidi_services.h"
#include "tests/support/jack_server.h"

using Clock = std::chrono::steady_clock;

namespace {

// 31250 baud, ten bits a byte, ten bytes a message.
constexpr double WireRate = 31250.0 / 10.0 / 10.0;

// Any box the output shows is printed: a benchmark that fails says so.
class PrintingPrompter : public kw::Prompter {
public:
    kw::Answer message(const std::string& text, const std::string&, kw::Icon,
                       kw::Buttons) override {
        std::fprintf(stderr, "box: %s\n", text.c_str());
        ++boxes;
        return kw::Answer::Ok;
    }
    std::string input(const std::string&, const std::string&, const std::string&) override {
        return {};
    }
    void beep() override {}
    int boxes = 0;
};

// The JACK client at the other end: notes when each message arrives and
// checks that it is the one expected next.
class Arrivals {
public:
    explicit Arrivals(size_t capacity) : at_(capacity), in_(RtMidi::UNIX_JACK, "kw bench") {
        in_.ignoreTypes(false, true, true);
        in_.setCallback(&Arrivals::arrived, this);
        in_.openVirtualPort("in");
    }
    ~Arrivals() { in_.cancelCallback(); }
    void reset() {
        next_ = 0;
        done_.store(0);
        wrong_.store(0);
    }
    size_t count() const { return done_.load(std::memory_order_acquire); }
    size_t wrong() const { return wrong_.load(); }
    Clock::time_point at(size_t i) const { return at_[i]; }

private:
    static void arrived(double, std::vector<unsigned char>* m, void* self) {
        auto* a = static_cast<Arrivals*>(self);
        const Clock::time_point now = Clock::now();
        const size_t i = a->next_++;
        if (i >= a->at_.size())
            return;
        a->at_[i] = now;
        if (m->size() != 10 || (*m)[7] != ((i >> 7) & 0x7F) || (*m)[8] != (i & 0x7F))
            a->wrong_.fetch_add(1);
        a->done_.store(i + 1, std::memory_order_release);
    }
    std::vector<Clock::time_point> at_;
    size_t next_ = 0; // the JACK thread's own
    std::atomic<size_t> done_{0};
    std::atomic<size_t> wrong_{0};
    RtMidiIn in_;
};

// An individual parameter message that carries its number in the value bytes.
kw::Bytes message(size_t i) {
    return {0xF0, 0x41, 0x36, 0x00, 0x21, 0x20, 0x01, uint8_t((i >> 7) & 0x7F), uint8_t(i & 0x7F),
            0xF7};
}

bool waitFor(const Arrivals& arrivals, size_t n) {
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (arrivals.count() < n && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return arrivals.count() >= n;
}

double seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

double millis(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const size_t burst = argc > 1 ? std::max(1000, std::atoi(argv[1])) : 200000;
    const size_t paced = 2000;

    kw::test::JackServer server(QStringLiteral("bench"));
    QString error;
    if (!server.start(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    int status = 0;
    {
        Arrivals arrivals(std::max(burst, paced));
        kw::RtMidiServices midi(kw::MidiSystem::Jack);
        PrintingPrompter prompter;
        kw::Program p;
        p.services.midi = &midi;
        p.services.prompter = &prompter;
        kw::connectMidiOutput(p);
        p.midiOut.MidiEnabled = true;
        p.midiOut.OutDevice = -1;
        for (int i = 0; i < midi.outputCount(); ++i)
            if (midi.outputName(i) == "kw bench:in")
                p.midiOut.OutDevice = static_cast<int16_t>(i);

        std::vector<kw::Bytes> messages;
        for (size_t i = 0; i < std::max(burst, paced); ++i)
            messages.push_back(message(i));

        // As fast as the program can hand them over.
        const Clock::time_point start = Clock::now();
        for (size_t i = 0; i < burst; ++i)
            kw::MIDI_SendLong(p, messages[i]);
        const Clock::time_point sent = Clock::now();
        const bool allArrived = waitFor(arrivals, burst);
        const Clock::time_point last = arrivals.count() ? arrivals.at(arrivals.count() - 1) : sent;
        const double sendRate = burst / seconds(sent - start);
        const double deliveredRate = arrivals.count() / seconds(last - start);

        // One at a time, about a millisecond apart (not in step with the
        // server's cycle), from the send call to the arrival.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const size_t wrongInBurst = arrivals.wrong();
        const size_t arrivedInBurst = arrivals.count();
        arrivals.reset();
        std::vector<Clock::time_point> sentAt(paced);
        for (size_t i = 0; i < paced; ++i) {
            sentAt[i] = Clock::now();
            kw::MIDI_SendLong(p, messages[i]);
            std::this_thread::sleep_for(std::chrono::microseconds(1000 + 37 * (i % 11)));
        }
        const bool pacedArrived = waitFor(arrivals, paced);
        std::vector<double> latency;
        for (size_t i = 0; i < arrivals.count() && i < paced; ++i)
            latency.push_back(millis(arrivals.at(i) - sentAt[i]));
        std::sort(latency.begin(), latency.end());
        auto quantile = [&](double q) {
            return latency.empty() ? 0.0 : latency[size_t(q * double(latency.size() - 1))];
        };

        std::printf("MIDI wire (31250 baud):        %8.0f ten-byte messages/s\n", WireRate);
        std::printf("sent through MIDI_SendLong:    %8.0f messages/s  (%.0f x the wire; "
                    "%zu messages in %.3f s)\n",
                    sendRate, sendRate / WireRate, burst, seconds(sent - start));
        std::printf("arrived at the JACK client:    %8.0f messages/s  (%zu of %zu, %zu wrong)\n",
                    deliveredRate, arrivedInBurst, burst, wrongInBurst);
        std::printf("send-to-arrival latency, one message a millisecond (%zu):\n"
                    "  median %.3f ms, 90%% %.3f ms, 99%% %.3f ms, max %.3f ms\n",
                    latency.size(), quantile(0.5), quantile(0.9), quantile(0.99), quantile(1.0));
        std::printf("JACK: dummy driver, 48000 Hz, 64 frames a cycle (%.3f ms), synchronous\n",
                    64000.0 / 48000.0);
        if (!allArrived || !pacedArrived || wrongInBurst || arrivals.wrong() || prompter.boxes)
            status = 1;
    }
    server.stop();
    return status;
}
