// The output port: opened by the first send after it was closed, closed by
// explicit commands, and switched off with a message after any error. Every
// operation works on the program object and its MIDI services and prompter.
#pragma once

#include <string>

#include "core/types.h"

namespace kw {

struct Program;

// Opens device OutDevice when MIDI is enabled and no port is open; a failure
// is reported under "MIDI_Out_Open" and switches MIDI off.
void MIDI_Out_Open(Program& p);
// Sends All Notes Off and closes the open port, retrying while it is still
// playing; OutHandle is -1 afterwards.
void MIDI_Out_Close(Program& p);
// Sends the character codes of the first three characters of `text` (a
// missing one counts as 0) as one short message. Returns the result code.
int MIDI_Put(Program& p, const std::string& text);
void MIDI_AllNotesOff(Program& p);
// Note On on the current channel; velocity 0 releases the note.
void MIDI_SendNote(Program& p, int note, int velocity);
// Note On on the port that is open, for callers that have opened it.
void Seq_SendNote(Program& p, int note, int velocity);
void Seq_SendAllNotesOff(Program& p);
// Hands a system-exclusive byte string (one or several messages) to the port.
void MIDI_SendLong(Program& p, const Bytes& bytes);
// Shows the error for `code` under `label`; a positive code also closes the
// port and switches MIDI off. Code 0 does nothing.
void MIDI_Out_Error(Program& p, int code, const std::string& label);
// The main window's "Close MIDI Output" command.
void Menu_MIDI_CloseOutput(Program& p);

// Points the program's long-message hook at MIDI_SendLong.
void connectMidiOutput(Program& p);

// The three characters of All Notes Off on the current channel.
std::string allNotesOffText(const Program& p);

} // namespace kw
