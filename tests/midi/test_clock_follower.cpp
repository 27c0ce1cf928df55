// Following an outside clock, with made-up times: MIDI clock (steps every six
// clocks, Start, Continue, Stop, Song Position, tempo, a clock that stops,
// two clocks at once, late clocks) and the JACK transport's readings.
#include <QTest>
#include <vector>

#include "midi/midi_clock_follower.h"
#include "midi/transport_follower.h"

using namespace kw;
using namespace std::chrono_literals;
using Event = MidiClockFollower::Event;
using Clock = std::chrono::steady_clock;

namespace {

const Clock::time_point T0 = Clock::time_point(1000s);

// The interval of one clock at `bpm`.
Clock::duration clockAt(double bpm) {
    return std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(60.0 / bpm / 24.0));
}

struct Recorder {
    std::vector<Event> events;
    MidiClockFollower follower{[this](const Event& e) {
        events.push_back(e);
    }};
    Clock::time_point t = T0;

    // `n` clocks `interval` apart, each handed over as it arrives.
    void clocks(int n, Clock::duration interval) {
        for (int i = 0; i < n; ++i) {
            follower.realtime(0xF8, t, t);
            t += interval;
        }
    }
    void byte(uint8_t status) { follower.realtime(status, t, t); }
    std::vector<Event> of(Event::Kind kind) const {
        std::vector<Event> found;
        for (const Event& e : events)
            if (e.kind == kind)
                found.push_back(e);
        return found;
    }
};

} // namespace

class ClockFollowerTest : public QObject {
    Q_OBJECT
private slots:
    void aStepEverySixClocksAtTheSixthClocksTime() {
        Recorder r;
        r.clocks(5, clockAt(120)); // before Start: no steps
        QVERIFY(r.events.empty());
        r.byte(0xFA);
        const Clock::time_point first = r.t;
        r.clocks(13, clockAt(120));
        const std::vector<Event> steps = r.of(Event::Step);
        QCOMPARE(int(steps.size()), 3);
        for (int k = 0; k < 3; ++k) {
            QCOMPARE(steps[k].position, int64_t(k));
            QVERIFY(steps[k].at == first + 6 * k * clockAt(120));
            QVERIFY(!steps[k].late);
        }
        QCOMPARE(int(r.of(Event::Tick).size()), 10);
        QCOMPARE(r.events.front().kind, Event::Start);
        QCOMPARE(r.follower.state(), MidiClockFollower::State::Playing);
        r.byte(0xFC);
        QCOMPARE(r.events.back().kind, Event::Stop);
        r.clocks(12, clockAt(120)); // stopped: clocks keep the tempo, play nothing
        QCOMPARE(int(r.of(Event::Step).size()), 3);
        QVERIFY(r.follower.describe().find("stopped") != std::string::npos);
    }

    void tempoIsTheLastQuarterNotes_data() {
        QTest::addColumn<double>("bpm");
        QTest::newRow("120") << 120.0;
        QTest::newRow("90") << 90.0;
        QTest::newRow("300") << 300.0;
        QTest::newRow("1") << 1.0;
    }
    void tempoIsTheLastQuarterNotes() {
        QFETCH(double, bpm);
        Recorder r;
        r.byte(0xFA);
        r.clocks(30, clockAt(bpm));
        QVERIFY(std::abs(r.follower.beatsPerMinute() - bpm) < bpm * 1e-6);
        // Every sixth clock a step, whatever the tempo: no step more or less.
        QCOMPARE(int(r.of(Event::Step).size()), 5);
        QCOMPARE(r.follower.state(), MidiClockFollower::State::Playing);
    }

    void aTempoChangeIsFollowedWithinOneQuarterNote() {
        Recorder r;
        r.byte(0xFA);
        r.clocks(48, clockAt(120));
        const Clock::time_point change = r.t - clockAt(120);
        r.clocks(25, clockAt(90)); // 24 intervals at the new tempo
        QVERIFY(std::abs(r.follower.beatsPerMinute() - 90.0) < 1e-3);
        // The steps after the change are 6 new clocks apart at once.
        std::vector<Event> steps = r.of(Event::Step);
        std::vector<Clock::time_point> after;
        for (const Event& e : steps)
            if (e.at > change)
                after.push_back(e.at);
        QVERIFY(after.size() >= 3);
        for (size_t i = 1; i < after.size(); ++i)
            QVERIFY(after[i] - after[i - 1] == 6 * clockAt(90));
    }

    void songPositionSetsTheStepWithoutCatchingUp_data() {
        QTest::addColumn<int>("lsb");
        QTest::addColumn<int>("msb");
        QTest::addColumn<int>("sixteenths");
        QTest::newRow("start") << 0 << 0 << 0;
        QTest::newRow("five") << 5 << 0 << 5;
        QTest::newRow("one bar on") << 16 << 0 << 16;
        QTest::newRow("far beyond the sequence") << 0x7F << 0x7F << 16383;
    }
    void songPositionSetsTheStepWithoutCatchingUp() {
        QFETCH(int, lsb);
        QFETCH(int, msb);
        QFETCH(int, sixteenths);
        Recorder r;
        r.follower.message(Bytes{0xF2, uint8_t(lsb), uint8_t(msb)}, r.t);
        QCOMPARE(r.events.size(), size_t(1));
        QCOMPARE(r.events[0].kind, Event::Position);
        QCOMPARE(r.events[0].position, int64_t(sixteenths));
        r.byte(0xFB);
        r.clocks(7, clockAt(120));
        const std::vector<Event> steps = r.of(Event::Step);
        QCOMPARE(int(steps.size()), 2); // one step a six clocks, nothing made up
        QCOMPARE(steps[0].position, int64_t(sixteenths));
        QCOMPARE(steps[1].position, int64_t(sixteenths) + 1);
        // The step in the sequence, in each direction.
        QCOMPARE(int(stepAtPosition(sixteenths, DirectionMode::Forward).step), sixteenths % 8);
        QCOMPARE(int(stepAtPosition(sixteenths, DirectionMode::Backward).step), 7 - sixteenths % 8);
    }

    void directionsPlaceThePosition() {
        // To and fro: 0..7, 6..1, 0 again; going backwards from 7 on.
        const int expected[] = {0, 1, 2, 3, 4, 5, 6, 7, 6, 5, 4, 3, 2, 1, 0, 1};
        for (int k = 0; k < 16; ++k) {
            const StepAtPosition at = stepAtPosition(k, DirectionMode::PingPong);
            QCOMPARE(int(at.step), expected[k]);
            QCOMPARE(int(at.direction), (k % 14) >= 7 ? 1 : 0);
        }
        QCOMPARE(int(stepAtPosition(3, DirectionMode::Backward).direction), 1);
        QCOMPARE(int(stepAtPosition(9, DirectionMode::RandomStep).step), 1);
    }

    void clocksHandedOverLateMoveOnWithoutSounding() {
        Recorder r;
        r.byte(0xFA);
        // A stall: 12 clocks arrive at their times, all handed over at once.
        const Clock::time_point handed = r.t + 12 * clockAt(120);
        for (int i = 0; i < 12; ++i) {
            r.follower.realtime(0xF8, r.t, handed);
            r.t += clockAt(120);
        }
        std::vector<Event> steps = r.of(Event::Step);
        QCOMPARE(int(steps.size()), 2);
        QVERIFY(steps[0].late);    // 250 ms late
        QVERIFY(steps[1].late);    // 125 ms late
        r.clocks(6, clockAt(120)); // on time again
        steps = r.of(Event::Step);
        QCOMPARE(int(steps.size()), 3);
        QVERIFY(!steps[2].late);
    }

    void aClockThatStopsIsNoticed_data() {
        QTest::addColumn<double>("bpm");
        QTest::addColumn<int>("quietMs"); // not yet lost
        QTest::addColumn<int>("lostMs");  // lost by then
        QTest::newRow("120 BPM") << 120.0 << 150 << 250;
        QTest::newRow("300 BPM") << 300.0 << 150 << 250;
        QTest::newRow("1 BPM") << 1.0 << 9000 << 10100;
    }
    void aClockThatStopsIsNoticed() {
        QFETCH(double, bpm);
        QFETCH(int, quietMs);
        QFETCH(int, lostMs);
        Recorder r;
        r.byte(0xFA);
        r.clocks(8, clockAt(bpm));
        const Clock::time_point last = r.t - clockAt(bpm);
        r.follower.check(last + std::chrono::milliseconds(quietMs));
        QVERIFY(r.of(Event::Lost).empty());
        r.follower.check(last + std::chrono::milliseconds(lostMs));
        r.follower.check(last + std::chrono::milliseconds(lostMs) + 1s);
        QCOMPARE(int(r.of(Event::Lost).size()), 1); // told once
        QCOMPARE(r.follower.state(), MidiClockFollower::State::Lost);
        QVERIFY(r.follower.describe().find("clock stopped") != std::string::npos);
        // Back: on from where it was, one step per six clocks.
        const int64_t before = r.follower.clocks();
        r.t = last + std::chrono::milliseconds(lostMs) + 2s;
        r.clocks(6, clockAt(bpm));
        QCOMPARE(r.follower.state(), MidiClockFollower::State::Playing);
        QCOMPARE(r.follower.clocks(), before + 6);
        QCOMPARE(int(r.of(Event::Step).size()), 3); // clocks 0, 6 and the one at 12
    }

    void twoClocksOnOnePortShowAsUneven() {
        Recorder r;
        r.byte(0xFA);
        // Two senders at 120 BPM, 7 ms apart, merged.
        for (int i = 0; i < 24; ++i) {
            r.follower.realtime(0xF8, r.t, r.t);
            r.follower.realtime(0xF8, r.t + 7ms, r.t + 7ms);
            r.t += clockAt(120);
        }
        QVERIFY(r.follower.uneven());
        QVERIFY(r.follower.describe().find("uneven") != std::string::npos);
        // Steps still come one per six clocks, each at a clock's own time:
        // no burst.
        const std::vector<Event> steps = r.of(Event::Step);
        QCOMPARE(int(steps.size()), 8);
        for (size_t i = 1; i < steps.size(); ++i)
            QVERIFY(steps[i].at - steps[i - 1].at >= 60ms);

        // The same clock through two routes (a hair apart) counts once.
        Recorder twice;
        twice.byte(0xFA);
        for (int i = 0; i < 24; ++i) {
            twice.follower.realtime(0xF8, twice.t, twice.t);
            twice.follower.realtime(0xF8, twice.t + 100us, twice.t + 100us);
            twice.t += clockAt(120);
        }
        QVERIFY(!twice.follower.uneven());
        QCOMPARE(twice.follower.doubles(), uint64_t(24));
        QCOMPARE(int(twice.of(Event::Step).size()), 4);
        QVERIFY(std::abs(twice.follower.beatsPerMinute() - 120.0) < 1e-3);
    }

    void startHereFollowsFromTheNextStep() {
        Recorder r;
        r.clocks(3, clockAt(120));
        r.follower.startHere();
        r.clocks(7, clockAt(120));
        QCOMPARE(int(r.of(Event::Step).size()), 2);
        r.follower.stopHere();
        r.clocks(12, clockAt(120));
        QCOMPARE(int(r.of(Event::Step).size()), 2);
    }

    // ------------------------------------------------------------ transport

    void transportStepsAtTheirTimesFromTheBeat_data() {
        QTest::addColumn<bool>("beats");
        QTest::addColumn<double>("bpm");
        QTest::newRow("timebase master at 120") << true << 120.0;
        QTest::newRow("timebase master at 300") << true << 300.0;
        QTest::newRow("no master: the sequence's tempo") << false << 120.0;
    }
    void transportStepsAtTheirTimesFromTheBeat() {
        QFETCH(bool, beats);
        QFETCH(double, bpm);
        std::vector<Event> events;
        TransportFollower follower([&](const Event& e) { events.push_back(e); });
        TransportState s;
        s.known = true;
        s.rolling = true;
        s.frameRate = 48000;
        s.frame = 0;
        s.atNs =
            std::chrono::duration_cast<std::chrono::nanoseconds>(T0.time_since_epoch()).count();
        s.hasBeats = beats;
        s.beat = 0;
        s.beatsPerMinute = bpm;
        const int stepMs = 125; // 120 BPM in sixteenths
        const auto stepTime = beats ? std::chrono::duration_cast<Clock::duration>(
                                          std::chrono::duration<double>(15.0 / bpm))
                                    : Clock::duration(125ms);
        // Polled every 3 ms over a second, 10 ms ahead.
        for (auto now = T0; now < T0 + 1s; now += 3ms)
            follower.follow(s, now, now + 10ms, stepMs);
        QCOMPARE(events.front().kind, Event::Continue);
        std::vector<Event> steps;
        for (const Event& e : events)
            if (e.kind == Event::Step)
                steps.push_back(e);
        QVERIFY(steps.size() >= 8);
        for (size_t k = 0; k < steps.size(); ++k) {
            QCOMPARE(steps[k].position, int64_t(k));
            const auto error = steps[k].at - (T0 + int64_t(k) * stepTime);
            QVERIFY2(std::abs(error.count()) < 1000, "a step's time is off by a microsecond");
        }
        // Stopped: Stop once, then nothing.
        s.rolling = false;
        follower.follow(s, T0 + 1s, T0 + 1s + 10ms, stepMs);
        follower.follow(s, T0 + 1s + 3ms, T0 + 1s + 13ms, stepMs);
        int stops = 0;
        for (const Event& e : events)
            stops += e.kind == Event::Stop;
        QCOMPARE(stops, 1);
        QVERIFY(follower.describe().find("stopped") != std::string::npos);
    }

    void transportLocateJumpsWithoutCatchingUp() {
        std::vector<Event> events;
        TransportFollower follower([&](const Event& e) { events.push_back(e); });
        TransportState s;
        s.known = true;
        s.rolling = true;
        s.frameRate = 48000;
        s.hasBeats = true;
        s.beatsPerMinute = 120;
        s.atNs =
            std::chrono::duration_cast<std::chrono::nanoseconds>(T0.time_since_epoch()).count();
        follower.follow(s, T0, T0 + 10ms, 125);
        // Located 100 bars on while rolling (and a second unseen).
        s.beat = 400;
        s.atNs += 1000000000;
        events.clear();
        follower.follow(s, T0 + 1s, T0 + 1s + 10ms, 125);
        QCOMPARE(events.front().kind, Event::Position);
        QCOMPARE(events.front().position, int64_t(1600));
        int steps = 0;
        for (const Event& e : events)
            steps += e.kind == Event::Step;
        QVERIFY(steps <= 1);
        // Stopped at the fourth sixteenth, then seen rolling half a clock on
        // (a late reading): the first step is still the fourth.
        s.rolling = false;
        s.beat = 0.75;
        follower.follow(s, T0 + 1500ms, T0 + 1510ms, 125);
        s.rolling = true;
        s.beat = 0.75 + 0.5 / 24;
        events.clear();
        follower.follow(s, T0 + 1600ms, T0 + 1610ms, 125);
        QCOMPARE(events.front().kind, Event::Continue);
        QCOMPARE(events.front().position, int64_t(3));
        // Not known (no server): nothing, and it says so.
        TransportState none;
        follower.follow(none, T0 + 2s, T0 + 2s, 125);
        QVERIFY(!follower.known());
    }
};

QTEST_GUILESS_MAIN(ClockFollowerTest)
#include "test_clock_follower.moc"
