#include "panel/random_tone.h"

#include <algorithm>
#include <cmath>

#include "core/params.h"
#include "core/program.h"
#include "core/random.h"
#include "core/sysex.h"
#include "core/tone.h"

namespace kw {

namespace {

constexpr int FirstValue = NameLength; // bytes 10..58 hold the values

// The whole part of r x 127 for r in [0, 1): 0..126.
uint8_t randomValue(Program& p) {
    const double r = p.services.random ? p.services.random->next() : 0.0;
    const double v = std::floor(r * 127.0);
    // A source that strays out of [0, 1) still gives a value of the range.
    return static_cast<uint8_t>(std::clamp(v, 0.0, 126.0));
}

void enableUndo(Program& p, bool enabled) {
    p.undo.UndoAvailable = enabled;
}

// Puts the replaced tone on the editor and, while it is open, the patch
// window; the values it moves stay out of the value display.
void showWholeTone(Program& p, const ToneRecord& tone, const PatchRecord& patch) {
    p.windows.PanelLoading = true;
    p.tone.replace(tone, patch);
    p.windows.PanelLoading = false;
}

} // namespace

void Save_Undo_Copy(Program& p) {
    p.undo.UndoToneData = p.tone.ToneData();
    p.undo.UndoPatchData = p.tone.PatchData();
    enableUndo(p, true);
}

void Random_Tone(Program& p) {
    // The source is seeded from the clock once, when the program starts.
    Save_Undo_Copy(p);
    ToneRecord tone = p.tone.ToneData();
    for (int n = FirstValue; n < ToneSize; ++n)
        tone[n] = randomValue(p);
    writeToneName(tone, "RANDOM");
    PatchRecord patch{};
    patch[paramNumber(PatchParam::UDTune)] = FineCentre;
    p.tone.nameNextChange("Random");
    showWholeTone(p, tone, patch);
    // Sent whatever Autosend says: the point of Random is to hear it.
    Send_Tone(p);
    p.tone.markSaved(false);
}

void Undo_Random(Program& p) {
    p.tone.nameNextChange("Undo");
    showWholeTone(p, p.undo.UndoToneData, p.undo.UndoPatchData);
    enableUndo(p, false);
    Send_Tone(p);
}

} // namespace kw
