// The tone library's figures, each measured in one run:
//  1. importing a generated collection in the public collection's layouts
//     (697 single tone files of 89 bytes, 31 banks of 32 tones each followed
//     by an 11-byte F0 41 34 ... F7 message, one dump of 256 tone messages)
//     into a new library file, one transaction;
//  2. with 100,000 synthetic entries in the file: the parts of reading them;
//     the library window opened 25 times, each to its first frame painted and
//     to the whole list in place, and the longest the GUI thread was busy in
//     between; a search keystroke to the list painted (a few hundred keys);
//     the program's memory. Each as median, p99 and worst.
//
//   build/bin/library_bench [folder]   (a temporary folder when none is given)
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <vector>

#include "core/tone.h"
#include "library/library_import.h"
#include "library/library_window.h"
#include "panel/qt_text.h"
#include "tests/support/file_fixtures.h"
#include "tests/support/test_program.h"

using namespace kw;
using namespace kw::test;

namespace {

// How often the window is opened, and the searches typed and deleted.
constexpr int WindowOpens = 25;
const char* const SearchWords[] = {"string 12",        "set17", "o", "bass 9", "pad",      "warm 5",
                                   "/music/jx8p/set2", "fat",   "e", "lead 1", "sweep 77", "x"};

// Median, 99th percentile (nearest rank) and worst of a series of times.
void report(const char* what, std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t p99 = size_t(std::ceil(0.99 * double(v.size()))) - 1;
    std::printf("%s median %.2f ms, p99 %.2f ms, worst %.2f ms (%zu samples)\n", what,
                v[v.size() / 2], v[p99], v.back(), v.size());
}

long rssKilobytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

// The processor time of the calling thread so far.
double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// A tone of its own for number n: three parameter bytes carry n.
ToneRecord numberedTone(int n, const std::string& name) {
    ToneRecord t = sampleTone(n);
    t[NameLength] = uint8_t(n & 0x7F);
    t[NameLength + 1] = uint8_t(n >> 7 & 0x7F);
    t[NameLength + 2] = uint8_t(n >> 14 & 0x7F);
    writeToneName(t, name);
    return t;
}

const char* const Words[] = {"BASS", "PAD", "STRING", "BRASS", "PIANO", "ORGAN", "LEAD",
                             "SYNC", "FX",  "BELL",   "SWEEP", "WARM",  "SOFT",  "FAT"};

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir tmp;
    const std::string root = argc > 1 ? argv[1] : fromQString(tmp.path());

    // 1. The collection. Some tones repeat across the layouts (as in the
    // public collection, where many appear under other names).
    const std::string collection = root + "/collection";
    QDir().mkpath(QString::fromStdString(collection + "/single"));
    QDir().mkpath(QString::fromStdString(collection + "/bank"));
    for (int i = 0; i < 697; ++i)
        writeAll(collection + "/single/tone" + std::to_string(i) + ".syx",
                 toneImageFile(numberedTone(i, "SINGLE " + std::to_string(i)), samplePatch(i)));
    for (int b = 0; b < 31; ++b) {
        Bytes file;
        for (int i = 0; i < 32; ++i) {
            // Every fourth bank tone is one of the single tones again.
            const int n = i % 4 == 0 ? (b * 32 + i) % 697 : 1000 + b * 32 + i;
            file = file + toneMessage(numberedTone(n, "BANK " + std::to_string(i)));
            file = file +
                   Bytes{0xF0, 0x41, 0x34, 0x00, 0x21, 0x20, 0x01, 0x00, uint8_t(i), 0x00, 0xF7};
        }
        writeAll(collection + "/bank/bank" + std::to_string(b) + ".syx", file);
    }
    {
        Bytes file;
        for (int i = 0; i < 256; ++i)
            file = file + toneMessage(numberedTone(i < 64 ? 1000 + i : 3000 + i,
                                                   "CART " + std::to_string(i)));
        writeAll(collection + "/cartridge.syx", file);
    }
    const std::string importLibrary = root + "/import.sqlite";
    std::remove(importLibrary.c_str());
    QElapsedTimer clock;
    clock.start();
    auto store = LibraryStore::open(importLibrary, 5000, nullptr, nullptr);
    ImportControl control;
    const ImportResult r = importTones(*store, {collection}, control);
    const double importMs = clock.nsecsElapsed() / 1e6;
    std::printf("Import of the generated collection (697 + 31 + 1 files): %.1f ms\n", importMs);
    std::printf("  %s\n", importReport(r).c_str());
    store.reset();

    // 2. 100,000 entries.
    const std::string big = root + "/big.sqlite";
    std::remove(big.c_str());
    {
        auto s = LibraryStore::open(big, 5000, nullptr, nullptr);
        clock.restart();
        s->begin();
        for (int n = 0; n < 100000; ++n) {
            LibrarySource src;
            const std::string name = std::string(Words[n % 14]) + " " + std::to_string(n % 1000);
            src.tone = numberedTone(n, name);
            src.file = "/music/jx8p/set" + std::to_string(n % 300) + "/" + Words[(n / 7) % 14] +
                       std::to_string(n) + ".syx";
            src.slot = 1;
            s->store(src, suggestCategory(name));
        }
        s->commit();
        std::printf("100,000 entries stored in %.0f ms\n", clock.nsecsElapsed() / 1e6);
    }
    {
        // The parts of opening the window, each alone.
        auto s = LibraryStore::open(big, 1000, nullptr, nullptr);
        clock.restart();
        std::vector<LibraryEntry> entries = s->entries();
        const double readMs = clock.nsecsElapsed() / 1e6;
        LibraryView view;
        clock.restart();
        view.setEntries(std::move(entries));
        const double indexMs = clock.nsecsElapsed() / 1e6;
        clock.restart();
        LibraryFilter f;
        f.search = "s";
        view.setFilter(f);
        const double searchMs = clock.nsecsElapsed() / 1e6;
        clock.restart();
        (void)view.allTags();
        std::printf("  entries read %.1f ms, indexed and sorted %.1f ms, tags %.1f ms, a search "
                    "over all (\"s\", %zu shown) %.2f ms\n",
                    readMs, indexMs, clock.nsecsElapsed() / 1e6, view.rows().size(), searchMs);
    }
    const long rssBefore = rssKilobytes();
    TestProgram t;
    QMdiArea area;
    area.resize(1000, 700);
    area.show();
    if (!QTest::qWaitForWindowExposed(&area))
        return 1;
    clock.restart();
    auto bigStore = LibraryStore::open(big, 1000, nullptr, nullptr);
    const double openMs = clock.nsecsElapsed() / 1e6;
    const int total = int(bigStore->entryCount());

    // The window opened again and again: to its first frame painted, and to
    // the whole list in place (the same moment where the list is read at
    // once). Between the two the GUI thread is watched by a 1 ms timer: the
    // longest gap between its ticks is the longest the window could not
    // answer a key.
    std::vector<double> firstFrame, whole, stalls;
    LibraryWindow* w = nullptr;
    for (int i = 0; i < WindowOpens; ++i) {
        clock.restart();
        w = LibraryWindow::open(t.p, &area, *bigStore, {}, {});
        if (!w)
            return 1;
        w->parentWidget()->repaint();
        firstFrame.push_back(clock.nsecsElapsed() / 1e6);
        QElapsedTimer gap;
        gap.start();
        double longest = 0;
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            longest = std::max(longest, gap.nsecsElapsed() / 1e6);
            gap.restart();
        });
        tick.start(1);
        if (!QTest::qWaitFor([&] { return w->list()->model()->rowCount() == total; }, 20000))
            return 1;
        tick.stop();
        stalls.push_back(std::max(longest, gap.nsecsElapsed() / 1e6));
        w->list()->viewport()->repaint();
        whole.push_back(clock.nsecsElapsed() / 1e6);
        if (i + 1 == WindowOpens)
            break;
        QPointer<QWidget> sub = w->parentWidget();
        w->cancel();
        if (!QTest::qWaitFor([&] { return !sub; }, 5000))
            return 1;
    }
    std::printf("Window opened with %d entries, %d times (the file opened and checked once: "
                "%.1f ms):\n",
                w->list()->model()->rowCount(), WindowOpens, openMs);
    report("  to the first frame painted", firstFrame);
    report("  to the whole list in place", whole);
    report("  longest the GUI thread was busy in between", stalls);

    auto* search = w->control<QLineEdit>(LibraryAction::Search);
    search->setFocus();
    std::vector<double> keys;
    // Also the time the GUI thread itself was on a processor for each key:
    // on a loaded machine the rest is the wait for one.
    std::vector<double> keysOnCpu;
    auto key = [&](auto k) {
        const double cpu = threadCpuMs();
        clock.restart();
        QTest::keyClick(search, k);
        w->list()->viewport()->repaint();
        keys.push_back(clock.nsecsElapsed() / 1e6);
        keysOnCpu.push_back(threadCpuMs() - cpu);
    };
    int afterString = 0;
    for (int round = 0; round < 3; ++round) {
        for (const char* word : SearchWords) {
            for (const char* c = word; *c; ++c)
                key(*c);
            if (std::strcmp(word, "string 12") == 0)
                afterString = w->list()->model()->rowCount();
            for (size_t i = 0; i < std::strlen(word); ++i)
                key(Qt::Key_Backspace);
        }
    }
    std::printf("Search keystroke to list painted, %zu keys (typing and deleting each of",
                keys.size());
    for (const char* word : SearchWords)
        std::printf(" \"%s\"", word);
    std::printf(", three times; \"string 12\" shows %d):\n", afterString);
    report("  ", keys);
    report("  of which the GUI thread on a processor:", keysOnCpu);
    std::printf("Memory of the program: %ld KB resident with the window open (%ld KB before "
                "the library was opened)\n",
                rssKilobytes(), rssBefore);
    w->cancel();
    return 0;
}
