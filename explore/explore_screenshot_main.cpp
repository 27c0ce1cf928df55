// Renders the Breed window (its first generation, two children picked, one
// playing) and the Mutate, Merge and Morph window (tone B from a bank, the
// morph slider at 40 %) to PNG files, title bar and frame included. Run it
// with QT_SCALE_FACTOR=2 for the pictures at twice the device pixel ratio;
// scripts/screenshot.sh makes both.
//
//   knobwerk_explore_screenshot BREED.png MORPH.png
#include <QApplication>
#include <QComboBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSlider>
#include <cstdio>

#include "core/program.h"
#include "core/random.h"
#include "core/tone.h"
#include "explore/breed_window.h"
#include "explore/explore_window.h"
#include "explore/parameter_stream.h"
#include "panel/panel_state.h"
#include "panel/screenshot.h"

int main(int argc, char** argv) {
    kw::offscreenUnlessTold();
    QApplication app(argc, argv);
    if (!kw::hasArguments(argc, 3, "knobwerk_explore_screenshot BREED.png MORPH.png"))
        return 2;
    kw::Program program;
    kw::PanelEngine panel{program}; // the panel engine behind the windows
    kw::ClockRandom random(26);
    program.services.random = &random;
    program.settings.Autosend = 0;
    kw::ParameterStream stream(program);
    QMdiArea area;
    area.resize(kw::BreedWindowWidth + 60, kw::BreedWindowHeight + 80);
    area.show();
    kw::BreedWindow* breed = nullptr;
    kw::ExploreWindow* explore = nullptr;
    return kw::runSteps({
        [&] {
            breed = kw::BreedWindow::open(program, &area, {});
            if (!breed)
                return kw::Step::Fail;
            breed->pad(1)->click();
            breed->pad(5)->click();
            return kw::Step::Next;
        },
        [&] { return kw::saved(*breed->parentWidget(), argv[1], "knobwerk_explore_screenshot"); },
        [&] {
            breed->parentWidget()->close();
            explore =
                kw::ExploreWindow::open(program, &area, stream, kw::ExploreWindow::Start::Morph);
            if (!explore)
                return kw::Step::Fail;
            return kw::Step::Next;
        },
        [&] {
            // Tone B as a bank entry would give it: another tone of the file.
            kw::ToneRecord b = program.tone.ToneData();
            for (int n = 11; n < kw::ToneSize; ++n)
                b[size_t(n)] = uint8_t((n * 37) % 128);
            kw::writeToneName(b, "SYNC LEAD");
            explore->setToneB(b, "3 A13 SYNC LEAD");
            explore->morph()->setValue(40);
            return kw::Step::Next;
        },
        [&] { return kw::saved(*explore->parentWidget(), argv[2], "knobwerk_explore_screenshot"); },
    });
}
