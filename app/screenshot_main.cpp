// Renders the tone editor and the patch window, with a tone on their panels,
// to PNG files, and when asked the editor with the tooltip of its VCF cutoff
// slider showing. Run it with QT_SCALE_FACTOR=2 for the pictures at twice the
// device pixel ratio; scripts/screenshot.sh makes both.
//
// A fourth file gets the editor with a few controls locked against Mutate
// and Breed, their lock marks showing.
//
//   knobwerk_screenshot EDITOR.png PATCH.png [TOOLTIP.png [LOCKS.png]]
#include <QApplication>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>
#include <cstdio>
#include <cstring>

#include "core/params.h"
#include "core/program.h"
#include "core/settings.h"
#include "panel/display.h"
#include "panel/editor.h"
#include "panel/panel_state.h"
#include "panel/screenshot.h"
#include "panel/zoom.h"
#include "patch/patch_window.h"

namespace {

// A string pad with some movement on every section, so that each thumb,
// switch and knob shows away from its resting place.
void demoTone(kw::ToneRecord& t) {
    const char name[] = "KNOBWERK  ";
    for (int i = 0; i < kw::NameLength; ++i)
        t[i] = static_cast<uint8_t>(name[i]);
    using T = kw::ToneParam;
    const std::pair<T, int> values[] = {
        {T::DCO1_Range, 64},     {T::DCO1_Waveform, 96},  {T::DCO1_Tune, 56},
        {T::DCO1_LFO, 18},       {T::DCO1_ENV, 0},        {T::DCO2_Range, 64},
        {T::DCO2_Waveform, 64},  {T::DCO2_Crossmod, 32},  {T::DCO2_Tune, 72},
        {T::DCO2_FTune, 76},     {T::DCO2_LFO, 18},       {T::DCO2_ENV, 40},
        {T::DCO_Dynamics, 32},   {T::DCO_Mode, 64},       {T::Mixer_DCO1, 110},
        {T::Mixer_DCO2, 96},     {T::Mixer_ENV, 30},      {T::Mixer_Dynamics, 0},
        {T::Mixer_Mode, 96},     {T::VCF_HPF, 32},        {T::VCF_CutoffF, 84},
        {T::VCF_Res, 36},        {T::VCF_LFO, 12},        {T::VCF_ENV, 70},
        {T::VCF_Keyfollow, 64},  {T::VCF_Dynamics, 64},   {T::VCF_Mode, 96},
        {T::VCA_Level, 118},     {T::VCA_Dynamics, 32},   {T::Chorus_Mode, 64},
        {T::LFO_Waveform, 0},    {T::LFO_DelayT, 40},     {T::LFO_Rate, 76},
        {T::ENV1_Attack, 30},    {T::ENV1_Decay, 70},     {T::ENV1_Sustain, 96},
        {T::ENV1_Release, 60},   {T::ENV1_Keyfollow, 32}, {T::ENV2_Attack, 10},
        {T::ENV2_Decay, 60},     {T::ENV2_Sustain, 110},  {T::ENV2_Release, 50},
        {T::ENV2_Keyfollow, 64}, {T::VCA_Mode, 64},
    };
    for (auto [n, v] : values)
        t[kw::paramNumber(n)] = static_cast<uint8_t>(v);
}

// Some portamento with its switch on, bend range 4, UNISON of the first key
// mode group, vibrato by after-touch, a little bend LFO and some detune.
void demoPatch(kw::PatchRecord& patch) {
    using P = kw::PatchParam;
    const std::pair<P, int> values[] = {
        {P::Pitch_Bend_Range, 64}, {P::Portamento_Time, 40}, {P::Portamento_Switch, 64},
        {P::Key_Mode, 1},          {P::After_Touch, 1},      {P::Pitch_Bend_LFO, 90},
        {P::UDTune, 80},
    };
    for (auto [n, v] : values)
        patch[kw::paramNumber(n)] = static_cast<uint8_t>(v);
}

// The editor with the tooltip that shows while the pointer rests on
// `control`, drawn over it where it stands, as one picture.
kw::Step savedWithToolTip(QWidget& editor, const char* control, const char* path) {
    auto* slider = editor.findChild<QWidget*>(control);
    QWidget* tip = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("QTipLabel") && w->isVisible())
            tip = w;
    if (!slider || !tip)
        return kw::Step::Fail;
    const QRect tipPlace(editor.mapFromGlobal(tip->pos()), tip->size());
    const QRect all = editor.rect().united(tipPlace);
    const qreal ratio = editor.devicePixelRatioF();
    QPixmap shot(all.size() * ratio);
    shot.setDevicePixelRatio(ratio);
    shot.fill(Qt::transparent);
    QPainter painter(&shot);
    painter.drawPixmap(-all.topLeft(), editor.grab());
    painter.drawPixmap(tipPlace.topLeft() - all.topLeft(), tip->grab());
    painter.end();
    if (!shot.save(kw::toQString(path), "PNG")) {
        std::fprintf(stderr, "knobwerk_screenshot: cannot write %s\n", path);
        return kw::Step::Fail;
    }
    std::printf("%s: %dx%d pixels at device pixel ratio %g\n", path, shot.width(), shot.height(),
                ratio);
    return kw::Step::Next;
}

// Asks `control` for its tooltip as Qt does when the pointer rests on it.
void askToolTip(QWidget& editor, const char* control) {
    if (auto* w = editor.findChild<QWidget*>(control)) {
        const QPoint at = w->rect().center();
        QHelpEvent event(QEvent::ToolTip, at, w->mapToGlobal(at));
        QApplication::sendEvent(w, &event);
    }
}

} // namespace

int main(int argc, char** argv) {
    kw::offscreenUnlessTold();
    QApplication app(argc, argv);
    const char* usage =
        "knobwerk_screenshot [--zoom PERCENT] EDITOR.png PATCH.png [TOOLTIP.png [LOCKS.png]]";
    // --zoom shows both windows as Windows > Zoom does.
    int percent = 100;
    if (argc > 2 && std::strcmp(argv[1], "--zoom") == 0) {
        percent = kw::zoomFromSetting(argv[2]);
        argc -= 2;
        argv += 2;
    }
    if (argc != 4 && argc != 5 && !kw::hasArguments(argc, 3, usage))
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
    kw::setZoom(&editor, kw::zoomFactor(percent));
    editor.show();
    kw::PatchWindow patchWindow(program, &display);
    kw::setZoom(&patchWindow, kw::zoomFactor(percent));
    patchWindow.Refresh_Patch_Panel();
    patchWindow.show();
    std::vector<std::function<kw::Step()>> steps = {
        [&] { return kw::saved(editor, argv[1], "knobwerk_screenshot"); },
        [&] { return kw::saved(patchWindow, argv[2], "knobwerk_screenshot"); },
    };
    if (argc >= 4) {
        steps.push_back([&] {
            askToolTip(editor, "VCF_CutoffF");
            return kw::Step::Next;
        });
        steps.push_back([&] { return savedWithToolTip(editor, "VCF_CutoffF", argv[3]); });
    }
    if (argc == 5) {
        steps.push_back([&] {
            QToolTip::hideText();
            using T = kw::ToneParam;
            for (T locked : {T::DCO1_Range, T::DCO2_Tune, T::DCO2_FTune, T::VCF_CutoffF, T::VCF_Res,
                             T::Chorus_Mode, T::ENV1_Attack, T::VCA_Mode})
                editor.toggleLock(kw::paramNumber(locked));
            return kw::Step::Next;
        });
        steps.push_back([&] { return kw::saved(editor, argv[4], "knobwerk_screenshot"); });
    }
    return kw::runSteps(steps);
}
