// Renders the oscillator window, running the sine on VCF Cutoff with a drawn
// dip, to a PNG file. Run it with QT_SCALE_FACTOR=2 for the picture at twice
// the device pixel ratio; scripts/screenshot.sh makes both.
//
//   knobwerk_osc_screenshot OUT.png
#include <QApplication>
#include <cstdio>

#include "core/program.h"
#include "oscillator/oscillator_window.h"
#include "panel/panel_state.h"
#include "panel/screenshot.h"

int main(int argc, char** argv) {
    kw::offscreenUnlessTold();
    QApplication app(argc, argv);
    if (!kw::hasArguments(argc, 2, "knobwerk_osc_screenshot OUT.png"))
        return 2;
    kw::Program program;            // MIDI off: nothing is sent
    kw::PanelEngine panel{program}; // the panel engine behind the windows
    kw::Oscillator osc(program);
    kw::OscillatorEngine& e = osc.engine();
    e.Osc_Wave_Click(4);
    e.VScrollA_Change(100);
    e.VScrollDelta_Change(-10);
    e.Osc_Time_Change(120);
    e.Combo1_Click(17); // VCF Cutoff
    // Pull segments 3 and 4 down by hand.
    e.Picture1_MouseMove(24, 64, true, true);
    e.Picture1_MouseMove(30, 70, true, true);
    e.Picture1_MouseUp();
    e.Osc_Start_MouseDown();
    e.Osc_Start_Click();
    for (int i = 0; i < 6; ++i)
        e.Timer_Osc_Tick();
    osc.stopTicks();
    osc.showState();
    osc.show();
    return kw::runSteps({[&] {
        return kw::saved(osc, argv[1], "knobwerk_osc_screenshot");
    }});
}
