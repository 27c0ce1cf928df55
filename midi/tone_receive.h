// Fetching a tone from the instrument: the input port, opened only while the
// program waits, and the wait itself. While it waits the main menus are off,
// the editor's start button shows a record sign and nothing is sent
// automatically; the first 67-byte message becomes the tone and ends it, and
// the editor's stop button ends it without a tone.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/types.h"

namespace kw {

struct Program;

// Reports an input error as label + ": " + the system's text ("Unknown
// error" when it has none); 0 does nothing.
void MIDI_In_Error(Program& p, int code, const std::string& label);

// Opens input device `device` with its messages and notices going to the
// port's listeners (midi_input_hub.h); PendingInput1 is emptied. A failure is reported under
// "vbMidiInOpen" and gives -1; otherwise the handle.
intptr_t vbMidiInOpen(Program& p, int device);
// Stops and releases the port; each failing step is reported under
// "vbMidiInClose". Returns the last step's result.
int vbMidiInClose(Program& p, intptr_t handle);
// Opens device InDevice and starts it, when no input port is open. A port
// that opens but does not start is reported under "MIDI_In_Start" and
// closed again.
void MIDI_In_Start(Program& p);
// When a port is open: vbMidiInClose on it, and InHandle is -1 whatever
// the port answered.
void MIDI_In_Close(Program& p);

// A message from the input port, on the GUI thread: into the first empty
// pending slot (dropped when both are taken), then Receive_Dispatch.
void Receive_Notify(Program& p, const Bytes& message);
// Hands PendingInput1, then PendingInput2, to Receive_Data, each emptied
// first; an empty slot is skipped.
void Receive_Dispatch(Program& p);
// The tone a whole tone message carries: a message of exactly 67 bytes
// gives its bytes 8 to 66 (counting from 1), the 59 record bytes; the head
// is not looked at. Anything else gives nothing.
std::optional<ToneRecord> toneFromMessage(ByteView message);
// While waiting: a message of exactly 67 bytes becomes the tone (its bytes
// 8 to 66, counting from 1, are the 59 record bytes; the head is not looked
// at), the panel shows it, and the wait ends. Anything else, or anything
// when not waiting, changes nothing. Nothing is sent; the patch data, the
// saved flag and the file name stay as they are.
void Receive_Data(Program& p, ByteView message);
// The input port stopped working: the wait ends, then the error is shown
// under "MIDI_In".
void Receive_Input_Failed(Program& p, int code);

// Starts the wait when not waiting (only once it listens to the input port,
// which opens unless another listener holds it open), ends it when waiting.
void Receive_Toggle(Program& p);
// Ends the wait when the program waits; nothing otherwise. For whatever
// closes the input port or the program.
void Receive_End(Program& p);
// Tone > Receive, once the focus mark is off: unsaved changes are asked
// about first; with the tone saved, Receive_Toggle.
void Menu_Tone_Receive(Program& p);

// Tone > Receive is enabled while MIDI is enabled and there is an input
// device.
void Show_Tone_Receive_Rule(Program& p);

} // namespace kw
