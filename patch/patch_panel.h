// The patch window's controls, its messages and its own key rules. No
// widgets here: the table says where every control sits; the values go
// through ParameterHooks on the patch parameters.
#pragma once

#include <span>
#include <string>

#include "panel/control_table.h"
#include "panel/engine.h"

namespace kw {

struct Program;

// Every control of the patch window, in focus order. The knob's handle is
// no stop of its own; each LED selector is one stop.
std::span<const ControlRow> patchControls();

// The panel picture, which is the window's inner area, and the window with
// its frame.
inline constexpr int PatchWidth = 288;
inline constexpr int PatchHeight = 169;
inline constexpr int PatchOuterWidth = 296;
inline constexpr int PatchOuterHeight = 196;
inline constexpr int PatchSliderPageStep = 10;

// Sends PatchData[entry] as an individual patch parameter message, always in
// the JX-8P form on the current channel, when automatic sending is on and
// MIDI is enabled.
void Send_Patch_Parameter(Program& p, int entry);

// This window's own key rules. Pitch_Bend_Range moves by positions: Up and
// Page Up one position up (+32, at most 127) unless it is at the top, Down
// and Page Down one down (-32, at least 0) unless it is at the bottom; either
// key sends, moved or not. Portamento_Switch flips on Up, Page Up, Down and
// Page Down whatever the direction.
void Pitch_Bend_Range_Key(Program& p, PanelBinding& b, PanelKey key);
void Portamento_Switch_Key(Program& p, PanelBinding& b, PanelKey key);

} // namespace kw
