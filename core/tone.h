// The tone being edited: the record, its patch parameters, the name read from
// the record and the no-unsaved-change flag. Every change goes through one of
// its operations, and windows that show the tone observe it.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/observers.h"
#include "core/types.h"

namespace kw {

// What a window that shows the tone is told. Each call comes after the
// change is made.
class ToneObserver {
public:
    virtual ~ToneObserver() = default;
    // The tone record was replaced as a whole (a file, File > New, Random,
    // Undo, a tone received, a preview): the editor shows it.
    virtual void toneReplaced() {}
    // The patch parameters were replaced as a whole by a tone that stays (a
    // file's patch message, File > New, Random, Undo): the patch window
    // shows them. A preview leaves the patch window as it is.
    virtual void patchReplaced() {}
    // One tone parameter (a name byte too) or one patch parameter changed:
    // assistive tools hear of the control's new value.
    virtual void parameterChanged(int /*number*/) {}
    virtual void patchParameterChanged(int /*number*/) {}
    // The name bytes were rewritten as a whole.
    virtual void nameChanged() {}
    // The saved flag changed (a save, an open, an unsaved change given up,
    // the first edit after either).
    virtual void savedChanged() {}
};

// A tone put in place to stay, or only to be heard before the user takes it
// (a file previewed in the file dialog, a bank's tone auditioned).
enum class Replacing { Kept, Preview };

class ToneModel {
public:
    // The initial tone, saved.
    ToneModel();
    ToneModel(const ToneModel&) = delete;
    ToneModel& operator=(const ToneModel&) = delete;

    const ToneRecord& ToneData() const { return tone_; }
    const PatchRecord& PatchData() const { return patch_; }
    // The name as shown: bytes 0..9 trimmed of spaces and in upper case.
    std::string ToneNameText() const;
    bool ToneSaved() const { return saved_; }

    // An edit of one tone parameter: stored, and the tone has an unsaved change.
    void setParameter(int number, uint8_t value);
    // An edit of one patch parameter, likewise.
    void setPatchParameter(int number, uint8_t value);
    // A whole tone put in place, the record and the patch parameters; the
    // saved flag stays as it is.
    void replace(const ToneRecord& tone, const PatchRecord& patch, Replacing how = Replacing::Kept);
    // The record alone put in place (a tone message without a patch
    // message); likewise.
    void replaceTone(const ToneRecord& tone, Replacing how = Replacing::Kept);
    // The patch parameters put in place; likewise.
    void replacePatch(const PatchRecord& patch, Replacing how = Replacing::Kept);
    // Writes `name` into bytes 0..9, padded with spaces and cut at ten.
    void setName(std::string_view name);
    void markSaved(bool saved);

    // Names the next whole change of the tone (replace, replaceTone,
    // replacePatch, setName) for the edit history: "Random", "Opened
    // LEAD.SYX". Observers read it with changeName() while they are told of
    // that change; it is cleared once they have been.
    void nameNextChange(std::string name) { changeName_ = std::move(name); }
    const std::string& changeName() const { return changeName_; }
    // Whether the whole change observers are told of puts a tone in place
    // only to be heard (Replacing::Preview).
    Replacing changeKind() const { return changeKind_; }

    void addObserver(ToneObserver* observer);
    void removeObserver(ToneObserver* observer);

private:
    ToneRecord tone_{};
    PatchRecord patch_{};
    bool saved_ = true;
    std::string changeName_;
    Replacing changeKind_ = Replacing::Kept;
    ObserverList<ToneObserver> observers_;
};

// The tone of start-up and File > New: blank name, both tunes at 0
// semitones, fine tune and detune at 0 cents, everything else 0.
void setInitialTone(ToneRecord& tone, PatchRecord& patch);

// The name as shown for a record: bytes 0..9 trimmed of spaces, upper case.
std::string toneNameFromRecord(const ToneRecord& tone);

// Writes `name` into bytes 0..9 of a record, padded with spaces, cut at ten.
void writeToneName(ToneRecord& tone, std::string_view name);

// Sets the tone's name: `text` written into bytes 0..9, padded with spaces.
void Set_Tone_Name(ToneModel& tone, std::string_view text);

} // namespace kw
