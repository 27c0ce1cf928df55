// The sequencer following an outside clock on a real JACK server that the
// test starts itself: MIDI clock from a test client (steps at their sixth
// clock plus the constant latency, a tempo change, Stop silencing at once,
// two clocks at once, a clock that stops in the middle) and the JACK
// transport with a timebase master of the test's own (steps at its tempo,
// stopped and located).
#include <QTest>
#include <algorithm>
#include <jack/jack.h>
#include <jack/transport.h>

#include "core/sequence.h"
#include "core/sysex.h"
#include "midi/jack_services.h"
#include "midi/midi_output.h"
#include "sequencer/playback.h"
#include "sequencer/sequencer_sync.h"
#include "sequencer/step_timer.h"
#include "tests/midi/jack_server.h"
#include "tests/midi/jack_test_case.h"
#include "tests/support/test_program.h"

using namespace kw;
using namespace std::chrono_literals;
using kw::test::JackClockSender;
using kw::test::JackReceiver;
using kw::test::TestProgram;

namespace {

constexpr double Rate = 48000;
constexpr double Period = 64; // frames
#if defined(__SANITIZE_ADDRESS__)
constexpr bool Sanitized = true;
#else
constexpr bool Sanitized = false;
#endif

int outputIndex(MidiServices& midi, const std::string& name) {
    for (int i = 0; i < midi.outputCount(); ++i)
        if (midi.outputName(i) == name)
            return i;
    return -1;
}

int inputIndex(MidiServices& midi, const std::string& name) {
    for (int i = 0; i < midi.inputCount(); ++i)
        if (midi.inputName(i) == name)
            return i;
    return -1;
}

bool isStep(const Bytes& m) {
    // A step's first message: the note of its top row (velocity 0 or more).
    return m.size() == 3 && (m[0] & 0xF0) == 0x90 && m[1] == 72 + 12;
}

bool isAllNotesOff(const Bytes& m) {
    return m.size() == 3 && (m[0] & 0xF0) == 0xB0 && m[1] == 123;
}

// Every note struck is released (velocity 0) or silenced by All Notes Off
// after it.
bool nothingLeftSounding(const std::vector<Bytes>& messages) {
    std::array<bool, 128> on{};
    for (const Bytes& m : messages) {
        if (isAllNotesOff(m))
            on.fill(false);
        else if (m.size() == 3 && (m[0] & 0xF0) == 0x90)
            on[m[1]] = m[2] != 0;
        else if (m.size() == 3 && (m[0] & 0xF0) == 0x80)
            on[m[1]] = false;
    }
    return std::none_of(on.begin(), on.end(), [](bool b) { return b; });
}

// The program with its output on the receiver, its input on the clock, and
// a sequence that strikes one note a step (its step's row).
struct Rig {
    Rig() : midi(test::uniqueClientName("Knobwerk")) {}
    bool setUp(SyncSource source) {
        if (!receiver.open() || !clock.open())
            return false;
        Program& p = t.p;
        p.services.midi = &midi;
        connectMidiOutput(p);
        Build_SysEx_Heads(p);
        p.midiOut.MidiEnabled = true;
        p.midiOut.OutDevice = int16_t(outputIndex(midi, receiver.portName()));
        p.midiSetup.InDevice = int16_t(inputIndex(midi, clock.portName()));
        if (p.midiOut.OutDevice < 0 || p.midiSetup.InDevice < 0 || MIDI_Out_Open(p) != 0)
            return false;
        // One message through, so that the latency is known.
        midi.sendShort(p.midiOut.OutHandle, 0x90 | 1 << 8 | 1 << 16);
        if (!receiver.waitFor(1, 5s))
            return false;
        receiver.clear();
        p.sequence.SequenceData.baseNote = 72;
        for (int step = 0; step < SequenceSteps; ++step)
            p.sequence.SequenceData.cells[step * SequenceRows + (12 - step)] = 100;
        p.sequence.SequenceSaved = false;
        p.settings.Sync = source;
        sync.setWindowOpen(true);
        return source != SyncSource::MidiClockIn || sync.clockInput() != -1;
    }
    double latencyFrames() const { return double(midi.scheduleLatency().count()) * Rate / 1e9; }
    // The frames of each step's first message that came.
    std::vector<uint64_t> stepFrames() const {
        std::vector<uint64_t> frames;
        const auto m = receiver.messages();
        const auto f = receiver.frames();
        for (size_t i = 0; i < m.size(); ++i)
            if (isStep(m[i]))
                frames.push_back(f[i]);
        return frames;
    }
    size_t steps() const { return stepFrames().size(); }

    JackReceiver receiver;
    JackClockSender clock;
    JackMidiServices midi;
    TestProgram t;
    QtStepTimer timer{[] {
    }};
    Playback playback{t.p, timer};
    SequencerSync sync{t.p, playback};
};

std::vector<uint64_t> framesOf(const JackClockSender& clock, uint8_t status) {
    std::vector<uint64_t> frames;
    for (const JackClockSender::Sent& s : clock.sent())
        if (s.status == status)
            frames.push_back(s.frame);
    return frames;
}

// A timebase master of the test's own: bar, beat and tick at a tempo from
// the transport's frame.
struct TimebaseMaster {
    explicit TimebaseMaster(double bpm) : bpm(bpm) {}
    ~TimebaseMaster() {
        if (client)
            jack_client_close(client);
    }
    bool open() {
        client = jack_client_open(test::uniqueClientName("kw-timebase").c_str(), JackNoStartServer,
                                  nullptr);
        return client && jack_set_timebase_callback(client, 0, &TimebaseMaster::fill, this) == 0 &&
               jack_activate(client) == 0;
    }
    static void fill(jack_transport_state_t, jack_nframes_t, jack_position_t* pos, int,
                     void* self) {
        auto* m = static_cast<TimebaseMaster*>(self);
        const double beats = double(pos->frame) / pos->frame_rate * m->bpm / 60.0;
        pos->valid = JackPositionBBT;
        pos->beats_per_bar = 4;
        pos->beat_type = 4;
        pos->ticks_per_beat = 1920;
        pos->beats_per_minute = m->bpm;
        pos->bar = int32_t(beats / 4) + 1;
        pos->beat = int32_t(beats) % 4 + 1;
        pos->tick = int32_t((beats - std::floor(beats)) * 1920);
        pos->bar_start_tick = 0;
    }
    double bpm;
    jack_client_t* client = nullptr;
};

} // namespace

class SyncJackTest : public test::JackTestCase {
    Q_OBJECT
private slots:
    void stepsFollowMidiClockAndItsTempoAndStopSilences() {
        Rig rig;
        QVERIFY2(rig.setUp(SyncSource::MidiClockIn), server.logTail().c_str());
        rig.clock.start(120);
        QTRY_VERIFY_WITH_TIMEOUT(rig.steps() >= 16, 15000);
        QVERIFY2(rig.sync.describe().find("BPM, playing") != std::string::npos,
                 rig.sync.describe().c_str());
        // In the steady clock's time: the dummy driver's clock runs a little
        // off its nominal rate.
        // (a few BPM off on a busy machine; following another tempo is 30 off)
        QVERIFY2(std::abs(rig.sync.clockFollower().beatsPerMinute() - 120) < 10,
                 rig.sync.describe().c_str());
        // 90 BPM from here; a quarter note later it plays and shows 90.
        const size_t changedAt = rig.clock.clocks() + 1;
        rig.clock.setTempo(90);
        QTRY_VERIFY_WITH_TIMEOUT(rig.steps() >= 32, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(std::abs(rig.sync.clockFollower().beatsPerMinute() - 90) < 10,
                                 5000);
        rig.clock.stop();
        QTRY_VERIFY_WITH_TIMEOUT(isAllNotesOff(rig.receiver.messages().back()), 5000);
        QTest::qWait(100);

        const auto clocks = framesOf(rig.clock, 0xF8);
        const auto stops = framesOf(rig.clock, 0xFC);
        const std::vector<uint64_t> steps = rig.stepFrames();
        QCOMPARE(stops.size(), size_t(1));
        QVERIFY(steps.size() >= 32 && clocks.size() >= 6 * (steps.size() - 1) + 1);
        // Each step at its sixth clock plus the latency; after the change the
        // steps are 6 clocks of 90 BPM apart from the first quarter on.
        const double latency = rig.latencyFrames();
        std::vector<double> error;
        for (size_t k = 0; k < steps.size(); ++k)
            error.push_back(double(steps[k]) - double(clocks[6 * k]) - latency);
        std::vector<double> sorted = error;
        std::sort(sorted.begin(), sorted.end());
        const double median = sorted[sorted.size() / 2];
        const size_t within = size_t(std::count_if(error.begin(), error.end(), [](double e) {
            return std::abs(e) <= 0.1e-3 * Rate; // 0.1 ms
        }));
        qInfo("%zu steps: median %.1f frames from the sixth clock plus the latency (%.0f frames); "
              "%zu within 0.1 ms",
              steps.size(), median, latency, within);
        // On a loaded machine the program may see a clock later than its
        // output's latency allows, and the step then goes a cycle or two
        // late; a step timed from the clock before would be 1000 frames off.
        QVERIFY2(std::abs(median) <= 10e-3 * Rate, qPrintable(QString::number(median)));
        // Each interval is six clocks of 90 BPM, within what a late wake-up
        // gives here (a few ms); a step a clock off would be 1333 frames off.
        const size_t firstAfter = (changedAt + 24 + 5) / 6; // a quarter on, on a step
        for (size_t k = firstAfter + 1; k < steps.size() && !Sanitized; ++k) {
            const double interval = double(steps[k] - steps[k - 1]);
            QVERIFY2(std::abs(interval - 8000) <= 10e-3 * Rate,
                     qPrintable(QString::number(interval)));
        }
        // Stop: All Notes Off once the Stop has come, nothing struck after it,
        // nothing left sounding.
        const auto messages = rig.receiver.messages();
        const auto frames = rig.receiver.frames();
        size_t off = messages.size();
        for (size_t i = 0; i < messages.size(); ++i)
            if (isAllNotesOff(messages[i]) && off == messages.size())
                off = i;
        QVERIFY(off < messages.size());
        const double stopToSilence = double(frames[off]) - double(stops[0]);
        qInfo("Stop to All Notes Off: %.0f frames (one period is %.0f)", stopToSilence, Period);
        QVERIFY(stopToSilence >= 0);
        // A busy machine may wake the program late; one period is what an idle one gives.
        QVERIFY2(stopToSilence <= (Sanitized ? 0.5 : 0.05) * Rate,
                 qPrintable(QString::number(stopToSilence)));
        for (size_t i = off + 1; i < messages.size(); ++i)
            QVERIFY(!(messages[i][0] == 0x90 && messages[i][2] != 0));
        QVERIFY(nothingLeftSounding(messages));
        QVERIFY(!rig.t.p.playback.SequencerRunning);
        QVERIFY(rig.sync.describe().find("stopped") != std::string::npos);
    }

    void songPositionAndContinueStartAtTheirStep() {
        Rig rig;
        QVERIFY2(rig.setUp(SyncSource::MidiClockIn), server.logTail().c_str());
        // Far beyond the sequence: step 16381 % 8 = 5, and nothing made up.
        rig.clock.start(120, 16381);
        QTRY_VERIFY_WITH_TIMEOUT(rig.steps() >= 3, 15000);
        rig.clock.stop();
        QTRY_VERIFY_WITH_TIMEOUT(isAllNotesOff(rig.receiver.messages().back()), 5000);
        std::vector<int> struck;
        for (const Bytes& m : rig.receiver.messages())
            if (m.size() == 3 && (m[0] & 0xF0) == 0x90 && m[2] == 100)
                struck.push_back(m[1] - 72);
        QVERIFY(struck.size() >= 3);
        QCOMPARE(struck[0], 5);
        QCOMPARE(struck[1], 6);
        QCOMPARE(struck[2], 7);
        QVERIFY(nothingLeftSounding(rig.receiver.messages()));
    }

    void faultsLeavePlaybackSane() {
        Rig rig;
        QVERIFY2(rig.setUp(SyncSource::MidiClockIn), server.logTail().c_str());
        // A second clock on the same input port, a little out of phase.
        JackClockSender second(test::uniqueClientName("kw-clock-second"));
        QVERIFY(second.open());
        rig.clock.start(120);
        QTRY_VERIFY_WITH_TIMEOUT(rig.steps() >= 4, 15000);
        const std::string input = rig.midi.clientName() + ":MIDI In";
        const int connected =
            jack_connect(second.client(), second.portName().c_str(), input.c_str());
        QVERIFY2(connected == 0,
                 qPrintable(QString::fromStdString(input) + " " + QString::number(connected)));
        second.clockOnly(120);
        // Shown as uneven, unless the second clock's phase fell within the
        // millisecond in which a doubled clock counts once.
        if (!QTest::qWaitFor(
                [&] { return rig.sync.describe().find("uneven") != std::string::npos; }, 10000))
            qInfo("the two clocks fell together: %s", rig.sync.describe().c_str());
        // The clock stops in the middle, without Stop: silenced, and shown.
        second.halt();
        rig.clock.halt();
        QTRY_VERIFY_WITH_TIMEOUT(rig.sync.describe().find("clock stopped") != std::string::npos,
                                 10000);
        QTRY_VERIFY_WITH_TIMEOUT(isAllNotesOff(rig.receiver.messages().back()), 5000);
        QVERIFY(nothingLeftSounding(rig.receiver.messages()));
        // No two steps closer than two clocks of the merged pair could make:
        // no burst.
        const std::vector<uint64_t> steps = rig.stepFrames();
        for (size_t k = 1; k < steps.size(); ++k)
            QVERIFY2(steps[k] - steps[k - 1] >= 2 * 1000 - Period,
                     qPrintable(QString::number(steps[k] - steps[k - 1])));
    }

    void stepsFollowTheJackTransport() {
        Rig rig;
        QVERIFY2(rig.setUp(SyncSource::JackTransport), server.logTail().c_str());
        TimebaseMaster master(150); // a sixteenth is 4800 frames
        QVERIFY(master.open());
        QTRY_VERIFY_WITH_TIMEOUT(rig.sync.describe().find("stopped") != std::string::npos, 5000);
        jack_transport_locate(master.client, 0);
        jack_transport_start(master.client);
        QTRY_VERIFY_WITH_TIMEOUT(rig.steps() >= 10, 15000);
        QVERIFY(rig.sync.describe().find("150 BPM, rolling") != std::string::npos);
        jack_transport_stop(master.client);
        QTRY_VERIFY_WITH_TIMEOUT(isAllNotesOff(rig.receiver.messages().back()), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(rig.sync.describe().find("stopped") != std::string::npos, 5000);
        const std::vector<uint64_t> steps = rig.stepFrames();
        std::vector<double> error;
        for (size_t k = 1; k < steps.size(); ++k)
            error.push_back(double(steps[k] - steps[k - 1]) - 4800);
        std::sort(error.begin(), error.end());
        qInfo("%zu steps on the transport: interval error median %.1f, worst %.1f frames",
              steps.size(), error[error.size() / 2],
              std::max(std::abs(error.front()), std::abs(error.back())));
        if (!Sanitized)
            QVERIFY2(std::abs(error[error.size() / 2]) <= 0.1e-3 * Rate,
                     qPrintable(QString::number(error[error.size() / 2])));
        QVERIFY(nothingLeftSounding(rig.receiver.messages()));
        // Located to the fourth sixteenth and rolling again: step 3 first.
        rig.receiver.clear();
        jack_transport_locate(master.client, 3 * 4800);
        QTest::qWait(100);
        jack_transport_start(master.client);
        QTRY_VERIFY_WITH_TIMEOUT(rig.steps() >= 2, 15000);
        jack_transport_stop(master.client);
        std::vector<int> struck;
        for (const Bytes& m : rig.receiver.messages())
            if (m.size() == 3 && (m[0] & 0xF0) == 0x90 && m[2] == 100)
                struck.push_back(m[1] - 72);
        QVERIFY(!struck.empty());
        QCOMPARE(struck[0], 3);
    }
};

QTEST_MAIN(SyncJackTest)
#include "test_sync_jack.moc"
