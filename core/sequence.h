// The step sequence in memory, its .seq files, the File > Sequence commands
// and the recent sequence list.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/file_io.h"
#include "core/program.h"
#include "core/tone_file.h"

namespace kw {

// A sequence file: "SEQ1", tempo, base note, the 104 cells in cell order.
inline constexpr size_t SequenceFileSize = 6 + SequenceCells;
using SequenceFileBytes = std::array<uint8_t, SequenceFileSize>;

// Reads the first 110 bytes of a file's content: nullopt when there are
// fewer or they do not begin with S, E, Q in any letter case. The tempo is
// held to 1..120 (a tempo byte of 0 would stop the step timer's arithmetic),
// and the range index is |base note - 24| / 12 to the nearest integer, halves
// to even.
std::optional<SequenceRecord> parseSequenceFile(const uint8_t* data, size_t size);
SequenceFileBytes sequenceFileBytes(const SequenceRecord& s);

// A window starts or stops observing the sequence (hooks.sequenceObservers).
void addSequenceObserver(Program& p, SequenceObserver* observer);
void removeSequenceObserver(Program& p, SequenceObserver* observer);

// Milliseconds between steps: 7500 / tempo to the nearest integer, halves
// to even.
int stepIntervalFor(int tempo);
// Sets the step timer's interval from the tempo.
void Set_Step_Interval(Program& p, int tempo);

// "Sequencer - " and the name in upper case, or "Sequencer".
std::string sequencerCaption(const Program& p);

// Loads a sequence file; returns true when its header was valid (opened,
// the file dialog that chose it may close). A file
// that is missing, unreadable or not a sequence changes nothing of the
// sequence in memory, its name (the sequencer's caption) included.
bool Load_Sequence(Program& p, const std::string& path, LoadMode mode);
// A file name ending in ".seq", in any letter case: a step sequence.
bool isSequenceFileName(std::string_view path);
// Writes the sequence to SequenceFileName: exactly 110 bytes. The caller
// shows a failure.
FileResult Save_Sequence(Program& p);
// Asks the file dialog for a name and waits for it; SequenceSaved tells
// whether a file was written.
void Save_Sequence_As(Program& p);
void New_Sequence(Program& p);

enum class SequenceQuestion { BeforeNew, BeforeOpen };
// Asks about unsaved changes before New or Open; true when the caller goes on.
bool Ask_Save_Sequence(Program& p, SequenceQuestion before);

// Enters the path into the recent sequence list ("" only drops the slots
// whose files are gone); the File > Sequence menu lists it.
void Add_Recent_Sequence(Program& p, const std::string& path);

// The File > Sequence menu and MIDI > Preload Sequence.
void Menu_File_Seq_New(Program& p);
void Menu_File_Seq_Open(Program& p);
void Menu_File_Seq_Save(Program& p);
void Menu_File_Seq_SaveAs(Program& p);
// Menu_File_Seq_1..4: n is 1..4.
void Menu_File_Seq_Recent(Program& p, int n);
void Menu_MIDI_Seq_Load(Program& p);

// At start-up: an empty sequence, then recent sequence 1 when Preload
// Sequence is checked.
void Sequence_Startup(Program& p);

} // namespace kw
