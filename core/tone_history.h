// The edit history of the run: every change of the tone is one step, with
// its time and what changed ("VCF CUTOFF FREQ 62 → 80", "Random", "Opened
// LEAD.SYX"). Any step can be brought back; an edit after going back starts
// a new branch and the steps after stay reachable. Also the compare of the
// edited tone with the tone as it was last opened or saved.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/observers.h"
#include "core/tone.h"
#include "core/types.h"

namespace kw {

struct Program;

// One state of the tone, and how it came about.
struct ToneStep {
    ToneRecord tone{};
    PatchRecord patch{};
    std::string name;     // what changed, UTF-8
    int64_t wallTime = 0; // seconds since the epoch, when it was last changed
    int64_t touched = 0;  // the history's clock in ms, for coalescing
    uint32_t id = 0;
    uint32_t parent = 0;  // the step it was made from; NoStep for the first
    uint32_t forward = 0; // the child a step forward goes to; NoStep for none
    // A step of one control's edits: the parameter (tone 0..58, patch
    // 100..106) and its value before the first of them; -1 for whole changes.
    int16_t param = -1;
    uint8_t from = 0;
};

// What the history window is told.
class HistoryObserver {
public:
    virtual ~HistoryObserver() = default;
    // A step was added, changed, dropped or brought back, or compare began
    // or ended.
    virtual void historyChanged() {}
};

class ToneHistory : private ToneObserver {
public:
    static constexpr uint32_t NoStep = UINT32_MAX;
    static constexpr size_t DefaultLimit = 10000;
    // Changes this close together (ms) coalesce.
    static constexpr int64_t CoalesceMs = 1000;

    explicit ToneHistory(ToneModel& tone, size_t limit = DefaultLimit);
    ~ToneHistory() override;
    ToneHistory(const ToneHistory&) = delete;
    ToneHistory& operator=(const ToneHistory&) = delete;

    // Milliseconds of a steady clock and seconds of the wall clock; tests
    // set their own.
    std::function<int64_t()> clock;
    std::function<int64_t()> wallClock;

    // Forgets every step: the tone as it is becomes the first one, named
    // `name`, counted as saved when the model says so.
    void begin(std::string name);

    // Steps oldest first; the newest is last.
    size_t size() const { return steps_.size(); }
    const ToneStep& step(size_t index) const { return steps_.at(index); }
    // The step the tone is now (or was when it was last edited).
    size_t current() const { return index(currentId_); }
    // The step whose tone is the one last opened or saved.
    std::optional<size_t> savedStep() const;
    // For every step, oldest first: it is the current one, one before it, or
    // one the steps forward reach from it; the others lie on branches.
    std::vector<bool> currentLine() const;
    std::optional<size_t> backTarget() const;
    std::optional<size_t> forwardTarget() const;

    // Puts step `index`'s tone in place as a whole tone, not a new step; the
    // saved flag tells whether it is the saved step. Ends a compare.
    bool restore(size_t index);

    // Compare: the tone as last opened or saved sounds instead of the edited
    // one, and back. Nothing of it is a step.
    bool comparing() const { return comparing_; }
    bool canCompare() const { return stored_.id != NoStep || comparing_; }
    void toggleCompare();
    // Puts the edited tone back when a compare runs.
    void endCompare();

    // The next patch parameters put in place belong to the step just made,
    // however late they come (the patch message after a tone in a file).
    void joinNextPatch() { joinNext_ = true; }
    // The next change is a step of its own, however soon after a change of
    // the same name it comes (tones the instrument sends one after another).
    void keepNextApart() { apartNext_ = true; }

    void addObserver(HistoryObserver* o) { observers_.add(o); }
    void removeObserver(HistoryObserver* o) { observers_.remove(o); }

private:
    struct Stored {
        uint32_t id = NoStep;
        ToneRecord tone{};
        PatchRecord patch{};
    };

    void toneReplaced() override { wholeChange(false); }
    void patchReplaced() override;
    void nameChanged() override { wholeChange(false); }
    void parameterChanged(int number) override { parameterChange(number); }
    void patchParameterChanged(int number) override { parameterChange(100 + number); }
    void savedChanged() override;

    // `join`: one step with the whole change before it.
    void wholeChange(bool join);
    void parameterChange(int key);
    // Adds a step made from the current one, or coalesces into it.
    ToneStep& addStep(std::string name, int param, uint8_t from, int64_t now);
    bool coalesces(const std::string& name, int param, int64_t now) const;
    void dropOldest();
    void takeSnapshot(ToneStep& s);
    void markStored(uint32_t id);
    void putInPlace(const ToneRecord& tone, const PatchRecord& patch);
    size_t index(uint32_t id) const { return size_t(id - firstId_); }
    bool holds(uint32_t id) const { return id != NoStep && id >= firstId_ && id < nextId_; }
    void notify();

    ToneModel& tone_;
    size_t limit_;
    std::deque<ToneStep> steps_;
    uint32_t firstId_ = 0;
    uint32_t nextId_ = 0;
    uint32_t currentId_ = NoStep;
    // The tone as the observers last saw it: an edit's value before.
    ToneRecord shownTone_{};
    PatchRecord shownPatch_{};
    // The tone last opened or saved, and the one before it: a step given
    // the mark only because the tone was saved when it was made loses it
    // again when the change marks the tone unsaved right after (Random).
    Stored stored_;
    Stored storedBefore_;
    bool markTentative_ = false;
    bool restoring_ = false;
    bool joinNext_ = false;
    bool apartNext_ = false;
    bool comparing_ = false;
    ToneRecord editedTone_{};
    PatchRecord editedPatch_{};
    ObserverList<HistoryObserver> observers_;
};

// A parameter edit as the history names it: the control's section and
// printed name and its values as the display shows them ("VCF CUTOFF FREQ
// 62 → 80"). `key` is a tone parameter 0..58 or a patch parameter 100..106.
std::string parameterStepName(int key, int from, int to);

// Stepping and compare are refused while a modal dialog is open or a tone
// is awaited: nothing changes then.
bool historyRefused(const Program& p);
// Brings step `index` back as the current tone: shown on the panels, sent as
// a whole tone when Autosend is on. False when refused.
bool Restore_Tone_Step(Program& p, size_t index);
bool Step_Back(Program& p);
bool Step_Forward(Program& p);
// Edit > Compare: the stored tone and the edited one in turn, each put on the
// panels and sent as a whole tone when Autosend is on. False when refused.
bool Toggle_Compare(Program& p);
// Ends a compare that runs (the edited tone back, sent as above).
void End_Compare(Program& p);
// What the display shows for the tone: "COMPARE" while the stored tone
// sounds, else the tone's name.
std::string displayedToneName(const Program& p);

} // namespace kw
