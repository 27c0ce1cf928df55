/*
 * Lays out the patch window's controls in one constant table, checked at compile time, and gives
 * two of them key rules of their own. The window builds a binding from each row and attaches the
 * rules to the bindings. A key then changes the control through its binding, and the tone is
 * marked unsaved.
 */
#include "patch/patch_panel.h"

#include <algorithm>
#include <array>

#include "core/params.h"
#include "core/program.h"
#include "core/sysex.h"
#include "core/tone.h"
#include "panel/control_geometry.h"

namespace kw {

namespace {

using F = ControlFace;
using P = PatchParam;
constexpr int SliderBottom = 108;

constexpr std::array<ControlRow, 7> kControls = {{
    {P::Portamento_Time, 0, 20, SliderBottom, 0, F::Left},
    {P::Portamento_Switch, 1, 20, 133, 0, F::Right},
    {P::Pitch_Bend_LFO, 2, 86, SliderBottom, 0, F::Left},
    {P::Pitch_Bend_Range, 3, 117, 28, 0, F::Right},
    {P::Key_Mode, 4, 152, 17, 0, F::Left, -1, 15},     // LED 0 at the top
    {P::After_Touch, 5, 222, 62, 0, F::Left, -1, -15}, // LED 0 at the bottom
    {P::UDTune, 6, 161, 133, 0, F::Left},
}};

// Every row's parameter is a patch parameter with a control, and the rows
// are in focus order.
constexpr bool tableFitsTheParameters() {
    // A row's tab must equal its index, so a row put in the middle means renumbering those after
    // it. A choice parameter needs a nonzero ledStep and other kinds must have 0.
    for (size_t i = 0; i < kControls.size(); ++i) {
        const ControlRow& c = kControls[i];
        const ParamInfo& info = c.parameter.info();
        if (c.parameter.table != ParamTable::Patch || c.tab != static_cast<int>(i) ||
            info.control.empty())
            return false;
        if ((info.kind == Kind::Choice) != (c.ledStep != 0))
            return false;
    }
    return true;
}
static_assert(tableFitsTheParameters());

} // namespace

std::span<const ControlRow> patchControls() {
    return kControls;
}

void Send_Patch_Parameter(Program& p, int entry) {
    sendPairMessage(p, patchWindowMessage(p, entry));
}

void Pitch_Bend_Range_Key(Program& p, PanelBinding& b, PanelKey key) {
    // Tops grow downwards, so the lowest position has the largest top: with four positions it is
    // b.top plus three lever steps.
    const int bottom = b.top + (b.positions - 1) * geometry::LeverStep;
    int step = 0;
    if (key == PanelKey::Up || key == PanelKey::PageUp)
        step = b.control->top() != b.top ? 1 : 0;
    else if (key == PanelKey::Down || key == PanelKey::PageDown)
        step = b.control->top() != bottom ? -1 : 0;
    else
        return;
    if (step != 0 && b.hooks) {
        b.control->setTop(b.control->top() - step * geometry::LeverStep);
        // The lever and the value move by the same step. From 96, up gives 128, held at 127; from
        // 127, down gives 95.
        const int v = std::clamp(b.hooks->Value(b.parameter) + step * 32, 0, 127);
        b.hooks->Store(b.parameter, static_cast<uint8_t>(v));
    }
    // At an end stop step is 0, yet the value is still sent and the tone marked unsaved; other
    // keys have already returned.
    if (b.hooks)
        b.hooks->Send(b.parameter);
    p.tone.markSaved(false);
}

void Portamento_Switch_Key(Program& p, PanelBinding& b, PanelKey key) {
    switch (key) {
    case PanelKey::Up:
    case PanelKey::PageUp:
    case PanelKey::Down:
    case PanelKey::PageDown:
        Toggle_Switch(p, b);
        p.tone.markSaved(false);
        break;
    default:
        break;
    }
}

} // namespace kw
