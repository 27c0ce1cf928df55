// Breed, the hill-climber: generations of children bred from the current
// tone. The first generation are mutations of that tone; each next one is
// bred from the children picked: mutations of one, or of merges of two of
// them when more than one is picked. Back returns to the generation before.
#pragma once

#include <cstddef>
#include <vector>

#include "core/explore.h"
#include "core/types.h"

namespace kw {

class RandomSource;

inline constexpr int BreedChildren = 8;

struct BreedGeneration {
    std::vector<ToneRecord> parents; // one or more
    std::vector<ToneRecord> children;
    // Every child equals its parent: every control is locked.
    bool allLocked = false;
};

class BreedLine {
public:
    // The first generation, bred from `parent`.
    BreedLine(const ToneRecord& parent, int amountPercent, const ToneLocks& locks,
              RandomSource& random);

    const BreedGeneration& current() const { return generations_.back(); }
    // 1 for the first generation.
    size_t number() const { return generations_.size(); }
    const ToneRecord& child(size_t index) const { return current().children.at(index); }

    // A new generation bred from the children `picked` (indices into the
    // current generation; unknown ones skipped); false, nothing bred, when
    // none is left.
    bool next(const std::vector<size_t>& picked, int amountPercent, const ToneLocks& locks,
              RandomSource& random);
    // Back to the generation before; false on the first.
    bool back();

private:
    static BreedGeneration breed(std::vector<ToneRecord> parents, int amountPercent,
                                 const ToneLocks& locks, RandomSource& random);
    std::vector<BreedGeneration> generations_;
};

} // namespace kw
