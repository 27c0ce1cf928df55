// How exactly the sequencer's steps and the oscillator's ticks arrive, measured
// at a receiving JACK client: in frame time (the frame each message sits at
// in its cycle, where a sound card would play it: "frames" counts them, and
// "frame's time" is its cycle's start plus its offset, which loses nothing
// when the server drops the frames of a late cycle) and by wall clock (when
// the client's cycle ran), beside the server's own late cycles. Each runs idle,
// while the tone editor repaints (a slider dragged throughout, each move
// sent), and with the machine loaded (one busy process per core), on a JACK
// server of its own (dummy driver, 48 kHz) with 64- and 16-frame periods.
//
//   build/bin/timing_bench [steps] [oscillator ticks] [periods...]
//   (defaults: 1000 steps at tempo 120, 1000 ticks at 10 ms, periods 64 16)
#include <QApplication>
#include <QComboBox>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "bench/jack_bench.h"
#include "core/program.h"
#include "core/sequence.h"
#include "core/sysex.h"
#include "midi/jack_services.h"
#include "midi/midi_output.h"
#include "oscillator/oscillator_window.h"
#include "panel/display.h"
#include "panel/editor.h"
#include "panel/panel_state.h"
#include "panel/widgets.h"
#include "sequencer/playback.h"
#include "sequencer/sequencer_sync.h"
#include "sequencer/step_timer.h"
#include "tests/midi/jack_server.h"

using namespace kw;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int Tempo = 120;
constexpr int OscIntervalMs = 10;
constexpr double FrameMs = 1.0 / 48.0;

double ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

double at(const std::vector<double>& sorted, double q) {
    if (sorted.empty())
        return 0;
    return sorted[std::min(sorted.size() - 1, size_t(std::ceil(q * double(sorted.size()))) - 1)];
}

struct Figures {
    size_t count = 0;
    double median = 0, p99 = 0, worst = 0, driftPercent = 0;
};

// Interval errors of successive times (in ms) against `nominal`, and drift.
Figures measure(const std::vector<double>& times, double nominal) {
    Figures f;
    f.count = times.size();
    if (times.size() < 2)
        return f;
    std::vector<double> errors;
    for (size_t i = 1; i < times.size(); ++i)
        errors.push_back(std::fabs(times[i] - times[i - 1] - nominal));
    std::sort(errors.begin(), errors.end());
    f.median = at(errors, 0.5);
    f.p99 = at(errors, 0.99);
    f.worst = errors.back();
    const double expected = nominal * double(times.size() - 1);
    f.driftPercent = 100.0 * (times.back() - times.front() - expected) / expected;
    return f;
}

struct Latency {
    double median = 0, low = 0, high = 0;
};

Latency latencyOf(std::vector<double> v) {
    Latency l;
    if (v.empty())
        return l;
    std::sort(v.begin(), v.end());
    l.median = at(v, 0.5);
    l.low = v.front();
    l.high = v.back();
    return l;
}

struct Result {
    Figures frame, placed, wall;
    Latency latency;
    uint64_t lateCycles = 0, cycles = 0;
    bool complete = false;
};

// One busy process per core while it lives.
class Load {
public:
    explicit Load(bool on) {
        if (!on)
            return;
        const long cores = std::max(1L, sysconf(_SC_NPROCESSORS_ONLN));
        for (long i = 0; i < cores; ++i) {
            const pid_t pid = fork();
            if (pid == 0) {
                volatile unsigned long x = 0;
                for (;;)
                    x = x + 1;
            }
            if (pid > 0)
                pids_.push_back(pid);
        }
    }
    ~Load() {
        for (pid_t pid : pids_)
            ::kill(pid, SIGKILL);
        for (pid_t pid : pids_)
            waitpid(pid, nullptr, 0);
    }
    Load(const Load&) = delete;
    Load& operator=(const Load&) = delete;

private:
    std::vector<pid_t> pids_;
};

// Drags VCF_Res of `editor` up and down every 4 ms while it lives.
class Drag {
public:
    explicit Drag(Editor* editor) : editor_(editor) {
        if (!editor_)
            return;
        window_ = editor_->windowHandle();
        thumb_ = editor_->findChild<PanelWidget*>("VCF_Res");
        QTest::mousePress(window_, Qt::LeftButton, {}, thumb_->geometry().center());
        timer_.setInterval(4);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const QRect r = thumb_->geometry();
            QTest::mouseMove(window_, {r.center().x(), r.top() + (moves_ % 2 ? 20 : -20)});
            ++moves_;
        });
        timer_.start();
    }
    ~Drag() {
        if (!editor_)
            return;
        timer_.stop();
        QTest::mouseRelease(window_, Qt::LeftButton, {}, thumb_->geometry().center());
    }
    Drag(const Drag&) = delete;
    Drag& operator=(const Drag&) = delete;

private:
    Editor* editor_;
    QWindow* window_ = nullptr;
    PanelWidget* thumb_ = nullptr;
    QTimer timer_;
    int moves_ = 0;
};

// Interval and latency figures of the messages `pick` chooses, the n-th of
// which was due at start + n * nominal.
template <typename Pick>
Result analyse(const test::JackReceiver& receiver, Clock::time_point start, double nominal,
               size_t expected, Pick pick) {
    Result r;
    const std::vector<Bytes> messages = receiver.messages();
    const auto arrivals = receiver.arrivals();
    const auto frames = receiver.frames();
    const auto frameTimes = receiver.frameTimes();
    std::vector<double> frameMs, placedMs, wallMs, latency;
    size_t n = 0;
    for (size_t i = 0; i < messages.size(); ++i) {
        if (!pick(messages[i]))
            continue;
        frameMs.push_back(double(frames[i]) * FrameMs);
        placedMs.push_back(ms(frameTimes[i] - start));
        wallMs.push_back(ms(arrivals[i] - start));
        const Clock::time_point due =
            start + std::chrono::duration_cast<Clock::duration>(
                        std::chrono::duration<double, std::milli>(nominal * double(n)));
        latency.push_back(ms(frameTimes[i] - due));
        ++n;
    }
    r.frame = measure(frameMs, nominal);
    r.placed = measure(placedMs, nominal);
    r.wall = measure(wallMs, nominal);
    r.latency = latencyOf(latency);
    r.cycles = receiver.cycles();
    r.lateCycles = receiver.lateCycles();
    r.complete = n == expected;
    if (!r.complete)
        std::fprintf(stderr, "%zu of %zu messages arrived\n", n, expected);
    return r;
}

// Plays `steps` steps of a sequence with a note in every step.
Result playSequence(Program& p, Playback& playback, QtStepTimer& timer,
                    test::JackReceiver& receiver, int steps) {
    int ticks = 0;
    timer.setOnTick([&] {
        playback.Seq_Tmr_Timer();
        if (++ticks == steps) {
            playback.ED_Seq_Stop_Click();
            QTimer::singleShot(300, qApp, &QCoreApplication::quit);
        }
    });
    receiver.clear();
    p.sequence.SequenceSaved = false;
    playback.ED_Seq_Start_Click();
    // The timer starts at the end of the click, once the port is open.
    const Clock::time_point start = Clock::now();
    QApplication::exec();
    // The first tick is one step after the start; each step's first Note On.
    int notes = 0;
    const double nominal = timer.interval();
    return analyse(receiver, start + std::chrono::milliseconds(timer.interval()), nominal,
                   size_t(steps), [&](const Bytes& m) {
                       if (m.size() != 3 || (m[0] & 0xF0) != 0x90)
                           return false;
                       return notes++ % SequenceRows == 0;
                   });
}

// Sweeps VCF Cutoff at OscIntervalMs for `ticks` ticks.
Result sweepOscillator(Oscillator& osc, test::JackReceiver& receiver, int ticks) {
    receiver.clear();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (receiver.messages().size() >= size_t(ticks)) {
            poll.stop();
            QTest::mouseClick(osc.findChild<QWidget*>("Osc_Stop"), Qt::LeftButton, {}, {5, 5});
            QTimer::singleShot(300, qApp, &QCoreApplication::quit);
        }
    });
    poll.start(20);
    // The first tick runs in the click, the timer starts at its end.
    QTest::mouseClick(osc.findChild<QWidget*>("Osc_Start"), Qt::LeftButton, {}, {5, 5});
    const Clock::time_point start = Clock::now();
    QApplication::exec();
    int seen = 0;
    return analyse(receiver, start + std::chrono::milliseconds(OscIntervalMs), OscIntervalMs,
                   size_t(ticks - 1), [&](const Bytes& m) {
                       // The timer's ticks (the drag moves another parameter):
                       // not the click's, nor the panel's value sent back at
                       // the stop.
                       return m.size() == 10 && m[0] == 0xF0 && m[7] == 0x22 && seen++ < ticks &&
                              seen > 1;
                   });
}

void printRow(const char* what, const Result& r) {
    std::printf("  %-11s frames: median %.4f p99 %.4f worst %.4f ms drift %+.5f %% | "
                "frame's time: median %.4f p99 %.4f worst %.4f ms drift %+.5f %% | "
                "wall: median %.3f p99 %.3f worst %.3f ms drift %+.5f %% | "
                "latency %.3f ms (%.3f..%.3f) | late cycles %llu of %llu%s\n",
                what, r.frame.median, r.frame.p99, r.frame.worst, r.frame.driftPercent,
                r.placed.median, r.placed.p99, r.placed.worst, r.placed.driftPercent, r.wall.median,
                r.wall.p99, r.wall.worst, r.wall.driftPercent, r.latency.median, r.latency.low,
                r.latency.high, static_cast<unsigned long long>(r.lateCycles),
                static_cast<unsigned long long>(r.cycles), r.complete ? "" : " INCOMPLETE");
}

enum class Mode { Idle, Repainting, Loaded };
const char* modeName(Mode m) {
    return m == Mode::Idle ? "idle" : m == Mode::Repainting ? "repainting" : "loaded";
}

// Following MIDI clock at 120 BPM from a test client on the program's input:
// each step's frame against its sixth clock's plus the latency; a change to
// 90 BPM; the frames from Stop to All Notes Off.
bool followClockIn(Program& p, JackMidiServices& midi, Playback& playback,
                   test::JackReceiver& receiver, int steps, int period) {
    test::JackClockSender clock;
    if (!clock.open())
        return false;
    for (int i = 0; i < midi.inputCount(); ++i)
        if (midi.inputName(i) == clock.portName())
            p.midiSetup.InDevice = int16_t(i);
    SequencerSync sync(p, playback);
    p.settings.Sync = SyncSource::MidiClockIn;
    sync.setWindowOpen(true);
    if (sync.clockInput() == -1)
        return false;
    receiver.clear();
    const int top = p.sequence.SequenceData.baseNote + 12;
    auto stepFrames = [&] {
        std::vector<uint64_t> frames;
        const auto m = receiver.messages();
        const auto f = receiver.frames();
        for (size_t i = 0; i < m.size(); ++i)
            if (m[i].size() == 3 && (m[i][0] & 0xF0) == 0x90 && m[i][1] == top)
                frames.push_back(f[i]);
        return frames;
    };
    const auto waitSteps = [&](size_t n) {
        const auto until = Clock::now() + std::chrono::milliseconds(200 * n + 5000);
        while (stepFrames().size() < n && Clock::now() < until)
            QTest::qWait(20);
        return stepFrames().size() >= n;
    };
    clock.start(120);
    const bool played = waitSteps(size_t(steps));
    const size_t changeClock = clock.clocks() + 1;
    clock.setTempo(90);
    const bool changed = waitSteps(size_t(steps) + 16);
    clock.stop();
    QTest::qWait(300);
    const double latency = double(midi.scheduleLatency().count()) * 48000 / 1e9;
    std::vector<uint64_t> clocks, stops;
    for (const auto& sent : clock.sent()) {
        if (sent.status == 0xF8)
            clocks.push_back(sent.frame);
        if (sent.status == 0xFC)
            stops.push_back(sent.frame);
    }
    const std::vector<uint64_t> frames = stepFrames();
    std::vector<double> error;
    for (size_t k = 0; k < size_t(steps) && 6 * k < clocks.size() && k < frames.size(); ++k)
        error.push_back(std::abs(double(frames[k]) - double(clocks[6 * k]) - latency) * FrameMs);
    std::sort(error.begin(), error.end());
    std::printf("MIDI clock in at 120 BPM, %zu steps, step frame from its sixth clock plus the "
                "latency (%.3f ms): median %.4f p99 %.4f worst %.4f ms\n",
                error.size(), latency * FrameMs, at(error, 0.5), at(error, 0.99),
                error.empty() ? 0.0 : error.back());
    // The first step after the change whose interval and the ones after it
    // are 6 clocks at 90 BPM (8000 frames) to a period.
    size_t settled = frames.size();
    for (size_t k = frames.size(); k-- > 1;) {
        if (6 * k < changeClock)
            break;
        if (std::abs(double(frames[k] - frames[k - 1]) - 8000) > period)
            break;
        settled = k;
    }
    if (settled < frames.size() && 6 * settled < clocks.size() && changeClock < clocks.size())
        std::printf("tempo 120 -> 90: steps 6 clocks of 90 BPM apart %.1f ms after the change "
                    "(one quarter note is 666.7 ms)\n",
                    double(clocks[6 * settled] - clocks[changeClock]) * FrameMs);
    const auto m = receiver.messages();
    const auto f = receiver.frames();
    for (size_t i = 0; i < m.size() && !stops.empty(); ++i)
        if (m[i].size() == 3 && (m[i][0] & 0xF0) == 0xB0 && m[i][1] == 123 && f[i] >= stops[0]) {
            std::printf("Stop to All Notes Off: %.3f ms (%llu frames; a period is %d)\n",
                        double(f[i] - stops[0]) * FrameMs,
                        static_cast<unsigned long long>(f[i] - stops[0]), period);
            break;
        }
    sync.setWindowOpen(false);
    p.settings.Sync = SyncSource::Internal;
    return played && changed;
}

bool runPeriod(int period, int steps, int ticks) {
    test::JackServer server(period);
    test::JackReceiver receiver;
    if (!bench::startJack(server, receiver))
        return false;
    bench::PrintingPrompter prompter;
    JackMidiServices midi;
    Program p;
    PanelEngine panel{p};
    bench::sendTo(p, midi, prompter, receiver.portName());
    Build_SysEx_Heads(p);
    for (int step = 0; step < SequenceSteps; ++step)
        p.sequence.SequenceData.cells[step * SequenceRows] = 127;
    QtStepTimer timer([] {});
    Playback playback(p, timer);
    Set_Step_Interval(p, Tempo);

    ValueDisplay display(p);
    Editor editor(p, &display);
    editor.show();
    if (!QTest::qWaitForWindowExposed(&editor))
        return false;

    std::printf("\n%d-frame periods (a cycle every %.3f ms); one frame %.4f ms\n", period,
                period * FrameMs, FrameMs);
    bool ok = true;
    std::printf("sequencer, tempo %d (a step every %d ms), %d steps, error of the step "
                "interval:\n",
                Tempo, timer.interval(), steps);
    for (Mode m : {Mode::Idle, Mode::Repainting, Mode::Loaded}) {
        const Load load(m == Mode::Loaded);
        const Drag drag(m == Mode::Repainting ? &editor : nullptr);
        const Result r = playSequence(p, playback, timer, receiver, steps);
        printRow(modeName(m), r);
        ok = ok && r.complete;
    }

    Oscillator osc(p);
    osc.show();
    QTest::mouseClick(osc.findChild<QWidget*>("Osc_Wave_1"), Qt::LeftButton);
    auto* list = osc.findChild<QComboBox*>("Combo1");
    const int cutoff = list->findText("VCF Cutoff");
    list->setCurrentIndex(cutoff);
    emit list->activated(cutoff);
    osc.findChild<QScrollBar*>("Osc_Time")->setValue(999 - OscIntervalMs);
    std::printf("oscillator on VCF Cutoff every %d ms, %d ticks, error of the tick interval:\n",
                osc.Timer_Osc().interval(), ticks);
    for (Mode m : {Mode::Idle, Mode::Repainting, Mode::Loaded}) {
        const Load load(m == Mode::Loaded);
        const Drag drag(m == Mode::Repainting ? &editor : nullptr);
        const Result r = sweepOscillator(osc, receiver, ticks);
        printRow(modeName(m), r);
        ok = ok && r.complete;
    }
    ok = followClockIn(p, midi, playback, receiver, std::min(steps, 400), period) && ok;
    std::printf("error boxes: %d\n", prompter.boxes);
    MIDI_Out_Close(p);
    return ok && prompter.boxes == 0;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int steps = argc > 1 ? std::max(3, std::atoi(argv[1])) : 1000;
    const int ticks = argc > 2 ? std::max(3, std::atoi(argv[2])) : 1000;
    std::vector<int> periods;
    for (int i = 3; i < argc; ++i)
        periods.push_back(std::max(16, std::atoi(argv[i])));
    if (periods.empty())
        periods = {64, 16};
    std::printf("timing at a receiving JACK client (dummy driver, 48 kHz); latency is from the "
                "time a step or tick was due to the frame it sits at\n");
    bool ok = true;
    for (int period : periods)
        ok = runPeriod(period, steps, ticks) && ok;
    return ok ? 0 : 1;
}
