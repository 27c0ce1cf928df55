// What the file access of each platform shares with the path functions of
// core/file_io.cpp. The access itself comes in two forms: the POSIX calls
// (file_access_posix.cpp) and standard C++ alone (file_access_portable.cpp,
// the portable build).
#pragma once

#include <string>
#include <string_view>

namespace kw {

// The path separator: "/", and on Windows "\\" too.
bool isPathSeparator(char c);
// A path that cannot name a file: empty, holding a zero character, or
// ending in a folder name instead of a file name.
bool badPathName(const std::string& path);

// The program's temporary files, written beside the file a save replaces:
// this prefix and six letters or digits.
inline constexpr std::string_view TemporaryPrefix = ".knobwerk-";
inline constexpr int TemporarySuffixLength = 6;
// True for a name of that form.
bool isTemporaryName(std::string_view name);
// `folder` followed by a new random temporary name.
std::string randomTemporaryName(const std::string& folder);

} // namespace kw
