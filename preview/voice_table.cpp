/*
 * Turns tone and patch bytes into what the preview voice works with: a number in Hz, ms, semitones
 * or gain, or the index of a switch position. Two constant tables hold one row per parameter; they
 * are filled once during static initialization and only read afterwards, so another file's static
 * initializers must not look anything up here. Value lookups combine a row with the parameter
 * table's entry of the same number, while position lookups use the parameter table alone. The
 * Markdown text is printed from the same rows.
 */
#include "preview/voice_table.h"

#include <cmath>
#include <cstdio>

namespace kw::preview {

namespace {

constexpr Mapping ignored() {
    return {};
}
constexpr Mapping linear(float lo, float hi, const char* unit, const char* means) {
    return {Curve::Linear, lo, hi, {}, unit, means};
}
constexpr Mapping squared(float lo, float hi, const char* unit, const char* means) {
    return {Curve::Squared, lo, hi, {}, unit, means};
}
constexpr Mapping exponential(float lo, float hi, const char* unit, const char* means) {
    return {Curve::Exponential, lo, hi, {}, unit, means};
}
// Up to six values, lowest position first. Slots not given stay 0, and lo and hi play no part for
// this curve.
constexpr Mapping positions(std::array<float, 6> at, const char* unit, const char* means) {
    return {Curve::Positions, 0, 0, at, unit, means};
}

// Velocity depth of the DYNA switches: OFF, 1, 2, 3. A depth d scales its
// target by 1 - d + d * velocity / 127.
constexpr std::array<float, 6> kDynamics{0.0f, 0.35f, 0.7f, 1.0f};
// Key follow of the envelopes: OFF, 1, 2, 3. Times are divided by
// 2^(k * (note - 60) / 12).
constexpr std::array<float, 6> kEnvKeyFollow{0.0f, 0.33f, 0.67f, 1.0f};
// ENV MODE positions, lowest first: ENV-2 inverted, ENV-2, ENV-1 inverted, ENV-1.
constexpr std::array<float, 6> kEnvModes{0, 1, 2, 3};

std::array<Mapping, ToneSize> makeToneTable() {
    std::array<Mapping, ToneSize> t{};
    // Each row starts as ignored, so a parameter given no row below yields 0 and is left out of
    // the Markdown table.
    for (Mapping& m : t)
        m = ignored();
    using P = ToneParam;
    // Returns a reference into t, so the same call can fill a row or copy one. The index is
    // unchecked: paramNumber must give less than ToneSize.
    auto row = [&t](P p) -> Mapping& {
        return t[size_t(paramNumber(p))];
    };
    const char* semis = "semitones";
    row(P::DCO1_Range) = positions({-12, 0, 12, 24}, semis, "16' 8' 4' 2'; 8' plays A4 at 440 Hz");
    row(P::DCO1_Waveform) = positions({0, 1, 2, 3}, "", "noise, square, pulse (25 %), saw");
    // The limits are descriptive here: valueOf takes the semitones from Tune_To_Semitones, and the
    // Markdown text for this curve is fixed, so editing -12 and 12 changes neither.
    row(P::DCO1_Tune) = {Curve::Semitones, -12, 12, {}, semis, "the knob's semitone bands"};
    // Squaring keeps small depths easy to set: byte 64 gives 2 * (64 / 127)^2, about 0.51
    // semitones, not the 1.01 of a linear row.
    row(P::DCO1_LFO) = squared(0, 2, semis, "vibrato depth, peak");
    row(P::DCO1_ENV) = squared(0, 36, semis, "pitch sweep at full envelope");
    // Copies the finished row, so the DCO-1 row must be filled first; copied earlier, it would
    // still be an ignored one.
    row(P::DCO2_Range) = row(P::DCO1_Range);
    row(P::DCO2_Waveform) = row(P::DCO1_Waveform);
    row(P::DCO2_Crossmod) =
        positions({0, 1, 2, 3}, "",
                  "OFF; SYNC1: DCO-2 restarts with DCO-1; SYNC2: DCO-1 restarts with DCO-2; "
                  "XMOD: DCO-1 modulates DCO-2's frequency (index 0.9)");
    row(P::DCO2_Tune) = row(P::DCO1_Tune);
    row(P::DCO2_FTune) = {Curve::Cents, -50, 50, {}, "cents", "the fine tune table"};
    row(P::DCO2_LFO) = row(P::DCO1_LFO);
    row(P::DCO2_ENV) = row(P::DCO1_ENV);
    row(P::DCO_Dynamics) = positions(kDynamics, "depth", "velocity scales the pitch sweep");
    row(P::DCO_Mode) = positions(kEnvModes, "", "ENV-2 inv., ENV-2, ENV-1 inv., ENV-1");
    row(P::Mixer_DCO1) = squared(0, 1, "gain", "DCO-1 level");
    row(P::Mixer_DCO2) = squared(0, 1, "gain", "DCO-2 level");
    row(P::Mixer_ENV) = linear(0, 1, "depth", "DCO-2 level * (1 - depth + depth * envelope)");
    row(P::Mixer_Dynamics) = positions(kDynamics, "depth", "velocity scales the mixer depth");
    row(P::Mixer_Mode) = positions(kEnvModes, "", "inverted modes use 1 - envelope");
    row(P::VCF_HPF) = positions({0, 120, 250, 500}, "Hz", "one-pole high-pass; 0 is off");
    // 20480 / 20 is 1024, or 2^10, so each byte step is 10 / 127 of an octave. Byte 64 gives 20 *
    // 2^(640 / 127), about 658 Hz.
    row(P::VCF_CutoffF) = exponential(20, 20480, "Hz", "4-pole low-pass cutoff (10 octaves)");
    row(P::VCF_Res) = linear(0, 4, "feedback", "4 is the edge of self-oscillation");
    row(P::VCF_LFO) = squared(0, 4, "octaves", "cutoff swing, peak");
    row(P::VCF_ENV) = linear(0, 7, "octaves", "cutoff sweep at full envelope");
    row(P::VCF_Keyfollow) = linear(0, 1, "oct/oct", "cutoff follows the key around C4 (60)");
    row(P::VCF_Dynamics) = positions(kDynamics, "depth", "velocity scales the cutoff sweep");
    row(P::VCF_Mode) = positions(kEnvModes, "", "inverted modes sweep downwards");
    row(P::VCA_Level) = squared(0, 1, "gain", "the voice's loudness");
    row(P::VCA_Dynamics) = positions(kDynamics, "depth", "velocity scales the loudness");
    row(P::Chorus_Mode) = positions({0, 1, 2}, "", "OFF; 1: 0.5 Hz, +-1.5 ms; 2: 0.9 Hz, +-3 ms");
    row(P::LFO_Waveform) = positions({0, 1, 2}, "", "random (sample and hold), square, triangle");
    row(P::LFO_DelayT) = squared(0, 4000, "ms", "fade-in after the key, linear");
    row(P::LFO_Rate) = exponential(0.2f, 25, "Hz", "LFO frequency");
    for (P a : {P::ENV1_Attack, P::ENV2_Attack})
        row(a) = exponential(1, 5000, "ms", "linear rise from 0 to full");
    for (P d : {P::ENV1_Decay, P::ENV2_Decay})
        row(d) = exponential(2, 12000, "ms", "exponential fall, 99 % of the way to sustain");
    for (P s : {P::ENV1_Sustain, P::ENV2_Sustain})
        row(s) = linear(0, 1, "level", "held level");
    for (P r : {P::ENV1_Release, P::ENV2_Release})
        row(r) = exponential(2, 12000, "ms", "exponential fall, 99 % of the way to 0");
    for (P k : {P::ENV1_Keyfollow, P::ENV2_Keyfollow})
        row(k) = positions(kEnvKeyFollow, "oct/oct", "times halve per octave above C4 times this");
    row(P::VCA_Mode) = positions({0, 1}, "", "gate (2 ms in, 4 ms out), ENV-2");
    return t;
}

std::array<Mapping, PatchParams> makePatchTable() {
    std::array<Mapping, PatchParams> t{};
    using P = PatchParam;
    auto row = [&t](P p) -> Mapping& {
        return t[size_t(paramNumber(p))];
    };
    row(P::Pitch_Bend_Range) = positions({2, 3, 4, 7}, "semitones", "pitch bend at full throw");
    row(P::Portamento_Time) = squared(0, 3000, "ms", "time to glide 99 % of the way");
    row(P::Portamento_Switch) = positions({0, 1}, "", "OFF, ON");
    // Six positions fill the whole array in Mapping; a seventh would need a larger one there.
    row(P::Key_Mode) = positions({0, 1, 2, 3, 4, 5}, "",
                                 "group 1 (0-2): keys dealt to the voices in turn, envelopes "
                                 "restart on every key; group 2 (3-5): a key takes back its own "
                                 "voice, unison and solo legato");
    row(P::After_Touch) =
        positions({0, 1, 2, 3}, "", "OFF; vibrato 1 semitone; cutoff +2 octaves; volume x0.5..1");
    row(P::Pitch_Bend_LFO) = squared(0, 2, "semitones", "vibrato added by the modulation wheel");
    row(P::UDTune) = {Curve::Cents, -50, 50, {}, "cents", "unison spread, outer voices"};
    return t;
}

const std::array<Mapping, ToneSize> kTone = makeToneTable();
const std::array<Mapping, PatchParams> kPatch = makePatchTable();

// Only the low seven bits count, so x stays within 0..1 and byte 200 reads as 72. Byte 0 gives
// exactly lo and 127 gives hi on the linear and squared curves.
float valueOf(const Mapping& m, const ParamInfo& info, int byte) {
    const float x = float(byte & 0x7F) / 127.0f;
    switch (m.curve) {
    case Curve::Ignored:
        return 0;
    case Curve::Linear:
        return m.lo + (m.hi - m.lo) * x;
    case Curve::Squared:
        return m.lo + (m.hi - m.lo) * x * x;
    case Curve::Exponential:
        // The ratio needs a lo other than 0 and both limits of the same sign; a range that must
        // reach 0 has to use another curve.
        return m.lo * std::pow(m.hi / m.lo, x);
    case Curve::Semitones:
        return float(Tune_To_Semitones(byte & 0x7F));
    case Curve::Cents:
        return float(Fine_To_Cents(byte & 0x7F));
    case Curve::Positions: {
        // Selectors and plain switches find their position by different lookups. A negative
        // result, meaning no position, falls back to the lowest one.
        int at = info.kind == Kind::Choice ? choiceLamp(info, byte & 0x7F)
                                           : switchPosition(info.kind, byte & 0x7F);
        return m.at[size_t(at < 0 ? 0 : at)];
    }
    }
    return 0;
}

// Makes the same choice as the Positions case of valueOf but returns the index itself. The two
// must stay alike, or a switch's position and its value would disagree.
int positionOf(const ParamInfo& info, int byte) {
    const int at = info.kind == Kind::Choice ? choiceLamp(info, byte & 0x7F)
                                             : switchPosition(info.kind, byte & 0x7F);
    return at < 0 ? 0 : at;
}

// The %g format drops trailing zeros and keeps six significant digits, so 20480 prints in full and
// 0.35f prints as 0.35. The longest float in this form fits the buffer easily.
std::string number(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", double(v));
    return buf;
}

void markdownRow(std::string& out, const ParamInfo& info, const Mapping& m) {
    if (m.curve == Curve::Ignored)
        return;
    std::string values;
    switch (m.curve) {
    case Curve::Linear:
        values = "linear " + number(m.lo) + " to " + number(m.hi);
        break;
    case Curve::Squared:
        values = "squared " + number(m.lo) + " to " + number(m.hi);
        break;
    case Curve::Exponential:
        values = "exponential " + number(m.lo) + " to " + number(m.hi);
        break;
    case Curve::Semitones:
        values = "-12 to +12 by bands";
        break;
    case Curve::Cents:
        values = "-50 to +50 by table";
        break;
    case Curve::Positions:
        // Names come from the parameter table and values from the row, paired by index, so both
        // must list positions in the same order and the count must not exceed six.
        for (int i = 0; i < info.positions.count; ++i)
            values += (i ? ", " : "") + std::string(info.positions.at[size_t(i)].name) + " = " +
                      number(m.at[size_t(i)]);
        break;
    case Curve::Ignored:
        break;
    }
    // The texts go into the cells unescaped, so a vertical bar in a control name, unit or
    // description would split the row.
    out += "| " + std::string(info.control) + " | " + values + " | " + m.unit + " | " + m.means +
           " |\n";
}

} // namespace

// The checked access throws std::out_of_range for a bad number, negative ones included, since they
// turn into huge indexes.
const Mapping& toneMapping(int number) {
    return kTone.at(size_t(number));
}
const Mapping& patchMapping(int number) {
    return kPatch.at(size_t(number));
}

float toneValue(int number, int byte) {
    return valueOf(kTone.at(size_t(number)), toneParams()[size_t(number)], byte);
}
float patchValue(int number, int byte) {
    return valueOf(kPatch.at(size_t(number)), patchParams()[size_t(number)], byte);
}
// The mapping row is not consulted, so retuning a switch's values leaves its positions as they
// are.
int tonePosition(int number, int byte) {
    return positionOf(toneParams()[size_t(number)], byte);
}
int patchPosition(int number, int byte) {
    return positionOf(patchParams()[size_t(number)], byte);
}

std::string mappingMarkdown() {
    std::string out = "| Parameter | Byte 0..127 gives | Unit | What the preview does |\n"
                      "|---|---|---|---|\n";
    for (int n = 0; n < ToneSize; ++n)
        markdownRow(out, toneParams()[size_t(n)], kTone[size_t(n)]);
    for (int n = 0; n < PatchParams; ++n)
        markdownRow(out, patchParams()[size_t(n)], kPatch[size_t(n)]);
    return out;
}

} // namespace kw::preview
