#include "panel/tone_panel.h"

#include <array>

#include "core/params.h"
#include "core/program.h"
#include "core/sysex.h"
#include "core/tone.h"

namespace kw {

namespace {

using F = ControlFace;

constexpr int DcoTop = 32;   // range, waveform, cross modulation, HPF
constexpr int DynTop = 278;  // dynamics and envelope mode switches
constexpr int KeyfTop = 388; // envelope key follow
constexpr int UpperBottom = 112;
constexpr int MiddleBottom = 232;
constexpr int LowerBottom = 437;

constexpr std::array<ControlRow, 44> kControls = {{
    {11, 0, 19, DcoTop, 1, F::Left},     // DCO1_Range
    {12, 1, 59, DcoTop, 2, F::Left},     // DCO1_Waveform
    {13, 2, 32, 102, 3, F::Dco1, 53},    // DCO1_Tune
    {14, 3, 19, MiddleBottom, 4},        // DCO1_LFO
    {15, 4, 58, MiddleBottom, 0},        // DCO1_ENV
    {16, 5, 119, DcoTop, 1, F::Left},    // DCO2_Range
    {17, 6, 159, DcoTop, 2, F::Left},    // DCO2_Waveform
    {18, 7, 189, DcoTop, 0, F::Right},   // DCO2_Crossmod
    {19, 8, 122, 102, 3, F::Dco2, 9},    // DCO2_Tune
    {20, 10, 182, 102, 0, F::Dco2, 11},  // DCO2_FTune
    {21, 12, 119, MiddleBottom, 4},      // DCO2_LFO
    {22, 13, 158, MiddleBottom, 0},      // DCO2_ENV
    {26, 14, 19, DynTop, 0, F::Left},    // DCO_Dynamics
    {27, 15, 59, DynTop, 0, F::Left},    // DCO_Mode
    {28, 16, 259, UpperBottom, 0},       // Mixer_DCO1
    {29, 17, 298, UpperBottom, 0},       // Mixer_DCO2
    {30, 18, 299, MiddleBottom, 0},      // Mixer_ENV
    {31, 19, 259, DynTop, 0, F::Left},   // Mixer_Dynamics
    {32, 20, 299, DynTop, 0, F::Left},   // Mixer_Mode
    {33, 21, 359, DcoTop, 0, F::Left},   // VCF_HPF
    {34, 22, 399, UpperBottom, 0},       // VCF_CutoffF
    {35, 23, 438, UpperBottom, 0},       // VCF_Res
    {36, 24, 360, MiddleBottom, 4},      // VCF_LFO
    {37, 25, 399, MiddleBottom, 0},      // VCF_ENV
    {38, 26, 438, MiddleBottom, 0},      // VCF_Keyfollow
    {39, 27, 359, DynTop, 0, F::Left},   // VCF_Dynamics
    {40, 28, 399, DynTop, 0, F::Left},   // VCF_Mode
    {41, 29, 489, UpperBottom, 0},       // VCA_Level
    {58, 30, 489, 152, 0, F::Right},     // VCA_Mode
    {42, 31, 489, DynTop, 0, F::Left},   // VCA_Dynamics
    {44, 32, 18, 377, 0, F::Left},       // LFO_Waveform
    {45, 33, 45, LowerBottom, 0},        // LFO_DelayT
    {46, 34, 84, LowerBottom, 0},        // LFO_Rate
    {47, 35, 135, LowerBottom, 0},       // ENV1_Attack
    {48, 36, 165, LowerBottom, 0},       // ENV1_Decay
    {49, 37, 195, LowerBottom, 0},       // ENV1_Sustain
    {50, 38, 225, LowerBottom, 0},       // ENV1_Release
    {51, 39, 265, KeyfTop, 0, F::Right}, // ENV1_Keyfollow
    {52, 40, 315, LowerBottom, 0},       // ENV2_Attack
    {53, 41, 345, LowerBottom, 0},       // ENV2_Decay
    {54, 42, 375, LowerBottom, 0},       // ENV2_Sustain
    {55, 43, 405, LowerBottom, 0},       // ENV2_Release
    {56, 44, 445, KeyfTop, 0, F::Right}, // ENV2_Keyfollow
    {43, 45, 488, 398, 0, F::Right},     // Chorus_Mode
}};

constexpr std::array<EditorButton, 3> kButtons = {{
    {"ED_Seq_Start", 46, 188, 223, false},
    {"ED_Seq_Stop", 47, 261, 223, false},
    {"Keys_Pic", 50, 214, 223, true},
}};

// Every row's parameter has a control of its own, and a knob row names its
// handle's place in the focus order.
constexpr bool tableFitsTheParameters() {
    for (const ControlRow& c : kControls) {
        const ParamInfo& info = toneParams()[c.parameter];
        if (info.control.empty())
            return false;
        const bool knob = info.kind == Kind::Tune || info.kind == Kind::Fine;
        if (knob != (c.handleTab >= 0))
            return false;
    }
    return true;
}
static_assert(tableFitsTheParameters());

} // namespace

std::span<const ControlRow> editorControls() {
    return kControls;
}

std::span<const EditorButton> editorButtons() {
    return kButtons;
}

void Send_Tone_Parameter(Program& p, int parameter) {
    sendPairMessage(p, toneParamMessage(p, parameter));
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
    return p_.tone.ToneData().at(parameter);
}

void ToneEditorHooks::Store(uint8_t parameter, uint8_t value) {
    p_.tone.setParameter(parameter, value);
}

void ToneEditorHooks::Send(uint8_t parameter) {
    Send_Tone_Parameter(p_, parameter);
}

void ToneEditorHooks::Commit(uint8_t parameter, uint8_t value) {
    p_.tone.setParameter(parameter, value);
    if (!p_.windows.PanelLoading) {
        std::string text = toneDisplayText(parameter, value);
        if (!text.empty() && showDisplayValue)
            showDisplayValue(text);
        else if (restartDisplayTimer)
            restartDisplayTimer();
    }
    Send_Tone_Parameter(p_, parameter);
}

} // namespace kw
