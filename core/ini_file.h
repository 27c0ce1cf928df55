// Settings files in the Windows initialization-file layout: "[Section]"
// lines, "key=value" entries, section and key names matched without regard
// to letter case, values stripped of blanks. Every other line (comments,
// blank lines, anything unknown) is kept as it stands when the file is
// written again, as long as the file stays within SettingsFileLimit, the
// most the reader takes: a file that would grow past it drops first the
// lines that hold no setting, then entries the program has not written,
// the longest first, so that the program can always read what it wrote.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/file_io.h"

namespace kw {

struct Program;

class IniDocument {
public:
    IniDocument() = default;
    explicit IniDocument(std::string_view text);
    // A missing or unreadable file gives an empty document; `result`, when
    // given, tells which (ENOENT for a missing file).
    static IniDocument load(const std::string& path, FileResult* result = nullptr);
    // A document to change and save again: nullopt when the file exists but
    // cannot be read, so that writing would lose what it holds.
    static std::optional<IniDocument> loadForWriting(const std::string& path);
    // Writes the document, cut down to SettingsFileLimit as told above; a
    // document whose own entries alone exceed it is not written (EFBIG).
    FileResult save(const std::string& path) const;
    // Drops lines as save() does until the text holds at most `limit`
    // bytes; false when even that is not enough.
    bool fitWithin(size_t limit);

    // The entry's value up to any zero character, stripped of blanks; the
    // first matching section and, in it, the first matching key count.
    std::optional<std::string> value(std::string_view section, std::string_view key) const;
    std::string read(std::string_view section, std::string_view key,
                     std::string_view fallback) const;
    // Replaces an existing entry's line in place; a new entry goes after the
    // last entry of its section, a new section to the end. The value is
    // stripped of blanks first. A name or value that cannot stand in the
    // file (a line break in it, say) changes nothing and gives false.
    bool write(std::string_view section, std::string_view key, std::string_view value);

    std::string text() const;

private:
    struct Line {
        std::string text;
        bool written = false; // set or added by write()
    };
    std::vector<Line> lines_;
    bool bom_ = false;         // the text starts with a UTF-8 byte-order mark
    bool crlf_ = false;        // lines end in CR LF
    bool finalNewline_ = true; // the last line ends in a line break
};

// A number read by the longest leading part of the value that forms a
// decimal number (sign, digits, fraction, exponent); 0 when there is none,
// an infinity when it is out of range.
double iniNumber(std::string_view value);
// A number as written: a whole number without a decimal point, otherwise up
// to seven significant digits.
std::string iniNumberText(double value);

// One entry of the program's settings file (settings.IniPath); the default
// when the file, the section or the key is missing.
std::string INI_Read(const Program& p, std::string_view section, std::string_view key,
                     std::string_view fallback);
// Stores one entry (the file is created when missing); a failure is ignored.
void INI_Write(Program& p, std::string_view section, std::string_view key, std::string_view value);

} // namespace kw
