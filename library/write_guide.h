// Writing a bank back to the instrument, one tone at a time: the instrument
// stores a tone only with its own WRITE button, so the program sends each
// tone whole to the instrument's edit buffer, names the memory slot to store
// it in and the keys to press there, and waits for the user to go on. Where
// the walk was left is kept in the settings file, so that it can go on
// after a restart. No widgets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/tone_file.h"
#include "core/types.h"
#include "library/library_store.h"

namespace kw {

struct Program;

// The most tones one walk takes: a bank of the instrument's memory.
inline constexpr size_t WriteGuideMaxTones = 32;

// One tone to write, and where it came from.
struct WriteTone {
    ToneRecord tone{};
    bool hasPatch = false;
    PatchValues patch{};
    int64_t entry = 0; // its library entry, 0 for a tone of a bank file
};

// How the slots are named: the instrument's own memory names counted from
// a first one (A11..A18, A21..A88, then B11..B88), or plain numbers of the
// user's own counted from a first number.
struct SlotNumbering {
    bool bank = true;
    int first = 0; // the first slot's index (A11 is 0, B88 is 127), or its number
    bool operator==(const SlotNumbering&) const = default;
};
// "A11".."B88" (letter in any case) or a whole number 0..9999; nothing
// for anything else.
std::optional<SlotNumbering> parseFirstSlot(const std::string& text);
// The name of slot `i` of a walk: "A14", "17"; "" past B88.
std::string slotName(const SlotNumbering& numbering, size_t i);
// What to press on the instrument to store the tone in slot `i`.
std::string slotKeys(const SlotNumbering& numbering, size_t i);

// What became of each tone of a walk.
enum class WriteMark : char { Open = '-', Written = 'w', Skipped = 's' };

// The walk: the tones, the one shown now and what became of each.
class WriteWalk {
public:
    WriteWalk() = default;
    // At most WriteGuideMaxTones tones are taken; the rest are left out.
    WriteWalk(std::vector<WriteTone> tones, SlotNumbering numbering);

    const std::vector<WriteTone>& tones() const { return tones_; }
    size_t size() const { return tones_.size(); }
    const SlotNumbering& numbering() const { return numbering_; }
    size_t position() const { return position_; }
    bool finished() const { return position_ >= tones_.size(); }
    const std::vector<WriteMark>& marks() const { return marks_; }

    // Next: the tone shown was stored on the instrument; the walk goes on to
    // the next one. Skip: it was not; the walk goes on. Back: the tone before
    // is shown again (its mark stays until it is written or skipped again).
    // Each returns false when there is nowhere to go (the walk finished, or
    // Back at the first tone).
    bool next();
    bool skip();
    bool back();
    // Goes to tone `position` with `marks` as they were (a walk resumed);
    // false when they do not fit the tones.
    bool resumeAt(size_t position, const std::string& marks);
    std::string marksText() const;

private:
    std::vector<WriteTone> tones_;
    SlotNumbering numbering_;
    size_t position_ = 0;
    std::vector<WriteMark> marks_;
};

// The tone image the walk sends for a tone, in the form of the model and
// channel chosen (the held heads), 7-bit as every send: the tone message and
// the patch message. A tone without patch values goes with the editor's.
ToneImageBytes writeToneImage(const Program& p, const WriteTone& tone);
// Sends it to the instrument when MIDI is enabled (hooks.sendLong), whatever
// "Autosend" says; false when MIDI is off.
bool sendWriteTone(Program& p, const WriteTone& tone);

// Where a walk was left, as the settings file keeps it (section "Write
// Guide"): the bank file its tones came from, or their library entries; the
// first slot as typed; the position and the marks.
struct WritePlace {
    std::string bankFile;         // "" when the tones are library entries
    std::vector<int64_t> entries; // the library entries, in walk order
    std::string firstSlot;
    size_t position = 0;
    std::string marks;
    bool empty() const { return bankFile.empty() && entries.empty(); }
};
WritePlace readWritePlace(const Program& p);
// Writes the place into the settings file at once (a walk that stops with
// the program still resumes); an empty place takes the section's keys away.
void writeWritePlace(Program& p, const WritePlace& place);

// The tones of a bank file (a walk takes the first WriteGuideMaxTones of
// them); false with `error` set when the file holds none or cannot be read.
bool readWriteBank(const std::string& path, std::vector<WriteTone>& tones, std::string& error);
// The tones of library entries, in the order given; entries gone since are
// left out.
std::vector<WriteTone> libraryWriteTones(const LibraryStore& store,
                                         const std::vector<int64_t>& ids);

} // namespace kw
