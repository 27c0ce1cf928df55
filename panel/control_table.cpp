/*
 * Works out what a control is from its table row: each function looks up the row's parameter and
 * answers from that parameter's info, while the row's face settles only what the parameter cannot,
 * the label side of a switch and the oscillator of a tone tune knob.
 */
#include "panel/control_table.h"

namespace kw {

const ParamInfo& controlParam(const ControlRow& c) {
    return c.parameter.info();
}

std::string_view controlName(const ControlRow& c) {
    return controlParam(c).control;
}

ControlKind controlKind(const ControlRow& c) {
    const bool patch = c.parameter.table == ParamTable::Patch;
    switch (controlParam(c).kind) {
    case Kind::Level:
        return ControlKind::Slider;
    case Kind::Switch4:
    case Kind::Switch3:
    case Kind::Switch2:
        return c.face == ControlFace::Right ? ControlKind::LeverRight : ControlKind::LeverLeft;
    case Kind::Tune:
        // A patch tune knob is KnobH whatever its face says.
        if (patch)
            return ControlKind::KnobH;
        return c.face == ControlFace::Dco1 ? ControlKind::Knob1 : ControlKind::Knob2;
    case Kind::Fine:
        return patch ? ControlKind::PatchFineKnob : ControlKind::FineKnob;
    case Kind::Choice:
        return ControlKind::Led;
    default:
        return ControlKind::None;
    }
}

int controlPositions(const ControlRow& c) {
    return switchPositions(controlParam(c).kind);
}

int controlLeds(const ControlRow& c) {
    const ParamInfo& info = controlParam(c);
    return info.kind == Kind::Choice ? info.codeCount : 0;
}

} // namespace kw
