#include "panel/tone_panel.h"

#include <array>

#include "core/params.h"
#include "core/program.h"
#include "core/sysex.h"
#include "core/tone.h"

namespace kw {

namespace {

using K = EditorControlKind;

constexpr int DcoTop = 32;   // range, waveform, cross modulation, HPF
constexpr int DynTop = 278;  // dynamics and envelope mode switches
constexpr int KeyfTop = 388; // envelope key follow
constexpr int UpperBottom = 112;
constexpr int MiddleBottom = 232;
constexpr int LowerBottom = 437;

constexpr std::array<EditorControl, 47> kControls = {{
    {"DCO1_Range", 0, "bl", 11, K::Lever, 19, DcoTop, 4, 1},
    {"DCO1_Waveform", 1, "bl", 12, K::Lever, 59, DcoTop, 4, 2},
    {"DCO1_Tune", 2, "kn1", 13, K::Knob, 32, 102, 0, 3, "DCO1_Tune_Knopf", 53},
    {"DCO1_LFO", 3, "bm", 14, K::Slider, 19, MiddleBottom, 0, 4},
    {"DCO1_ENV", 4, "bm", 15, K::Slider, 58, MiddleBottom, 0, 0},
    {"DCO2_Range", 5, "bl", 16, K::Lever, 119, DcoTop, 4, 1},
    {"DCO2_Waveform", 6, "bl", 17, K::Lever, 159, DcoTop, 4, 2},
    {"DCO2_Crossmod", 7, "br", 18, K::Lever, 189, DcoTop, 4, 0},
    {"DCO2_Tune", 8, "kn2", 19, K::Knob, 122, 102, 0, 3, "DCO2_Tune_Knopf", 9},
    {"DCO2_FTune", 10, "kn2f", 20, K::Knob, 182, 102, 0, 0, "DCO2_FTune_Knopf", 11},
    {"DCO2_LFO", 12, "bm", 21, K::Slider, 119, MiddleBottom, 0, 4},
    {"DCO2_ENV", 13, "bm", 22, K::Slider, 158, MiddleBottom, 0, 0},
    {"DCO_Dynamics", 14, "bl", 26, K::Lever, 19, DynTop, 4, 0},
    {"DCO_Mode", 15, "bl", 27, K::Lever, 59, DynTop, 4, 0},
    {"Mixer_DCO1", 16, "bm", 28, K::Slider, 259, UpperBottom, 0, 0},
    {"Mixer_DCO2", 17, "bm", 29, K::Slider, 298, UpperBottom, 0, 0},
    {"Mixer_ENV", 18, "bm", 30, K::Slider, 299, MiddleBottom, 0, 0},
    {"Mixer_Dynamics", 19, "bl", 31, K::Lever, 259, DynTop, 4, 0},
    {"Mixer_Mode", 20, "bl", 32, K::Lever, 299, DynTop, 4, 0},
    {"VCF_HPF", 21, "bl", 33, K::Lever, 359, DcoTop, 4, 0},
    {"VCF_CutoffF", 22, "bm", 34, K::Slider, 399, UpperBottom, 0, 0},
    {"VCF_Res", 23, "bm", 35, K::Slider, 438, UpperBottom, 0, 0},
    {"VCF_LFO", 24, "bm", 36, K::Slider, 360, MiddleBottom, 0, 4},
    {"VCF_ENV", 25, "bm", 37, K::Slider, 399, MiddleBottom, 0, 0},
    {"VCF_Keyfollow", 26, "bm", 38, K::Slider, 438, MiddleBottom, 0, 0},
    {"VCF_Dynamics", 27, "bl", 39, K::Lever, 359, DynTop, 4, 0},
    {"VCF_Mode", 28, "bl", 40, K::Lever, 399, DynTop, 4, 0},
    {"VCA_Level", 29, "bm", 41, K::Slider, 489, UpperBottom, 0, 0},
    {"VCA_Mode", 30, "br", 58, K::Toggle, 489, 152, 2, 0},
    {"VCA_Dynamics", 31, "bl", 42, K::Lever, 489, DynTop, 4, 0},
    {"LFO_Waveform", 32, "bl", 44, K::Lever, 18, 377, 3, 0},
    {"LFO_DelayT", 33, "bm", 45, K::Slider, 45, LowerBottom, 0, 0},
    {"LFO_Rate", 34, "bm", 46, K::Slider, 84, LowerBottom, 0, 0},
    {"ENV1_Attack", 35, "bm", 47, K::Slider, 135, LowerBottom, 0, 0},
    {"ENV1_Decay", 36, "bm", 48, K::Slider, 165, LowerBottom, 0, 0},
    {"ENV1_Sustain", 37, "bm", 49, K::Slider, 195, LowerBottom, 0, 0},
    {"ENV1_Release", 38, "bm", 50, K::Slider, 225, LowerBottom, 0, 0},
    {"ENV1_Keyfollow", 39, "br", 51, K::Lever, 265, KeyfTop, 4, 0},
    {"ENV2_Attack", 40, "bm", 52, K::Slider, 315, LowerBottom, 0, 0},
    {"ENV2_Decay", 41, "bm", 53, K::Slider, 345, LowerBottom, 0, 0},
    {"ENV2_Sustain", 42, "bm", 54, K::Slider, 375, LowerBottom, 0, 0},
    {"ENV2_Release", 43, "bm", 55, K::Slider, 405, LowerBottom, 0, 0},
    {"ENV2_Keyfollow", 44, "br", 56, K::Lever, 445, KeyfTop, 4, 0},
    {"Chorus_Mode", 45, "br", 43, K::Lever, 488, 398, 3, 0},
    {"ED_Seq_Start", 46, "", -1, K::Button3D, 188, 223, 0, 0},
    {"ED_Seq_Stop", 47, "", -1, K::Button3D, 261, 223, 0, 0},
    {"Keys_Pic", 50, "", -1, K::Keys, 214, 223, 0, 0},
}};

} // namespace

std::span<const EditorControl> editorControls() {
    return kControls;
}

void Send_Tone_Parameter(Program& p, int parameter) {
    sendPairMessage(p, toneParamMessageText(p, parameter));
}

std::string toneDisplayText(int parameter, int value) {
    if (isLevelParam(parameter))
        return std::to_string(Slider_Display(value));
    if (parameter == 13 || parameter == 19)
        return std::to_string(Tune_To_Semitones(value));
    if (parameter == 20)
        return std::to_string(Fine_To_Cents(value));
    return {};
}

uint8_t ToneEditorHooks::Value(uint8_t parameter) {
    return p_.tone.ToneData.at(parameter);
}

void ToneEditorHooks::Store(uint8_t parameter, uint8_t value) {
    p_.tone.ToneData.at(parameter) = value;
}

void ToneEditorHooks::Send(uint8_t parameter) {
    Send_Tone_Parameter(p_, parameter);
}

void ToneEditorHooks::Commit(uint8_t parameter, uint8_t value) {
    p_.tone.ToneData.at(parameter) = value;
    if (!p_.panel.PanelLoading) {
        std::string text = toneDisplayText(parameter, p_.tone.ToneData[parameter]);
        if (!text.empty() && p_.hooks.showDisplayValue)
            p_.hooks.showDisplayValue(text);
        else if (p_.hooks.restartDisplayTimer)
            p_.hooks.restartDisplayTimer();
    }
    Send_Tone_Parameter(p_, parameter);
    setToneSaved(p_, false);
}

} // namespace kw
