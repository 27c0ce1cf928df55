// Tools that make new tones from the current one: Mutate (a random share of
// the unlocked parameters moved by a random amount), Merge (each parameter
// from tone A or tone B), Morph (a tone between A and B) and the children of
// Breed. They change the sound parameters of the tone record (its bytes 11
// to 58); the name, the unassigned byte and the patch data stay as the
// parent's, except where Morph and Merge take B's name. Randomness comes
// from the program's own source, so a fixed source gives the same tones.
#pragma once

#include <bitset>
#include <span>
#include <string>
#include <vector>

#include "core/types.h"

namespace kw {

class RandomSource;

// The controls locked against Mutate and Breed, by tone parameter number.
using ToneLocks = std::bitset<ToneSize>;

// The parameters that have a control on the panel (the sound parameters),
// in number order.
std::span<const int> soundParams();
bool isSoundParam(int number);

// The settings file's text of the locks: the locked controls' names in
// number order, separated by commas ("DCO1_Range,VCF_CutoffF"); "" for none.
std::string locksText(const ToneLocks& locks);
// Reads that text back: names of no sound parameter and blanks are skipped.
ToneLocks locksFromText(const std::string& text);

// Mutate's amount, 1..100 %.
inline constexpr int MutateAmountMin = 1;
inline constexpr int MutateAmountMax = 100;

// A mutation of `tone`: each unlocked sound parameter changes with the
// chance amount %, by up to amount % of its range (a switch moves to another
// of its positions, stored as that position's lowest byte); at least one
// unlocked parameter changes. An amount outside 1..100 is taken as the
// nearest end. Every control locked: the tone as it is.
ToneRecord mutateTone(const ToneRecord& tone, int amountPercent, const ToneLocks& locks,
                      RandomSource& random);

// Each sound parameter and the name from B with the chance weightB %, else
// from A (the name as a whole, by the same chance). Parameters without a
// control come from A.
ToneRecord mergeTones(const ToneRecord& a, const ToneRecord& b, int weightBPercent,
                      RandomSource& random);

// The tone at `permille` (0..1000) of the way from A to B: levels, tunes and
// fine tunes move linearly (rounded to the nearest byte), switches and the
// name flip to B's at the halfway point (500 and above). 0 gives A, 1000
// gives B exactly (every byte).
ToneRecord morphTone(const ToneRecord& a, const ToneRecord& b, int permille);

// Equal in the name and every sound parameter: what the panel shows and
// the instrument plays is the same.
bool sameSound(const ToneRecord& a, const ToneRecord& b);

} // namespace kw
