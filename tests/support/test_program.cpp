/*
 * Converts between bytes and spaced hex text, written as two upper-case digits a byte.
 */
#include "tests/support/test_program.h"

#include <cstdio>
#include <sstream>

namespace kw::test {

std::string hexDump(const Bytes& bytes) {
    std::string out;
    char buf[4];
    for (size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(buf, sizeof buf, "%02X", bytes[i]);
        if (i)
            out += ' ';
        out += buf;
    }
    return out;
}

Bytes bytesFromHex(const std::string& spacedHex) {
    Bytes out;
    std::istringstream in(spacedHex);
    std::string token;
    // Whitespace separates the tokens, so "F0 41" gives two bytes and empty text none; stoi throws
    // on a token without leading hex digits.
    while (in >> token)
        out.push_back(static_cast<uint8_t>(std::stoi(token, nullptr, 16)));
    return out;
}

std::string noteOnText(int note, int velocity) {
    return hexDump({0x90, uint8_t(note), uint8_t(velocity)});
}

} // namespace kw::test
