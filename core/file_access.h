// What the file access of each platform shares with the path functions of
// core/file_io.cpp. The access itself comes in two forms: the POSIX calls
// (file_access_posix.cpp) and standard C++ alone (file_access_portable.cpp,
// the portable build).
#pragma once

#include <string>

namespace kw {

// The path separator: "/", and on Windows "\\" too.
bool isPathSeparator(char c);
// A path that cannot name a file: empty, holding a zero character, or
// ending in a folder name instead of a file name.
bool badPathName(const std::string& path);

} // namespace kw
