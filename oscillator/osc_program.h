// The oscillator's ports on the program: parameter messages through the
// program's message builders and its automatic-sending rule, notes and All
// Notes Off through the MIDI output, the program's random source.
#pragma once

#include "oscillator/oscillator.h"

namespace kw {

struct Program;

// Every port but the timer, which belongs to the window.
OscillatorPorts oscillatorPorts(Program& p);

} // namespace kw
