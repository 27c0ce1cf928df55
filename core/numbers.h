// Number helpers shared by the file formats and the settings.
#pragma once

#include <cmath>

namespace kw {

// The nearest integer, halves to the even one (0.5 -> 0, 1.5 -> 2).
inline double roundHalfEven(double x) {
    double r = std::round(x);
    if (std::fabs(x - std::trunc(x)) == 0.5)
        r = 2.0 * std::round(x / 2.0);
    return r;
}

} // namespace kw
