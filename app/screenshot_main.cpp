// Renders the tone editor and the patch window, with a tone on their panels,
// to PNG files. Run it with QT_SCALE_FACTOR=2 for the pictures at twice the
// device pixel ratio; scripts/screenshot.sh makes both.
//
//   knobwerk_screenshot EDITOR.png PATCH.png
#include <QApplication>
#include <cstdio>

#include "core/program.h"
#include "panel/display.h"
#include "panel/editor.h"
#include "panel/panel_state.h"
#include "panel/screenshot.h"
#include "patch/patch_window.h"

namespace {

// A string pad with some movement on every section, so that each thumb,
// switch and knob shows away from its resting place.
void demoTone(kw::ToneRecord& t) {
    const char name[] = "KNOBWERK  ";
    for (int i = 0; i < kw::NameLength; ++i)
        t[i] = static_cast<uint8_t>(name[i]);
    const std::pair<int, int> values[] = {
        {11, 64},  {12, 96}, {13, 56}, {14, 18}, {15, 0},   {16, 64},  {17, 64}, {18, 32}, {19, 72},
        {20, 76},  {21, 18}, {22, 40}, {26, 32}, {27, 64},  {28, 110}, {29, 96}, {30, 30}, {31, 0},
        {32, 96},  {33, 32}, {34, 84}, {35, 36}, {36, 12},  {37, 70},  {38, 64}, {39, 64}, {40, 96},
        {41, 118}, {42, 32}, {43, 64}, {44, 0},  {45, 40},  {46, 76},  {47, 30}, {48, 70}, {49, 96},
        {50, 60},  {51, 32}, {52, 10}, {53, 60}, {54, 110}, {55, 50},  {56, 64}, {58, 64},
    };
    for (auto [n, v] : values)
        t[n] = static_cast<uint8_t>(v);
}

// Some portamento with its switch on, bend range 4, UNISON of the first key
// mode group, vibrato by after-touch, a little bend LFO and some detune.
void demoPatch(kw::PatchRecord& patch) {
    const uint8_t values[] = {64, 40, 64, 1, 1, 90, 80};
    for (int n = 0; n < kw::PatchParams; ++n)
        patch[n] = values[n];
}

} // namespace

int main(int argc, char** argv) {
    kw::offscreenUnlessTold();
    QApplication app(argc, argv);
    if (!kw::hasArguments(argc, 3, "knobwerk_screenshot EDITOR.png PATCH.png"))
        return 2;
    kw::Program program;
    kw::PanelEngine panel{program}; // the panel engine behind the windows
    kw::ValueDisplay display(program);
    display.Load_Display_Font(QCoreApplication::applicationDirPath());
    kw::Editor editor(program, &display);
    editor.Timer1().stop(); // every control in its normal look
    kw::ToneRecord tone = program.tone.ToneData();
    kw::PatchRecord patch = program.tone.PatchData();
    demoTone(tone);
    demoPatch(patch);
    program.tone.replace(tone, patch);
    editor.show();
    kw::PatchWindow patchWindow(program, &display);
    patchWindow.Refresh_Patch_Panel();
    patchWindow.show();
    return kw::runSteps({
        [&] { return kw::saved(editor, argv[1], "knobwerk_screenshot"); },
        [&] { return kw::saved(patchWindow, argv[2], "knobwerk_screenshot"); },
    });
}
