// The one MIDI output port: opened lazily by the first send, closed by
// explicit commands. Every send goes through these operations; a failing port
// is reported once, closed, and MIDI output is switched off until the user
// enables it again.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "core/types.h"

namespace kw {

struct Program;

// Opens device OutDevice when MidiEnabled is set and no port is open. A
// failure is reported under "MIDI_Out_Open" and switches MIDI off. Returns the
// device layer's result, 0 when there was nothing to do.
int MIDI_Out_Open(Program& p);

// When a port is open: All Notes Off, then close, retried for up to a second
// while the port is still playing. OutHandle is -1 afterwards in every case; a
// remaining error is reported under "MIDI_Out_Close".
void MIDI_Out_Close(Program& p);

// All Notes Off on Channel, when MidiEnabled is set; a failure is reported
// under the name "MIDI_Put".
void MIDI_AllNotesOff(Program& p);

// Note On on Channel (velocity 0 releases), when MidiEnabled is set; opens the
// port first.
void MIDI_SendNote(Program& p, int note, int velocity);

// Note On on the port that is open; neither opens it nor looks at
// MidiEnabled (the sequencer has done both).
void Seq_SendNote(Program& p, int note, int velocity);

// All Notes Off on Channel, when MidiEnabled is set; opens the port first.
void Seq_SendAllNotesOff(Program& p);

// A one-byte system real-time message (MIDI clock F8, Start FA, Stop FC) on
// the port that is open, like Seq_SendNote.
void Seq_SendRealtime(Program& p, uint8_t status);

// A system-exclusive byte string (one or more messages), when MidiEnabled is
// set; opens the port first. A port that does not open is reported once, by
// the open, and nothing more is tried.
void MIDI_SendLong(Program& p, ByteView bytes);

// Reports `code` under `label` as label + "*: (" + code + ") " + text. A
// positive code also closes the port (errors of that close are not reported)
// and clears MidiEnabled. Code 0 does nothing.
void MIDI_Out_Error(Program& p, int code, const std::string& label);

// Close MIDI Output: All Notes Off, stop a playing sequence, close the port.
// The next send opens it again.
void Menu_MIDI_CloseOutput(Program& p);

// Points the program's system-exclusive sends (hooks.sendLong) at
// MIDI_SendLong. Called once at start-up.
void connectMidiOutput(Program& p);

// How long before its due time a timed source (the sequencer's steps, the
// oscillator's ticks) runs: with a backend that places timed messages, 10 ms,
// so that a thread woken late by up to that much (a repaint, a busy machine)
// still hands its messages over before their time; 0 with one that sends at
// once. Untimed messages sent meanwhile wait behind the timed ones (at most
// the lead and the latency), so that their order holds.
std::chrono::nanoseconds timedSendLead(const Program& p);

// The status byte of a channel message for Channel (1..16).
uint8_t channelStatus(const Program& p, uint8_t kind);

} // namespace kw
