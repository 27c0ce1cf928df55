// Timed output of the JACK device layer on a real JACK server that the test
// starts itself: each timed message sits at the frame of its time plus the
// constant latency, in order with the untimed ones; the sequencer's steps
// sit one step apart to the frame; after a server stall the messages whose
// time has passed by more than a period are dropped, not sent in a heap.
#include <QElapsedTimer>
#include <QTest>
#include <algorithm>
#include <csignal>
#include <jack/jack.h>

#include "core/sequence.h"
#include "core/sysex.h"
#include "midi/jack_services.h"
#include "midi/midi_output.h"
#include "sequencer/playback.h"
#include "sequencer/step_timer.h"
#include "tests/midi/jack_server.h"
#include "tests/midi/jack_test_case.h"
#include "tests/support/test_program.h"

using namespace kw;
using namespace std::chrono_literals;
using kw::test::JackReceiver;
using kw::test::TestProgram;
using Clock = std::chrono::steady_clock;

namespace {

constexpr double FrameNs = 1e9 / 48000;
// The sanitizers slow the process cycle and the program's thread several
// times over: where a message sits to the frame is measured in the normal
// build only.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool Sanitized = true;
#else
constexpr bool Sanitized = false;
#endif

int indexOf(MidiServices& midi, const std::string& name) {
    for (int i = 0; i < midi.outputCount(); ++i)
        if (midi.outputName(i) == name)
            return i;
    return -1;
}

uint32_t noteOn(int note) {
    return 0x90u | uint32_t(note) << 8 | 100u << 16;
}

double nsBetween(Clock::time_point a, Clock::time_point b) {
    return double(std::chrono::duration_cast<std::chrono::nanoseconds>(b - a).count());
}

// How far each message sat from its time plus the latency, in ns: the
// median, and how many were within `tolerance`.
struct Placement {
    double median = 0;
    size_t within = 0;
};

Placement placementOf(std::vector<double> late, double tolerance) {
    Placement p;
    for (double l : late)
        p.within += std::abs(l) <= tolerance ? 1 : 0;
    std::sort(late.begin(), late.end());
    p.median = late.empty() ? 0 : late[late.size() / 2];
    return p;
}

// A quarter of a millisecond: the server's clock estimate moves a frame or
// so from cycle to cycle, and more on a loaded machine or in a sanitizer
// build. Delivered at the next cycle, as untimed messages are, they would be
// up to a period and the margin (64 frames and 1 ms) off.
constexpr double Tolerance = 250000;

struct Rig {
    Rig() : midi(test::uniqueClientName("Knobwerk")) {}
    bool setUp() {
        if (!receiver.open())
            return false;
        t.p.services.midi = &midi;
        connectMidiOutput(t.p);
        Build_SysEx_Heads(t.p);
        t.p.midiOut.MidiEnabled = true;
        t.p.midiOut.OutDevice = int16_t(indexOf(midi, receiver.portName()));
        if (t.p.midiOut.OutDevice < 0 || MIDI_Out_Open(t.p) != 0)
            return false;
        handle = t.p.midiOut.OutHandle;
        // One message through, so that the latency is known.
        midi.sendShort(handle, noteOn(1));
        if (!receiver.waitFor(1, 5s))
            return false;
        receiver.clear();
        return midi.scheduleLatency() > 0ns;
    }
    JackReceiver receiver;
    JackMidiServices midi;
    TestProgram t;
    intptr_t handle = 0;
};

} // namespace

class MidiTimingJackTest : public test::JackTestCase {
    Q_OBJECT
private slots:
    void timedMessagesSitAtTheFrameOfTheirTime() {
        if (Sanitized)
            QSKIP("Timing to the frame is measured in the normal build.");
        Rig rig;
        QVERIFY2(rig.setUp(), server.logTail().c_str());
        const double latency = double(rig.midi.scheduleLatency().count());
        // One period (64 frames) and a millisecond.
        QVERIFY2(std::abs(latency - (64 * FrameNs + 1e6)) < 1000,
                 qPrintable(QString::number(latency)));
        // Times spread over several periods, a few within one period, sent
        // ahead of their time; an untimed one among them keeps its place.
        const std::vector<double> offsetsMs = {0,   0.1,   0.45, 1.0,  1.02,
                                               2.5, 3.333, 7.0,  11.9, 12.0};
        const Clock::time_point base = Clock::now() + 5ms;
        for (size_t k = 0; k < offsetsMs.size(); ++k) {
            const auto due = base + std::chrono::nanoseconds(int64_t(offsetsMs[k] * 1e6));
            QCOMPARE(rig.midi.sendShortAt(rig.handle, noteOn(int(10 + k)), due), 0);
            if (k == 4)
                QCOMPARE(rig.midi.sendShort(rig.handle, noteOn(100)), 0);
        }
        QVERIFY(rig.receiver.waitFor(offsetsMs.size() + 1, 5s));
        const auto messages = rig.receiver.messages();
        const auto frames = rig.receiver.frames();
        std::vector<uint64_t> timed;
        for (size_t i = 0; i < messages.size(); ++i) {
            if (messages[i][1] == 100) {
                // Behind the fifth timed message, in the same frame or later.
                QCOMPARE(i, size_t(5));
                QVERIFY(frames[i] >= frames[4]);
                continue;
            }
            QCOMPARE(int(messages[i][1]), int(10 + timed.size()));
            timed.push_back(frames[i]);
        }
        // Each sits at the frame of its time plus the latency, by the server's
        // clock in the cycle it went in (a frame count would also hold the
        // frames a server that runs a cycle late loses), to a frame or so;
        // delivered at the next cycle, as untimed, they would be up to a
        // period (64 frames) off. A late server cycle moves one, rarely.
        const auto times = rig.receiver.frameTimes();
        std::vector<Clock::time_point> timedAt;
        for (size_t i = 0; i < messages.size(); ++i)
            if (messages[i][1] != 100)
                timedAt.push_back(times[i]);
        std::vector<double> late;
        for (size_t k = 0; k < offsetsMs.size(); ++k) {
            const auto due = base + std::chrono::nanoseconds(int64_t(offsetsMs[k] * 1e6));
            late.push_back(nsBetween(due, timedAt[k]) - latency);
        }
        // A server cycle run late (a busy machine) moves one or two.
        const Placement placed = placementOf(late, Tolerance);
        qInfo("median %.1f us from the time plus the latency; %zu of %zu within %.1f us",
              placed.median / 1000, placed.within, late.size(), Tolerance / 1000);
        QVERIFY2(std::abs(placed.median) <= Tolerance, qPrintable(QString::number(placed.median)));
        QVERIFY2(placed.within >= late.size() * 6 / 10, qPrintable(QString::number(placed.within)));
        // Within one period the frames themselves are the times' frames.
        QVERIFY(std::abs(double(timed[2] - timed[0]) - 0.45e6 / FrameNs) <= 1.0 ||
                std::abs(double(timed[4] - timed[3]) - 0.02e6 / FrameNs) <= 1.0);
    }

    void stepsSitOneStepApartToTheFrame() {
        if (Sanitized)
            QSKIP("Timing to the frame is measured in the normal build.");
        Rig rig;
        QVERIFY2(rig.setUp(), server.logTail().c_str());
        Program& p = rig.t.p;
        for (int step = 0; step < SequenceSteps; ++step)
            p.sequence.SequenceData.cells[step * SequenceRows] = 127;
        QtStepTimer timer([] {});
        Playback playback(p, timer);
        Set_Step_Interval(p, 240); // 31 ms steps
        const int interval = timer.interval();
        constexpr int Steps = 40;
        std::vector<Clock::time_point> dues;
        timer.setOnTick([&] {
            dues.push_back(timer.due());
            playback.Seq_Tmr_Timer();
            if (int(dues.size()) == Steps)
                timer.disable();
        });
        p.sequence.SequenceSaved = false;
        QVERIFY(playback.ED_Seq_Start_Click());
        QTRY_VERIFY_WITH_TIMEOUT(int(dues.size()) == Steps, 10000);
        QVERIFY2(rig.receiver.waitFor(size_t(Steps * SequenceRows), 5s),
                 qPrintable(QString::number(rig.receiver.messages().size())));
        const auto times = rig.receiver.frameTimes();
        // The due times are the start's grid, and each step's 13 notes sit at
        // the frame of its due time plus the latency, whatever the GUI
        // thread's wake-up: the latency is the same for every step, so
        // nothing adds up. (A busy machine runs a server cycle or the GUI
        // thread late now and then, which moves a step.)
        const double latency = double(rig.midi.scheduleLatency().count());
        std::vector<double> late;
        for (int k = 0; k < Steps; ++k) {
            QCOMPARE(dues[k] - dues[0], std::chrono::milliseconds(interval) * k);
            late.push_back(nsBetween(dues[k], times[size_t(k) * SequenceRows]) - latency);
        }
        const Placement placed = placementOf(late, Tolerance);
        qInfo("median %.1f us from the due time plus the latency; %zu of %d within %.1f us",
              placed.median / 1000, placed.within, Steps, Tolerance / 1000);
        QVERIFY2(std::abs(placed.median) <= Tolerance, qPrintable(QString::number(placed.median)));
        QVERIFY2(placed.within >= size_t(Steps) / 2, qPrintable(QString::number(placed.within)));
        playback.ED_Seq_Stop_Click();
    }

    void sentClockComesSixAStepEvenlyBetweenStartAndStop() {
        if (Sanitized)
            QSKIP("Timing to the frame is measured in the normal build.");
        Rig rig;
        QVERIFY2(rig.setUp(), server.logTail().c_str());
        Program& p = rig.t.p;
        p.settings.SendMidiClock = true;
        QtStepTimer timer([] {});
        Playback playback(p, timer);
        timer.setOnTick([&] { playback.Seq_Tmr_Timer(); });
        timer.setOnSubTick([&] { playback.Seq_Clock_Tick(); });
        Set_Step_Interval(p, 240); // 31 ms steps: a clock every 5.167 ms
        const double clockNs = timer.interval() * 1e6 / 6;
        constexpr int Steps = 30;
        p.sequence.SequenceSaved = false;
        QVERIFY(playback.ED_Seq_Start_Click());
        QTRY_VERIFY_WITH_TIMEOUT(p.playback.PreviousStep != -1 &&
                                     rig.receiver.messages().size() >= size_t(Steps * (6 + 13)),
                                 10000);
        playback.Seq_Stop_Click();
        QTest::qWait(50);
        const auto messages = rig.receiver.messages();
        const auto times = rig.receiver.frameTimes();
        std::vector<Clock::time_point> clocks;
        size_t start = messages.size(), stop = 0;
        for (size_t i = 0; i < messages.size(); ++i) {
            if (messages[i][0] == 0xFA && start == messages.size())
                start = i;
            if (messages[i][0] == 0xFC)
                stop = i;
            if (messages[i][0] == 0xF8) {
                QVERIFY2(i > start, "a clock before Start");
                clocks.push_back(times[i]);
            }
        }
        QCOMPARE(start, size_t(0)); // Start goes first
        // Stop, then All Notes Off.
        QVERIFY(stop > 0 && stop + 1 < messages.size() && messages[stop + 1][0] == 0xB0);
        QVERIFY(clocks.size() >= size_t(Steps * 6));
        // The clock before each step's notes: step k's clock is clock 6k.
        QCOMPARE(int(messages[1][0]), 0xF8);
        QCOMPARE(int(messages[2][0]) & 0xF0, 0x90);
        std::vector<double> error;
        for (size_t k = 1; k < clocks.size(); ++k)
            error.push_back(nsBetween(clocks[k - 1], clocks[k]) - clockNs);
        const Placement placed = placementOf(error, Tolerance);
        qInfo("%zu clocks: interval error median %.1f us; %zu within %.1f us", clocks.size(),
              placed.median / 1000, placed.within, Tolerance / 1000);
        QVERIFY2(std::abs(placed.median) <= Tolerance, qPrintable(QString::number(placed.median)));
        QVERIFY2(placed.within >= error.size() / 2, qPrintable(QString::number(placed.within)));
    }

    void staleMessagesAfterAStallAreDroppedNotSentInAHeap() {
        if (Sanitized)
            QSKIP("Timing to the frame is measured in the normal build.");
        Rig rig;
        QVERIFY2(rig.setUp(), server.logTail().c_str());
        QTest::qWait(50);
        const pid_t pid = server.pid();
        ::kill(pid, SIGSTOP);
        QTest::qWait(50); // a cycle under way when the signal came may still deliver
        rig.receiver.clear();
        // Steps of 10 ms timed through a 300 ms stall: none of the calls waits.
        QElapsedTimer longest;
        qint64 worst = 0;
        const Clock::time_point start = Clock::now();
        int sent = 0;
        while (Clock::now() - start < 300ms) {
            const auto due = start + 10ms * sent;
            if (Clock::now() >= due) {
                longest.start();
                QCOMPARE(rig.midi.sendShortAt(rig.handle, noteOn(20 + sent % 50), due), 0);
                worst = std::max(worst, longest.elapsed());
                ++sent;
            }
            QTest::qWait(1);
        }
        ::kill(pid, SIGCONT);
        // After the stall: the next timed messages arrive as they should.
        QTest::qWait(100);
        const auto after = Clock::now() + 5ms;
        QCOMPARE(rig.midi.sendShortAt(rig.handle, noteOn(120), after), 0);
        QCOMPARE(rig.midi.sendShortAt(rig.handle, noteOn(121), after + 2ms), 0);
        QVERIFY2(rig.receiver.waitFor(2, 5s), server.logTail().c_str());
        QTest::qWait(50);
        const auto messages = rig.receiver.messages();
        // At most the last period's worth of the stall's messages went; the
        // rest were dropped.
        QVERIFY2(messages.size() <= 3, qPrintable(QString::number(messages.size())));
        QCOMPARE(int(messages[messages.size() - 2][1]), 120);
        QCOMPARE(int(messages.back()[1]), 121);
        const auto times = rig.receiver.frameTimes();
        const double apart = nsBetween(times[times.size() - 2], times.back());
        QVERIFY2(std::abs(apart - 2e6) <= 500000, qPrintable(QString::number(apart)));
        QVERIFY2(rig.midi.droppedLate() >= uint64_t(sent - 1),
                 qPrintable(QString("%1 dropped of %2").arg(rig.midi.droppedLate()).arg(sent)));
        QVERIFY2(worst < 100, qPrintable(QString::number(worst)));
        QVERIFY(rig.t.p.midiOut.MidiEnabled);
    }
};

QTEST_MAIN(MidiTimingJackTest)
#include "test_midi_timing_jack.moc"
