// Renders the bank window with a bank of 32 tones, one of them selected, to
// a PNG file, title bar and frame included. Run it with QT_SCALE_FACTOR=2 for
// the picture at twice the device pixel ratio; scripts/screenshot.sh makes
// both.
//
//   knobwerk_bank_screenshot BANK.png
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTreeWidget>
#include <cstdio>

#include "bank/bank_window.h"
#include "core/program.h"
#include "core/tone.h"
#include "panel/panel_state.h"
#include "panel/screenshot.h"

int main(int argc, char** argv) {
    kw::offscreenUnlessTold();
    QApplication app(argc, argv);
    if (!kw::hasArguments(argc, 2, "knobwerk_bank_screenshot BANK.png"))
        return 2;
    const char* const names[] = {
        "Brass Sect", "Soft Str", "Syn Bass",  "Pwm Pad",  "Bell Tine", "Sync Lead",  "Choir",
        "Organ 1",    "Clav",     "E.Piano",   "Sweep",    "Harp",      "Poly Brass", "Hollow",
        "Fat Bass",   "Glass",    "Strings 2", "Flute",    "Sitar",     "Ice Rain",   "Solo Horn",
        "Wah Clav",   "Marimba",  "Noise Fx",  "Pluck",    "Warm Pad",  "Cello",      "Funk Bass",
        "Vox Pad",    "Space",    "Unison Ld", "Init Tone"};
    kw::ToneBank bank;
    bank.path = "/home/jx/Tones/Factory bank.syx";
    for (const char* name : names) {
        kw::ToneMessage t;
        kw::writeToneName(t.tone, name);
        bank.tones.push_back(t);
    }
    kw::Program program;
    kw::PanelEngine panel{program}; // the panel engine behind the windows
    QMdiArea area;
    area.resize(kw::BankWindowWidth + 40, kw::BankWindowHeight + 60);
    area.show();
    kw::BankWindow* w = nullptr;
    return kw::runSteps({
        [&] {
            w = kw::BankWindow::open(program, &area, bank, {});
            if (!w)
                return kw::Step::Fail;
            w->list()->setCurrentItem(w->list()->topLevelItem(4));
            return kw::Step::Next;
        },
        [&] { return kw::saved(*w->parentWidget(), argv[1], "knobwerk_bank_screenshot"); },
    });
}
