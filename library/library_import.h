// Importing tone files into the library: files and folders (searched
// through), read as the tone-file reader reads them, stored in one
// transaction. Runs on any thread with a store of its own; progress and
// Cancel go through atomics the window reads and sets.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "library/library_store.h"

namespace kw {

// What an import did. Cancel, a failure or a busy library leave the
// library as it was before it: nothing of it is kept.
struct ImportResult {
    size_t files = 0;     // files looked at
    size_t toneFiles = 0; // files with at least one tone
    size_t tones = 0;     // tone messages read
    size_t added = 0;     // new entries
    size_t existing = 0;  // tones whose sound was there already
    bool cancelled = false;
    bool busy = false; // another program kept the library busy
    std::string error; // "" when it went through or was cancelled
    bool ok() const { return !cancelled && !busy && error.empty(); }
};

// Shared with the thread that watches an import.
struct ImportControl {
    std::atomic<size_t> done{0};  // files read so far
    std::atomic<size_t> total{0}; // files found so far
    std::atomic<bool> cancel{false};
    // Called after each file inside the transaction (tests stop a child
    // program there); may be empty.
    std::function<void(size_t done)> afterFile;
};

// The files to import from `paths`: each file as it is, each folder's
// files at any depth (hidden ones and symbolic links to folders left out),
// sorted by path.
std::vector<std::string> importFileList(const std::vector<std::string>& paths,
                                        ImportControl* control = nullptr);

// Imports `paths` (files or folders) into `store`, one transaction.
ImportResult importTones(LibraryStore& store, const std::vector<std::string>& paths,
                         ImportControl& control);

// The import's report: "Read 28 tones from 3 files: 20 new, 8 already in the library."
std::string importReport(const ImportResult& r);

// A category suggested from a tone's name (its display text): the first
// word of the list below found in the upper-cased name, "" for none.
std::string suggestCategory(const std::string& name);
// The categories offered, in the order the window lists them.
const std::vector<std::string>& libraryCategories();

} // namespace kw
