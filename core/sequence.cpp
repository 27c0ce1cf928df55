/*
 * Turns step sequences into file bytes and back, and carries the one sequence in memory through
 * new, open, save and preload. A load checks the whole header before it touches the state, then
 * changes it in stages with observer calls in between, so the order of those steps decides what a
 * window sees. SequenceSaved links the commands: loading, saving and clearing set it,
 * Ask_Save_Sequence decides by it whether to ask, and it is the only sign of whether a Save As
 * wrote a file.
 */
#include "core/sequence.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "core/file_dialog.h"
#include "core/numbers.h"
#include "core/prompter.h"
#include "core/recent_files.h"
#include "core/text.h"

namespace kw {

std::optional<SequenceRecord> parseSequenceFile(const uint8_t* data, size_t size) {
    if (size < SequenceFileSize)
        return std::nullopt;
    // The fourth byte is not checked, so a file loads whatever follows the three letters, although
    // sequenceFileBytes writes '1' there.
    if (latin1Upper(static_cast<char>(data[0])) != 'S' ||
        latin1Upper(static_cast<char>(data[1])) != 'E' ||
        latin1Upper(static_cast<char>(data[2])) != 'Q')
        return std::nullopt;
    SequenceRecord s;
    s.tempo = static_cast<int16_t>(std::clamp<int>(data[4], 1, 120));
    s.baseNote = data[5];
    // Notes equally far from 24 share an index: 0 and 48 both give 2. A note of 54 gives 2.5,
    // which rounds to 2.
    s.rangeIndex = static_cast<int16_t>(roundHalfEven(std::abs(s.baseNote - 24) / 12.0));
    for (int i = 0; i < SequenceCells; ++i)
        s.cells[i] = data[6 + i];
    return s;
}

// The range index is not stored, since parseSequenceFile derives it from the base note.
SequenceFileBytes sequenceFileBytes(const SequenceRecord& s) {
    SequenceFileBytes b{};
    b[0] = 'S';
    b[1] = 'E';
    b[2] = 'Q';
    b[3] = '1';
    b[4] = static_cast<uint8_t>(s.tempo);
    b[5] = s.baseNote;
    for (int i = 0; i < SequenceCells; ++i)
        b[6 + i] = static_cast<uint8_t>(s.cells[i]);
    return b;
}

namespace {

void notify(Program& p, void (SequenceObserver::*call)()) {
    p.hooks.sequenceObservers.notify([call](SequenceObserver& o) { (o.*call)(); });
}

} // namespace

void addSequenceObserver(Program& p, SequenceObserver* observer) {
    p.hooks.sequenceObservers.add(observer);
}

void removeSequenceObserver(Program& p, SequenceObserver* observer) {
    p.hooks.sequenceObservers.remove(observer);
}

// A tempo of 30 gives 250 ms and 120 gives 62.5, rounded to 62. A tempo below 1 counts as 1, which
// keeps the division defined.
int stepIntervalFor(int tempo) {
    return static_cast<int>(roundHalfEven(7500.0 / std::max(tempo, 1)));
}

void Set_Step_Interval(Program& p, int tempo) {
    p.playback.StepInterval = stepIntervalFor(tempo);
    notify(p, &SequenceObserver::stepIntervalChanged);
}

std::string sequencerCaption(const Program& p) {
    if (p.sequence.SequenceName.empty())
        return "Sequencer";
    return "Sequencer - " + displayUpper(p.sequence.SequenceName);
}

bool isSequenceFileName(std::string_view path) {
    constexpr std::string_view ext = ".seq";
    // A bare ".seq" has no name before the ending and is refused.
    if (path.size() <= ext.size())
        return false;
    const std::string_view tail = path.substr(path.size() - ext.size());
    // The ending in ext must stay in lower case, because only the path's characters are folded.
    // The cast matters because tolower is undefined for negative char values.
    return std::equal(tail.begin(), tail.end(), ext.begin(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == b;
    });
}

bool Load_Sequence(Program& p, const std::string& path, LoadMode mode) {
    SequenceState& sq = p.sequence;
    if (!File_Exists(path)) {
        if (p.services.prompter)
            p.services.prompter->show("File not found: " + path);
        return false;
    }
    Bytes data;
    FileResult r = readFile(path, data, SequenceFileSize);
    // Something that exists but is not a file gets the same message as a missing one.
    if (r.notAFile) {
        if (p.services.prompter)
            p.services.prompter->show("File not found: " + path);
        return false;
    }
    if (!r) {
        reportFileError(p, r);
        return false;
    }
    const std::optional<SequenceRecord> file = parseSequenceFile(data.data(), data.size());
    if (!file) {
        // Outside Open a wrong format fails silently, while missing and unreadable files are
        // reported in both cases.
        if (mode == LoadMode::Open && p.services.prompter)
            p.services.prompter->show("Wrong SEQUENCE format!", Icon::Error);
        return false;
    }
    // The name (and with it the sequencer's caption) is that of the sequence
    // in memory: a file that is not read leaves the earlier one's.
    sq.SequenceName = fileNamePart(path);
    const bool open = mode == LoadMode::Open;
    // Tempo and ranges go in before the cells, so an observer of sequenceLoaded finds the new
    // tempo with the old cells; cellsReplaced follows once the cells are in place.
    sq.SequenceData.tempo = file->tempo;
    sq.SequenceData.baseNote = file->baseNote;
    sq.SequenceData.rangeIndex = file->rangeIndex;
    Set_Step_Interval(p, sq.SequenceData.tempo);
    if (open && p.windows.SequencerOpen)
        notify(p, &SequenceObserver::sequenceLoaded);
    sq.SequenceData.cells = file->cells;
    if (p.windows.FileDialogOpen)
        notify(p, &SequenceObserver::previewChanged);
    if (open && p.windows.SequencerOpen)
        notify(p, &SequenceObserver::cellsReplaced);
    sq.SequenceLoaded = true;
    if (open) {
        sq.SequenceHasFile = true;
        // This reorders the recent list before path is copied below, so path must not refer to a
        // slot of that list. Menu_File_Seq_Recent passes a copy for this reason.
        Add_Recent_Sequence(p, path);
        sq.SequenceFileName = path;
        sq.SequenceSaved = true;
        p.playback.SequenceReady = true;
    }
    return true;
}

FileResult Save_Sequence(Program& p) {
    SequenceState& sq = p.sequence;
    const SequenceFileBytes bytes = sequenceFileBytes(sq.SequenceData);
    FileResult r = writeFileAtomically(sq.SequenceFileName, Bytes(bytes.begin(), bytes.end()));
    // A failed write returns before any state changes, so an unsaved sequence stays marked
    // unsaved.
    if (!r)
        return r;
    Add_Recent_Sequence(p, sq.SequenceFileName);
    sq.SequenceName = fileNamePart(sq.SequenceFileName);
    if (p.windows.SequencerOpen)
        notify(p, &SequenceObserver::nameChanged);
    sq.SequenceHasFile = true;
    sq.SequenceSaved = true;
    return r;
}

void Save_Sequence_As(Program& p) {
    runSaveAsDialog(p, FileDialogMode::SaveAs_SEQ);
}

void New_Sequence(Program& p) {
    SequenceState& sq = p.sequence;
    sq.SequenceData.cells.fill(0);
    p.playback.CurrentStep = 0;
    if (p.windows.SequencerOpen)
        notify(p, &SequenceObserver::cellsReplaced);
    sq.SequenceHasFile = false;
    // An empty sequence has nothing to lose, so Ask_Save_Sequence lets the next command pass
    // without a question.
    sq.SequenceSaved = true;
    sq.SequenceName.clear();
    sq.SequenceData.rangeIndex = 2;
    sq.SequenceData.tempo = 30;
    sq.SequenceLoaded = false;
    p.playback.SequencerRunning = false;
    p.playback.SequenceReady = false;
}

bool Ask_Save_Sequence(Program& p, SequenceQuestion before) {
    if (p.sequence.SequenceSaved)
        return true;
    // With nobody to ask, the answer is to stop, so unsaved steps are not dropped silently.
    if (!p.services.prompter)
        return false;
    const Answer a = p.services.prompter->message("Save actual SEQUENCE first?", {}, Icon::Question,
                                                  Buttons::YesNoCancel);
    if (a == Answer::No) {
        // Before an open, the sequence is given up only by the sequence
        // really opened (which marks itself saved); a cancelled dialog
        // leaves it unsaved.
        if (before == SequenceQuestion::BeforeNew)
            p.sequence.SequenceSaved = true;
        return true;
    }
    if (a != Answer::Yes)
        return false;
    // Yes leads to the Save As dialog even when the sequence already has a file name.
    Save_Sequence_As(p);
    if (p.sequence.SequenceSaved)
        return true;
    if (before == SequenceQuestion::BeforeNew)
        p.services.prompter->show("Sequence not saved.", Icon::Warning);
    return false;
}

void Add_Recent_Sequence(Program& p, const std::string& path) {
    enterRecent(p.sequence.RecentSequences, path);
}

void Menu_File_Seq_New(Program& p) {
    if (Ask_Save_Sequence(p, SequenceQuestion::BeforeNew))
        New_Sequence(p);
}

void Menu_File_Seq_Open(Program& p) {
    if (Ask_Save_Sequence(p, SequenceQuestion::BeforeOpen) && p.services.fileDialog)
        p.services.fileDialog->show(FileDialogMode::Open_SEQ);
}

void Menu_File_Seq_Save(Program& p) {
    if (p.sequence.SequenceFileName.empty()) {
        Save_Sequence_As(p);
        return;
    }
    FileResult r = Save_Sequence(p);
    if (!r)
        reportFileError(p, r);
}

void Menu_File_Seq_SaveAs(Program& p) {
    Save_Sequence_As(p);
}

void Menu_File_Seq_Recent(Program& p, int n) {
    const std::string path = recentPath(p.sequence.RecentSequences, n);
    if (!path.empty())
        Load_Sequence(p, path, LoadMode::Open);
}

void Menu_MIDI_Seq_Load(Program& p) {
    p.settings.SequencePreload = !p.settings.SequencePreload;
}

// The empty sequence comes first so that a failed preload leaves usable defaults. Load_Settings
// has to run earlier, as it fills both the preload flag and the recent list.
void Sequence_Startup(Program& p) {
    New_Sequence(p);
    if (p.settings.SequencePreload)
        Menu_File_Seq_Recent(p, 1);
}

} // namespace kw
