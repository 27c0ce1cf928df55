// The tone and patch parameter tables, built from the rows of params.def:
// number, panel control, oscillator list text, kind, (for selector lamps) the
// codes, position names, what the panel prints and what the control does. The
// typed ids ToneParam and PatchParam name a parameter wherever the program
// addresses one.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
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

// One position of a switch or lamp of a selector: its name, which the panel
// prints and assistive tools speak, and the picture printed instead of the
// letters ("" when the name is printed).
struct Position {
    std::string_view name;
    std::string_view icon{};
};

struct Positions {
    std::array<Position, 6> at{};
    int count = 0;
    constexpr std::span<const Position> all() const { return {at.data(), size_t(count)}; }
};

// Lamps of a selector that belong together, printed with one label.
struct LampGroup {
    int first;
    int last;
    std::string_view label;
};

struct LampGroups {
    std::array<LampGroup, 2> at{};
    int count = 0;
    constexpr std::span<const LampGroup> all() const { return {at.data(), size_t(count)}; }
};

struct ParamInfo {
    int number;
    std::string_view control;     // editor / patch window control name, "" when none
    std::string_view oscName;     // text in the oscillator's parameter list, "" when not listed
    std::string_view description; // what the parameter is
    Kind kind;
    std::array<uint8_t, 6> codes{}; // Choice: the byte each lamp stores
    int codeCount = 0;
    Positions positions{};    // switches: from the lowest up; selectors: one per lamp
    std::string_view label{}; // the printed name, lines from the top split at '\n'
    std::string_view scale{}; // numbers printed at a slider's 0, 50, 100 %, split at ' '
    LampGroups groups{};      // selectors: lamps printed as one group
    std::string_view does{};  // what the control does to the sound, one sentence
};

namespace params_detail {

constexpr Position icon(const char* name, const char* picture) {
    return {name, picture};
}
constexpr Position position(const Position& p) {
    return p;
}
constexpr Position position(const char* name) {
    return {name};
}
template <typename... P> constexpr Positions positions(const P&... p) {
    return {{position(p)...}, int(sizeof...(p))};
}
inline constexpr Positions none{};

struct Codes {
    std::array<uint8_t, 6> at{};
    int count = 0;
};
template <typename... C> constexpr Codes codes(C... c) {
    return {{uint8_t(c)...}, int(sizeof...(c))};
}
inline constexpr Codes noCodes{};

template <typename... G> constexpr LampGroups groups(const G&... g) {
    return {{g...}, int(sizeof...(g))};
}
inline constexpr LampGroups noGroups{};

#define POSITIONS(set, ...) inline constexpr Positions set = positions(__VA_ARGS__);
#include "core/params.def"

// clang-format off
inline constexpr std::array<ParamInfo, ToneSize> kToneParams = {{
#define TONE_NAME(n) {n, "Tone_Name", "", "tone name character", Kind::Name},
#define TONE_NONE(n) {n, "", "", "unassigned", Kind::Unassigned},
#define TONE(n, id, osc, description, kind, positions, label, scale, does) \
    {n, #id, osc, description, Kind::kind, {}, 0, positions, label, scale, {}, does},
#include "core/params.def"
}};

inline constexpr std::array<ParamInfo, PatchParams> kPatchParams = {{
#define PATCH(n, id, osc, description, kind, codes, positions, label, scale, groups, does) \
    {n, #id, osc, description, Kind::kind, (codes).at, (codes).count, positions, label, scale, \
     groups, does},
#include "core/params.def"
}};
// clang-format on

} // namespace params_detail

// A tone parameter by its control's name; the value is its number.
enum class ToneParam : uint8_t {
#define TONE(n, id, ...) id = n,
#include "core/params.def"
};

// A patch parameter by its control's name; the value is its number.
enum class PatchParam : uint8_t {
#define PATCH(n, id, ...) id = n,
#include "core/params.def"
};

constexpr int paramNumber(ToneParam p) {
    return static_cast<int>(p);
}
constexpr int paramNumber(PatchParam p) {
    return static_cast<int>(p);
}

// 59 entries, index = JX-8P tone parameter number.
constexpr const std::array<ParamInfo, ToneSize>& toneParams() {
    return params_detail::kToneParams;
}
// 7 entries, index = JX-8P patch parameter number.
constexpr const std::array<ParamInfo, PatchParams>& patchParams() {
    return params_detail::kPatchParams;
}

constexpr const ParamInfo& paramInfo(ToneParam p) {
    return toneParams()[size_t(paramNumber(p))];
}
constexpr const ParamInfo& paramInfo(PatchParam p) {
    return patchParams()[size_t(paramNumber(p))];
}

// The parameter table a panel edits: the tone record or the patch data.
enum class ParamTable { Tone, Patch };

// A parameter of either table, as a control row names it.
struct ParamRef {
    ParamTable table;
    uint8_t number;
    constexpr ParamRef(ToneParam p) : table(ParamTable::Tone), number(uint8_t(p)) {}
    constexpr ParamRef(PatchParam p) : table(ParamTable::Patch), number(uint8_t(p)) {}
    constexpr bool operator==(const ParamRef&) const = default;
    constexpr const ParamInfo& info() const {
        return table == ParamTable::Patch ? patchParams()[number] : toneParams()[number];
    }
};

// The byte that puts a fine tune or detune knob at 0 cents.
inline constexpr uint8_t FineCentre = 64;

// The level parameters, in number order.
std::span<const int> levelParams();
bool isLevelParam(int number);

// Position of a switch byte: 0 is the lowest position on the panel, -1 when the
// byte lies above every band (bytes above 127 come only from files).
int switchPosition(Kind kind, int byte);
// Number of positions of a switch kind (0 for other kinds).
constexpr int switchPositions(Kind kind) {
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

// Lamp lit for a choice byte; a code that is not in the list lights lamp 0.
int choiceLamp(const ParamInfo& info, int byte);

// A parameter by its control's name ("VCF_CutoffF"), nullptr when no row has it.
const ParamInfo* paramByControl(std::string_view control);

// What the musician reads about a parameter's control (its tooltip, the help's
// search), UTF-8. The title: the description with a capital first letter and
// the name printed with the control, "VCF cutoff frequency (CUTOFF FREQ)".
std::string paramTitle(const ParamInfo& info);
// The name of a switch position or selector lamp, with its group's printed
// label when it has one ("POLY 1").
std::string positionName(const ParamInfo& info, int position);
// The values the control takes, as the display shows them: "Range: 0 to 99",
// "Range: -12 to +12 semitones", "Positions, from the lowest up: OFF, 1, 2, 3".
std::string paramRange(const ParamInfo& info);
// One value as the display shows it, with its unit: "83", "-3 semitones",
// "12 cents", a position's or lamp's name; "" for a switch byte above every
// band.
std::string paramValueText(const ParamInfo& info, int byte);
// Title, what it does and its range, one line each.
std::string paramText(const ParamInfo& info);

int Tune_To_Semitones(int byte);
uint8_t Semitones_To_Tune(int semitones);
int Fine_To_Cents(int byte);
int Slider_Display(int byte);

} // namespace kw
