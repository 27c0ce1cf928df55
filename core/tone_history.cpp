/*
 * Records changes of the tone model as steps and puts earlier states back into it. As an observer
 * of the model, the history passes changes that are not previews to addStep, which either
 * coalesces them into the newest step or appends a child of the current one. Restores and compares
 * write to the model themselves, so restoring_ is set around those writes to keep their callbacks
 * from becoming steps. Step ids are consecutive, so a deque position follows from an id, and holds
 * recognises links to steps already dropped. The functions on Program wrap these operations with
 * the panel flag and the sending.
 */
#include "core/tone_history.h"

#include <chrono>
#include <utility>

#include "core/params.h"
#include "core/program.h"
#include "core/sysex.h"
#include "core/text.h"

namespace kw {

namespace {

// The header adds a literal 100 to a patch number, so the two must stay equal. Tone numbers end at
// 58, so the ranges cannot meet: key 103 is patch parameter 3.
constexpr int PatchKey = 100; // history keys of patch parameters start here

// Coalescing measures gaps between changes, so it needs a clock that does not jump when the system
// time is set.
int64_t steadyMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int64_t wallSeconds() {
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

// The panel section a tone control sits in, from its control name's prefix.
std::string sectionOf(std::string_view control) {
    // Each prefix includes its underscore, so DCO_ does not match a DCO1_ control and the order of
    // the rows does not matter. The empty Chorus_ section leaves the label to stand alone.
    static constexpr std::pair<std::string_view, std::string_view> kSections[] = {
        {"DCO1_", "DCO-1"}, {"DCO2_", "DCO-2"}, {"DCO_", "DCO"}, {"Mixer_", "MIXER"},
        {"VCF_", "VCF"},    {"VCA_", "VCA"},    {"Chorus_", ""}, {"LFO_", "LFO"},
        {"ENV1_", "ENV-1"}, {"ENV2_", "ENV-2"},
    };
    for (const auto& [prefix, section] : kSections)
        if (control.starts_with(prefix))
            return std::string(section);
    return {};
}

std::string valueText(const ParamInfo& info, int byte) {
    switch (info.kind) {
    case Kind::Level:
        return std::to_string(Slider_Display(byte));
    case Kind::Tune:
        return std::to_string(Tune_To_Semitones(byte));
    case Kind::Fine:
        return std::to_string(Fine_To_Cents(byte));
    case Kind::Name:
        // Printable ASCII shows as the character, so 65 gives A, while 127 gives its number.
        return byte >= 32 && byte < 127 ? std::string(1, char(byte)) : std::to_string(byte);
    default: {
        const std::string text = paramValueText(info, byte);
        return text.empty() ? std::to_string(byte) : text;
    }
    }
}

} // namespace

std::string parameterStepName(int key, int from, int to) {
    const bool patch = key >= PatchKey;
    const int number = patch ? key - PatchKey : key;
    // Must come before the table lookups: a key in neither range, such as -1 or 59, would index
    // outside them.
    if (number < 0 || number >= (patch ? PatchParams : ToneSize))
        return "Tone replaced";
    const ParamInfo& info = patch ? patchParams()[size_t(number)] : toneParams()[size_t(number)];
    std::string label(info.label);
    for (char& c : label)
        if (c == '\n')
            c = ' ';
    if (label.empty())
        label = toUpper(std::string(info.description));
    const std::string section = patch ? std::string() : sectionOf(info.control);
    std::string name =
        section.empty() || label.starts_with(section) ? label : section + " " + label;
    return name + " " + valueText(info, from) + " \u2192 " + valueText(info, to);
}

// A limit of 0 is raised to 1, so the step just added survives the trimming in addStep. The
// destructor unregisters from the model, so the model must outlive the history.
ToneHistory::ToneHistory(ToneModel& tone, size_t limit)
    : clock(steadyMs), wallClock(wallSeconds), tone_(tone), limit_(limit < 1 ? 1 : limit) {
    tone_.addObserver(this);
    begin("Start");
}

ToneHistory::~ToneHistory() {
    tone_.removeObserver(this);
}

void ToneHistory::begin(std::string name) {
    steps_.clear();
    // Ids go on counting instead of restarting, so an id from before now lies below firstId_ and
    // holds rejects it.
    firstId_ = nextId_;
    currentId_ = NoStep;
    stored_ = {};
    storedBefore_ = {};
    comparing_ = false;
    addStep(std::move(name), -1, 0, clock());
    if (tone_.ToneSaved())
        markStored(currentId_);
    // The first step's mark is firm: the tone becoming unsaved later does not take it away.
    markTentative_ = false;
    notify();
}

// stored_ has its own copy of the tone, so compare still works after the step was dropped at the
// limit; there is then no index to return.
std::optional<size_t> ToneHistory::savedStep() const {
    if (!holds(stored_.id))
        return std::nullopt;
    return index(stored_.id);
}

// With steps 0, 1, 2 in a row, going back to 0 and editing makes step 3 with parent 0. The line is
// then 0 and 3, while 1 and 2 lie on a branch.
std::vector<bool> ToneHistory::currentLine() const {
    std::vector<bool> line(steps_.size(), false);
    for (uint32_t id = currentId_; holds(id); id = steps_[index(id)].parent)
        line[index(id)] = true;
    if (holds(currentId_))
        for (uint32_t id = steps_[index(currentId_)].forward; holds(id) && !line[index(id)];
             id = steps_[index(id)].forward)
            line[index(id)] = true;
    return line;
}

// A parent id can outlive its step, since dropOldest leaves the links of its children untouched.
std::optional<size_t> ToneHistory::backTarget() const {
    if (!holds(currentId_) || !holds(steps_[index(currentId_)].parent))
        return std::nullopt;
    return index(steps_[index(currentId_)].parent);
}

std::optional<size_t> ToneHistory::forwardTarget() const {
    if (!holds(currentId_) || !holds(steps_[index(currentId_)].forward))
        return std::nullopt;
    return index(steps_[index(currentId_)].forward);
}

// No step is added or removed, just the links and the current id move. If step 3 branched off 0
// beside 1 and 2, restoring 2 points 0 forward to 1 and 1 to 2, so stepping forward from 0 no
// longer leads to 3.
bool ToneHistory::restore(size_t at) {
    if (at >= steps_.size())
        return false;
    comparing_ = false;
    const ToneStep& s = steps_[at];
    currentId_ = s.id;
    // The steps forward from every step before it lead here again.
    for (uint32_t id = s.id; holds(steps_[index(id)].parent); id = steps_[index(id)].parent)
        steps_[index(steps_[index(id)].parent)].forward = id;
    putInPlace(s.tone, s.patch);
    restoring_ = true;
    tone_.markSaved(s.id == stored_.id);
    restoring_ = false;
    markTentative_ = false;
    notify();
    return true;
}

void ToneHistory::toggleCompare() {
    if (comparing_) {
        endCompare();
        return;
    }
    if (stored_.id == NoStep)
        return;
    // The edited tone must be copied before putInPlace overwrites it in the model; endCompare puts
    // this copy back.
    editedTone_ = tone_.ToneData();
    editedPatch_ = tone_.PatchData();
    comparing_ = true;
    putInPlace(stored_.tone, stored_.patch);
    notify();
}

void ToneHistory::endCompare() {
    if (!comparing_)
        return;
    comparing_ = false;
    putInPlace(editedTone_, editedPatch_);
    notify();
}

void ToneHistory::putInPlace(const ToneRecord& tone, const PatchRecord& patch) {
    restoring_ = true;
    tone_.replace(tone, patch);
    restoring_ = false;
    // Callbacks were ignored during the replace, so the shown copies are refreshed here. An edit
    // made during a compare thus takes its old value from the tone that sounds.
    shownTone_ = tone_.ToneData();
    shownPatch_ = tone_.PatchData();
}

void ToneHistory::patchReplaced() {
    // Taken before the early returns, so a join request is used up by the next patch replacement
    // even when that one makes no step.
    const bool join = std::exchange(joinNext_, false);
    // The patch half of a whole replace is already in the step its tone made.
    if (restoring_ || tone_.changeKind() == Replacing::Preview)
        return;
    if (shownTone_ == tone_.ToneData() && shownPatch_ == tone_.PatchData())
        return;
    wholeChange(join);
}

void ToneHistory::wholeChange(bool join) {
    if (restoring_)
        return;
    if (tone_.changeKind() == Replacing::Preview) {
        // Only heard: what is finally kept becomes the step.
        shownTone_ = tone_.ToneData();
        shownPatch_ = tone_.PatchData();
        return;
    }
    // A change that reaches the tone while the stored one sounds ends the
    // compare; it was made on the tone that sounds.
    comparing_ = false;
    const std::string& named = tone_.changeName();
    std::string name = named.empty() ? std::string("Tone replaced") : named;
    int64_t now = clock();
    // Borrowing the name and time of the previous step makes the name and time checks in coalesces
    // pass.
    if (join && !steps_.empty() && steps_.back().id == currentId_ && steps_.back().param < 0) {
        // One step with the change before, whatever the clock says.
        name = steps_.back().name;
        now = steps_.back().touched;
    }
    addStep(std::move(name), -1, 0, now);
    if (tone_.ToneSaved()) {
        markStored(currentId_);
        markTentative_ = true;
    }
    notify();
}

void ToneHistory::parameterChange(int key) {
    if (restoring_)
        return;
    const bool patch = key >= PatchKey;
    const int number = patch ? key - PatchKey : key;
    // The model already holds the new value here, so the old one comes from the shown copies.
    const uint8_t from = patch ? shownPatch_.at(number) : shownTone_.at(number);
    const uint8_t to = patch ? tone_.PatchData().at(number) : tone_.ToneData().at(number);
    if (from == to)
        return; // stored as it was: no change
    comparing_ = false;
    const int64_t now = clock();
    // A coalesced step keeps its first value: edits from 40 to 45 and then to 50 are named as 40
    // to 50.
    const uint8_t first = coalesces({}, key, now) ? steps_.back().from : from;
    addStep(parameterStepName(key, first, to), key, first, now);
    notify();
}

// The gap counts from the last change, not the first: edits at 0, 900 and 1800 ms form one step,
// but a gap of exactly 1000 ms starts another. A step that is not both newest and current is never
// extended, so an edit after going back branches.
bool ToneHistory::coalesces(const std::string& name, int param, int64_t now) const {
    if (steps_.empty() || steps_.back().id != currentId_)
        return false;
    const ToneStep& last = steps_.back();
    // The step of the tone last opened or saved keeps its tone; the mark a
    // change gave only by being made on a saved tone moves on with it.
    if (last.id == stored_.id && !markTentative_)
        return false;
    if (last.param != param || (param < 0 && last.name != name))
        return false;
    return now >= last.touched && now - last.touched < CoalesceMs;
}

ToneStep& ToneHistory::addStep(std::string name, int param, uint8_t from, int64_t now) {
    // Cleared on every call, so the request covers one change whether or not it would have
    // coalesced.
    const bool apart = std::exchange(apartNext_, false);
    if (!apart && coalesces(name, param, now)) {
        ToneStep& s = steps_.back();
        takeSnapshot(s);
        s.name = std::move(name);
        s.touched = now;
        s.wallTime = wallClock();
        return s;
    }
    ToneStep s;
    takeSnapshot(s);
    s.name = std::move(name);
    s.touched = now;
    s.wallTime = wallClock();
    s.id = nextId_++;
    s.parent = holds(currentId_) ? currentId_ : NoStep;
    s.forward = NoStep;
    s.param = int16_t(param);
    s.from = from;
    // The newest child becomes the parent's forward target; older children stay in the deque as
    // branches.
    if (holds(s.parent))
        steps_[index(s.parent)].forward = s.id;
    steps_.push_back(std::move(s));
    currentId_ = steps_.back().id;
    markTentative_ = false;
    while (steps_.size() > limit_)
        dropOldest();
    return steps_.back();
}

void ToneHistory::dropOldest() {
    steps_.pop_front();
    // Moves together with the pop, or index would point at the wrong step.
    ++firstId_;
}

void ToneHistory::takeSnapshot(ToneStep& s) {
    s.tone = tone_.ToneData();
    s.patch = tone_.PatchData();
    shownTone_ = s.tone;
    shownPatch_ = s.patch;
}

void ToneHistory::markStored(uint32_t id) {
    // Marking the same step again must not overwrite storedBefore_, or the mark could no longer go
    // back to the earlier step.
    if (id != stored_.id)
        storedBefore_ = stored_;
    stored_.id = id;
    stored_.tone = tone_.ToneData();
    stored_.patch = tone_.PatchData();
}

void ToneHistory::savedChanged() {
    if (restoring_)
        return;
    if (tone_.ToneSaved()) {
        // A tone saved that the steps do not hold yet (one previewed and
        // left in place) becomes a step of its own.
        if (!holds(currentId_) || steps_[index(currentId_)].tone != tone_.ToneData() ||
            steps_[index(currentId_)].patch != tone_.PatchData())
            addStep("Tone replaced", -1, 0, clock());
        markStored(currentId_);
        markTentative_ = false;
    } else if (markTentative_ && stored_.id == currentId_) {
        // If step 5 was saved and a change made step 6 with a tentative mark, the tone turning
        // unsaved gives the mark back to 5.
        stored_ = storedBefore_;
        storedBefore_ = {};
        markTentative_ = false;
    }
    notify();
}

void ToneHistory::notify() {
    observers_.notify([](HistoryObserver& o) { o.historyChanged(); });
}

bool historyRefused(const Program& p) {
    return p.windows.OpenDialogName != ModalDialog::None || p.midiSetup.ReceiveActive;
}

namespace {

// Puts the history's tone on the panels (no value display) and sends it.
template <typename Change> void sendWhole(Program& p, Change change) {
    p.windows.PanelLoading = true;
    change();
    p.windows.PanelLoading = false;
    // Sending comes after the change, so it is the restored or compared tone that goes out.
    if (p.settings.Autosend == 1)
        Send_Tone(p);
}

} // namespace

bool Restore_Tone_Step(Program& p, size_t index) {
    if (historyRefused(p) || index >= p.history.size())
        return false;
    sendWhole(p, [&] { p.history.restore(index); });
    return true;
}

bool Step_Back(Program& p) {
    const std::optional<size_t> to = p.history.backTarget();
    return to && Restore_Tone_Step(p, *to);
}

bool Step_Forward(Program& p) {
    const std::optional<size_t> to = p.history.forwardTarget();
    return to && Restore_Tone_Step(p, *to);
}

bool Toggle_Compare(Program& p) {
    if (historyRefused(p) || !p.history.canCompare())
        return false;
    sendWhole(p, [&] { p.history.toggleCompare(); });
    return true;
}

void End_Compare(Program& p) {
    // Unlike Toggle_Compare, this does not ask historyRefused, so a running compare can end even
    // while a dialog is open.
    if (p.history.comparing())
        sendWhole(p, [&] { p.history.endCompare(); });
}

std::string displayedToneName(const Program& p) {
    return p.history.comparing() ? std::string("COMPARE") : p.tone.ToneNameText();
}

} // namespace kw
