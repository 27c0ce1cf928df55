// What a front panel does with the values it edits, the tone's or the
// patch's: read them from the tone model, store them into it, show them in
// the value display and send them.
#pragma once

#include <functional>
#include <string>

#include "core/params.h"
#include "panel/engine.h"

namespace kw {

struct Program;

// The text the display shows for a committed value: 0..99 for a level,
// semitones for a tune, cents for a fine tune, "" for the others.
std::string valueDisplayText(ParamTable table, int number, int value);

// Value reads the table's record, Store edits it (the tone then has an
// unsaved change), Send sends the value's individual message when automatic
// sending is on and MIDI is enabled (the tone editor's as ParamHead says,
// the patch window's always in the JX-8P form), Commit stores, shows and
// sends.
class ParameterHooks : public PanelHooks {
public:
    ParameterHooks(Program& p, ParamTable table) : p_(p), table_(table) {}
    // The value display (the window sets them when it has one): shows a
    // text and restarts its one-second timer; restarts the timer alone.
    std::function<void(const std::string&)> showDisplayValue;
    std::function<void()> restartDisplayTimer;
    // While a whole tone is put on the panel a commit shows nothing; with
    // this set it still restarts the display timer.
    bool restartTimerWhileLoading = false;

    uint8_t Value(uint8_t number) override;
    void Commit(uint8_t number, uint8_t value) override;
    void Store(uint8_t number, uint8_t value) override;
    void Send(uint8_t number) override;

private:
    Program& p_;
    ParamTable table_;
};

} // namespace kw
