// Timestamps of the start-up, for profiling it. With KNOBWERK_STARTUP_TRACE
// set in the environment, each mark writes "knobwerk-trace: MS STEP" to
// stderr: MS counts from the steady clock's time in nanoseconds that the
// variable holds (a launcher puts its own clock reading there just before it
// starts the program), or from the first mark when it holds anything else.
// Without the variable a mark costs one test of a flag.
#pragma once

namespace kw {

void startupMark(const char* step);

} // namespace kw
