// Renders the MIDI Setup dialog with two MIDI devices, the built-in preview
// and its sound devices to a PNG file, title bar and frame included. Run it
// with QT_SCALE_FACTOR=2 for the picture at twice the device pixel ratio;
// scripts/screenshot.sh makes both.
//
//   knobwerk_midi_setup_screenshot SETUP.png
#include <QApplication>
#include <QComboBox>
#include <QMdiArea>
#include <QMdiSubWindow>

#include "app/midi_setup_dialog.h"
#include "core/program.h"
#include "midi/midi_services.h"
#include "panel/panel_state.h"
#include "panel/screenshot.h"

namespace {

// Devices to show: a MIDI interface and the built-in preview; nothing opens.
class ShownDevices : public kw::MidiServices {
public:
    // The counts and names here repeat the vectors that main() puts into the Program; change both
    // together.
    int outputCount() override { return 2; }
    std::string outputName(int d) override { return d == 0 ? "UM-ONE MIDI 1" : "Built-in preview"; }
    int inputCount() override { return 1; }
    std::string inputName(int) override { return "UM-ONE MIDI 1"; }
    // Opening fails with a bad device number, so no handle is ever given out. The calls that take
    // a handle accordingly all answer that it is invalid.
    int openOutput(int, intptr_t&) override { return kw::midierr::BadDeviceId; }
    int sendShort(intptr_t, uint32_t) override { return kw::midierr::InvalidHandle; }
    int prepareLong(intptr_t, kw::ByteView) override { return kw::midierr::InvalidHandle; }
    int sendLong(intptr_t, kw::ByteView) override { return kw::midierr::InvalidHandle; }
    int unprepareLong(intptr_t) override { return kw::midierr::InvalidHandle; }
    int closeOutput(intptr_t) override { return kw::midierr::InvalidHandle; }
    std::string outputErrorText(int) override { return {}; }
    // Any number from 0 up makes the dialog build its preview rows. 1 is the index at which
    // outputName() gives the preview's name, and main() selects the same output.
    int previewOutput() override { return 1; }
    // Contains the device that main() sets as chosen, so the dialog finds it here and does not
    // append it as a missing one.
    std::vector<std::string> previewAudioDevices() override {
        return {"JACK", "PulseAudio", "ALSA: default", "ALSA: hw:HDA Intel PCH,0"};
    }
    int openInput(int, intptr_t&, InputCallback, InputErrorCallback) override {
        return kw::midierr::BadDeviceId;
    }
    int startInput(intptr_t) override { return kw::midierr::InvalidHandle; }
    int resetInput(intptr_t) override { return kw::midierr::InvalidHandle; }
    int closeInput(intptr_t) override { return kw::midierr::InvalidHandle; }
    std::string inputErrorText(int) override { return {}; }
};

} // namespace

int main(int argc, char** argv) {
    // Comes before the application object because Qt picks its platform plugin while that object
    // is constructed.
    kw::offscreenUnlessTold();
    QApplication app(argc, argv);
    // The 2 counts the program's own name and the output path. Without the path the exit status is
    // 2.
    if (!kw::hasArguments(argc, 2, "knobwerk_midi_setup_screenshot SETUP.png"))
        return 2;
    // Declared before the Program, which keeps a plain pointer to it, so that it is destroyed
    // after it.
    ShownDevices devices;
    kw::Program program;
    kw::PanelEngine panel{program};
    program.services.midi = &devices;
    // The dialog fills its device lists from these vectors and not from the services, so they are
    // set by hand.
    program.midiSetup.OutDeviceNames = {"UM-ONE MIDI 1", "Built-in preview"};
    program.midiSetup.InDeviceNames = {"UM-ONE MIDI 1"};
    program.midiSetup.InDevice = 0;
    program.midiOut.OutDevice = 1;
    // With MIDI off the dialog would show its device and preview lists greyed out.
    program.midiOut.MidiEnabled = true;
    program.settings.PreviewAudioDevice = "PulseAudio";
    program.settings.PreviewBufferFrames = 128;
    // Declared after the Program so that it goes first at the end: it owns the dialog, which holds
    // a reference to the Program.
    QMdiArea area;
    area.resize(520, 420);
    area.show();
    kw::MidiSetupDialog* dialog = nullptr;
    // The second step relies on the pointer set by the first, which ends in Fail when there is no
    // dialog.
    return kw::runSteps({
        [&] {
            dialog = kw::MidiSetupDialog::open(program, &area);
            return dialog ? kw::Step::Next : kw::Step::Fail;
        },
        [&] {
            // The parent is the MDI subwindow around the dialog, which is what brings the title
            // bar and frame into the picture.
            return kw::saved(*dialog->parentWidget(), argv[1], "knobwerk_midi_setup_screenshot");
        },
    });
}
