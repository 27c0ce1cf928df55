// A file of several tones shown as a list: every tone message the tone-file
// reader finds in it, each auditioned as the current tone, one of them taken
// as the current tone, or the tone from before brought back.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "core/tone_file.h"
#include "core/types.h"

namespace kw {

struct Program;

struct ToneBank {
    std::string path;
    std::vector<ToneMessage> tones;
};

// Reads the file at `path` into `bank`. A missing or unreadable file gives
// the reader's messages, a file without a tone "Wrong MIDI system exclusive
// data!"; false then.
bool Read_Tone_Bank(Program& p, const std::string& path, ToneBank& bank);

// The bank and slot of tone `index` in a file of 32 or 64 tones, as the
// instrument's memories are named: bank letter A or B, group 1..8, number
// 1..8 ("A11".."A18", "A21".."A88", "B11".."B88"); "" for other counts.
std::string bankSlotName(size_t index, size_t count);
// The tone's name as the display shows it.
std::string bankToneName(const ToneMessage& tone);

// Listening through a list of tones (a bank, the library), from the
// window's opening to its closing. The tone that was current at the start
// (with its file name and saved state) is kept to come back.
class ToneListening {
public:
    explicit ToneListening(Program& p);

    // The tone known as `key` becomes the current tone for listening to it:
    // sent when "Autosend" is on, nothing else of the tone's file state
    // changes. Patch values (when given) come with it; otherwise those of
    // the tone from before stay. Nothing happens when it is already in
    // place. A tone listened to is no step of the edit history.
    void audition(long key, const ToneRecord& tone, const PatchValues* patch);
    // The tone known as `key` is the current tone from now on: no file name
    // (Save asks for one), caption "Knobwerk", unsaved; one step of the edit
    // history, named `changeName`.
    void take(long key, const ToneRecord& tone, const PatchValues* patch,
              const std::string& changeName = {});
    // The tone from before comes back as it was, sent again when "Autosend"
    // is on, when an audition had replaced it.
    void restore();

    // The tone now in place, -1 for the one from before.
    long inPlace() const { return inPlace_; }

private:
    Program& p_;
    long inPlace_ = -1;
    ToneRecord earlierTone_;
    PatchRecord earlierPatch_;
    bool earlierSaved_;
    std::string earlierFileName_;
    std::string earlierOpened_;
    bool earlierSaveOffered_;
    bool earlierUndo_;
};

// One look through a bank: its tones listened to by their index.
class BankSession {
public:
    BankSession(Program& p, ToneBank bank);

    const ToneBank& bank() const { return bank_; }
    size_t size() const { return bank_.tones.size(); }

    // Tone `index` in place for listening to it (ToneListening::audition).
    void audition(size_t index);
    // Tone `index` is the current tone from now on (ToneListening::take).
    void take(size_t index);
    // The tone from before comes back (ToneListening::restore).
    void restore() { listening_.restore(); }

    // The tone now in place, -1 for the one from before.
    long inPlace() const { return listening_.inPlace(); }

private:
    ToneBank bank_;
    ToneListening listening_;
};

} // namespace kw
