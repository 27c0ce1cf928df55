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

// 59 entries, index = JX-8P tone parameter number.
const std::array<ParamInfo, ToneSize>& toneParams();
// 7 entries, index = JX-8P patch parameter number.
const std::array<ParamInfo, PatchParams>& patchParams();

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
