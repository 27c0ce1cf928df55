// Renders the library window with a small library in a temporary file (a
// search typed, one entry selected and two compared) to a PNG file, title
// bar and frame included. Run it with QT_SCALE_FACTOR=2 for the picture at
// twice the device pixel ratio; scripts/screenshot.sh makes both.
//
//   knobwerk_library_screenshot LIBRARY.png
#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTableView>
#include <QTemporaryDir>
#include <cstdio>

#include "core/program.h"
#include "core/tone.h"
#include "library/library_import.h"
#include "library/library_window.h"
#include "panel/panel_state.h"
#include "panel/qt_text.h"
#include "panel/screenshot.h"

int main(int argc, char** argv) {
    // Has to come before the QApplication, whose constructor picks the platform plugin.
    kw::offscreenUnlessTold();
    QApplication app(argc, argv);
    if (!kw::hasArguments(argc, 2, "knobwerk_library_screenshot LIBRARY.png"))
        return 2;
    struct Sample {
        const char* name;
        const char* file;
        const char* tags;
        int rating;
        bool favourite;
    };
    const Sample samples[] = {
        {"Brass Sect", "factory-a.syx", "bright", 4, true},
        {"Soft Str", "factory-a.syx", "slow, warm", 3, false},
        {"Syn Bass", "factory-b.syx", "mono", 5, true},
        {"Pwm Pad", "pads.syx", "warm", 4, false},
        {"Bell Tine", "cartridge.syx", "", 2, false},
        {"Sync Lead", "leads.syx", "mono, bright", 5, true},
        {"Organ 1", "factory-b.syx", "", 3, false},
        {"E.Piano", "keys.syx", "warm", 4, false},
        {"Sweep", "fx.syx", "slow", 1, false},
        {"Fat Bass", "bass-2.syx", "mono", 4, false},
        {"Strings 2", "strings.syx", "warm", 3, false},
        {"Warm Pad", "pads.syx", "warm, slow", 5, true},
        {"Poly Brass", "factory-a.syx", "bright", 3, false},
        {"Noise Fx", "fx.syx", "", 0, false},
        {"Funk Bass", "bass-2.syx", "", 3, false},
    };
    // Declared before the store, so it is destroyed after it: the database is closed by the time
    // its folder is deleted.
    QTemporaryDir dir;
    const std::string path = kw::fromQString(dir.filePath("library.sqlite"));
    auto store = kw::LibraryStore::open(path, 1000, nullptr, nullptr);
    if (!store)
        return 1;
    // One transaction for all samples; neither store() nor update() opens one of its own.
    store->begin();
    int seed = 0;
    for (const Sample& s : samples) {
        kw::LibrarySource src;
        // Fills the bytes after the name with values from 0 to 99 that differ from sample to
        // sample: at i = 20 the first sample gets 140 % 100 = 40, the second 153 % 100 = 53. Equal
        // bytes would give equal fingerprints, and store() would fold the samples into one entry.
        for (int i = kw::NameLength; i < kw::ToneSize; ++i)
            src.tone[i] = uint8_t((i * 7 + seed * 13) % 100);
        ++seed;
        kw::writeToneName(src.tone, s.name);
        src.file = std::string("/home/jx/Tones/") + s.file;
        int64_t id = 0;
        store->store(src, kw::suggestCategory(s.name), &id);
        // Reads the new row back because update() also writes the tone, category and notes; an
        // entry built from scratch would blank them.
        kw::LibraryEntry e = *store->entry(id);
        e.tags = s.tags;
        e.rating = s.rating;
        e.favourite = s.favourite;
        store->update(e);
    }
    store->commit();
    kw::Program program;
    kw::PanelEngine panel{program}; // the panel engine behind the windows
    QMdiArea area;
    area.resize(kw::LibraryWindowWidth + 40, kw::LibraryWindowHeight + 60);
    area.show();
    kw::LibraryWindow* w = nullptr;
    // The steps share the locals by reference: the first sets w, the second draws the window it
    // points to.
    return kw::runSteps({
        [&] {
            w = kw::LibraryWindow::open(program, &area, *store, {}, {});
            if (!w)
                return kw::Step::Fail;
            w->control<QLineEdit>(kw::LibraryAction::Search)->setText("a");
            QTableView* list = w->list();
            // Row 2 replaces the former selection and row 4 is added to it, so two whole rows are
            // selected when compareSelected() runs.
            list->selectionModel()->setCurrentIndex(list->model()->index(2, 0),
                                                    QItemSelectionModel::ClearAndSelect |
                                                        QItemSelectionModel::Rows);
            list->selectionModel()->select(list->model()->index(4, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
            w->compareSelected();
            return kw::Step::Next;
        },
        [&] { return kw::saved(*w->parentWidget(), argv[1], "knobwerk_library_screenshot"); },
    });
}
