#include "core/params.h"

#include <algorithm>

namespace kw {

namespace {

constexpr ParamInfo name(int n) {
    return {n, "Tone_Name", "", "tone name character", Kind::Name};
}
constexpr ParamInfo none(int n) {
    return {n, "", "", "unassigned", Kind::Unassigned};
}

constexpr std::array<ParamInfo, ToneSize> kToneParams = {{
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

constexpr std::array<ParamInfo, PatchParams> kPatchParams = {{
    {0, "Pitch_Bend_Range", "", "pitch bend range", Kind::Switch4},
    {1, "Portamento_Time", "Portamento Time", "portamento time", Kind::Level},
    {2, "Portamento_Switch", "", "portamento on/off", Kind::Switch2},
    {3, "Key_Mode", "", "key mode", Kind::Choice, {0, 1, 2, 4, 5, 6}, 6},
    {4, "After_Touch", "", "after-touch", Kind::Choice, {0, 1, 2, 4}, 4},
    {5, "Pitch_Bend_LFO", "Bend LFO Depth", "pitch bend LFO depth", Kind::Level},
    {6, "UDTune", "", "detune", Kind::Fine},
}};

constexpr std::array<int, 23> kLevelParams = {14, 15, 21, 22, 28, 29, 30, 34, 35, 36, 37, 38,
                                              41, 45, 46, 47, 48, 49, 50, 52, 53, 54, 55};

// Lowest byte of each semitone band, -12..+12.
constexpr std::array<int, 25> kTuneBandStart = {0,  8,  12,  16,  20,  24,  32, 36, 40,
                                                44, 48, 52,  56,  72,  76,  80, 84, 88,
                                                92, 96, 104, 108, 112, 116, 120};

// Cents for every fine byte: one cent per byte from -50, except for the pairs
// of neighbouring bytes that share a value.
constexpr std::array<int, 128> makeFineTable() {
    constexpr int shared[] = {4,  8,  13, 18, 23, 27, 32, 37, 41,  45,  50,  55,  59, 63,
                              67, 71, 76, 81, 85, 89, 94, 99, 103, 108, 113, 118, 122};
    std::array<int, 128> table{};
    int cents = -50;
    size_t next = 0;
    for (int b = 0; b < 128; ++b) {
        table[b] = cents;
        bool firstOfPair = next < std::size(shared) && shared[next] == b;
        if (firstOfPair) {
            ++next;
            continue; // the next byte repeats this value
        }
        ++cents;
    }
    return table;
}

constexpr std::array<int, 128> kFineTable = makeFineTable();
static_assert(kFineTable[0] == -50 && kFineTable[127] == 50);
static_assert(kFineTable[63] == 0 && kFineTable[64] == 0);
static_assert(kFineTable[62] == -1 && kFineTable[65] == 1 && kFineTable[126] == 49);

} // namespace

const std::array<ParamInfo, ToneSize>& toneParams() {
    return kToneParams;
}
const std::array<ParamInfo, PatchParams>& patchParams() {
    return kPatchParams;
}

std::span<const int> levelParams() {
    return kLevelParams;
}

bool isLevelParam(int number) {
    return std::find(kLevelParams.begin(), kLevelParams.end(), number) != kLevelParams.end();
}

int switchPosition(Kind kind, int byte) {
    if (byte < 0 || byte > 127)
        return -1;
    switch (kind) {
    case Kind::Switch4:
        return byte / 32;
    case Kind::Switch3:
        return byte < 64 ? byte / 32 : 2;
    case Kind::Switch2:
        return byte / 64;
    default:
        return -1;
    }
}

int switchPositions(Kind kind) {
    switch (kind) {
    case Kind::Switch4:
        return 4;
    case Kind::Switch3:
        return 3;
    case Kind::Switch2:
        return 2;
    default:
        return 0;
    }
}

int choiceLamp(const ParamInfo& info, int byte) {
    for (int i = 0; i < info.codeCount; ++i)
        if (info.codes[i] == byte)
            return i;
    return 0;
}

int Tune_To_Semitones(int byte) {
    if (byte < 0 || byte > 127)
        return 0;
    int band = 0;
    for (int i = 0; i < static_cast<int>(kTuneBandStart.size()); ++i)
        if (byte >= kTuneBandStart[i])
            band = i;
    return band - 12;
}

uint8_t Semitones_To_Tune(int semitones) {
    if (semitones < -12 || semitones > 12)
        return 0;
    return static_cast<uint8_t>(kTuneBandStart[semitones + 12]);
}

int Fine_To_Cents(int byte) {
    if (byte < 0 || byte > 127)
        return 0;
    return kFineTable[byte];
}

int Slider_Display(int byte) {
    if (byte < 0 || byte > 127)
        return 0;
    return byte * 99 / 127;
}

} // namespace kw
