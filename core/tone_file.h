// Tone files (.syx): the reader, the writer, the File > Tone commands, the
// main window caption and the recent tone list.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/types.h"

namespace kw {

struct Program;

// "Open" takes the file over as the current tone file; "Soundcheck" (the
// file dialog's preview) only loads its tone.
enum class LoadMode { Open, Soundcheck };

// Reads a tone file into the current tone. Returns true when a tone was
// read from it: opened (LoadMode::Open), the file dialog that chose it may
// close.
bool Load_SYX(Program& p, const std::string& path, LoadMode mode);

// The seven values of a patch message, in parameter order.
using PatchValues = std::array<uint8_t, PatchParams>;

// What the reader meets on its way through a file's bytes, in file order.
struct ToneWalk {
    // A JX-8P tone message starting at `offset`, with its record; false
    // ends the walk before the message is taken.
    std::function<bool(size_t offset, const ToneRecord& tone)> tone;
    // A patch message whose values count: the last tone message started
    // the file.
    std::function<void(const PatchValues& values)> patch;
    // After every start byte the walk handled, of a message of any kind.
    std::function<void()> message;
};
// The reader's walk over a file's bytes: every rule of where messages are
// found and which are taken lives here.
void walkToneBytes(const uint8_t* data, size_t size, const ToneWalk& walk);

// The reader's scan over a file's bytes, with every question, refresh and
// send it makes (the part of Load_SYX after the file has been read). Returns
// true when a tone was read. Each tone read is the history step `stepName`.
bool scanToneBytes(Program& p, const uint8_t* data, size_t size, LoadMode mode,
                   const std::string& stepName = {});

// One tone message of a file, as the reader takes it: where it starts, its
// record and, when a patch message counts for it, that message's values.
struct ToneMessage {
    size_t offset = 0;
    ToneRecord tone{};
    bool hasPatch = false;
    PatchValues patch{};
};
// Every tone message the reader finds in the bytes, in file order.
std::vector<ToneMessage> listToneMessages(const uint8_t* data, size_t size);

// What a tone file on disk holds, as far as a save over it is concerned.
struct ToneFileHolding {
    bool exists = false;
    // Exactly what a save writes back: one tone message at the start, alone
    // or followed by its patch message, and nothing else.
    bool singleTone = false;
    // The tone messages the reader finds in it.
    size_t tones = 0;
};
// Looks at the file at `path`. A file that cannot be read counts as
// existing with nothing known of it (no single tone).
ToneFileHolding inspectToneFile(const std::string& path);

// A file name offered for the current tone: its name in lower case, with
// the characters a file name cannot hold left out, and ".syx"; "tone.syx"
// for a tone without a usable name.
std::string proposedToneFileName(const std::string& toneName);

// `patch` with parameters 0..6 taken from a patch message's values.
PatchRecord withPatchValues(PatchRecord patch, const PatchValues& values);

// Reads a whole tone file for the reader: a missing file (or one that is
// no regular file) shows "File not found: " + path, a read error its
// message; false then.
bool readToneFile(Program& p, const std::string& path, Bytes& data);

// A file that holds no tone: "Wrong MIDI system exclusive data!" with an
// error icon.
void reportNoTone(Program& p);

// A whole tone put in place to be heard (a bank's tone auditioned, or the
// tone from before the audition back): on the editor, with edits kept out of
// the value display meanwhile, while the patch window keeps what it shows; the
// saved flag stays as it is.
void putToneInPlace(Program& p, const ToneRecord& tone, const PatchRecord& patch);

// Before a tone file replaces the current tone: "Save actual TONE first?"
// with Yes, No and Cancel when the tone is unsaved. Unless the answer was
// Cancel (or a save was cancelled), `open` runs, told whether No gave the
// edited tone up: it marks the tone saved only once a tone really replaced
// it.
void askThenOpen(Program& p, const std::function<void(bool giveUp)>& open);

// Writes the current tone to ToneFileName: exactly the 89 bytes of the tone
// image. Returns true when it was written.
bool Write_SYX(Program& p);

// Asks the file dialog for a name to save the tone under, and waits for it.
void Save_Tone_As(Program& p);

// Before a new tone replaces an unsaved one: "Save actual TONE first?" with
// Yes and No; Yes saves it, No gives the changes up. True when the tone is
// saved afterwards (also when nothing needed asking).
bool Tone_Saved_Or_Given_Up(Program& p);

// The initial tone, no file, nothing to save, caption "Knobwerk".
void New_Tone(Program& p);

// Enters the path into the recent tone list ("" only drops the slots whose
// files are gone); the File > Tone menu lists it.
void Update_Recent_Tones(Program& p, const std::string& path);

// The File > Tone menu. Save writes over the tone's file only while that
// file holds just one tone (or is gone); a bank or a file with other data
// is kept, and Save asks for a name as Save as does, in the file's folder,
// offering a name made from the tone's name.
void Menu_File_SYX_New(Program& p);
void Menu_File_SYX_Open(Program& p);
void Menu_File_SYX_Save(Program& p);
void Menu_File_SYX_SaveAs(Program& p);
// File > Tone > Open Bank...: after the unsaved-tone question, the file
// dialog chooses a file for the bank window.
void Menu_File_SYX_OpenBank(Program& p);
// Menu_File_SYX_1..4: n is 1..4.
void Menu_File_SYX_Recent(Program& p, int n);

// A tone file dropped onto the main window: a file of one tone opens as
// File > Open opens it, a file of several goes to the bank window (the file
// dialog's bankChosen), a file of none gives the reader's own message.
void Open_Dropped_Tone_File(Program& p, const std::string& path);

} // namespace kw
