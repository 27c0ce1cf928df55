// How fast the MIDI output hands 10-byte system-exclusive messages to a JACK
// client, and how long one takes from the send call to its arrival, beside
// the MIDI wire rate. Starts a JACK server of its own (dummy driver, 64
// frames at 48 kHz) and a receiving client on it.
//
//   build/bin/midi_send_bench [messages]
#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "bench/jack_bench.h"
#include "core/program.h"
#include "core/prompter.h"
#include "midi/jack_services.h"
#include "midi/midi_output.h"
#include "tests/midi/jack_server.h"

using namespace kw;
using Clock = std::chrono::steady_clock;

namespace {

// An individual tone-parameter message whose two data bytes count.
Bytes numbered(int n) {
    return {0xF0, 0x41, 0x36, 0x00, 0x21, 0x20, 0x01, uint8_t((n >> 7) & 0x7F), uint8_t(n & 0x7F),
            0xF7};
}

int numberOf(const Bytes& m) {
    return m.size() == 10 ? (m[7] << 7) | m[8] : -1;
}

double ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20000;
    const int paced = 2000;

    test::JackServer server;
    test::JackReceiver receiver;
    if (!bench::startJack(server, receiver))
        return 1;

    bench::PrintingPrompter prompter;
    JackMidiServices midi;
    Program p;
    bench::sendTo(p, midi, prompter, receiver.portName());
    MIDI_Out_Open(p);
    if (p.midiOut.OutHandle == -1)
        return 1;

    // As fast as the sender goes.
    const auto start = Clock::now();
    for (int i = 0; i < count; ++i)
        p.hooks.sendLong(numbered(i % 16384));
    const auto sent = Clock::now();
    const bool all = receiver.waitFor(size_t(count), std::chrono::seconds(60));
    const auto arrivals = receiver.arrivals();
    const auto messages = receiver.messages();
    int outOfOrder = 0;
    for (size_t i = 0; i < messages.size(); ++i)
        outOfOrder += numberOf(messages[i]) != int(i % 16384);
    const double sendRate = count / (ms(sent - start) / 1000.0);
    const double deliveredRate =
        arrivals.empty() ? 0.0 : double(arrivals.size()) / (ms(arrivals.back() - start) / 1000.0);

    // One at a time, a millisecond apart: the latency of a single message.
    receiver.clear();
    std::vector<Clock::time_point> sendTimes;
    for (int i = 0; i < paced; ++i) {
        sendTimes.push_back(Clock::now());
        p.hooks.sendLong(numbered(i));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    receiver.waitFor(size_t(paced), std::chrono::seconds(10));
    const auto pacedArrivals = receiver.arrivals();
    std::vector<double> latencies;
    for (size_t i = 0; i < pacedArrivals.size() && i < sendTimes.size(); ++i)
        latencies.push_back(ms(pacedArrivals[i] - sendTimes[i]));
    std::sort(latencies.begin(), latencies.end());
    auto at = [&](double q) {
        return latencies.empty() ? 0.0 : latencies[size_t(q * double(latencies.size() - 1))];
    };

    MIDI_Out_Close(p);
    const double wireRate = 31250.0 / 10.0 / 10.0; // 10 bits a byte, 10 bytes a message
    std::printf("MIDI wire rate (31250 baud):  %.0f ten-byte messages/s\n", wireRate);
    std::printf("send calls, %d messages:    %.0f messages/s (%.0f x wire rate)\n", count, sendRate,
                sendRate / wireRate);
    std::printf("arrived at the client:        %zu of %d, %d out of order, %.0f messages/s "
                "(%.0f x wire rate)\n",
                messages.size(), count, outOfOrder, deliveredRate, deliveredRate / wireRate);
    std::printf("latency, send call to arrival (%zu messages 1 ms apart): median %.3f ms, "
                "90%% %.3f ms, 99%% %.3f ms, max %.3f ms (one JACK period: %.3f ms)\n",
                latencies.size(), at(0.5), at(0.9), at(0.99), at(1.0), 64 / 48.0);
    std::printf("error boxes: %d\n", prompter.boxes);
    return all && outOfOrder == 0 && prompter.boxes == 0 ? 0 : 1;
}
