// Reading and writing whole files by path. Paths are used exactly as given
// (Linux file systems tell letter case apart); upper case is for display only.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/types.h"

namespace kw {

struct Program;

// The outcome of a file operation: 0 succeeded, otherwise the system's error
// number. badName marks a path that cannot name a file at all.
struct FileResult {
    int error = 0;
    bool badName = false;
    bool notAFile = false; // a named pipe, a device or a socket, not read
    explicit operator bool() const { return error == 0 && !badName && !notAFile; }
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

// Reads at most the first maxBytes of a regular file. Anything else (a
// named pipe, a device) is refused without blocking: notAFile.
FileResult readFile(const std::string& path, Bytes& out, size_t maxBytes = SIZE_MAX);
// Reads a regular file whole, refused as readFile does. A file of more than
// `limit` bytes gives "File too large" and nothing is read.
FileResult readWholeFile(const std::string& path, Bytes& out, size_t limit);

// The largest tone file and settings file the readers take: far above any
// real one (the largest known tone dump is 19,968 bytes).
constexpr size_t ToneFileLimit = 16u << 20;
constexpr size_t SettingsFileLimit = 1u << 20;

// Replaces the file with exactly `bytes`: they go to a new file in the same
// folder, which is flushed to the disk and then renamed over the old one. A
// failure at any point leaves the old file as it was. A symbolic link is
// followed (its file is created when it is not there yet), and the old
// file's permissions are kept. The new file has no name until it is
// complete where the file system allows; a temporary file that a killed
// save left in the folder is removed by the next save there.
FileResult writeFileAtomically(const std::string& path, const Bytes& bytes);

// The names of the entries of `folder` that are regular files (files=true)
// or folders (false), symbolic links followed, as the bytes the system
// gives them, in the system's order. Hidden entries (a name starting with
// ".") and "." and ".." are left out; an unreadable folder gives none.
std::vector<std::string> folderEntries(const std::string& folder, bool files);
// True when the path names a folder (a link to one counts).
bool isFolder(const std::string& path);
// Makes one folder (its parent must be there); false when it cannot, or
// when a file or folder of that name is there already.
bool makeFolder(const std::string& path);
// Removes a file (never a folder) by its name as it stands; false when it
// cannot.
bool removeFile(const std::string& path);
// Removes a folder that holds nothing; false when it cannot or is not empty.
bool removeEmptyFolder(const std::string& path);

// The working folder as the shell that started the program names it: $PWD
// when that is an absolute path to the same folder (so that symbolic links
// on the way stay as the user went), else the system's own path.
std::string currentFolder();
// A relative path taken from `base` (the working folder when none is
// given), without resolving symbolic links: "./" parts and doubled
// separators of the relative part go, ".." stays. An absolute path and ""
// stay as they are.
std::string absolutePath(const std::string& path);
std::string absolutePath(const std::string& path, const std::string& base);
// The path with doubled separators, "." parts and the trailing separator
// removed and ".." taken back lexically ("/a/b/../c/" becomes "/a/c"); the
// root stays "/". Bytes other than "/" and "." are kept as they are.
std::string cleanPath(const std::string& path);

// The file name part of a path: everything after its last separator.
std::string fileNamePart(const std::string& path);
// The folder part, with its trailing separator; "" when the path has none.
std::string folderPart(const std::string& path);
// The path with a trailing separator; "" stays "".
std::string withTrailingSeparator(const std::string& path);

// A path in upper case for captions and messages. Only ASCII letters change,
// so a path in UTF-8 stays valid UTF-8.
std::string displayUpper(std::string_view path);
// True when two paths name the same file as the file system sees it: equal
// paths, or paths that differ only in letter case and lead to the same file
// (a file system that ignores case). On a case-sensitive one, "Tone.syx"
// and "tone.syx" are two files.
bool sameFilePath(const std::string& a, const std::string& b);

} // namespace kw
