// Renders the history window after a short session (a tone opened, a few
// edits, a random tone, a step back and an edit that starts a branch) to a
// PNG file, title bar and frame included. Run it with QT_SCALE_FACTOR=2 for
// the picture at twice the device pixel ratio; scripts/screenshot.sh makes
// both.
//
//   knobwerk_history_screenshot HISTORY.png
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>

#include "core/params.h"
#include "core/program.h"
#include "core/tone.h"
#include "history/history_window.h"
#include "panel/panel_state.h"
#include "panel/screenshot.h"

int main(int argc, char** argv) {
    kw::offscreenUnlessTold();
    QApplication app(argc, argv);
    if (!kw::hasArguments(argc, 2, "knobwerk_history_screenshot HISTORY.png"))
        return 2;
    kw::Program program;
    kw::PanelEngine panel{program}; // the panel engine behind the windows
    kw::ToneHistory& h = program.history;
    int64_t now = 0;
    int64_t wall = 1797000000; // a fixed afternoon, so the picture stays the same
    h.clock = [&] {
        return now;
    };
    h.wallClock = [&] {
        return wall;
    };
    auto later = [&](int seconds) {
        now += seconds * 1000;
        wall += seconds;
    };
    kw::ToneModel& tone = program.tone;
    h.begin("New");
    later(20);
    kw::ToneRecord lead = tone.ToneData();
    kw::writeToneName(lead, "SYNC LEAD");
    lead[kw::paramNumber(kw::ToneParam::VCF_CutoffF)] = 79;
    tone.nameNextChange("Opened LEAD.SYX");
    tone.replace(lead, tone.PatchData());
    tone.markSaved(true);
    auto edit = [&](kw::ToneParam p, int value) {
        later(7);
        tone.setParameter(kw::paramNumber(p), uint8_t(value));
    };
    edit(kw::ToneParam::VCF_CutoffF, 102);
    edit(kw::ToneParam::VCF_Res, 40);
    edit(kw::ToneParam::ENV1_Attack, 12);
    edit(kw::ToneParam::DCO2_Tune, kw::Semitones_To_Tune(7));
    later(30);
    kw::ToneRecord random = tone.ToneData();
    for (int n = kw::NameLength; n < kw::ToneSize; ++n)
        random[n] = uint8_t((n * 37) % 127);
    kw::writeToneName(random, "RANDOM");
    tone.nameNextChange("Random");
    tone.replace(random, tone.PatchData());
    tone.markSaved(false);
    later(12);
    h.restore(h.size() - 2);
    edit(kw::ToneParam::VCA_Level, 110);
    edit(kw::ToneParam::Chorus_Mode, 64);
    QMdiArea area;
    area.resize(kw::HistoryWindowWidth + 40, kw::HistoryWindowHeight + 60);
    area.show();
    kw::HistoryWindow* w = nullptr;
    return kw::runSteps({
        [&] {
            w = kw::HistoryWindow::open(program, &area, nullptr);
            return w ? kw::Step::Next : kw::Step::Fail;
        },
        [&] {
            w->sync();
            return kw::saved(*w->parentWidget(), argv[1], "knobwerk_history_screenshot");
        },
    });
}
