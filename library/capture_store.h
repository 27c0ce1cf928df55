// Tones captured from the instrument, kept in the library: each capture is a
// name, and every tone that arrives under it is stored as an import stores
// a file's tones (one entry per sound, the capture's name as the source, the
// arrival order as the slot). No widgets.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "library/library_store.h"

namespace kw {

// The name a new capture is offered under: "Capture 2026-12-19 19:05" in
// local time.
std::string defaultCaptureName(std::time_t when);
// The name a capture's tones are stored under: the name typed, trimmed of
// blanks, with path separators turned into "-" (a capture's source is a
// name, never a path); "" when nothing is left.
std::string captureSourceName(const std::string& typed);

// What storing one captured tone did, and the entry it is.
struct CapturedTone {
    LibraryStore::Stored stored = LibraryStore::Stored::Failed;
    int64_t id = 0;
};

// Stores `tone` (no patch: the instrument sends the tone alone) as tone
// number `slot` of capture `name`, in a transaction of its own. A sound
// already in the library gets the capture as one more source.
CapturedTone storeCapturedTone(LibraryStore& store, const std::string& name, int slot,
                               const ToneRecord& tone);

// The captures in the library, the newest first: the sources that are names
// rather than paths. Read on a connection of their own; empty when the file
// cannot be read.
std::vector<std::string> captureNames(const LibraryStore& store);
// The entries capture `name` stored, in arrival order, each once.
std::vector<int64_t> captureEntries(const LibraryStore& store, const std::string& name);

} // namespace kw
