/*
 * Carries edits from a panel's controls to the tone model, the value display and MIDI, for either
 * the tone table or the patch table as chosen at construction. Commit is the whole path: store,
 * show, send. Send receives only the number, so the value has to be in the model before it runs.
 */
#include "panel/parameter_hooks.h"

#include "core/program.h"
#include "core/sysex.h"
#include "core/tone.h"

namespace kw {

std::string valueDisplayText(ParamTable table, int number, int value) {
    const int count = table == ParamTable::Tone ? ToneSize : PatchParams;
    // A number outside the table gives the same empty text as a parameter without a display form.
    if (number < 0 || number >= count)
        return {};
    const ParamInfo& info =
        table == ParamTable::Tone ? toneParams()[size_t(number)] : patchParams()[size_t(number)];
    switch (info.kind) {
    case Kind::Level:
        return std::to_string(Slider_Display(value));
    case Kind::Tune:
        return std::to_string(Tune_To_Semitones(value));
    case Kind::Fine:
        return std::to_string(Fine_To_Cents(value));
    default:
        return {};
    }
}

uint8_t ParameterHooks::Value(uint8_t number) {
    return table_ == ParamTable::Tone ? p_.tone.ToneData().at(number)
                                      : p_.tone.PatchData().at(number);
}

void ParameterHooks::Store(uint8_t number, uint8_t value) {
    if (table_ == ParamTable::Tone)
        p_.tone.setParameter(number, value);
    else
        p_.tone.setPatchParameter(number, value);
}

void ParameterHooks::Send(uint8_t number) {
    sendPairMessage(p_, table_ == ParamTable::Tone ? toneParamMessage(p_, number)
                                                   : patchWindowMessage(p_, number));
}

void ParameterHooks::Commit(uint8_t number, uint8_t value) {
    Store(number, value);
    if (!p_.windows.PanelLoading || restartTimerWhileLoading) {
        // During loading the text stays empty, so at most the timer is restarted. Outside loading
        // the timer alone is restarted for a kind without text, or when no display callback is
        // set. Sending below does not depend on any of this.
        const std::string text =
            p_.windows.PanelLoading ? std::string() : valueDisplayText(table_, number, value);
        if (!text.empty() && showDisplayValue)
            showDisplayValue(text);
        else if (restartDisplayTimer)
            restartDisplayTimer();
    }
    Send(number);
}

} // namespace kw
