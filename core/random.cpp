#include "core/random.h"

#include <chrono>

namespace kw {

ClockRandom::ClockRandom()
    : engine_(static_cast<uint64_t>(
          std::chrono::high_resolution_clock::now().time_since_epoch().count())) {}

// 53 random bits scaled into [0, 1); never returns 1.
double ClockRandom::next() {
    return static_cast<double>(engine_() >> 11) * 0x1.0p-53;
}

} // namespace kw
