// Renders the sequencer window, with a short pattern in its grid and its
// third step lit, to a PNG file. Run it with QT_SCALE_FACTOR=2 for the
// picture at twice the device pixel ratio; scripts/screenshot.sh makes both.
//
//   knobwerk_sequencer_screenshot OUT.png
#include <QApplication>
#include <cstdio>

#include "core/program.h"
#include "midi/silent_midi_services.h"
#include "panel/panel_state.h"
#include "panel/screenshot.h"
#include "sequencer/playback.h"
#include "sequencer/sequencer_window.h"
#include "sequencer/step_timer.h"

int main(int argc, char** argv) {
    kw::offscreenUnlessTold();
    QApplication app(argc, argv);
    if (!kw::hasArguments(argc, 2, "knobwerk_sequencer_screenshot OUT.png"))
        return 2;
    kw::Program program;
    kw::PanelEngine panel{program}; // the panel engine behind the windows
    kw::SilentMidiServices midi;    // the buttons show their enabled symbols
    program.services.midi = &midi;
    program.midiOut.MidiEnabled = true;
    program.sequence.SequenceName = "arpeggio.seq";
    // A rising and falling arpeggio with soft passing notes.
    const int rows[8] = {12, 8, 5, 0, 5, 8, 12, 10};
    for (int step = 0; step < 8; ++step) {
        program.sequence.SequenceData.cells[step * 13 + rows[step]] = 127;
        if (step % 2)
            program.sequence.SequenceData.cells[step * 13 + 12] = 63;
    }
    program.sequence.SequenceData.tempo = 96;
    kw::QtStepTimer timer([] {});
    kw::Playback playback(program, timer);
    kw::SequencerWindow window(program, playback);
    window.Form_Load();
    window.showIndicator(2, true);
    window.showStart(kw::Look::Pressed);
    window.show();
    return kw::runSteps({[&] {
        return kw::saved(window, argv[1], "knobwerk_sequencer_screenshot");
    }});
}
