// The settings-file reader on any text: reading every key the program uses,
// numbers by their prefix, writing a value and reading it back, and the text
// staying the same once it has been written out, and a document cut down to
// a size limit holding what was written.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/ini_file.h"
#include "core/settings.h"

namespace {

const char* const keys[][2] = {
    {"Main Window", "Left"},   {"Main Window", "State"},  {"Windows", "Save Positions"},
    {"MIDI", "Channel"},       {"MIDI", "Soundcheck"},    {"MIDI", "OUTPUT"},
    {"Recent Files", "Tone1"}, {"Recent Files", "Tones"}, {"Recent Files", "Sequence4"},
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The file, then after the first zero byte (if any) a value to write.
    std::string_view all(reinterpret_cast<const char*>(data), size);
    const size_t cut = all.find('\0');
    const std::string_view file = all.substr(0, cut);
    const std::string_view value = cut == std::string_view::npos ? "" : all.substr(cut + 1);

    kw::IniDocument doc(file);
    for (const auto& k : keys) {
        const std::string v = doc.read(k[0], k[1], "default");
        (void)kw::iniNumber(v);
        (void)kw::channelFromSetting(v);
    }
    const std::string once = doc.text();
    if (kw::IniDocument(once).text() != once)
        std::abort();

    for (const auto& k : keys) {
        kw::IniDocument changed(file);
        if (!changed.write(k[0], k[1], value))
            continue;
        const std::string stored = changed.read(k[0], k[1], "?");
        const std::string reread = kw::IniDocument(changed.text()).read(k[0], k[1], "?");
        std::string_view trimmed = value;
        while (!trimmed.empty() && (trimmed.front() == ' ' || trimmed.front() == '\t'))
            trimmed.remove_prefix(1);
        while (!trimmed.empty() && (trimmed.back() == ' ' || trimmed.back() == '\t'))
            trimmed.remove_suffix(1);
        if (stored != trimmed || reread != stored)
            std::abort();
        // Cut down to a size limit, the text holds at most that much and
        // keeps the entry just written.
        const size_t limit = changed.text().size() / 2;
        if (changed.fitWithin(limit) &&
            (changed.text().size() > limit || changed.read(k[0], k[1], "?") != stored))
            std::abort();
    }
    (void)kw::iniNumberText(kw::iniNumber(value));
    return 0;
}
