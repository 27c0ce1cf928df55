// Text helpers for the program's 8-bit (Latin-1) strings.
#pragma once

#include <string>
#include <string_view>

namespace kw {

char latin1Upper(char c);
char latin1Lower(char c);
std::string toUpper(std::string_view s);
std::string toLower(std::string_view s);
// Strips spaces (only spaces) from both ends.
std::string trimSpaces(std::string_view s);
bool equalsIgnoreCase(std::string_view a, std::string_view b);

} // namespace kw
