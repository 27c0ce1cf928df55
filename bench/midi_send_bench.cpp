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

#include "core/program.h"
#include "core/prompter.h"
#include "midi/jack_services.h"
#include "midi/midi_output.h"
#include "tests/midi/jack_server.h"

using namespace kw;
using Clock = std::chrono::steady_clock;

namespace {

// Any box is an error here: print it and count it.
class PrintingPrompter : public Prompter {
public:
    Answer message(const std::string& text, const std::string&, Icon, Buttons) override {
        std::fprintf(stderr, "box: %s\n", text.c_str());
        ++boxes;
        return Answer::Ok;
    }
    std::string input(const std::string&, const std::string&, const std::string&) override {
        return {};
    }
    void beep() override {}
    int boxes = 0;
};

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
    std::string error;
    if (!server.start(&error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    test::JackReceiver receiver;
    if (!receiver.open()) {
        std::fprintf(stderr, "cannot open the receiving client\n");
        return 1;
    }

    PrintingPrompter prompter;
    JackMidiServices midi;
    Program p;
    p.services.prompter = &prompter;
    p.services.midi = &midi;
    p.midiOut.MidiEnabled = true;
    p.midiOut.OutDevice = -1;
    for (int i = 0; i < midi.outputCount(); ++i)
        if (midi.outputName(i) == receiver.portName())
            p.midiOut.OutDevice = static_cast<int16_t>(i);
    connectMidiOutput(p);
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
