/*
 * Prints how far start-up has got, in milliseconds, at each named step, when an environment
 * variable asks for it. The variable is read once, at the first mark, and that one zero point
 * serves every later mark.
 */
#include "core/startup_trace.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kw {

namespace {

struct TraceStart {
    bool on = false;
    long long zero = 0; // steady-clock nanoseconds that count as 0 ms
};

long long steadyNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

TraceStart readTraceStart() {
    TraceStart t;
    const char* value = std::getenv("KNOBWERK_STARTUP_TRACE");
    if (!value || !*value)
        return t;
    t.on = true;
    char* end = nullptr;
    const long long given = std::strtoll(value, &end, 10);
    // The value has to be a positive number to its last character: "12x", "0" or "-5" makes the
    // present time the zero.
    t.zero = (end && *end == '\0' && given > 0) ? given : steadyNanoseconds();
    return t;
}

} // namespace

void startupMark(const char* step) {
    static const TraceStart start = readTraceStart();
    if (!start.on)
        return;
    const double ms = double(steadyNanoseconds() - start.zero) / 1e6;
    std::fprintf(stderr, "knobwerk-trace: %.2f %s\n", ms, step);
}

} // namespace kw
