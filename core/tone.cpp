/*
 * Holds the tone being edited and tells its observers about changes. Each operation stores the new
 * bytes first and notifies afterwards, so an observer that reads the model back sees the finished
 * change. Edits of single parameters also clear the saved flag; whole replacements and renaming
 * leave that to the caller, through markSaved. The name and kind of a whole change last only until
 * its observers have been told.
 */
#include "core/tone.h"

#include <algorithm>

#include "core/params.h"
#include "core/text.h"

namespace kw {

void setInitialTone(ToneRecord& tone, PatchRecord& patch) {
    std::fill(tone.begin(), tone.begin() + NameLength, ' ');
    std::fill(tone.begin() + NameLength, tone.end(), 0);
    tone[paramNumber(ToneParam::DCO1_Tune)] = Semitones_To_Tune(0);
    tone[paramNumber(ToneParam::DCO2_Tune)] = Semitones_To_Tune(0);
    tone[paramNumber(ToneParam::DCO2_FTune)] = FineCentre;
    patch.fill(0);
    patch[paramNumber(PatchParam::UDTune)] = FineCentre;
}

std::string toneNameFromRecord(const ToneRecord& tone) {
    std::string raw(tone.begin(), tone.begin() + NameLength);
    return toUpper(trimSpaces(raw));
}

ToneModel::ToneModel() {
    setInitialTone(tone_, patch_);
}

std::string ToneModel::ToneNameText() const {
    return toneNameFromRecord(tone_);
}

void ToneModel::setParameter(int number, uint8_t value) {
    tone_.at(number) = value;
    // Observers hear of the value while the saved flag still has its earlier state; savedChanged
    // follows, and only if the flag was set.
    observers_.notify([number](ToneObserver& o) { o.parameterChanged(number); });
    markSaved(false);
}

void ToneModel::setPatchParameter(int number, uint8_t value) {
    patch_.at(number) = value;
    observers_.notify([number](ToneObserver& o) { o.patchParameterChanged(number); });
    markSaved(false);
}

void ToneModel::replace(const ToneRecord& tone, const PatchRecord& patch, Replacing how) {
    tone_ = tone;
    patch_ = patch;
    // Set before the notification because observers ask changeKind() during it. It goes back to
    // Kept at the end, so that a later setName does not pass for a preview.
    changeKind_ = how;
    observers_.notify([](ToneObserver& o) { o.toneReplaced(); });
    if (how == Replacing::Kept)
        observers_.notify([](ToneObserver& o) { o.patchReplaced(); });
    changeName_.clear();
    changeKind_ = Replacing::Kept;
}

void ToneModel::replaceTone(const ToneRecord& tone, Replacing how) {
    tone_ = tone;
    changeKind_ = how;
    observers_.notify([](ToneObserver& o) { o.toneReplaced(); });
    changeName_.clear();
    changeKind_ = Replacing::Kept;
}

void ToneModel::replacePatch(const PatchRecord& patch, Replacing how) {
    patch_ = patch;
    changeKind_ = how;
    // A preview notifies nobody here, yet the values are replaced and the pending change name is
    // used up.
    if (how == Replacing::Kept)
        observers_.notify([](ToneObserver& o) { o.patchReplaced(); });
    changeName_.clear();
    changeKind_ = Replacing::Kept;
}

void writeToneName(ToneRecord& tone, std::string_view name) {
    // "LEAD" becomes four letters and six spaces, so nothing of a longer earlier name remains.
    for (int i = 0; i < NameLength; ++i)
        tone[i] = i < static_cast<int>(name.size()) ? static_cast<uint8_t>(name[i]) : uint8_t(' ');
}

void ToneModel::setName(std::string_view name) {
    writeToneName(tone_, name);
    observers_.notify([](ToneObserver& o) { o.nameChanged(); });
    changeName_.clear();
}

void ToneModel::markSaved(bool saved) {
    if (saved_ == saved)
        return;
    saved_ = saved;
    observers_.notify([](ToneObserver& o) { o.savedChanged(); });
}

void Set_Tone_Name(ToneModel& tone, std::string_view text) {
    tone.setName(text);
}

void ToneModel::addObserver(ToneObserver* observer) {
    observers_.add(observer);
}

void ToneModel::removeObserver(ToneObserver* observer) {
    observers_.remove(observer);
}

} // namespace kw
