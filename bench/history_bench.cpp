// The edit history's cost and speed. Memory: the heap taken by 10,000 steps
// of single-parameter edits (each name on the heap, "VCF CUTOFF FREQ 62 →
// 80") and by 10,000 whole changes, measured with mallinfo2. Time: from the
// click on a step in the history window to the first byte of its whole
// tone at a receiving client on a JACK server of the benchmark's own
// (dummy driver, 64 frames at 48 kHz), over many clicks.
//
//   QT_QPA_PLATFORM=offscreen build/bin/history_bench [clicks]
#include <QApplication>
#include <QMdiArea>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>

#include "bench/jack_bench.h"
#include "core/params.h"
#include "core/program.h"
#include "core/tone.h"
#include "history/history_window.h"
#include "midi/jack_services.h"
#include "midi/midi_output.h"
#include "panel/panel_state.h"
#include "tests/midi/jack_server.h"

using namespace kw;
using Clock = std::chrono::steady_clock;

namespace {

size_t heapInUse() {
    return mallinfo2().uordblks;
}

// Heap bytes a full history of `steps` changes takes, made by `change(i)`.
template <typename Change> size_t historyBytes(int steps, Change change) {
    Program p;
    int64_t now = 0;
    p.history.clock = [&now] {
        return now += 2000;
    }; // no two changes coalesce
    const size_t before = heapInUse();
    for (int i = 0; i < steps; ++i)
        change(p, i);
    const size_t after = heapInUse();
    if (p.history.size() != size_t(steps) + 1)
        std::fprintf(stderr, "unexpected step count %zu\n", p.history.size());
    return after - before;
}

double ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int clicks = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    constexpr int Steps = 9999; // and the first step: 10,000
    constexpr int Cutoff = paramNumber(ToneParam::VCF_CutoffF);
    constexpr int Res = paramNumber(ToneParam::VCF_Res);

    const size_t edits = historyBytes(Steps, [](Program& p, int i) {
        p.tone.setParameter(i % 2 ? Cutoff : Res, uint8_t(i % 126 + 1));
    });
    const size_t wholes = historyBytes(Steps, [](Program& p, int i) {
        ToneRecord t = p.tone.ToneData();
        t[Cutoff] = uint8_t(i % 128);
        p.tone.nameNextChange(i % 2 ? "Random" : "Opened LEAD.SYX");
        p.tone.replace(t, p.tone.PatchData());
    });
    std::printf("memory of %d history steps (heap in use, mallinfo2):\n", Steps + 1);
    std::printf("  parameter edits: %zu bytes, %.1f bytes a step\n", edits, double(edits) / Steps);
    std::printf("  whole changes:   %zu bytes, %.1f bytes a step\n", wholes,
                double(wholes) / Steps);
    std::printf("  (a step holds the 59-byte record and 9 patch bytes; sizeof(ToneStep) = %zu)\n",
                sizeof(ToneStep));

    test::JackServer server;
    test::JackReceiver receiver;
    if (!bench::startJack(server, receiver))
        return 1;
    bench::PrintingPrompter prompter;
    JackMidiServices midi;
    Program p;
    PanelEngine panel{p};
    bench::sendTo(p, midi, prompter, receiver.portName());
    MIDI_Out_Open(p);
    if (p.midiOut.OutHandle == -1)
        return 1;
    // A history of 20 steps, each a different cutoff.
    int64_t now = 0;
    p.history.clock = [&now] {
        return now += 2000;
    };
    for (int i = 1; i <= 20; ++i)
        p.tone.setParameter(Cutoff, uint8_t(i * 5));
    QMdiArea area;
    area.resize(HistoryWindowWidth + 40, HistoryWindowHeight + 60);
    area.show();
    HistoryWindow* w = HistoryWindow::open(p, &area, nullptr);
    if (!QTest::qWaitForWindowExposed(&area) || !w)
        return 1;
    w->sync();
    QTreeWidget* list = w->list();
    std::vector<double> latency;
    for (int i = 0; i < clicks; ++i) {
        receiver.clear();
        const int row = 1 + i % 19;
        w->sync(); // the list as the last click left it, scrolled to the current step
        list->scrollToItem(list->topLevelItem(row));
        const QPoint at = list->visualItemRect(list->topLevelItem(row)).center();
        const auto clicked = Clock::now();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        if (!receiver.waitFor(1, std::chrono::seconds(5))) {
            std::fprintf(stderr, "click %d on row %d (%d,%d): nothing arrived, step %zu\n", i, row,
                         at.x(), at.y(), p.history.current());
            return 1;
        }
        latency.push_back(ms(receiver.arrivals().front() - clicked));
        receiver.waitFor(2, std::chrono::seconds(5)); // the patch message too
        QTest::qWait(1);
    }
    std::sort(latency.begin(), latency.end());
    auto at = [&](double q) {
        return latency[size_t(q * double(latency.size() - 1))];
    };
    std::printf("click on a step to the first byte at the client, %d clicks:\n", clicks);
    std::printf("  median %.2f ms, 90th %.2f ms, 99th %.2f ms, max %.2f ms\n", at(0.5), at(0.9),
                at(0.99), latency.back());
    return 0;
}
