/*
 * Supplies the fixed data from which the tone editor is laid out, as read-only spans: rows for the
 * parameter controls, rows for the three controls that set no parameter, and the tips shown for
 * controls outside the parameter table. The control rows are tied to the parameter table by a
 * check at compile time, so a row that doesn't fit stops the build instead of giving a dead
 * control. The one action at run time builds a tone parameter message and hands it to the sender.
 */
#include "panel/tone_panel.h"

#include <array>

#include "core/params.h"
#include "core/program.h"
#include "core/sysex.h"
#include "core/tone.h"

namespace kw {

namespace {

using F = ControlFace;
using T = ToneParam;

constexpr int DcoTop = 32;   // range, waveform, cross modulation, HPF
constexpr int DynTop = 278;  // dynamics and envelope mode switches
constexpr int KeyfTop = 388; // envelope key follow
// Rows that name no face take one of these three values as their vertical place, so changing one
// moves a whole group of controls together.
constexpr int UpperBottom = 112;
constexpr int MiddleBottom = 232;
constexpr int LowerBottom = 437;

// The second column is the focus place. A knob row has a second place, for its handle, at its end:
// DCO2_Tune is 8 with its handle at 9, DCO2_FTune is 10 with 11, which is why 9 and 11 are missing
// from the column. DCO1_Tune's handle has 53, away from its control at 2.
constexpr std::array<ControlRow, 44> kControls = {{
    {T::DCO1_Range, 0, 19, DcoTop, 1, F::Left},
    {T::DCO1_Waveform, 1, 59, DcoTop, 2, F::Left},
    {T::DCO1_Tune, 2, 32, 102, 3, F::Dco1, 53},
    {T::DCO1_LFO, 3, 19, MiddleBottom, 4},
    {T::DCO1_ENV, 4, 58, MiddleBottom, 0},
    {T::DCO2_Range, 5, 119, DcoTop, 1, F::Left},
    {T::DCO2_Waveform, 6, 159, DcoTop, 2, F::Left},
    {T::DCO2_Crossmod, 7, 189, DcoTop, 0, F::Right},
    {T::DCO2_Tune, 8, 122, 102, 3, F::Dco2, 9},
    {T::DCO2_FTune, 10, 182, 102, 0, F::Dco2, 11},
    {T::DCO2_LFO, 12, 119, MiddleBottom, 4},
    {T::DCO2_ENV, 13, 158, MiddleBottom, 0},
    {T::DCO_Dynamics, 14, 19, DynTop, 0, F::Left},
    {T::DCO_Mode, 15, 59, DynTop, 0, F::Left},
    {T::Mixer_DCO1, 16, 259, UpperBottom, 0},
    {T::Mixer_DCO2, 17, 298, UpperBottom, 0},
    {T::Mixer_ENV, 18, 299, MiddleBottom, 0},
    {T::Mixer_Dynamics, 19, 259, DynTop, 0, F::Left},
    {T::Mixer_Mode, 20, 299, DynTop, 0, F::Left},
    {T::VCF_HPF, 21, 359, DcoTop, 0, F::Left},
    {T::VCF_CutoffF, 22, 399, UpperBottom, 0},
    {T::VCF_Res, 23, 438, UpperBottom, 0},
    {T::VCF_LFO, 24, 360, MiddleBottom, 4},
    {T::VCF_ENV, 25, 399, MiddleBottom, 0},
    {T::VCF_Keyfollow, 26, 438, MiddleBottom, 0},
    {T::VCF_Dynamics, 27, 359, DynTop, 0, F::Left},
    {T::VCF_Mode, 28, 399, DynTop, 0, F::Left},
    {T::VCA_Level, 29, 489, UpperBottom, 0},
    {T::VCA_Mode, 30, 489, 152, 0, F::Right},
    {T::VCA_Dynamics, 31, 489, DynTop, 0, F::Left},
    {T::LFO_Waveform, 32, 18, 377, 0, F::Left},
    {T::LFO_DelayT, 33, 45, LowerBottom, 0},
    {T::LFO_Rate, 34, 84, LowerBottom, 0},
    {T::ENV1_Attack, 35, 135, LowerBottom, 0},
    {T::ENV1_Decay, 36, 165, LowerBottom, 0},
    {T::ENV1_Sustain, 37, 195, LowerBottom, 0},
    {T::ENV1_Release, 38, 225, LowerBottom, 0},
    {T::ENV1_Keyfollow, 39, 265, KeyfTop, 0, F::Right},
    {T::ENV2_Attack, 40, 315, LowerBottom, 0},
    {T::ENV2_Decay, 41, 345, LowerBottom, 0},
    {T::ENV2_Sustain, 42, 375, LowerBottom, 0},
    {T::ENV2_Release, 43, 405, LowerBottom, 0},
    {T::ENV2_Keyfollow, 44, 445, KeyfTop, 0, F::Right},
    {T::Chorus_Mode, 45, 488, 398, 0, F::Right},
}};

// The focus places go on after 45, the last one in the control rows.
constexpr std::array<EditorButton, 3> kButtons = {{
    {"ED_Seq_Start", 46, 188, 223, false},
    {"ED_Seq_Stop", 47, 261, 223, false},
    {"Keys_Pic", 50, 214, 223, true},
}};

// Every row's parameter has a control of its own, and a knob row names its
// handle's place in the focus order.
constexpr bool tableFitsTheParameters() {
    for (const ControlRow& c : kControls) {
        const ParamInfo& info = c.parameter.info();
        if (c.parameter.table != ParamTable::Tone || info.control.empty())
            return false;
        // The test works both ways: a Tune or Fine parameter without a handle place fails, and so
        // does a handle place on any other kind. DCO1_Tune passes because it is a knob and 53 is
        // not negative.
        const bool knob = info.kind == Kind::Tune || info.kind == Kind::Fine;
        if (knob != (c.handleTab >= 0))
            return false;
    }
    return true;
}
static_assert(tableFitsTheParameters());

} // namespace

std::span<const ControlRow> editorControls() {
    return kControls;
}

std::span<const EditorButton> editorButtons() {
    return kButtons;
}

std::span<const ControlTip> editorTips() {
    // Static, because the returned span points into the array and must stay valid after the call.
    static constexpr ControlTip tips[] = {
        {"ED_Seq_Start", "Start: plays the sequence of the Sequencer window with this tone."},
        {"ED_Seq_Stop", "Stop: stops the sequence and the notes playing; while a tone is being "
                        "received, it cancels the wait."},
        {"Keys_Pic", "MIDI keyboard: click with the left button to play some notes. If the "
                     "Sequencer matrix is filled, then the notes of the first column in the "
                     "Sequencer matrix will be played. Click with the right mouse button to stop "
                     "the notes playing."},
        {"Tone_Name", "The tone's name, and for a second after an edit the edited value. Click "
                      "it or press a key on it to rename the tone."},
    };
    return tips;
}

void Send_Tone_Parameter(Program& p, int parameter) {
    // Nothing is tested here: the message is built on every call, before sendPairMessage gets it.
    sendPairMessage(p, toneParamMessage(p, parameter));
}

} // namespace kw
