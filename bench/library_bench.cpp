// The tone library's figures, each measured in one run:
//  1. importing a generated collection in the public collection's layouts
//     (697 single tone files of 89 bytes, 31 banks of 32 tones each followed
//     by an 11-byte F0 41 34 ... F7 message, one dump of 256 tone messages)
//     into a new library file, one transaction;
//  2. with 100,000 synthetic entries in the file: the library window opened
//     (file opened and checked, entries read, list built, window painted),
//     a search keystroke to the list painted, and the program's memory.
//
//   build/bin/library_bench [folder]   (a temporary folder when none is given)
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <cstring>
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

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

long rssKilobytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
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
    LibraryWindow* w = LibraryWindow::open(t.p, &area, *bigStore, {}, {});
    if (!w)
        return 1;
    w->parentWidget()->repaint();
    const double windowMs = clock.nsecsElapsed() / 1e6;
    std::printf("Window opened with %d entries: %.1f ms (of which the file opened and checked "
                "%.1f ms)\n",
                w->list()->model()->rowCount(), windowMs, openMs);
    auto* search = w->control<QLineEdit>(LibraryAction::Search);
    search->setFocus();
    std::vector<double> keys;
    int shown = 0;
    auto typeWord = [&](const char* word) {
        for (const char* c = word; *c; ++c) {
            clock.restart();
            QTest::keyClick(search, *c);
            w->list()->viewport()->repaint();
            keys.push_back(clock.nsecsElapsed() / 1e6);
            shown = w->list()->model()->rowCount();
        }
        for (size_t i = 0; i < std::strlen(word); ++i) {
            clock.restart();
            QTest::keyClick(search, Qt::Key_Backspace);
            w->list()->viewport()->repaint();
            keys.push_back(clock.nsecsElapsed() / 1e6);
        }
    };
    typeWord("string 12");
    const int afterString = shown;
    typeWord("set17");
    typeWord("o");
    std::printf("Search keystroke to list painted, %zu keys (typing and deleting "
                "\"string 12\", \"set17\", \"o\"; \"string 12\" shows %d): median %.2f ms, "
                "slowest %.2f ms\n",
                keys.size(), afterString, median(keys),
                *std::max_element(keys.begin(), keys.end()));
    std::printf("Memory of the program: %ld KB resident with the window open (%ld KB before "
                "the library was opened)\n",
                rssKilobytes(), rssBefore);
    w->cancel();
    return 0;
}
