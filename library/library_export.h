// Entries of the library written out as tone files: each as a single tone
// file, or up to 32 as one bank file in the layout the public collections
// use (each tone message followed by an 11-byte program number message).
#pragma once

#include <string>
#include <vector>

#include "library/library_store.h"

namespace kw {

// The tone message (channel 1), then its patch message when it has one: a
// tone file of 89 bytes as File > Save writes it (67 without a patch).
Bytes singleToneFileBytes(const LibraryEntry& entry);
// Each tone message followed by F0 41 34 00 21 20 01 00 nn 00 F7, nn its
// place from 0.
Bytes bankFileBytes(const std::vector<LibraryEntry>& entries);

// The most tones a bank file takes.
inline constexpr size_t BankFileTones = 32;

// Writes each entry into `folder` as NAME.syx (the name as File > Save
// offers it; "name 2.syx" and on when taken). Returns "" or the error text,
// and the paths written.
std::string exportSingleFiles(const std::vector<LibraryEntry>& entries, const std::string& folder,
                              std::vector<std::string>* written = nullptr);
// Writes up to 32 entries to `path` as one bank file.
std::string exportBankFile(const std::vector<LibraryEntry>& entries, const std::string& path);

} // namespace kw
