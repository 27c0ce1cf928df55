/*
 * Breeds tones in a chain of generations, with the newest last in generations_. The constructor
 * makes the first one; next() copies the picked children out as parents and appends a generation
 * bred from them, and back() drops the newest. In breed(), a group of parents is merged two at a
 * time before the mutation.
 */
#include "core/breed.h"

#include <algorithm>

#include "core/random.h"

namespace kw {

namespace {

// count must be at least 1. A draw of exactly 1.0 would give count itself, hence the cap at count
// - 1.
size_t drawIndex(RandomSource& random, size_t count) {
    const double r = std::clamp(random.next(), 0.0, 1.0);
    return std::min(count - 1, size_t(r * double(count)));
}

} // namespace

BreedLine::BreedLine(const ToneRecord& parent, int amountPercent, const ToneLocks& locks,
                     RandomSource& random) {
    generations_.push_back(breed({parent}, amountPercent, locks, random));
}

BreedGeneration BreedLine::breed(std::vector<ToneRecord> parents, int amountPercent,
                                 const ToneLocks& locks, RandomSource& random) {
    BreedGeneration g;
    g.parents = std::move(parents);
    g.allLocked = true;
    for (int n : soundParams())
        g.allLocked = g.allLocked && locks.test(size_t(n));
    for (int i = 0; i < BreedChildren; ++i) {
        ToneRecord start = g.parents.front();
        if (g.parents.size() > 1) {
            // Two different parents, merged half and half; a locked control
            // keeps the first picked parent's value.
            const size_t first = drawIndex(random, g.parents.size());
            // Drawn over one index fewer, then moved past the first: with three parents and first
            // = 1, draws 0 and 1 become 0 and 2.
            size_t second = drawIndex(random, g.parents.size() - 1);
            if (second >= first)
                ++second;
            start = mergeTones(g.parents[first], g.parents[second], 50, random);
            for (int n : soundParams())
                if (locks.test(size_t(n)))
                    start[size_t(n)] = g.parents.front()[size_t(n)];
        }
        g.children.push_back(mutateTone(start, amountPercent, locks, random));
    }
    return g;
}

bool BreedLine::next(const std::vector<size_t>& picked, int amountPercent, const ToneLocks& locks,
                     RandomSource& random) {
    std::vector<ToneRecord> parents;
    for (size_t i : picked)
        if (i < current().children.size())
            parents.push_back(current().children[i]);
    if (parents.empty())
        return false;
    generations_.push_back(breed(std::move(parents), amountPercent, locks, random));
    return true;
}

bool BreedLine::back() {
    // The first generation stays, since current() needs an entry to return.
    if (generations_.size() < 2)
        return false;
    generations_.pop_back();
    return true;
}

} // namespace kw
