// The built-in preview on a real JACK server for a long run: the server's
// xruns while the preview plays through the program's own JACK client, the
// sequencer plays chords on it and a slider of the tone editor is dragged up
// and down throughout (each move repaints the panel and sends the value to
// the preview). The server is the tests' own: dummy driver, 48 kHz, 64 frames
// a period unless told otherwise, synchronous mode, no real-time priority.
// A listening client connected to "Audio Out L" counts the xruns the server
// reports, the periods it ran, those that ran more than half a period late,
// and checks that the preview was heard.
//
//   build/bin/preview_xrun_bench [seconds] [period frames] [--realtime] [--quiet|--bare]
//   (defaults: 600 s, 64 frames; --realtime runs the server with real-time
//   priority, as a musician's would be; --quiet leaves the sequencer and the
//   drag out, the preview open and silent; --bare runs the server and the
//   listener alone: the machine's own figure)
//
// Exit status 0 when the run had no xrun and the preview was heard.
#include <jack/jack.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <sys/resource.h>

#include "bench/jack_bench.h"
#include "core/params.h"
#include "core/program.h"
#include "core/sequence.h"
#include "core/sysex.h"
#include "midi/jack_services.h"
#include "midi/midi_output.h"
#include "panel/display.h"
#include "panel/editor.h"
#include "panel/panel_state.h"
#include "panel/widgets.h"
#include "preview/audio_output.h"
#include "preview/preview_device.h"
#include "preview/synth.h"
#include "sequencer/playback.h"
#include "sequencer/step_timer.h"
#include "tests/midi/jack_server.h"

using namespace kw;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int Tempo = 180;

// A client with one audio input on the preview's left output: xruns the
// server reports, periods, late periods and the loudest sample.
class Listener {
public:
    bool open(const std::string& from) {
        jack_status_t status{};
        client_ = jack_client_open(test::uniqueClientName("kw-xrun-listener").c_str(),
                                   JackNoStartServer, &status);
        if (!client_)
            return false;
        port_ = jack_port_register(client_, "in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        jack_set_process_callback(client_, &process, this);
        jack_set_xrun_callback(client_, &xrun, this);
        rate_ = jack_get_sample_rate(client_);
        return port_ && jack_activate(client_) == 0 &&
               jack_connect(client_, from.c_str(), jack_port_name(port_)) == 0;
    }
    ~Listener() {
        if (client_)
            jack_client_close(client_);
    }
    int xruns() const { return xruns_.load(); }
    uint64_t periods() const { return periods_.load(); }
    uint64_t latePeriods() const { return late_.load(); }
    float peak() const { return peak_.load(); }
    int nonNumbers() const { return broken_.load(); }

private:
    static int process(jack_nframes_t frames, void* self) {
        auto* me = static_cast<Listener*>(self);
        const auto* in = static_cast<const float*>(jack_port_get_buffer(me->port_, frames));
        float peak = me->peak_.load(std::memory_order_relaxed);
        for (jack_nframes_t i = 0; i < frames; ++i) {
            if (!std::isfinite(in[i]))
                me->broken_.fetch_add(1);
            else
                peak = std::max(peak, std::abs(in[i]));
        }
        me->peak_.store(peak, std::memory_order_relaxed);
        const Clock::time_point now = Clock::now();
        const double periodSeconds = double(frames) / double(me->rate_);
        if (me->periods_.load(std::memory_order_relaxed) > 0 &&
            std::chrono::duration<double>(now - me->last_).count() > 1.5 * periodSeconds)
            me->late_.fetch_add(1);
        me->last_ = now;
        me->periods_.fetch_add(1);
        return 0;
    }
    static int xrun(void* self) {
        static_cast<Listener*>(self)->xruns_.fetch_add(1);
        return 0;
    }
    jack_client_t* client_ = nullptr;
    jack_port_t* port_ = nullptr;
    jack_nframes_t rate_ = 48000;
    std::atomic<int> xruns_{0};
    std::atomic<uint64_t> periods_{0};
    std::atomic<uint64_t> late_{0};
    std::atomic<float> peak_{0};
    std::atomic<int> broken_{0};
    Clock::time_point last_{};
};

// The preview on the program's JACK client as the program plays it
// (preview/jack_output.cpp), timing each render on the process thread: its
// own CPU time (what the preview costs) and its wall time (with what the
// machine took from it meanwhile), the longest and the sum.
struct RenderTimes {
    std::atomic<uint64_t> renders{0};
    std::atomic<uint64_t> overHalf{0}; // renders longer than half a period (wall time)
    int64_t halfPeriodNs = 0;
    std::atomic<int64_t> cpuNs{0}, wallNs{0}, worstCpuNs{0}, worstWallNs{0};
};

class TimedJackAudio : public preview::AudioOutput {
public:
    TimedJackAudio(JackMidiServices& jack, RenderTimes& times) : jack_(jack), times_(times) {}
    ~TimedJackAudio() override { stop(); }
    std::string open() override {
        rate_ = jack_.audioSampleRate();
        return rate_ > 0 ? std::string() : std::string("no JACK server answered");
    }
    double sampleRate() const override { return rate_; }
    std::string start(preview::Synth& synth) override {
        synth_ = &synth;
        return jack_.openAudio(&source_) == 0 ? std::string() : std::string("no audio ports");
    }
    bool running() const override { return jack_.audioPlaying(); }
    bool stop() override { return jack_.closeAudio(); }

private:
    static int64_t threadNs() {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
    }
    static void render(void* self, float* left, float* right, int frames) {
        auto* me = static_cast<TimedJackAudio*>(self);
        const int64_t cpu0 = threadNs();
        const Clock::time_point wall0 = Clock::now();
        me->synth_->render(left, right, frames);
        const int64_t cpu = threadNs() - cpu0;
        const int64_t wall =
            std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - wall0).count();
        RenderTimes& t = me->times_;
        t.cpuNs.fetch_add(cpu, std::memory_order_relaxed);
        t.wallNs.fetch_add(wall, std::memory_order_relaxed);
        if (cpu > t.worstCpuNs.load(std::memory_order_relaxed))
            t.worstCpuNs.store(cpu, std::memory_order_relaxed);
        if (wall > t.worstWallNs.load(std::memory_order_relaxed))
            t.worstWallNs.store(wall, std::memory_order_relaxed);
        if (wall > t.halfPeriodNs)
            t.overHalf.fetch_add(1, std::memory_order_relaxed);
        t.renders.fetch_add(1, std::memory_order_relaxed);
    }
    JackMidiServices& jack_;
    RenderTimes& times_;
    preview::Synth* synth_ = nullptr;
    JackMidiServices::AudioSource source_{&render, this};
    int rate_ = 0;
};

// A busy tone: both oscillators saws, DCO-2 synced a fifth up with an
// envelope sweep, resonance, LFO on the pitch and the cutoff, the chorus.
void busyTone(Program& p) {
    using P = ToneParam;
    auto set = [&p](P param, int value) {
        p.tone.setParameter(paramNumber(param), uint8_t(value));
    };
    set(P::DCO1_Range, 32);
    set(P::DCO2_Range, 64);
    set(P::DCO1_Waveform, 96);
    set(P::DCO2_Waveform, 96);
    set(P::DCO2_Crossmod, 32);
    set(P::DCO2_ENV, 60);
    set(P::DCO1_LFO, 20);
    set(P::Mixer_DCO1, 100);
    set(P::Mixer_DCO2, 100);
    set(P::VCF_CutoffF, 70);
    set(P::VCF_Res, 90);
    set(P::VCF_ENV, 80);
    set(P::VCF_LFO, 30);
    set(P::VCA_Level, 110);
    set(P::Chorus_Mode, 64);
    set(P::ENV1_Attack, 10);
    set(P::ENV1_Decay, 60);
    set(P::ENV1_Sustain, 60);
    set(P::ENV1_Release, 50);
    set(P::ENV2_Attack, 5);
    set(P::ENV2_Decay, 70);
    set(P::ENV2_Sustain, 90);
    set(P::ENV2_Release, 60);
    set(P::VCA_Mode, 127);
    set(P::LFO_Rate, 80);
}

double processCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    double seconds = 600.0;
    int period = 64;
    bool realtime = false, quiet = false, bare = false;
    int numbers = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--realtime")
            realtime = true;
        else if (a == "--quiet")
            quiet = true;
        else if (a == "--bare")
            bare = true;
        else if (numbers++ == 0)
            seconds = std::max(1.0, std::atof(argv[i]));
        else
            period = std::max(16, std::atoi(argv[i]));
    }

    test::JackServer server(period, realtime);
    std::string error;
    if (!server.start(&error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    if (bare) {
        // The server and the listener alone, on the driver's capture port.
        Listener alone;
        if (!alone.open("system:capture_1"))
            return 2;
        const int before = alone.xruns();
        const uint64_t periodsBefore = alone.periods();
        QTimer::singleShot(int(seconds * 1000), &app, &QCoreApplication::quit);
        QApplication::exec();
        std::printf("server and listener alone (%d frames, %s), %.0f s: xruns %d, periods %llu, "
                    "late %llu\n",
                    period, realtime ? "real-time priority 70" : "no real-time priority", seconds,
                    alone.xruns() - before,
                    static_cast<unsigned long long>(alone.periods() - periodsBefore),
                    static_cast<unsigned long long>(alone.latePeriods()));
        return alone.xruns() == before ? 0 : 1;
    }
    JackMidiServices jack(test::uniqueClientName("Knobwerk"));
    RenderTimes times;
    times.halfPeriodNs = int64_t(500'000'000.0 * period / 48000.0);
    preview::PreviewMidiServices devices(
        jack, [&jack, &times] { return std::make_unique<TimedJackAudio>(jack, times); });
    bench::PrintingPrompter prompter;
    Program p;
    PanelEngine panel{p};
    bench::sendTo(p, devices, prompter, preview::PreviewOutputName);
    Build_SysEx_Heads(p);
    busyTone(p);
    Send_Tone(p); // opens the preview's port: its audio ports appear
    const std::string left = jack.clientName() + ":Audio Out L";
    Listener listener;
    if (!listener.open(left)) {
        std::fprintf(stderr, "cannot listen to %s\n", left.c_str());
        return 2;
    }

    // Chords of three notes on every step, with a rest now and then, so that
    // voices are stolen and released throughout.
    for (int step = 0; step < SequenceSteps; ++step)
        if (step % 4 != 3)
            for (int r : {step % 5, 5 + step % 4, 9 + step % 3})
                p.sequence.SequenceData.cells[step * SequenceRows + r] = uint8_t(60 + 8 * r);
    QtStepTimer timer([] {});
    Playback playback(p, timer);
    Set_Step_Interval(p, Tempo);
    timer.setOnTick([&] { playback.Seq_Tmr_Timer(); });

    ValueDisplay display(p);
    Editor editor(p, &display);
    editor.show();
    if (!QTest::qWaitForWindowExposed(&editor))
        return 2;
    QWindow* window = editor.windowHandle();
    auto* thumb = editor.findChild<PanelWidget*>("VCF_CutoffF");
    long moves = 0;
    QTimer drag;
    drag.setInterval(4);
    QObject::connect(&drag, &QTimer::timeout, [&] {
        const QRect r = thumb->geometry();
        QTest::mouseMove(window, {r.center().x(), r.top() + (moves % 2 ? 24 : -24)});
        ++moves;
    });

    const int xrunsBefore = listener.xruns();
    const uint64_t periodsBefore = listener.periods();
    const uint64_t lateBefore = listener.latePeriods();
    const double cpuBefore = processCpuSeconds();
    const Clock::time_point start = Clock::now();
    if (!quiet) {
        QTest::mousePress(window, Qt::LeftButton, {}, thumb->geometry().center());
        drag.start();
        p.sequence.SequenceSaved = false;
        playback.ED_Seq_Start_Click();
    }
    // Once a minute: how it stands.
    QTimer report;
    report.setInterval(60'000);
    QObject::connect(&report, &QTimer::timeout, [&] {
        std::printf("  %4.0f s: xruns %d, periods %llu, late %llu, moves %ld\n",
                    std::chrono::duration<double>(Clock::now() - start).count(),
                    listener.xruns() - xrunsBefore,
                    static_cast<unsigned long long>(listener.periods() - periodsBefore),
                    static_cast<unsigned long long>(listener.latePeriods() - lateBefore), moves);
        std::fflush(stdout);
    });
    report.start();
    std::printf("preview on JACK (dummy driver, 48 kHz, %d frames a period, synchronous, %s) for "
                "%.0f s: %s\n",
                period, realtime ? "real-time priority 70" : "no real-time priority", seconds,
                quiet ? "nothing playing, nothing dragged"
                      : "sequencer at tempo 180, chords of 3, VCF Cutoff dragged every 4 ms");
    std::fflush(stdout);
    QTimer::singleShot(int(seconds * 1000), &app, [&] {
        report.stop();
        if (!quiet) {
            drag.stop();
            QTest::mouseRelease(window, Qt::LeftButton, {}, thumb->geometry().center());
            playback.ED_Seq_Stop_Click();
        }
        QTimer::singleShot(300, &app, &QCoreApplication::quit);
    });
    QApplication::exec();
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    const double cpu = processCpuSeconds() - cpuBefore;

    const int xruns = listener.xruns() - xrunsBefore;
    const uint64_t periods = listener.periods() - periodsBefore;
    const uint64_t late = listener.latePeriods() - lateBefore;
    std::printf("ran %.1f s: xruns %d; periods %llu (%.0f expected), late by more than half a "
                "period %llu; slider moves %ld; loudest sample %.3f, samples not numbers %d; "
                "program CPU %.1f %% of one core; error boxes %d\n",
                wall, xruns, static_cast<unsigned long long>(periods), wall * 48000.0 / period,
                static_cast<unsigned long long>(late), moves, double(listener.peak()),
                listener.nonNumbers(), 100.0 * cpu / wall, prompter.boxes);
    const uint64_t renders = std::max<uint64_t>(1, times.renders.load());
    const double periodUs = 1e6 * period / 48000.0;
    std::printf("preview render per period (%.0f us): CPU mean %.1f us, longest %.1f us; wall "
                "mean %.1f us, longest %.1f us; %llu renders, %llu of them over half a "
                "period\n",
                periodUs, double(times.cpuNs.load()) / 1000.0 / double(renders),
                double(times.worstCpuNs.load()) / 1000.0,
                double(times.wallNs.load()) / 1000.0 / double(renders),
                double(times.worstWallNs.load()) / 1000.0, static_cast<unsigned long long>(renders),
                static_cast<unsigned long long>(times.overHalf.load()));
    MIDI_Out_Close(p);
    const bool heard = quiet || listener.peak() > 0.01f;
    return xruns == 0 && heard && listener.nonNumbers() == 0 ? 0 : 1;
}
