// The two lists of recently used files (tones and sequences). Both follow the
// same rules.
#pragma once

#include <array>
#include <string>

#include "core/program.h"

namespace kw {

// Trims spaces from `path`, empties every slot whose file can no longer be
// opened (the others, and `path`, become absolute paths taken from the
// working folder, symbolic links not resolved), then moves `path` to the front (paths compared as
// the file system compares them, see sameFilePath): found in slot 3 or 2, it swaps forward past the
// slots before it; found in slot 1, nothing moves; otherwise everything moves down and slot 4's old
// entry drops out (a duplicate there too). "" only prunes.
void enterRecent(RecentList& list, const std::string& path);

// Slot n (1..4) of the list: its path, "" for an empty slot or an n outside
// 1..4. A copy, since opening the file reorders the list.
std::string recentPath(const RecentList& list, int n);

} // namespace kw
