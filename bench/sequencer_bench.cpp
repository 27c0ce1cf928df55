// How evenly the sequencer plays at tempo 120 (a step every 62 ms), measured
// where the notes arrive: a JACK client of its own receives them, and the
// time of the first note of each step gives the step intervals. Runs once
// with nothing else going on and once while a slider of the tone editor is
// dragged (every move repaints the panel and sends a system-exclusive message
// to the same port). Starts a JACK server of its own (dummy driver at
// 48 kHz, PERIOD frames a cycle, 64 by default).
//
//   build/bin/sequencer_bench [steps] [period frames]
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/jack_bench.h"
#include "core/program.h"
#include "core/prompter.h"
#include "core/sequence.h"
#include "midi/jack_services.h"
#include "midi/midi_output.h"
#include "panel/display.h"
#include "panel/editor.h"
#include "panel/panel_state.h"
#include "panel/widgets.h"
#include "sequencer/playback.h"
#include "sequencer/step_timer.h"
#include "tests/midi/jack_server.h"

using namespace kw;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int Tempo = 120;
constexpr double Nominal = 62.0; // ms, 7500 / 120 rounded to even

double ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

struct Figures {
    size_t steps = 0;
    double median = 0, p99 = 0, worst = 0, drift = 0, driftPercent = 0;
};

// Errors of the intervals between successive times against the nominal step.
Figures measure(const std::vector<Clock::time_point>& times) {
    Figures f;
    f.steps = times.size();
    if (times.size() < 2)
        return f;
    std::vector<double> errors;
    for (size_t i = 1; i < times.size(); ++i)
        errors.push_back(std::fabs(ms(times[i] - times[i - 1]) - Nominal));
    std::sort(errors.begin(), errors.end());
    auto at = [&](double q) {
        return errors[std::min(errors.size() - 1, size_t(std::ceil(q * errors.size())) - 1)];
    };
    f.median = at(0.5);
    f.p99 = at(0.99);
    f.worst = errors.back();
    const double expected = Nominal * double(times.size() - 1);
    f.drift = ms(times.back() - times.front()) - expected;
    f.driftPercent = 100.0 * f.drift / expected;
    return f;
}

void print(const char* what, const Figures& f) {
    std::printf("  %-34s %zu steps: error median %.3f ms, p99 %.3f ms, worst %.3f ms; "
                "drift %+.3f ms (%+.4f %%)\n",
                what, f.steps, f.median, f.p99, f.worst, f.drift, f.driftPercent);
}

struct Run {
    Figures arrivals;
    Figures ticks;
    int drags = 0;
    bool complete = false;
};

// Plays `steps` steps and measures them; with `editor` a slider is dragged
// the whole time.
Run play(Program& p, Playback& playback, QtStepTimer& timer, test::JackReceiver& receiver,
         int steps, Editor* editor) {
    Run run;
    receiver.clear();
    std::vector<Clock::time_point> tickTimes;
    tickTimes.reserve(size_t(steps));
    QTimer drag;
    QWindow* window = editor ? editor->windowHandle() : nullptr;
    PanelWidget* thumb = editor ? editor->findChild<PanelWidget*>("VCF_CutoffF") : nullptr;
    if (editor) {
        QTest::mousePress(window, Qt::LeftButton, {}, thumb->geometry().center());
        drag.setInterval(4);
        QObject::connect(&drag, &QTimer::timeout, [&] {
            const QRect at = thumb->geometry();
            QTest::mouseMove(window, {at.center().x(), at.top() + (run.drags % 2 ? 20 : -20)});
            ++run.drags;
        });
        drag.start();
    }
    timer.setOnTick([&] {
        tickTimes.push_back(Clock::now());
        playback.Seq_Tmr_Timer();
        if (int(tickTimes.size()) == steps) {
            playback.ED_Seq_Stop_Click();
            QTimer::singleShot(300, qApp, &QCoreApplication::quit);
        }
    });
    p.sequence.SequenceSaved = false;
    playback.ED_Seq_Start_Click();
    QApplication::exec();
    drag.stop();
    if (editor)
        QTest::mouseRelease(window, Qt::LeftButton, {}, thumb->geometry().center());

    // The first Note On of each step: every step sends 13.
    const std::vector<Bytes> messages = receiver.messages();
    const std::vector<Clock::time_point> arrivals = receiver.arrivals();
    std::vector<Clock::time_point> firsts;
    int notes = 0;
    for (size_t i = 0; i < messages.size() && i < arrivals.size(); ++i) {
        const Bytes& m = messages[i];
        if (m.size() != 3 || (m[0] & 0xF0) != 0x90)
            continue;
        if (notes % SequenceRows == 0)
            firsts.push_back(arrivals[i]);
        ++notes;
    }
    run.arrivals = measure(firsts);
    run.ticks = measure(tickTimes);
    run.complete = notes == steps * SequenceRows;
    if (!run.complete)
        std::fprintf(stderr, "%d of %d notes arrived\n", notes, steps * SequenceRows);
    return run;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int steps = argc > 1 ? std::max(3, std::atoi(argv[1])) : 500;
    const int period = argc > 2 ? std::max(16, std::atoi(argv[2])) : 64;

    test::JackServer server(period);
    test::JackReceiver receiver;
    if (!bench::startJack(server, receiver))
        return 1;

    bench::PrintingPrompter prompter;
    JackMidiServices midi;
    Program p;
    PanelEngine panel{p}; // the panel engine behind the windows
    bench::sendTo(p, midi, prompter, receiver.portName());

    // A note in every step: the top row struck, the others released.
    for (int step = 0; step < SequenceSteps; ++step)
        p.sequence.SequenceData.cells[step * SequenceRows] = 127;
    QtStepTimer timer([] {});
    Playback playback(p, timer);
    Set_Step_Interval(p, Tempo);

    std::printf("sequencer at tempo %d: a step every %d ms, %d steps, 13 notes a step, to a JACK "
                "client (dummy driver, %d frames at 48 kHz: a cycle every %.3f ms)\n",
                Tempo, timer.interval(), steps, period, period / 48.0);

    const Run idle = play(p, playback, timer, receiver, steps, nullptr);
    std::printf("idle:\n");
    print("at the receiving client", idle.arrivals);
    print("at the tick (GUI thread)", idle.ticks);

    ValueDisplay display(p);
    Editor editor(p, &display);
    editor.show();
    if (!QTest::qWaitForWindowExposed(&editor))
        return 1;
    const Run busy = play(p, playback, timer, receiver, steps, &editor);
    std::printf("while the editor repaints (VCF_CutoffF dragged, %d moves, each sent):\n",
                busy.drags);
    print("at the receiving client", busy.arrivals);
    print("at the tick (GUI thread)", busy.ticks);
    std::printf("error boxes: %d\n", prompter.boxes);
    MIDI_Out_Close(p);
    return idle.complete && busy.complete && prompter.boxes == 0 ? 0 : 1;
}
