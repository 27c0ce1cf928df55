// One row of a front panel's control table: which parameter a control sets,
// where it sits, its place in the focus order and its help number. A
// control's name, kind, switch positions and LED values come from the
// parameter table its window edits, so the rows carry nothing twice.
#pragma once

#include <span>
#include <string_view>

#include "core/params.h"
#include "panel/engine.h"

namespace kw {

// Which side a switch's labels are printed on; which oscillator a tune knob
// belongs to. The rest of a control's kind comes from its parameter.
enum class ControlFace { Left, Right, Dco1, Dco2 };

struct ControlRow {
    ParamRef parameter; // ToneParam::VCF_CutoffF, PatchParam::Key_Mode
    int tab;            // focus order
    int left;
    // Sliders: Top at value 0; switches: Top in the highest position; knobs:
    // Top of the body; LED selectors: Top of LED 0.
    int y;
    int help; // help number (HelpContextID)
    ControlFace face = ControlFace::Left;
    int handleTab = -1; // knobs: the handle's place in the focus order, -1 for no stop
    int ledStep = 0;    // LED selectors: Top of LED i + 1 minus Top of LED i
};

const ParamInfo& controlParam(const ControlRow& c);
std::string_view controlName(const ControlRow& c);
ControlKind controlKind(const ControlRow& c);
// Switches: 4, 3 or 2 positions; 0 for other controls.
int controlPositions(const ControlRow& c);
// LED selectors: the number of LEDs (one per code of the parameter); 0 for
// other controls.
int controlLeds(const ControlRow& c);

} // namespace kw
