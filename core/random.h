// Source of pseudo-random numbers in [0, 1).
#pragma once

#include <cstdint>
#include <random>

namespace kw {

class RandomSource {
public:
    virtual ~RandomSource() = default;
    virtual double next() = 0; // in [0, 1)
};

// The program's source, seeded from the clock.
class ClockRandom : public RandomSource {
public:
    ClockRandom();
    explicit ClockRandom(uint64_t seed) : engine_(seed) {}
    double next() override;

private:
    std::mt19937_64 engine_;
};

} // namespace kw
