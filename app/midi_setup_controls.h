// The MIDI Setup dialog's controls: one row per control with its name, kind,
// caption (a list's label, a box's or button's text) and what it does (its
// tooltip), top to bottom in the dialog's grid and in its focus order. The
// dialog is built from this table; it has no artwork of its own. The rows
// marked `preview` are shown only when the device layer has the built-in
// preview.
#pragma once

#include <array>
#include <string_view>

namespace kw {

enum class SetupControlKind { List, Check, Button };

struct SetupControl {
    std::string_view name;
    SetupControlKind kind;
    std::string_view caption;
    std::string_view tip;
    bool preview = false;
};

// clang-format off
inline constexpr std::array<SetupControl, 10> midiSetupControls{{
    {"Input_Devices", SetupControlKind::List, "&Input Device",
     "Input Device: the MIDI input the JX-8P's MIDI OUT is connected to (to receive tones)."},
    {"Output_Devices", SetupControlKind::List, "&Output Device",
     "Output Device: the MIDI output where your JX-8P is connected."},
    {"SynthesizerType", SetupControlKind::List, "&Synthesizer",
     "Synthesizer: builds the messages in the JX-8P's or the MKS-70's form."},
    {"Channel", SetupControlKind::List, "MIDI &Channel", "MIDI Channel: the instrument's MIDI channel."},
    {"Enable", SetupControlKind::Check, "MIDI &Enabled:",
     "MIDI Enabled: if Knobwerk sends to the instrument at all."},
    {"AutoSend", SetupControlKind::Check, "&Automatic Send SysEx Data",
     "Automatic Send SysEx Data: if Knobwerk should automatically send the data to the JX-8P."},
    {"AutoPlay", SetupControlKind::Check, "Automatic Preview &Play",
     "Automatic Preview Play: plays a note or the actual Sequencer file when a file is selected "
     "in the File Dialog."},
    {"Preview_Audio_Device", SetupControlKind::List, "Preview Au&dio Device",
     "Preview Audio Device: where the built-in preview plays. Automatic: JACK when MIDI goes "
     "through JACK, else the desktop's sound server, else ALSA's default device. Takes effect "
     "on OK.", true},
    {"Preview_Buffer_Size", SetupControlKind::List, "Preview &Buffer Size",
     "Preview Buffer Size: the frames of each period of the preview's sound device (48 kHz): "
     "fewer answer sooner, more are safer from drop-outs. Through JACK the server's period "
     "applies. Takes effect on OK.", true},
    {"Cmd_Ok", SetupControlKind::Button, "&OK", "OK: keeps these settings and closes the window."},
}};
// clang-format on

// The entry of the preview's buffer list for `frames` ("256 frames").
inline constexpr const char* PreviewBufferUnit = " frames";

} // namespace kw
