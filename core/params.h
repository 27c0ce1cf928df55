// The tone and patch parameter tables: number, panel control, oscillator list
// text, kind and (for selector lamps) the codes. Everything that addresses a
// parameter reads these tables instead of repeating numbers.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "core/types.h"

namespace kw {

enum class Kind {
    Name,       // one character of the tone name
    Unassigned, // no control; carried unchanged
    Level,      // 0..127, shown 0..99
    Switch4,    // four positions in bands of 32
    Switch3,    // 0-31, 32-63, 64-127
    Switch2,    // 0-63, 64-127
    Tune,       // semitones by bands
    Fine,       // cents through the fine table
    Choice,     // one code per selector lamp
};

struct ParamInfo {
    int number;
    std::string_view control;     // editor / patch window control name, "" when none
    std::string_view oscName;     // text in the oscillator's parameter list, "" when not listed
    std::string_view description; // what the parameter is
    Kind kind;
    std::array<uint8_t, 6> codes{}; // Choice: the byte each lamp stores
    int codeCount = 0;
};

namespace params_detail {

constexpr ParamInfo name(int n) {
    return {n, "Tone_Name", "", "tone name character", Kind::Name};
}
constexpr ParamInfo none(int n) {
    return {n, "", "", "unassigned", Kind::Unassigned};
}

inline constexpr std::array<ParamInfo, ToneSize> kToneParams = {{
    name(0),
    name(1),
    name(2),
    name(3),
    name(4),
    name(5),
    name(6),
    name(7),
    name(8),
    name(9),
    none(10),
    {11, "DCO1_Range", "", "DCO1 range", Kind::Switch4},
    {12, "DCO1_Waveform", "", "DCO1 waveform", Kind::Switch4},
    {13, "DCO1_Tune", "", "DCO1 tune", Kind::Tune},
    {14, "DCO1_LFO", "DCO1 LFO Mod Depth", "DCO1 LFO modulation depth", Kind::Level},
    {15, "DCO1_ENV", "DCO1 ENV Mod Depth", "DCO1 envelope modulation depth", Kind::Level},
    {16, "DCO2_Range", "", "DCO2 range", Kind::Switch4},
    {17, "DCO2_Waveform", "", "DCO2 waveform", Kind::Switch4},
    {18, "DCO2_Crossmod", "", "DCO2 cross modulation", Kind::Switch4},
    {19, "DCO2_Tune", "", "DCO2 tune", Kind::Tune},
    {20, "DCO2_FTune", "DCO2 Fine Tune", "DCO2 fine tune", Kind::Fine},
    {21, "DCO2_LFO", "DCO2 LFO Mod Depth", "DCO2 LFO modulation depth", Kind::Level},
    {22, "DCO2_ENV", "DCO2 ENV Mod Depth", "DCO2 envelope modulation depth", Kind::Level},
    none(23),
    none(24),
    none(25),
    {26, "DCO_Dynamics", "", "DCO dynamics", Kind::Switch4},
    {27, "DCO_Mode", "", "DCO envelope mode", Kind::Switch4},
    {28, "Mixer_DCO1", "Mixer DCO1", "mixer DCO1 level", Kind::Level},
    {29, "Mixer_DCO2", "Mixer DCO2", "mixer DCO2 level", Kind::Level},
    {30, "Mixer_ENV", "Mixer ENV Mod Depth", "mixer envelope modulation depth", Kind::Level},
    {31, "Mixer_Dynamics", "", "mixer dynamics", Kind::Switch4},
    {32, "Mixer_Mode", "", "mixer envelope mode", Kind::Switch4},
    {33, "VCF_HPF", "", "high-pass filter", Kind::Switch4},
    {34, "VCF_CutoffF", "VCF Cutoff", "VCF cutoff frequency", Kind::Level},
    {35, "VCF_Res", "VCF Resonance", "VCF resonance", Kind::Level},
    {36, "VCF_LFO", "VCF LFO Mod Depth", "VCF LFO modulation depth", Kind::Level},
    {37, "VCF_ENV", "VCF ENV Mod Depth", "VCF envelope modulation depth", Kind::Level},
    {38, "VCF_Keyfollow", "VCF Key Follow", "VCF key follow", Kind::Level},
    {39, "VCF_Dynamics", "", "VCF dynamics", Kind::Switch4},
    {40, "VCF_Mode", "", "VCF envelope mode", Kind::Switch4},
    {41, "VCA_Level", "VCA Level", "VCA level", Kind::Level},
    {42, "VCA_Dynamics", "", "VCA dynamics", Kind::Switch4},
    {43, "Chorus_Mode", "", "chorus", Kind::Switch3},
    {44, "LFO_Waveform", "", "LFO waveform", Kind::Switch3},
    {45, "LFO_DelayT", "", "LFO delay time", Kind::Level},
    {46, "LFO_Rate", "LFO Rate", "LFO rate", Kind::Level},
    {47, "ENV1_Attack", "ENV1 Attack Time", "ENV1 attack time", Kind::Level},
    {48, "ENV1_Decay", "ENV1 Decay Time", "ENV1 decay time", Kind::Level},
    {49, "ENV1_Sustain", "ENV1 Sustain Level", "ENV1 sustain level", Kind::Level},
    {50, "ENV1_Release", "ENV1 Release Time", "ENV1 release time", Kind::Level},
    {51, "ENV1_Keyfollow", "", "ENV1 key follow", Kind::Switch4},
    {52, "ENV2_Attack", "ENV2 Attack Time", "ENV2 attack time", Kind::Level},
    {53, "ENV2_Decay", "ENV2 Decay Time", "ENV2 decay time", Kind::Level},
    {54, "ENV2_Sustain", "ENV2 Sustain Level", "ENV2 sustain level", Kind::Level},
    {55, "ENV2_Release", "ENV2 Release Time", "ENV2 release time", Kind::Level},
    {56, "ENV2_Keyfollow", "", "ENV2 key follow", Kind::Switch4},
    none(57),
    {58, "VCA_Mode", "", "VCA envelope mode", Kind::Switch2},
}};

inline constexpr std::array<ParamInfo, PatchParams> kPatchParams = {{
    {0, "Pitch_Bend_Range", "", "pitch bend range", Kind::Switch4},
    {1, "Portamento_Time", "Portamento Time", "portamento time", Kind::Level},
    {2, "Portamento_Switch", "", "portamento on/off", Kind::Switch2},
    {3, "Key_Mode", "", "key mode", Kind::Choice, {0, 1, 2, 4, 5, 6}, 6},
    {4, "After_Touch", "", "after-touch", Kind::Choice, {0, 1, 2, 4}, 4},
    {5, "Pitch_Bend_LFO", "Bend LFO Depth", "pitch bend LFO depth", Kind::Level},
    {6, "UDTune", "", "detune", Kind::Fine},
}};

} // namespace params_detail

// 59 entries, index = JX-8P tone parameter number.
constexpr const std::array<ParamInfo, ToneSize>& toneParams() {
    return params_detail::kToneParams;
}
// 7 entries, index = JX-8P patch parameter number.
constexpr const std::array<ParamInfo, PatchParams>& patchParams() {
    return params_detail::kPatchParams;
}

// The level parameters, in number order.
std::span<const int> levelParams();
bool isLevelParam(int number);

// Position of a switch byte: 0 is the lowest position on the panel, -1 when the
// byte lies above every band (bytes above 127 come only from files).
int switchPosition(Kind kind, int byte);
// Number of positions of a switch kind (0 for other kinds).
int switchPositions(Kind kind);

// Lamp lit for a choice byte; a code that is not in the list lights lamp 0.
int choiceLamp(const ParamInfo& info, int byte);

int Tune_To_Semitones(int byte);
uint8_t Semitones_To_Tune(int semitones);
int Fine_To_Cents(int byte);
int Slider_Display(int byte);

} // namespace kw
