// Reading and writing whole files by path. Paths are used exactly as given
// (Linux file systems tell letter case apart); upper case is for display only.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/types.h"

namespace kw {

struct Program;

// The outcome of a file operation: 0 succeeded, otherwise the system's error
// number. badName marks a path that cannot name a file at all.
struct FileResult {
    int error = 0;
    bool badName = false;
    explicit operator bool() const { return error == 0 && !badName; }
};

// The result for a system error number: the name errors (too long, invalid
// characters or encoding) count as a bad name.
FileResult fileResultFromErrno(int error);

// The message for a failed operation: "Wrong filename!" for a bad name,
// otherwise "Error " + number + ": " + the system's text.
std::string fileErrorText(const FileResult& r);
// Shows that message with an error icon.
void reportFileError(Program& p, const FileResult& r);

// True when the path can be opened for reading and is not a folder. One
// trailing path separator is removed first; an empty path gives true.
bool File_Exists(const std::string& path);

// Reads the file, at most maxBytes of it.
FileResult readFile(const std::string& path, Bytes& out, size_t maxBytes = SIZE_MAX);

// Replaces the file with exactly `bytes`: they go to a new file in the same
// folder, which is flushed to the disk and then renamed over the old one. A
// failure at any point leaves the old file as it was. A symbolic link is
// followed, and the old file's permissions are kept.
FileResult writeFileAtomically(const std::string& path, const Bytes& bytes);

// The file name part of a path: everything after its last separator.
std::string fileNamePart(const std::string& path);
// The folder part, with its trailing separator; "" when the path has none.
std::string folderPart(const std::string& path);
// The path with a trailing separator; "" stays "".
std::string withTrailingSeparator(const std::string& path);

// A path in upper case for captions and messages. Only ASCII letters change,
// so a path in UTF-8 stays valid UTF-8.
std::string displayUpper(std::string_view path);
// Letter case ignored, as the recent lists compare paths.
bool samePathIgnoringCase(std::string_view a, std::string_view b);

} // namespace kw
