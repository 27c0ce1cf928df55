// A RandomSource that returns a fixed sequence of values, over and over.
#pragma once

#include <vector>

#include "core/random.h"

namespace kw::test {

class FixedRandom : public RandomSource {
public:
    FixedRandom() = default;
    explicit FixedRandom(std::vector<double> values) : values_(std::move(values)) {}
    void setValues(std::vector<double> values) {
        values_ = std::move(values);
        next_ = 0;
    }
    double next() override {
        ++draws;
        if (values_.empty())
            return 0.0;
        double v = values_[next_];
        next_ = (next_ + 1) % values_.size();
        return v;
    }
    int draws = 0;

private:
    std::vector<double> values_;
    size_t next_ = 0;
};

} // namespace kw::test
