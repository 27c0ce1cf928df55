// Follow Instrument on a JACK server of its own, with a client playing the
// instrument: the time from a parameter message leaving the instrument's port
// to the editor's control painting its new place (median and 99th
// percentile of single messages 20 ms apart), and the CPU time the program
// takes while it follows a sweep of 1,000 parameter messages at the wire's
// pace (the GUI thread, which does the following, and the whole process,
// which includes the instrument's own client and the JACK threads).
//
//   QT_QPA_PLATFORM=offscreen build/bin/follow_bench [messages]
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <vector>

#include "app/application.h"
#include "app/main_window.h"
#include "bench/jack_bench.h"
#include "midi/jack_services.h"
#include "panel/editor.h"
#include "panel/qt_text.h"
#include "panel/widgets.h"
#include "tests/midi/jack_instrument.h"
#include "tests/midi/jack_server.h"
#include "tests/support/file_fixtures.h"

using namespace kw;
using namespace kw::test;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int Cutoff = 34;

Bytes parameter(int number, int value) {
    return {0xF0, 0x41, 0x36, 0x00, 0x21, 0x20, 0x01, uint8_t(number), uint8_t(value), 0xF7};
}

double cpuSeconds(int who) {
    rusage u{};
    getrusage(who, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double percentile(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(q * double(v.size())))];
}

// Keeps when the control is painted while the tone holds `wanted`.
struct PaintWatch : QObject {
    PaintWatch(Program& p) : p_(p) {}
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint && wanted >= 0 && p_.tone.ToneData()[Cutoff] == wanted) {
            painted = Clock::now();
            wanted = -1;
        }
        return false;
    }
    Program& p_;
    int wanted = -1;
    Clock::time_point painted{};
};

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    const int messages = std::max(10, argc > 1 ? std::atoi(argv[1]) : 300);

    JackServer server;
    std::string error;
    if (!server.start(&error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    JackInstrument instrument(uniqueClientName("kw-jx8p"));
    if (!instrument.open()) {
        std::fprintf(stderr, "cannot open the instrument's client\n");
        return 1;
    }
    JackMidiServices midi(uniqueClientName("Knobwerk"));
    bench::PrintingPrompter prompter;
    QTemporaryDir dir;
    const std::string ini = fromQString(dir.filePath(QStringLiteral("Knobwerk.INI")));
    writeAll(ini, textBytes("[MIDI]\nOUTPUT=" + instrument.inName() +
                            "\nINPUT=" + instrument.outName() + "\nFollow Instrument=1\n"));
    Environment env;
    env.options.iniPath = toQString(ini);
    env.options.libraryPath = dir.filePath(QStringLiteral("library.sqlite"));
    env.prompter = &prompter;
    env.midi = &midi;
    env.logicalDpi = 96.0;
    auto app = std::make_unique<Application>(env);
    if (!app->startUp() || !app->program().midiSetup.Following) {
        std::fprintf(stderr, "the program does not follow\n");
        return 1;
    }
    Program& p = app->program();
    app->window().show();
    QWidget* cutoff = app->editor().findChild<PanelWidget*>(QStringLiteral("VCF_CutoffF"));
    PaintWatch watch(p);
    cutoff->installEventFilter(&watch);
    QTest::qWait(500); // the input port connected

    // Message in to control painted.
    std::vector<double> latency;
    for (int i = 0; i < messages; ++i) {
        // Far apart in turn, so that the slider moves (near values can
        // share a place on the screen).
        const int value = (i % 2) ? 100 - i % 20 : 20 + i % 20;
        watch.wanted = value;
        const size_t before = instrument.playedAt().size();
        instrument.play({parameter(Cutoff, value)});
        QElapsedTimer t;
        t.start();
        while (watch.wanted >= 0 && t.elapsed() < 2000)
            QTest::qWait(1);
        const auto played = instrument.playedAt();
        if (watch.wanted >= 0 || played.size() <= before) {
            std::fprintf(stderr, "message %d was not painted\n", i);
            return 1;
        }
        latency.push_back(
            std::chrono::duration<double, std::milli>(watch.painted - played[before]).count());
        QTest::qWait(20);
    }
    std::printf("message in to control painted, %d messages: median %.2f ms, p99 %.2f ms, "
                "slowest %.2f ms\n",
                messages, percentile(latency, 0.5), percentile(latency, 0.99),
                percentile(latency, 1.0));

    // CPU while following a sweep at the wire's pace.
    std::vector<Bytes> sweep;
    for (int i = 0; i < 1000; ++i)
        sweep.push_back(parameter(34 + i % 4, (i * 7) % 128));
    const double gui0 = cpuSeconds(RUSAGE_THREAD);
    const double all0 = cpuSeconds(RUSAGE_SELF);
    QElapsedTimer wall;
    wall.start();
    instrument.play(sweep);
    while (!instrument.waitPlayed(std::chrono::milliseconds(0)))
        QTest::qWait(2);
    QTest::qWait(20);
    const double seconds = double(wall.nsecsElapsed()) / 1e9;
    const double gui = cpuSeconds(RUSAGE_THREAD) - gui0;
    const double all = cpuSeconds(RUSAGE_SELF) - all0;
    std::printf("sweep of 1,000 messages at the wire's pace: %.2f s; CPU: GUI thread %.1f %% "
                "(%.0f ms), whole process %.1f %% (%.0f ms)\n",
                seconds, 100 * gui / seconds, gui * 1000, 100 * all / seconds, all * 1000);

    // The same time idle, following nothing: what the process takes anyway.
    const double idleGui0 = cpuSeconds(RUSAGE_THREAD);
    const double idleAll0 = cpuSeconds(RUSAGE_SELF);
    wall.restart();
    QTest::qWait(int(seconds * 1000));
    const double idleSeconds = double(wall.nsecsElapsed()) / 1e9;
    std::printf("idle for as long: GUI thread %.1f %%, whole process %.1f %%\n",
                100 * (cpuSeconds(RUSAGE_THREAD) - idleGui0) / idleSeconds,
                100 * (cpuSeconds(RUSAGE_SELF) - idleAll0) / idleSeconds);
    const bool ok = prompter.boxes == 0 && instrument.received().empty();
    app.reset();
    instrument.close();
    return ok ? 0 : 1;
}
