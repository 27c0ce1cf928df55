// How the preview voice hears every tone and patch byte: one row per
// parameter, giving the curve that turns the byte into a value of the voice
// (Hz, ms, semitones, a gain) and, for switches, the value of each position.
// This table is the preview's own choice, made by ear; it is the one place to
// retune the preview against an instrument. Standard C++ only.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/params.h"

namespace kw::preview {

enum class Curve {
    Ignored,     // the voice does not use the byte
    Linear,      // lo + (hi - lo) * byte / 127
    Squared,     // lo + (hi - lo) * (byte / 127)^2: fine steps at the low end
    Exponential, // lo * (hi / lo)^(byte / 127): equal ratios per step
    Semitones,   // the tune knob's semitone bands
    Cents,       // the fine tune table
    Positions,   // the value of the switch position (or selector lamp)
};

struct Mapping {
    Curve curve = Curve::Ignored;
    float lo = 0;
    float hi = 0;
    std::array<float, 6> at{}; // Positions: the value of each position, lowest first
    const char* unit = "";
    const char* means = "";
};

// The row for tone parameter `number` (0..58) and patch parameter `number` (0..6).
const Mapping& toneMapping(int number);
const Mapping& patchMapping(int number);

// The value a byte gives through its row.
float toneValue(int number, int byte);
float patchValue(int number, int byte);
// The position (or lamp) a switch byte stands at, through the parameter table.
int tonePosition(int number, int byte);
int patchPosition(int number, int byte);

// The table as Markdown rows, for the README.
std::string mappingMarkdown();

} // namespace kw::preview
