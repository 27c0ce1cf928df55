// The MIDI devices: found once at start-up and matched against the devices
// the settings file names, and what the MIDI Setup dialog does to the
// program's state (the dialog's widgets forward to these).
#pragma once

#include <string>
#include <string_view>

namespace kw {

struct Program;

// The part of `text` before its first zero character, trimmed of spaces.
std::string Trim_At_Nul(std::string_view text);

// Start-up: MIDI_Enum_Devices, then MIDI_Read_Setup. Nothing is receiving.
void MIDI_Init(Program& p);
// Fills the two name lists and sets MidiEnabled when there is any device;
// without output devices MIDI and Autosend go off (the input side may turn
// MIDI on again). Both ports are marked closed.
void MIDI_Enum_Devices(Program& p);
// Channel from the settings file; then, with MIDI enabled, the configured
// output and input devices, in that order.
void MIDI_Read_Setup(Program& p);
// The device the settings file names (OUTPUT, INPUT): a missing or unknown
// one is reported and sets SetupNeeded; a known one becomes OutDevice or
// InDevice.
void MIDI_Check_Output(Program& p);
void MIDI_Check_Input(Program& p);
// The number of the device listed under `name`, both trimmed, compared
// exactly; -1 when none is.
int MIDI_Find_Output(const Program& p, std::string_view name);
int MIDI_Find_Input(const Program& p, std::string_view name);

// The MIDI Setup dialog.
// Opening: both ports closed, the output until its handle is gone.
void Setup_Open_Ports_Closed(Program& p);
// The "MIDI Enabled" box: MidiEnabled takes its state, and Tone > Send and
// Tone > Receive follow it (Receive only with an input device).
void Setup_Enable(Program& p, bool enabled);
// The synthesizer list: the model the messages are built for, at once.
void Setup_Synthesizer(Program& p, const std::string& model);
// OK: both ports closed; the selected entries (-1 for none) become the
// devices and the channel; SetupNeeded cleared; the SysEx reminder shown.
void Setup_Confirm(Program& p, int inEntry, int outEntry, int channelEntry);
// Closing however it happens: the dialog's settings keys written with the
// names of the selected entries (-1 for none), the heads rebuilt.
void Setup_Closed(Program& p, int inEntry, int outEntry);
// The built-in preview's sound device and period, chosen in the dialog:
// they take effect on OK, for the next opening of the preview. The device
// entry PreviewAutomaticAudio stores "" (the preview chooses by itself).
inline constexpr const char* PreviewAutomaticAudio = "Automatic";
// The device entry of the program's own JACK client (its period is the
// server's: the buffer size does not apply).
inline constexpr const char* PreviewJackAudio = "JACK";
void Setup_Preview_Audio(Program& p, const std::string& device, int frames);
// Shown at start-up instead of the missing output box when the built-in
// preview is the only output: the program plays through it.
inline constexpr const char* PreviewInsteadText =
    "No MIDI output device installed. The built-in preview plays the tones.";
// The reminder to switch on the instrument's SysEx reception.
inline constexpr const char* SysExReminderTitle = "MIDI System Exclusive enabled?";
std::string sysExReminderText(const std::string& synthesizer);

} // namespace kw
