// Operations on the tone record as a whole.
#pragma once

#include <string>

#include "core/types.h"

namespace kw {

struct Program;
struct ToneState;

// The tone of start-up and File > New: blank name, both tunes at 0
// semitones, fine tune and detune at 0 cents, everything else 0.
void setInitialTone(ToneRecord& tone, PatchRecord& patch);

// The name as shown: bytes 0..9 trimmed of spaces and in upper case.
std::string toneNameFromRecord(const ToneRecord& tone);

// Writes ToneNameText into bytes 0..9, padded with spaces.
void Set_Tone_Name(ToneState& tone);

// Sets ToneSaved; the main window's title shows the unsaved mark.
void setToneSaved(Program& p, bool saved);

} // namespace kw
