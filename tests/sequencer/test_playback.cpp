// Playback without any window: the step interval, the tick in every
// direction mode, the starts and stops with what they send and show, and the
// editor's keyboard picture, against the fake device layer.
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "core/program.h"
#include "core/sequence.h"
#include "midi/midi_clock_follower.h"
#include "sequencer/playback.h"
#include "sequencer/step_timer.h"
#include "tests/support/test_program.h"

using namespace kw;
using namespace kw::test;

// Every allocation of this test executable is counted while `counting` is on.
namespace {
// Both are atomic because the replaced operators serve every thread of the process. Their initial
// values are constants, so allocations made during static initialisation already find them set.
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
} // namespace

namespace {
void* counted(std::size_t n) noexcept {
    // Relaxed order is enough: the two values guard no other data, and the test that reads the
    // count switches counting on and off itself.
    if (counting.load(std::memory_order_relaxed))
        allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which the throwing forms would take for exhausted memory. Asking
    // for one byte keeps a request for zero bytes a success with a pointer of its own.
    return std::malloc(n ? n : 1);
}
} // namespace

// Every plain form, so that whatever allocates here frees with its partner.
void* operator new(std::size_t n) {
    if (void* p = counted(n))
        return p;
    // The throwing forms must not return null, so a failed malloc becomes bad_alloc here. An
    // installed new-handler is not called.
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
    if (void* p = counted(n))
        return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    // The nothrow forms report failure by returning null, so the result is passed on unchecked.
    return counted(n);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    return counted(n);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    // The sized forms can ignore the size, because free finds the block from its pointer alone.
    // They are replaced too so that no block from malloc reaches a library's own delete.
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}

// QTest keeps table values as meta types, so a type used in addColumn and QFETCH has to be known
// to Qt. The macro specializes a Qt template and therefore stands outside the unnamed namespace.
Q_DECLARE_METATYPE(kw::DirectionMode)
Q_DECLARE_METATYPE(std::vector<int>)

namespace {

// Never ticks by itself. It only records what playback asks of its timer, while the tests call
// Seq_Tmr_Timer and Seq_Clock_Tick directly, so steps come in a fixed order and without waiting.
struct FakeTimer : StepTimer {
    int interval = 0;
    bool on = false;
    int starts = 0;
    int divisions = 1;
    void setInterval(int ms) override { interval = ms; }
    void setDivisions(int n) override { divisions = n; }
    void enable() override {
        // Only a change from off to on counts as a start. Enabling a running timer leaves starts
        // alone, so a restart while playing can be told from a stop followed by a start.
        if (!on) {
            on = true;
            ++starts;
        }
    }
    void disable() override { on = false; }
    bool enabled() const override { return on; }
};

const char* lookName(Look l) {
    return l == Look::Pressed ? "pressed" : "raised";
}

// Records what playback shows: the lit indicators and every button look.
struct RecordingView : PlaybackView {
    // Holds the current state of each indicator, not its history: a step that is lit and then
    // darkened again leaves no trace here, only in indicatorCalls.
    std::array<bool, 8> lit{};
    int indicatorCalls = 0;
    std::vector<std::string> looks;
    void showIndicator(int step, bool on) override {
        // A failed QVERIFY returns from this function only, not from the test. That is enough to
        // mark the test as failed and to keep a bad step from writing outside the array.
        QVERIFY(step >= 0 && step < 8);
        lit[step] = on;
        ++indicatorCalls;
    }
    void showWindowStart(Look l) override {
        looks.push_back(std::string("window start ") + lookName(l));
    }
    void showEditorStart(Look l) override {
        looks.push_back(std::string("editor start ") + lookName(l));
    }
    void showEditorStop(Look l) override {
        looks.push_back(std::string("editor stop ") + lookName(l));
    }
    void showKeysPic(Look l) override { looks.push_back(std::string("keys ") + lookName(l)); }
    // Gives the lit step, -1 when all are dark and -2 when several are lit. One comparison with
    // the expected step thus also proves that the step before it was darkened.
    int litStep() const {
        int found = -1;
        for (int k = 0; k < 8; ++k)
            if (lit[k]) {
                if (found != -1)
                    return -2; // more than one
                found = k;
            }
        return found;
    }
};

// A device layer that only counts short messages: it allocates nothing.
struct CountingMidi : FakeMidiServices {
    long shortSends = 0;
    uint32_t last = 0;
    // Zero reports success; a non-zero result would bring up an error box and switch MIDI off, as
    // the test of a failing send shows. Replacing the inherited function keeps the fake's
    // recording out of the allocation count.
    int sendShort(intptr_t, uint32_t packed) override {
        ++shortSends;
        last = packed;
        return 0;
    }
};

// A test program, a fake timer, a recording view and the playback under test, wired together. The
// playback is declared last because members are built in this order and destroyed in reverse: what
// it works on exists before it and outlives it.
struct Rig {
    Rig() : playback(t.p, timer) {
        playback.setView(&view);
        // The editor's start returns false for a sequence that is neither loaded nor marked
        // unsaved. Without this line the tests that begin with ED_Seq_Start_Click would never get
        // a running sequence.
        t.p.sequence.SequenceSaved = false; // something to play
    }
    // Gives the messages in the order they were sent since the fake was last cleared, as hex text.
    // A message of one byte is shown with its padding, so a MIDI Start reads FA 00 00.
    std::vector<std::string> sent() {
        std::vector<std::string> out;
        for (const Bytes& b : t.midi.sentMessages())
            out.push_back(hexDump(b));
        return out;
    }
    // Plays `ticks` steps and gives the step each one played.
    std::vector<int> play(int ticks) {
        std::vector<int> steps;
        for (int i = 0; i < ticks; ++i) {
            // The step is read from PreviousStep after the tick, since by then CurrentStep has
            // already moved on: a backward tick that plays step 0 leaves PreviousStep at 0 and
            // CurrentStep at -1.
            playback.Seq_Tmr_Timer();
            steps.push_back(t.p.playback.PreviousStep);
        }
        return steps;
    }
    TestProgram t;
    FakeTimer timer;
    RecordingView view;
    Playback playback;
};

} // namespace

// Each private slot is a test, and one ending in _data fills the table for the test of the same
// name, which then runs once for each row. Tests built on Rig drive playback by hand. Those built
// on QtStepTimer wait in real time, so their limits leave some milliseconds for a thread that
// wakes late.
class PlaybackTest : public QObject {
    Q_OBJECT
private slots:
    void stepIntervalFromTempo_data() {
        QTest::addColumn<int>("tempo");
        QTest::addColumn<int>("interval");
        // The interval is 7500 divided by the tempo, rounded to whole milliseconds with halves
        // going to the even number. 7500 / 8 = 937.5 gives 938 and 7500 / 40 = 187.5 gives 188,
        // but 7500 / 24 = 312.5 gives 312 and 7500 / 120 = 62.5 gives 62.
        const int rows[][2] = {{1, 7500}, {8, 938},  {24, 312}, {30, 250},
                               {40, 188}, {60, 125}, {119, 63}, {120, 62}};
        for (auto [tempo, ms] : rows)
            QTest::addRow("tempo %d", tempo) << tempo << ms;
    }
    void stepIntervalFromTempo() {
        QFETCH(int, tempo);
        QFETCH(int, interval);
        Rig r;
        // The flag is set directly, without a start, since the only question is whether the tempo
        // change leaves it alone.
        r.timer.on = true;
        Set_Step_Interval(r.t.p, tempo);
        QCOMPARE(r.timer.interval, interval);
        // The program's record and the timer have to agree, so both are compared with the same
        // expected value.
        QCOMPARE(r.t.p.playback.StepInterval, interval);
        QVERIFY(r.timer.on); // a new tempo does not stop playback
    }

    void theStepTimerKeepsItsGridAndStops() {
        std::vector<double> ticks; // ms after the start
        QElapsedTimer clock;
        // The callback notes the time of each tick. The waits below run the event loop while they
        // wait, so ticks can arrive during them.
        QtStepTimer timer([&] { ticks.push_back(clock.nsecsElapsed() / 1e6); });
        timer.setInterval(20);
        QVERIFY(!timer.enabled());
        clock.start();
        timer.enable();
        // 50 ms lies between the second step, due at 40 ms, and the third, due at 60 ms. If
        // enabling again restarted the timer, the third step would move to 70 ms.
        QTest::qWait(50);
        timer.enable(); // already running: keeps its phase
        QTRY_VERIFY_WITH_TIMEOUT(ticks.size() >= 10, 2000);
        timer.disable();
        const size_t stopped = ticks.size();
        QVERIFY(!timer.enabled());
        // Each tick is due 20 ms after the one before: never early, and late
        // only by the time the thread took to wake.
        for (size_t k = 0; k < stopped; ++k)
            QVERIFY2(ticks[k] >= 20.0 * double(k + 1) - 0.5,
                     qPrintable(QString("tick %1 at %2 ms").arg(k).arg(ticks[k])));
        // The tenth step is due at 200 ms. The other 100 ms are room for late wake-ups on a busy
        // machine.
        QVERIFY2(ticks[9] < 300, qPrintable(QString::number(ticks[9])));
        // Three whole intervals, long enough for a timer that was still running to add a tick.
        QTest::qWait(60);
        QCOMPARE(ticks.size(), stopped);
        // Enabled again, the first step is one interval away.
        ticks.clear();
        timer.enable();
        // The interval changes after the start but before any tick, so the first step moves from
        // 20 to 30 ms after the start. The clock restarts a moment later than the timer did and
        // reads slightly less than 30, which is why 29 is accepted below.
        timer.setInterval(30);
        clock.restart();
        QTRY_VERIFY_WITH_TIMEOUT(!ticks.empty(), 2000);
        timer.disable();
        const double first = ticks[0];
        QVERIFY2(first >= 29, qPrintable(QString::number(first)));
    }

    void stepDueTimesStayOnTheStartsGrid() {
        // A tick that takes longer than two steps: the missed steps are
        // skipped, and every due time (what the step's notes are timed for)
        // is the start plus a whole number of steps, exact to the nanosecond.
        using SteadyClock = std::chrono::steady_clock;
        std::vector<SteadyClock::time_point> dues;
        // The callback asks the timer for its due time, but the lambda is written before the timer
        // exists. The pointer is filled in right after construction, well before enable can bring
        // the first call.
        QtStepTimer* self = nullptr;
        QtStepTimer timer([&] {
            dues.push_back(self->due());
            // The third step is due at 30 ms and holds the thread until at least 55 ms, past the
            // due times at 40 and 50 ms. The loop spins instead of waiting with qWait, so the
            // event loop cannot run meanwhile.
            if (dues.size() == 3) {
                const auto until = SteadyClock::now() + std::chrono::milliseconds(25);
                while (SteadyClock::now() < until) {
                }
            }
        });
        self = &timer;
        timer.setInterval(10);
        const auto before = SteadyClock::now();
        timer.enable();
        const auto after = SteadyClock::now();
        QTRY_VERIFY_WITH_TIMEOUT(dues.size() >= 8, 2000);
        timer.disable();
        const auto step = std::chrono::milliseconds(10);
        // The timer's own start time is not visible here, so it is worked back from the first due
        // time. It must lie between the clock readings taken just before and just after enable.
        const auto origin = dues[0] - step;
        QVERIFY(origin >= before && origin <= after);
        int64_t last = 0;
        bool skipped = false;
        for (const auto& due : dues) {
            // The division drops any remainder, so multiplying back exposes a due time off the
            // grid: 60 ms gives 6 and 60 ms again, while 60.5 ms would also give 6 and fail the
            // comparison.
            const int64_t n = (due - origin) / step;
            QCOMPARE(due - origin, step * n);
            // Step numbers must rise strictly, so no step is played twice or out of order. A rise
            // of more than one is a skipped step, and the blocked third tick has to cause at least
            // one.
            QVERIFY(n > last);
            skipped = skipped || n > last + 1;
            last = n;
        }
        QVERIFY(skipped);
    }

    void aTempoDragSpeedsThePlayUpSmoothly() {
        // Tempo 30 to 111 dragged over 0.6 s: 250 ms steps becoming 68 ms,
        // the interval changed every 8 ms while the steps keep coming.
        std::vector<double> ticks;
        QElapsedTimer clock;
        QtStepTimer timer([&] { ticks.push_back(clock.nsecsElapsed() / 1e6); });
        timer.setInterval(250);
        clock.start();
        timer.enable();
        QTRY_VERIFY_WITH_TIMEOUT(ticks.size() == 1, 2000);
        std::vector<std::pair<double, int>> changes; // when, to what
        QTimer drag;
        drag.setTimerType(Qt::PreciseTimer);
        QObject::connect(&drag, &QTimer::timeout, [&] {
            const double at = clock.nsecsElapsed() / 1e6;
            // Falls in a straight line from the first tick on and stops at 68. After 300 ms it is
            // 250 - 91 = 159, and after 600 ms it is 250 - 182 = 68, where the drag ends. The max
            // holds it there if a timeout comes late.
            const int interval = std::max(68, 250 - int((at - ticks[0]) * 182 / 600));
            // A timeout that gives the same whole number of milliseconds is passed over, so the
            // list holds real changes only, in the order of their times.
            if (changes.empty() || changes.back().second != interval) {
                timer.setInterval(interval);
                changes.emplace_back(at, interval);
            }
            if (interval == 68)
                drag.stop();
        });
        drag.start(8);
        QTRY_VERIFY_WITH_TIMEOUT(!drag.isActive(), 3000);
        // At 68 ms a step this leaves time for about four more steps, so the last two ticks both
        // fall after the end of the drag.
        QTest::qWait(300);
        timer.disable();
        // What was due when: one interval (the one in force) after a step.
        auto intervalAt = [&](double t) {
            int in = 250;
            for (const auto& c : changes)
                if (c.first <= t)
                    in = c.second;
            return in;
        };
        for (size_t k = 1; k < ticks.size(); ++k) {
            const double gap = ticks[k] - ticks[k - 1];
            // No gap may exceed the slowest interval of the whole drag plus 30 ms for waking. A
            // timer that began its wait anew at every change, about every 8 ms, would not tick
            // until the drag was over and would fail here.
            QVERIFY2(gap <= 250 + 30,
                     qPrintable(QString("gap of %1 ms before step %2").arg(gap).arg(k)));
            // Never later than the interval in force when it came due.
            QVERIFY2(gap <= intervalAt(ticks[k]) + 30 || gap <= intervalAt(ticks[k - 1]) + 30,
                     qPrintable(QString("step %1 after %2 ms").arg(k).arg(gap)));
        }
        // Steps kept coming through the drag: at least the 600 ms of it
        // with intervals of 250 down to 68 ms give four.
        QVERIFY2(ticks.size() >= 6, qPrintable(QString::number(ticks.size())));
        // After the drag the steps come every 68 ms.
        const double lastGap = ticks.back() - ticks[ticks.size() - 2];
        // The lower limit is far below 68 because due times keep to their grid: a step that wakes
        // 30 ms late leaves only 38 ms to the next one.
        QVERIFY2(lastGap > 30 && lastGap <= 68 + 30, qPrintable(QString::number(lastGap)));
    }

    void aNewIntervalCountsFromTheLastStep_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("changeAfter"); // ms after the last step
        QTest::addColumn<int>("expected");    // ms from the last step to the next
        QTest::addColumn<bool>("atOnce");     // due already when the interval changes
        // Times count from the last step. Going from 100 to 300 ms after 50 ms moves the next step
        // to 300. Going from 300 to 150 after 50 ms brings it forward to 150. Going from 300 to 60
        // after 120 ms finds the new due time already past, so the step comes at the change, at
        // 120.
        QTest::newRow("slower") << 100 << 300 << 50 << 300 << false;
        QTest::newRow("faster, still ahead") << 300 << 150 << 50 << 150 << false;
        QTest::newRow("faster, already due") << 300 << 60 << 120 << 120 << true;
    }
    void aNewIntervalCountsFromTheLastStep() {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(int, changeAfter);
        QFETCH(int, expected);
        QFETCH(bool, atOnce);
        std::vector<double> ticks;
        QElapsedTimer clock;
        QtStepTimer timer([&] { ticks.push_back(clock.nsecsElapsed() / 1e6); });
        timer.setInterval(from);
        clock.start();
        timer.enable();
        QTRY_VERIFY_WITH_TIMEOUT(ticks.size() == 1, 2000);
        // Some time has passed since the first tick by the time the wait above notices it, so that
        // part is taken off the delay. The max turns a moment already gone into a delay of zero,
        // since a negative one would not be valid.
        QTimer::singleShot(std::max(0, int(ticks[0] + changeAfter - clock.nsecsElapsed() / 1e6)),
                           Qt::PreciseTimer, [&] { timer.setInterval(to); });
        QTRY_VERIFY_WITH_TIMEOUT(ticks.size() == 2, 2000);
        timer.disable();
        // The step is due one new interval after the last step was due (the
        // first, one interval after the start), or at the change itself.
        const double due = atOnce ? ticks[0] + expected : double(from + expected);
        // A step still ahead is measured on the nominal grid, for example 100 + 300 = 400 ms after
        // the start. A step due at once is measured from when the first tick really came, because
        // the change was scheduled from there.
        QVERIFY2(ticks[1] >= due - 1 && ticks[1] <= due + 30,
                 qPrintable(QString("at %1 ms, due at %2 ms").arg(ticks[1]).arg(due)));
    }

    void sentClockStartsWithTheFirstStepAndStopsWithPlayback_data() {
        QTest::addColumn<QString>("stop");  // how playback ends
        QTest::addColumn<bool>("notesOff"); // All Notes Off follows the Stop
        QTest::newRow("window stop") << "window" << true;
        QTest::newRow("editor stop") << "editor" << true;
        // Unchecking the box ends only the sent clock: the Stop goes out, with no All Notes Off
        // after it.
        QTest::newRow("box unchecked") << "uncheck" << false;
        QTest::newRow("close output") << "close" << true;
    }
    void sentClockStartsWithTheFirstStepAndStopsWithPlayback() {
        QFETCH(QString, stop);
        QFETCH(bool, notesOff);
        Rig r;
        // The low half of a status byte is the channel less one, so channel 10 gives 99 for its
        // notes and B9 for its All Notes Off. Tests that leave the channel alone see B0.
        r.t.p.settings.Channel = 10;
        r.t.p.midiOut.MidiEnabled = true;
        r.t.p.settings.SendMidiClock = true;
        QVERIFY(r.playback.ED_Seq_Start_Click());
        // With the clock sent, the timer divides each step into six: five calls of Seq_Clock_Tick
        // between steps, and the sixth clock together with the next step.
        QCOMPARE(r.timer.divisions, 6);
        r.t.midi.clear();
        // Between steps before the first one nothing goes out.
        r.playback.Seq_Clock_Tick();
        QVERIFY(r.sent().empty());
        // Start, then the step's clock, then its 13 notes.
        r.play(1);
        std::vector<std::string> sent = r.sent();
        QCOMPARE(sent.size(), size_t(2 + SequenceRows));
        QCOMPARE(sent[0], std::string("FA 00 00"));
        QCOMPARE(sent[1], std::string("F8 00 00"));
        QCOMPARE(sent[2].substr(0, 2), std::string("99"));
        // Five clocks between steps, the sixth with the next step: no Start again.
        r.t.midi.clear();
        for (int i = 0; i < 5; ++i)
            r.playback.Seq_Clock_Tick();
        r.play(1);
        sent = r.sent();
        QCOMPARE(sent.size(), size_t(6 + SequenceRows));
        for (int i = 0; i < 6; ++i)
            QCOMPARE(sent[i], std::string("F8 00 00"));
        r.t.midi.clear();
        if (stop == "window")
            r.playback.Seq_Stop_Click();
        else if (stop == "editor")
            r.playback.ED_Seq_Stop_Click();
        else if (stop == "uncheck")
            r.playback.Seq_Send_Clock_Click(false);
        else
            r.playback.stopForCloseOutput();
        // Stop first, once, then the stop's All Notes Off (as without clock).
        sent = r.sent();
        QVERIFY(!sent.empty());
        QCOMPARE(sent[0], std::string("FC 00 00"));
        // A stop may pass through several stop routines; the window's sends All Notes Off three
        // times in stops_data. The MIDI Stop must still go out only once, and no clock may slip in
        // beside it.
        QCOMPARE(std::count(sent.begin(), sent.end(), std::string("FC 00 00")), 1L);
        QCOMPARE(std::count(sent.begin(), sent.end(), std::string("F8 00 00")), 0L);
        // B9 7B 00 is controller 123, All Notes Off, on channel 10. The size is tested first
        // because after unchecking the box the list holds the Stop alone and has no second entry.
        QCOMPARE(sent.size() > 1 && sent[1] == "B9 7B 00", notesOff);
        // No clock after the stop.
        r.t.midi.clear();
        r.playback.Seq_Clock_Tick();
        QVERIFY(r.sent().empty());
        // Unchecking clears the setting itself. The other three ways end the play but leave the
        // setting on.
        QCOMPARE(r.t.p.settings.SendMidiClock, stop != "uncheck");
    }

    void followingAClockItsEventsStartStepAndStop_data() {
        QTest::addColumn<bool>("sendClock");
        QTest::newRow("notes only") << false;
        QTest::newRow("clock sent on") << true;
    }
    void followingAClockItsEventsStartStepAndStop() {
        QFETCH(bool, sendClock);
        using Event = MidiClockFollower::Event;
        // Stands in for the outside clock and counts how often playback asks it to start or stop.
        // It is declared before the Rig and so outlives the playback that is given its address.
        struct Outside : ExternalClock {
            int starts = 0, stops = 0;
            void startHere() override { ++starts; }
            void stopHere() override { ++stops; }
        } outside;
        Rig r;
        r.t.p.settings.Channel = 10;
        r.t.p.settings.SendMidiClock = sendClock;
        r.t.p.windows.SequencerOpen = true;
        r.playback.setExternalClock(&outside);
        const auto t0 = std::chrono::steady_clock::now();
        // Every event carries the same time, because this test looks at steps and messages and not
        // at when they are due. Position is counted in steps.
        auto event = [&](Event::Kind kind, int64_t position, bool late = false) {
            r.playback.Seq_Sync_Event(Event{kind, position, t0, late});
        };
        // The editor's start arms: the outside clock times the steps.
        QVERIFY(r.playback.ED_Seq_Start_Click());
        QCOMPARE(outside.starts, 1);
        QVERIFY(!r.timer.on);
        QCOMPARE(r.timer.starts, 0);
        r.playback.ED_Seq_Stop_Click();
        // At least once, not exactly once: this test does not fix how many of the routines behind
        // the editor's stop reach the outside clock.
        QVERIFY(outside.stops >= 1);
        r.t.midi.clear();
        // Start: nothing until the first step; a clock before it goes nowhere.
        event(Event::Start, 0);
        QVERIFY(r.t.p.playback.SequencerRunning);
        event(Event::Tick, 0);
        QVERIFY(r.sent().empty());
        event(Event::Step, 0);
        std::vector<std::string> sent = r.sent();
        // The 13 notes of the step, with Start and one clock before them when the clock is sent
        // on. The Start was held back from the Start event until this first step.
        QCOMPARE(sent.size(), size_t(SequenceRows + (sendClock ? 2 : 0)));
        if (sendClock) {
            QCOMPARE(sent[0], std::string("FA 00 00"));
            QCOMPARE(sent[1], std::string("F8 00 00"));
        }
        QCOMPARE(r.t.p.playback.PreviousStep, int16_t(0));
        QCOMPARE(r.view.litStep(), 0);
        r.t.midi.clear();
        event(Event::Tick, 0);
        QCOMPARE(r.sent().size(), size_t(sendClock ? 1 : 0));
        // A late step moves on without a sound; the position decides the step.
        r.t.midi.clear();
        event(Event::Step, 1, true);
        event(Event::Tick, 1, true);
        QVERIFY(r.sent().empty());
        QCOMPARE(r.view.litStep(), 1);
        // The pattern has eight steps and 16381 = 2047 * 8 + 5, so the step after this jump is
        // step 5. Jumping sends no second Start: the count below grows by the step's clock at
        // most.
        event(Event::Position, 16381); // far beyond: step 5
        event(Event::Step, 16381);
        QCOMPARE(r.t.p.playback.PreviousStep, int16_t(5));
        QCOMPARE(r.sent().size(), size_t(SequenceRows + (sendClock ? 1 : 0)));
        // The clock stopped in the middle: silence, still following.
        r.t.midi.clear();
        event(Event::Lost, 16382);
        QCOMPARE(r.sent(), std::vector<std::string>{"B9 7B 00"});
        QVERIFY(r.t.p.playback.SequencerRunning);
        // Stop: Stop sent on, then All Notes Off; the port stays open.
        r.t.midi.clear();
        event(Event::Stop, 16382);
        sent = r.sent();
        QCOMPARE(sent.back(), std::string("B9 7B 00"));
        QCOMPARE(sent.size(), size_t(sendClock ? 2 : 1));
        if (sendClock)
            QCOMPARE(sent[0], std::string("FC 00 00"));
        QVERIFY(!r.t.p.playback.SequencerRunning);
        // A handle of -1 means the port is closed. The window's and the editor's stops close it,
        // but a Stop from the followed clock does not.
        QVERIFY(r.t.p.midiOut.OutHandle != -1);
        QCOMPARE(r.view.litStep(), -1);
        // Steps while stopped play nothing; Continue goes on from its step.
        r.t.midi.clear();
        // The Stop event has cleared SequencerRunning, so this step is ignored. The same position
        // after Continue is played, and with the clock sent on it is preceded by Continue (FB) and
        // not by Start (FA).
        event(Event::Step, 3);
        QVERIFY(r.sent().empty());
        event(Event::Continue, 3);
        event(Event::Step, 3);
        QCOMPARE(r.t.p.playback.PreviousStep, int16_t(3));
        if (sendClock)
            QCOMPARE(r.sent()[0], std::string("FB 00 00"));
        QCOMPARE(r.timer.starts, 0); // Seq_Tmr never ran
    }

    void withoutSentClockStepsSendOnlyTheirNotes() {
        Rig r;
        r.t.p.midiOut.MidiEnabled = true;
        QVERIFY(r.playback.ED_Seq_Start_Click());
        QCOMPARE(r.timer.divisions, 1);
        r.t.midi.clear();
        r.play(2);
        QCOMPARE(r.sent().size(), size_t(2 * SequenceRows));
        r.playback.Seq_Stop_Click();
        // In the hex text the clock, Start, Continue and Stop all begin with F, while notes begin
        // with 9 and All Notes Off with B. The first character is therefore enough to show that no
        // clock message was sent.
        for (const std::string& m : r.sent())
            QVERIFY(m[0] != 'F');
    }

    void forwardPlayStrikesANoteAtItsStepAndReleasesItAtTheNext() {
        Rig r;
        SequenceRecord& s = r.t.p.sequence.SequenceData;
        s.baseNote = 48;
        // Cells are stored step by step with 13 rows each, so this is step 3, row 12. A row's note
        // is baseNote + 12 - row: the bottom row 12 plays 48 itself and the top row 0 plays 60.
        // The cell's value is the velocity.
        s.cells[3 * 13 + 12] = 127;
        r.t.p.midiOut.MidiEnabled = true;
        QVERIFY(r.playback.ED_Seq_Start_Click());
        QVERIFY(r.timer.on);
        r.play(3);
        r.t.midi.clear();
        r.play(1);
        std::vector<std::string> step3 = r.sent();
        QCOMPARE(step3.size(), size_t(13));
        for (int row = 0; row < 12; ++row)
            QCOMPARE(step3[row], noteOnText(48 + 12 - row, 0)); // from the top row down
        QCOMPARE(step3.back(), noteOnText(48, 127));
        r.t.midi.clear();
        r.play(1);
        // Every step sends all 13 rows, with velocity 0 for empty cells. In MIDI a note-on with
        // velocity 0 ends the note, so the empty cell at step 4 is what releases the note struck
        // at step 3.
        QCOMPARE(r.sent().size(), size_t(13));
        QCOMPARE(r.sent().back(), noteOnText(48, 0));
    }

    void stepsVisited_data() {
        QTest::addColumn<DirectionMode>("mode");
        QTest::addColumn<QString>("start");
        QTest::addColumn<std::vector<int>>("steps");
        QTest::newRow("forward") << DirectionMode::Forward << "window"
                                 << std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 0, 1};
        QTest::newRow("backward from the window begins at 7")
            << DirectionMode::Backward << "window" << std::vector<int>{7, 6, 5, 4, 3, 2, 1, 0, 7};
        // The editor's start leaves CurrentStep at 0 whatever the direction. Playing it backward
        // takes CurrentStep to -1, which the next tick folds to 7. The window's start begins at 7
        // instead.
        QTest::newRow("backward from the editor begins at 0 and wraps to 7")
            << DirectionMode::Backward << "editor"
            << std::vector<int>{0, 7, 6, 5, 4, 3, 2, 1, 0, 7};
        QTest::newRow("backward from a preview begins at 0 and wraps to 7")
            << DirectionMode::Backward << "preview" << std::vector<int>{0, 7, 6};
        // The end steps are played once at each turn: 6, 7, 6 at the top and 1, 0, 1 at the
        // bottom.
        QTest::newRow("ping-pong turns at both ends")
            << DirectionMode::PingPong << "window"
            << std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 6, 5, 4, 3, 2, 1, 0, 1};
    }
    void stepsVisited() {
        QFETCH(DirectionMode, mode);
        QFETCH(QString, start);
        QFETCH(std::vector<int>, steps);
        Rig r;
        // Indicators are updated only while the sequencer window is open. With it closed, litStep
        // would stay at -1 and the steps could not be read from the view.
        r.t.p.windows.SequencerOpen = true;
        // The mode is set before the start because the window's start takes its first step from
        // the direction.
        r.playback.Seq_Directions_Click(mode);
        if (start == "window")
            r.playback.Seq_Start_Click();
        else if (start == "editor")
            QVERIFY(r.playback.ED_Seq_Start_Click());
        else
            r.playback.Preview_Sequence_Start();
        QVERIFY(r.t.p.playback.SequencerRunning);
        std::vector<int> played;
        for (size_t i = 0; i < steps.size(); ++i) {
            r.playback.Seq_Tmr_Timer();
            played.push_back(r.view.litStep()); // exactly the played step is lit
        }
        QCOMPARE(played, steps);
    }

    void switchingFromBackwardToForwardAtMinusOnePlaysStepZero() {
        Rig r;
        r.playback.Seq_Directions_Click(DirectionMode::Backward);
        QVERIFY(r.playback.ED_Seq_Start_Click());
        QCOMPARE(r.play(1), std::vector<int>{0});
        QCOMPARE(int(r.t.p.playback.CurrentStep), -1);
        // The fold happens at the next tick and follows the direction in force then: -1 becomes 7
        // going backward but 0 going forward. Changing the mode does not itself move the step.
        r.playback.Seq_Directions_Click(DirectionMode::Forward);
        QCOMPARE(r.play(3), (std::vector<int>{0, 1, 2}));
    }

    void randomStepNeverJumpsToSeven() {
        Rig r;
        // Values across [0, 1), the largest just below 1.
        std::vector<double> v;
        for (int i = 0; i < 97; ++i)
            v.push_back(i / 97.0);
        // The largest draw is the one that could round up to step 7. It has to stay within the
        // seven steps 0 to 6.
        v.push_back(0.9999999);
        r.t.random.setValues(v);
        r.playback.Seq_Directions_Click(DirectionMode::RandomStep);
        // Direction 1 makes the window's start begin at step 7, which no random draw gives. The
        // first step is therefore checked separately and the count starts with the second.
        r.t.p.playback.SequenceDirection = 1;
        r.playback.Seq_Start_Click(); // backward from the window: step 7 first
        std::vector<int> steps = r.play(400);
        QCOMPARE(steps.front(), 7);
        std::array<int, 8> seen{};
        for (size_t i = 1; i < steps.size(); ++i)
            ++seen[steps[i]];
        QCOMPARE(seen[7], 0);
        for (int k = 0; k < 7; ++k)
            QVERIFY2(seen[k] > 0, qPrintable(QString("step %1 never played").arg(k)));
    }

    // Which ticks draw a random direction: R1 every tick, R2 only at ticks that
    // begin on step 0 or 7 (not on a folded -1 or 8), the others never.
    void randomDirections_data() {
        QTest::addColumn<DirectionMode>("mode");
        // Running totals after each tick, not draws per tick: 1, 1, 1 means that only the first
        // tick drew.
        QTest::addColumn<std::vector<int>>("drawsAfterTick");
        QTest::newRow("R1") << DirectionMode::R1 << std::vector<int>{1, 2, 3, 4, 5, 6};
        // Always forward: ticks begin on 0, 1, 2, ... so only the first draws.
        QTest::newRow("R2") << DirectionMode::R2 << std::vector<int>{1, 1, 1, 1, 1, 1};
        QTest::newRow("forward") << DirectionMode::Forward << std::vector<int>{0, 0, 0, 0, 0, 0};
        QTest::newRow("ping-pong") << DirectionMode::PingPong << std::vector<int>{0, 0, 0, 0, 0, 0};
    }
    void randomDirections() {
        QFETCH(DirectionMode, mode);
        QFETCH(std::vector<int>, drawsAfterTick);
        Rig r;
        r.t.random.setValues({0.2}); // forward every time
        r.playback.Seq_Directions_Click(mode);
        QVERIFY(r.playback.ED_Seq_Start_Click());
        std::vector<int> draws;
        for (size_t i = 0; i < drawsAfterTick.size(); ++i) {
            r.playback.Seq_Tmr_Timer();
            draws.push_back(r.t.random.draws);
        }
        QCOMPARE(draws, drawsAfterTick);
    }

    void r2DrawsAtSevenButNotAtAFoldedEight() {
        Rig r;
        r.t.random.setValues({0.2}); // forward
        r.playback.Seq_Directions_Click(DirectionMode::R2);
        QVERIFY(r.playback.ED_Seq_Start_Click());
        r.play(8); // 0..7: draws at the ticks that begin on 0 and 7
        QCOMPARE(r.t.random.draws, 2);
        // A forward tick on step 7 leaves CurrentStep at 8 until the next tick folds it. The test
        // for an end step sees the value before folding, and 8 is neither 0 nor 7, so the tick
        // that plays step 0 again keeps the old direction.
        QCOMPARE(int(r.t.p.playback.CurrentStep), 8);
        QCOMPARE(r.play(1), std::vector<int>{0}); // begins on 8, folded to 0: no draw
        QCOMPARE(r.t.random.draws, 2);
        r.play(1); // begins on 1
        QCOMPARE(r.t.random.draws, 2);
    }

    void midiDisabledMovesTheIndicatorsAndSendsNothing() {
        Rig r;
        r.t.p.windows.SequencerOpen = true;
        r.t.p.sequence.SequenceData.cells.fill(127);
        QVERIFY(r.playback.ED_Seq_Start_Click());
        // MIDI is switched off only once the sequence is running, and the clear after it drops the
        // events of the start, so that whatever is recorded later comes from the ticks.
        r.t.p.midiOut.MidiEnabled = false;
        r.t.midi.clear();
        std::vector<int> lit;
        for (int i = 0; i < 3; ++i) {
            r.playback.Seq_Tmr_Timer();
            lit.push_back(r.view.litStep());
        }
        QCOMPARE(lit, (std::vector<int>{0, 1, 2}));
        QVERIFY(r.t.midi.events.empty());
        QVERIFY(r.t.prompter.boxes.empty());
    }

    void indicatorsAreLeftAloneWhileTheWindowIsClosed() {
        Rig r;
        QVERIFY(r.playback.ED_Seq_Start_Click());
        r.play(3);
        r.playback.ED_Seq_Stop_Click();
        // Neither the three ticks nor the editor's stop may touch the indicators. Counting the
        // calls also catches one that darkens an indicator already dark, which litStep would miss.
        QCOMPARE(r.view.indicatorCalls, 0);
    }

    void theTickAllocatesNothing_data() {
        QTest::addColumn<DirectionMode>("mode");
        for (DirectionMode m :
             {DirectionMode::Forward, DirectionMode::Backward, DirectionMode::PingPong,
              DirectionMode::RandomStep, DirectionMode::R1, DirectionMode::R2})
            QTest::addRow("mode %d", int(m)) << m;
    }
    void theTickAllocatesNothing() {
        QFETCH(DirectionMode, mode);
        TestProgram t;
        CountingMidi midi;
        // The counting layer has to be in place before the start opens the port, so that the port
        // and the sends of the ticks go through the same object.
        t.p.services.midi = &midi;
        t.random.setValues({0.1, 0.9, 0.5, 0.3, 0.7});
        FakeTimer timer;
        PlaybackView view; // shows nothing, allocates nothing
        Playback playback(t.p, timer);
        playback.setView(&view);
        t.p.windows.SequencerOpen = true;
        t.p.sequence.SequenceData.cells.fill(63);
        playback.Seq_Directions_Click(mode);
        playback.Seq_Start_Click();
        QVERIFY(t.p.midiOut.OutHandle != -1);
        // Counting covers the ticks alone. The start, the port and the checks stay outside, since
        // QTest's macros and the set-up may allocate.
        allocations = 0;
        counting = true;
        for (int i = 0; i < 1000; ++i)
            playback.Seq_Tmr_Timer();
        counting = false;
        QCOMPARE(allocations.load(), 0L);
        // 1000 ticks of 13 rows each. This shows that the ticks did their full work, since ticks
        // that sent nothing could also get by without allocating.
        QCOMPARE(midi.shortSends, 13000L);
    }

    void windowStartRefusesWithMidiDisabled() {
        Rig r;
        r.t.p.windows.SequencerOpen = true;
        r.t.p.midiOut.MidiEnabled = false;
        r.playback.Seq_Start_MouseDown();
        r.playback.Seq_Start_Click();
        QVERIFY(!r.timer.on);
        QVERIFY(!r.t.p.playback.SequencerRunning);
        // The window's and the editor's start buttons are shown alike: both go down with the
        // mouse, and the refused click raises both again.
        QCOMPARE(r.view.looks,
                 (std::vector<std::string>{"window start pressed", "editor start pressed",
                                           "window start raised", "editor start raised"}));
    }

    void windowStartOpensThePortAndRestartsAtItsStep() {
        Rig r;
        r.t.p.windows.SequencerOpen = true;
        r.playback.Seq_Start_Click();
        QCOMPARE(r.t.midi.count("openOutput"), 1);
        QCOMPARE(r.timer.starts, 1);
        r.play(3);
        r.view.lit[2] = true;
        r.playback.Seq_Start_Click(); // while running: from step 0 again
        QCOMPARE(r.view.litStep(), -1);
        QCOMPARE(int(r.t.p.playback.CurrentStep), 0);
        // The fake timer counts only changes from off to on, so a 2 here would mean that the
        // restart had stopped the timer first.
        QCOMPARE(r.timer.starts, 1); // the timer keeps running
        QCOMPARE(r.play(1), std::vector<int>{0});
    }

    void editorStartRefusesANewEmptySequence_data() {
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<bool>("starts");
        QTest::newRow("new and empty") << false << true << false;
        QTest::newRow("edited") << false << false << true;
        QTest::newRow("loaded") << true << true << true;
    }
    void editorStartRefusesANewEmptySequence() {
        QFETCH(bool, loaded);
        QFETCH(bool, saved);
        QFETCH(bool, starts);
        Rig r;
        r.t.p.sequence.SequenceLoaded = loaded;
        r.t.p.sequence.SequenceSaved = saved;
        r.playback.ED_Seq_Start_MouseDown();
        const bool started = r.playback.ED_Seq_Start_Click();
        // The result of the click is handed to the mouse-up. After a start the button stays
        // pressed; after a refusal it is shown raised, once.
        r.playback.ED_Seq_Start_MouseUp(started);
        QCOMPARE(started, starts);
        QCOMPARE(r.timer.on, starts);
        QCOMPARE(r.t.p.playback.SequencerRunning, starts);
        QCOMPARE(r.t.midi.count("openOutput"), starts ? 1 : 0);
        std::vector<std::string> looks{"editor start pressed"};
        if (!starts)
            looks.push_back("editor start raised");
        QCOMPARE(r.view.looks, looks);
    }

    // Every stop path: what it sends, whether it closes the port, its looks.
    void stops_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<std::vector<std::string>>("sent");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<std::vector<std::string>>("looks");
        // All Notes Off on channel 1. The stop routines call one another, so some paths repeat it;
        // the number of repeats and the order of the looks are both part of what is checked, while
        // the port is closed at most once.
        const std::string off = "B0 7B 00";
        QTest::newRow("window") << "window" << std::vector<std::string>{off, off, off} << true
                                << std::vector<std::string>{
                                       "window start raised", "keys raised", "editor stop raised",
                                       "editor start raised", "window start raised"};
        QTest::newRow("editor") << "editor" << std::vector<std::string>{off, off} << true
                                << std::vector<std::string>{
                                       "keys raised",         "editor stop pressed",
                                       "keys raised",         "editor stop raised",
                                       "editor start raised", "window start raised"};
        QTest::newRow("preview") << "preview" << std::vector<std::string>{off} << true
                                 << std::vector<std::string>{};
        QTest::newRow("Close MIDI Output")
            << "close output" << std::vector<std::string>{off} << true
            << std::vector<std::string>{"editor start raised"};
        QTest::newRow("File > Tone") << "tone menu" << std::vector<std::string>{off, off} << true
                                     << std::vector<std::string>{"editor start raised"};
        QTest::newRow("MIDI > Setup")
            << "setup" << std::vector<std::string>{off} << false
            << std::vector<std::string>{"window start raised", "editor start raised"};
    }
    void stops() {
        QFETCH(QString, path);
        QFETCH(std::vector<std::string>, sent);
        QFETCH(bool, closes);
        QFETCH(std::vector<std::string>, looks);
        Rig r;
        r.t.p.windows.SequencerOpen = true;
        r.playback.Seq_Start_Click();
        r.play(3);
        r.t.midi.clear();
        r.view.looks.clear();
        if (path == "window") {
            r.playback.Seq_Stop_Click();
        } else if (path == "editor") {
            r.playback.ED_Seq_Stop_MouseDown();
            r.playback.ED_Seq_Stop_Click();
            r.playback.ED_Seq_Stop_MouseUp();
        } else if (path == "preview") {
            r.playback.Preview_Sequence_Stop();
        } else if (path == "close output") {
            // Goes through the program's hook and not through a method of the playback, so it also
            // checks that the hook leads to this playback.
            r.t.p.hooks.stopSequence();
        } else if (path == "tone menu") {
            r.playback.stopForToneMenu();
        } else {
            r.playback.stopForSetup();
        }
        QVERIFY(!r.timer.on);
        QVERIFY(!r.t.p.playback.SequencerRunning);
        QCOMPARE(int(r.t.p.playback.CurrentStep), 0);
        QCOMPARE(r.sent(), sent);
        QCOMPARE(r.t.midi.count("closeOutput"), closes ? 1 : 0);
        QCOMPARE(r.view.looks, looks);
        // The three ticks played steps 0, 1 and 2. The window's, editor's and preview's stops
        // darken the indicator; the main window's three leave step 2 lit.
        const bool darkens = path == "window" || path == "editor" || path == "preview";
        QCOMPARE(r.view.litStep(), darkens ? -1 : 2);

        // A second time, with nothing playing: the main window's stops do
        // nothing at all.
        if (path == "close output" || path == "tone menu" || path == "setup") {
            r.timer.on = true; // a timer left running by New stays running
            r.t.midi.clear();
            r.view.looks.clear();
            if (path == "close output")
                r.t.p.hooks.stopSequence();
            else if (path == "tone menu")
                r.playback.stopForToneMenu();
            else
                r.playback.stopForSetup();
            QVERIFY(r.timer.on);
            QVERIFY(r.t.midi.events.empty());
            QVERIFY(r.view.looks.empty());
        }
    }

    void setupLeavesAPlayingSequenceAloneWhileMidiIsDisabled() {
        Rig r;
        QVERIFY(r.playback.ED_Seq_Start_Click());
        // Stopping for the setup depends on MidiEnabled: in stops the same call ends a running
        // sequence while MIDI is on.
        r.t.p.midiOut.MidiEnabled = false;
        r.playback.stopForSetup();
        QVERIFY(r.timer.on);
        QVERIFY(r.t.p.playback.SequencerRunning);
    }

    void keysPicPlaysStepZeroOrAFixedChord_data() {
        QTest::addColumn<bool>("stepZeroSet");
        QTest::addColumn<std::vector<std::string>>("sent");
        // With no cell set in step 0 the picture plays a C major chord, 60, 64, 67 and 72 at
        // velocity 90, whatever the base note is.
        QTest::newRow("empty step 0")
            << false
            << std::vector<std::string>{noteOnText(60, 90), noteOnText(64, 90), noteOnText(67, 90),
                                        noteOnText(72, 90)};
        std::vector<std::string> column;
        // Rows run from the top down, so with base note 52 row 0 is note 64 at 127 and row 5 is
        // note 59 at 63. The other rows are sent with velocity 0.
        for (int row = 0; row < 13; ++row)
            column.push_back(noteOnText(52 + 12 - row, row == 0 ? 127 : (row == 5 ? 63 : 0)));
        QTest::newRow("step 0 set") << true << column;
    }
    void keysPicPlaysStepZeroOrAFixedChord() {
        QFETCH(bool, stepZeroSet);
        QFETCH(std::vector<std::string>, sent);
        Rig r;
        SequenceRecord& s = r.t.p.sequence.SequenceData;
        s.baseNote = 52;
        s.cells[13] = 127; // step 1 plays no part
        if (stepZeroSet) {
            s.cells[0] = 127;
            s.cells[5] = 63;
        }
        r.playback.Keys_Pic_MouseDown(Button::Left);
        r.playback.Keys_Pic_MouseUp(Button::Left); // the chord goes on sounding
        QCOMPARE(r.t.midi.count("openOutput"), 1);
        QCOMPARE(r.sent(), sent);
        QCOMPARE(r.view.looks, std::vector<std::string>{"keys pressed"});
        r.t.midi.clear();
        // The right button ends what the left one started: one All Notes Off, and the picture is
        // raised. Releasing the left button did neither.
        r.playback.Keys_Pic_MouseDown(Button::Right);
        r.playback.Keys_Pic_MouseUp(Button::Right);
        QCOMPARE(r.sent(), std::vector<std::string>{"B0 7B 00"});
        QCOMPARE(r.view.looks, (std::vector<std::string>{"keys pressed", "keys raised"}));
    }

    void keysPicWithMidiDisabledShowsAndSendsNothing() {
        Rig r;
        r.t.p.midiOut.MidiEnabled = false;
        r.playback.Keys_Pic_MouseDown(Button::Left);
        r.playback.Keys_Pic_MouseDown(Button::Right);
        // Recorded events include the opening of a port as well as messages, so an empty list
        // means that the port was not even opened.
        QVERIFY(r.t.midi.events.empty());
        QVERIFY(r.view.looks.empty());
        QVERIFY(r.t.prompter.boxes.empty());
    }

    void aFailingSendSwitchesMidiOffAndTheTimerTicksOnSilently() {
        Rig r;
        QVERIFY(r.playback.ED_Seq_Start_Click());
        // Any non-zero result counts as a failed send, and the number appears in brackets in the
        // box's text.
        r.t.midi.sendShortResult = 5;
        r.t.prompter.expect(Answer::Ok); // one box, for the first note
        // The step has 13 notes, but the first failure clears MidiEnabled, so the other 12 are not
        // tried and bring up no boxes of their own.
        r.play(1);
        QVERIFY(!r.t.p.midiOut.MidiEnabled);
        QVERIFY(r.timer.on);
        r.t.midi.clear();
        r.play(2);
        QVERIFY(r.t.midi.events.empty());
        QCOMPARE(r.t.prompter.boxes.size(), size_t(1));
        // Searching backward from position 0 can match only at the very start, so this tests that
        // the text begins with these words.
        QVERIFY(r.t.prompter.boxes[0].text.rfind("Seq_SendNote*: (5)", 0) == 0);
    }
};

// Creates a QCoreApplication, which gives QTimer and the waits their event loop without needing a
// display. The moc output is included below because the Q_OBJECT class is defined in this source
// file and not in a header.
QTEST_GUILESS_MAIN(PlaybackTest)
#include "test_playback.moc"
