// Tone files (.syx): the reader, the writer, the File > Tone commands, the
// main window caption and the recent tone list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kw {

struct Program;

// "Open" takes the file over as the current tone file; "Soundcheck" (the
// file dialog's preview) only loads its tone.
enum class LoadMode { Open, Soundcheck };

// Reads a tone file into the current tone. Returns true when a tone was
// read from it.
bool Load_SYX(Program& p, const std::string& path, LoadMode mode);

// The reader's scan over a file's bytes, with every question, refresh and
// send it makes (the part of Load_SYX after the file has been read). Returns
// true when a tone was read.
bool scanToneBytes(Program& p, const uint8_t* data, size_t size, LoadMode mode);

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
// files are gone) and shows the list in the File > Tone menu.
void Update_Recent_Tones(Program& p, const std::string& path);

// The File > Tone menu.
void Menu_File_SYX_New(Program& p);
void Menu_File_SYX_Open(Program& p);
void Menu_File_SYX_Save(Program& p);
void Menu_File_SYX_SaveAs(Program& p);
// Menu_File_SYX_1..4: n is 1..4.
void Menu_File_SYX_Recent(Program& p, int n);

} // namespace kw
