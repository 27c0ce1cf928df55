// The tone editor's controls and its parameter messages. No widgets here:
// the table says where every control sits; the values go through
// ParameterHooks on the tone parameters.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "panel/control_table.h"
#include "panel/engine.h"
#include "panel/tooltips.h"

namespace kw {

struct Program;

// The two sequencer buttons and the keyboard picture, which set no parameter.
struct EditorButton {
    std::string_view name;
    int tab;
    int left;
    int top;
    bool keys; // the keyboard picture; otherwise a 3D button
};

// Every control of the tone editor, in focus order of the control (the knob
// handles have a place of their own, see handleTab).
std::span<const ControlRow> editorControls();
std::span<const EditorButton> editorButtons();
// What the editor's controls that set no parameter do.
std::span<const ControlTip> editorTips();

inline constexpr int EditorWidth = 528;
inline constexpr int EditorHeight = 456;
inline constexpr int SliderPageStep = 16;
// The display box (never reached by Tab) and the two logos.
inline constexpr int ToneNameLeft = 105, ToneNameTop = 291, ToneNameWidth = 121,
                     ToneNameHeight = 18;
inline constexpr int PicMsLeft = 196, PicMsTop = 200, PicMsWidth = 79, PicMsHeight = 14;
inline constexpr int PicKnobwerkLeft = 181, PicKnobwerkTop = 150, PicKnobwerkWidth = 110,
                     PicKnobwerkHeight = 50;

// Sends ToneData[parameter] as an individual tone parameter message when
// automatic sending is on and MIDI is enabled.
void Send_Tone_Parameter(Program& p, int parameter);

} // namespace kw
