#include "core/tone.h"

#include <algorithm>

#include "core/program.h"
#include "core/text.h"

namespace kw {

void setInitialTone(ToneRecord& tone, PatchRecord& patch) {
    std::fill(tone.begin(), tone.begin() + NameLength, ' ');
    std::fill(tone.begin() + NameLength, tone.end(), 0);
    tone[13] = 56; // DCO1 tune: 0 semitones
    tone[19] = 56; // DCO2 tune: 0 semitones
    tone[20] = 64; // DCO2 fine tune: 0 cents
    patch.fill(0);
    patch[6] = 64; // detune: 0 cents
}

std::string toneNameFromRecord(const ToneRecord& tone) {
    std::string raw(tone.begin(), tone.begin() + NameLength);
    return toUpper(trimSpaces(raw));
}

void Set_Tone_Name(ToneState& tone) {
    const std::string& text = tone.ToneNameText;
    for (int i = 0; i < NameLength; ++i)
        tone.ToneData[i] =
            i < static_cast<int>(text.size()) ? static_cast<uint8_t>(text[i]) : uint8_t(' ');
}

void setToneSaved(Program& p, bool saved) {
    const bool changed = p.tone.ToneSaved != saved;
    p.tone.ToneSaved = saved;
    if (changed)
        callHook(p.hooks.toneSavedChanged);
}

} // namespace kw
