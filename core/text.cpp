/*
 * Changes case, trims and compares strings one byte per character, without regard to the system
 * locale. Conversion and comparison share the same case functions, so they agree on which letters
 * match.
 */
#include "core/text.h"

namespace kw {

char latin1Upper(char c) {
    // Where char is signed, à (0xE0) would be negative and miss the ranges below.
    auto u = static_cast<unsigned char>(c);
    if (u >= 'a' && u <= 'z')
        return static_cast<char>(u - 32);
    // Latin-1 small letters à..þ, except the division sign ÷.
    if (u >= 0xE0 && u <= 0xFE && u != 0xF7)
        return static_cast<char>(u - 32);
    // ß (0xDF) and ÿ (0xFF) come out unchanged, as Latin-1 has no capital for them.
    return c;
}

char latin1Lower(char c) {
    auto u = static_cast<unsigned char>(c);
    if (u >= 'A' && u <= 'Z')
        return static_cast<char>(u + 32);
    if (u >= 0xC0 && u <= 0xDE && u != 0xD7)
        return static_cast<char>(u + 32);
    return c;
}

std::string toUpper(std::string_view s) {
    std::string out(s);
    for (auto& c : out)
        c = latin1Upper(c);
    return out;
}

std::string toLower(std::string_view s) {
    std::string out(s);
    for (auto& c : out)
        c = latin1Lower(c);
    return out;
}

std::string trimSpaces(std::string_view s) {
    auto b = s.find_first_not_of(' ');
    if (b == std::string_view::npos)
        return {};
    auto e = s.find_last_not_of(' ');
    return std::string(s.substr(b, e - b + 1));
}

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (latin1Upper(a[i]) != latin1Upper(b[i]))
            return false;
    return true;
}

} // namespace kw
