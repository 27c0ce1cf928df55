/*
 * Keeps a settings file as a list of text lines, so comments, blank lines and unknown entries
 * survive a rewrite. Nothing is indexed: reading, writing and trimming each scan the lines again
 * with the same two helpers, one recognising section headers and the other entries. A stored
 * change goes through loadForWriting, write and save in that order, and save may shed lines to
 * stay within the size the loader accepts. INI_Read and INI_Write load the file anew on each call
 * and hold no state between calls.
 */
#include "core/ini_file.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <limits>

#include "core/program.h"
#include "core/text.h"

namespace kw {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trimBlanks(std::string_view s) {
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// The section a "[name]" line opens, trimmed; nullopt for any other line.
std::optional<std::string_view> sectionName(std::string_view line) {
    line = trimBlanks(line);
    if (line.empty() || line.front() != '[')
        return std::nullopt;
    // The last bracket closes the name, so text after it is ignored: "[Main] note" opens "Main".
    size_t close = line.rfind(']');
    if (close == std::string_view::npos || close == 0)
        return std::nullopt;
    return trimBlanks(line.substr(1, close - 1));
}

// Both views point into the line they were taken from and are valid only while that text is
// unchanged.
struct Entry {
    std::string_view key;
    std::string_view value;
};

// The key and value of a "key=value" line; nullopt for comments and lines
// without a key.
std::optional<Entry> entryOf(std::string_view line) {
    std::string_view t = trimBlanks(line);
    if (t.empty() || t.front() == ';')
        return std::nullopt;
    // The first "=" splits the line, so "a=b=c" has key "a" and value "b=c".
    size_t eq = t.find('=');
    if (eq == std::string_view::npos)
        return std::nullopt;
    Entry e{trimBlanks(t.substr(0, eq)), trimBlanks(t.substr(eq + 1))};
    if (e.key.empty())
        return std::nullopt;
    return e;
}

bool holdsLineBreak(std::string_view s) {
    // The explicit length 3 keeps the zero character in the set; without it the literal would end
    // before it.
    return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

} // namespace

IniDocument::IniDocument(std::string_view text) {
    // A UTF-8 byte-order mark is no part of the first line; it is kept for
    // the file written back.
    constexpr std::string_view Bom = "\xEF\xBB\xBF";
    if (text.substr(0, Bom.size()) == Bom) {
        text.remove_prefix(Bom.size());
        bom_ = true;
    }
    // Lines end in LF, CR LF or a lone CR.
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        const bool broken = end != std::string_view::npos;
        lines_.push_back(
            {std::string(text.substr(start, broken ? end - start : std::string_view::npos))});
        // After the loop this tells whether the last line had an ending, so text() can leave it
        // off again.
        finalNewline_ = broken;
        if (!broken)
            break;
        start = end + 1;
        if (text[end] == '\r' && start < text.size() && text[start] == '\n') {
            // One CR LF is enough to have text() end every line that way, so a file with mixed
            // endings comes back uniform.
            crlf_ = true;
            ++start;
        }
    }
}

IniDocument IniDocument::load(const std::string& path, FileResult* result) {
    Bytes bytes;
    FileResult r = readWholeFile(path, bytes, SettingsFileLimit);
    if (result)
        *result = r;
    // A failed read gives an empty document, in which each lookup falls back; callers that must
    // tell the difference pass result.
    if (!r)
        return {};
    return IniDocument(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::optional<IniDocument> IniDocument::loadForWriting(const std::string& path) {
    FileResult r;
    IniDocument doc = load(path, &r);
    // Only a missing file may start as an empty document. After any other failure an empty
    // document would, once saved, replace settings that could not be read.
    if (!r && !(r.error == ENOENT && !r.badName))
        return std::nullopt;
    return doc;
}

FileResult IniDocument::save(const std::string& path) const {
    // Trimming works on a copy, so this document keeps its lines even when the saved file loses
    // some.
    IniDocument fitted = *this;
    if (!fitted.fitWithin(SettingsFileLimit))
        return fileResultFromErrno(EFBIG);
    const std::string t = fitted.text();
    return writeFileAtomically(path, Bytes(t.begin(), t.end()));
}

// Section headers and lines marked written are not dropped. If those alone exceed the limit the
// result is false, and the lines already dropped stay dropped.
bool IniDocument::fitWithin(size_t limit) {
    size_t size = text().size();
    if (size <= limit)
        return true;
    const size_t eol = crlf_ ? 2 : 1;
    // Lines that hold no setting go first, then entries this document did not
    // write; the longest of each kind first, so that as few go as can be.
    for (const bool entries : {false, true}) {
        std::vector<size_t> candidates;
        for (size_t i = 0; i < lines_.size(); ++i) {
            const Line& l = lines_[i];
            if (l.written || sectionName(l.text))
                continue;
            // The first pass takes comments, blank lines and other text without a key, the second
            // takes entries.
            if (entryOf(l.text).has_value() == entries)
                candidates.push_back(i);
        }
        // Indices are sorted rather than lines, so the survivors keep their file order. Among
        // lines of equal length the earlier one goes first.
        std::stable_sort(candidates.begin(), candidates.end(), [this](size_t a, size_t b) {
            return lines_[a].text.size() > lines_[b].text.size();
        });
        std::vector<bool> drop(lines_.size(), false);
        for (size_t i : candidates) {
            if (size <= limit)
                break;
            drop[i] = true;
            // The cap stops the unsigned size from wrapping: a lone 3-byte line without a line
            // ending would otherwise subtract 4 from 3.
            size -= std::min(size, lines_[i].text.size() + eol);
        }
        std::vector<Line> kept;
        for (size_t i = 0; i < lines_.size(); ++i)
            if (!drop[i])
                kept.push_back(std::move(lines_[i]));
        lines_ = std::move(kept);
        // Measured afresh, since the running size is only an estimate.
        size = text().size();
        if (size <= limit)
            return true;
    }
    return false;
}

std::optional<std::string> IniDocument::value(std::string_view section,
                                              std::string_view key) const {
    bool inSection = false;
    bool seen = false;
    for (const Line& l : lines_) {
        const std::string& line = l.text;
        if (auto name = sectionName(line)) {
            // Only the first section of a given name counts; the header after it ends the search.
            // write() stops at the same place, so both see the same entry.
            if (seen)
                break;
            inSection = equalsIgnoreCase(*name, section);
            seen = inSection;
            continue;
        }
        if (!inSection)
            continue;
        if (auto e = entryOf(line); e && equalsIgnoreCase(e->key, key)) {
            std::string_view v = e->value;
            // The value ends at a zero character, and is trimmed again because the cut may expose
            // blanks.
            v = v.substr(0, v.find('\0'));
            return std::string(trimBlanks(v));
        }
    }
    return std::nullopt;
}

std::string IniDocument::read(std::string_view section, std::string_view key,
                              std::string_view fallback) const {
    // A key that is present with nothing after "=" gives "", not the fallback.
    if (auto v = value(section, key))
        return *v;
    return std::string(trimBlanks(fallback));
}

bool IniDocument::write(std::string_view section, std::string_view key, std::string_view value) {
    section = trimBlanks(section);
    key = trimBlanks(key);
    value = trimBlanks(value);
    // Refuses whatever could not be read back as the same entry: a line break would split the
    // line, "=" in the key would move the split, and a leading ";" or "[" could make it a comment
    // or a header.
    if (section.empty() || key.empty() || holdsLineBreak(section) || holdsLineBreak(key) ||
        holdsLineBreak(value) || section.find(']') != std::string_view::npos ||
        key.find('=') != std::string_view::npos || key.front() == ';' || key.front() == '[')
        return false;
    const std::string line = std::string(key) + "=" + std::string(value);

    // lines_.size() stands for "section not found yet"; the scan itself adds no lines, so the mark
    // stays valid.
    size_t header = lines_.size(); // the section's "[...]" line
    size_t insertAt = 0;           // after the section's last entry
    for (size_t i = 0; i < lines_.size(); ++i) {
        if (auto name = sectionName(lines_[i].text)) {
            if (header < lines_.size())
                break;
            if (equalsIgnoreCase(*name, section)) {
                header = i;
                insertAt = i + 1;
            }
            continue;
        }
        if (header == lines_.size())
            continue;
        if (auto e = entryOf(lines_[i].text)) {
            if (equalsIgnoreCase(e->key, key)) {
                // The key keeps the letter case it has in the file. The new text is built before
                // the assignment, which matters because e->key points into the line being
                // replaced.
                lines_[i] = {std::string(e->key) + "=" + std::string(value), true};
                return true;
            }
            // Only entries move the insertion point, so blank lines and comments that close a
            // section stay below the new entry. With "[A]", "x=1", "" and "[B]", it goes in at
            // index 2, before the blank line.
            insertAt = i + 1;
        }
    }
    if (header == lines_.size()) {
        lines_.push_back({"[" + std::string(section) + "]", true});
        lines_.push_back({line, true});
    } else {
        lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insertAt), {line, true});
    }
    // Set even when the new line is not the last one, so the file then ends with a line break.
    finalNewline_ = true;
    return true;
}

std::string IniDocument::text() const {
    const char* eol = crlf_ ? "\r\n" : "\n";
    std::string out = bom_ ? "\xEF\xBB\xBF" : "";
    for (size_t i = 0; i < lines_.size(); ++i) {
        out += lines_[i].text;
        if (i + 1 < lines_.size() || finalNewline_)
            out += eol;
    }
    return out;
}

// Reads the longest number at the start and ignores the rest: "12abc" gives 12, "abc" gives 0.
// Leading blanks are not skipped, so the caller passes trimmed text.
double iniNumber(std::string_view v) {
    size_t i = 0;
    bool negative = false;
    if (i < v.size() && (v[i] == '+' || v[i] == '-')) {
        negative = v[i] == '-';
        ++i;
    }
    const size_t mantissa = i;
    size_t digits = 0;
    while (i < v.size() && v[i] >= '0' && v[i] <= '9')
        ++i, ++digits;
    if (i < v.size() && v[i] == '.') {
        ++i;
        while (i < v.size() && v[i] >= '0' && v[i] <= '9')
            ++i, ++digits;
    }
    if (digits == 0)
        return 0;
    size_t end = i;
    if (i < v.size() && (v[i] == 'e' || v[i] == 'E')) {
        size_t j = i + 1;
        if (j < v.size() && (v[j] == '+' || v[j] == '-'))
            ++j;
        size_t expDigits = 0;
        while (j < v.size() && v[j] >= '0' && v[j] <= '9')
            ++j, ++expDigits;
        // An exponent counts only when it has digits, so "1e" and "1e+" both give 1.
        if (expDigits > 0)
            end = j;
    }
    std::string_view number = v.substr(mantissa, end - mantissa);
    std::string text(number);
    if (text.front() == '.')
        text.insert(text.begin(), '0');
    double value = 0;
    // from_chars ignores the locale, so the decimal sign is a point everywhere. It takes no
    // leading "+", which is why the sign was read separately.
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec == std::errc::result_out_of_range) {
        // Too small rounds to 0, too large to an infinity.
        bool tiny = false;
        size_t e = text.find_first_of("eE");
        if (e != std::string::npos && e + 1 < text.size() && text[e + 1] == '-')
            tiny = true;
        value = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    }
    return negative ? -value : value;
}

std::string iniNumberText(double v) {
    if (v == 0)
        return "0";
    char buf[64];
    std::to_chars_result r;
    // The bound keeps the cast within long long and writes whole numbers in full, so 12345678 does
    // not lose its last digit. Other values are rounded to 7 significant digits: 0.123456789
    // becomes "0.1234568".
    if (std::trunc(v) == v && std::fabs(v) < 1e15)
        r = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(v));
    else
        r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 7);
    return std::string(buf, r.ptr);
}

std::string INI_Read(const Program& p, std::string_view section, std::string_view key,
                     std::string_view fallback) {
    // A file that cannot be read acts as an empty one, so the trimmed fallback comes back.
    return IniDocument::load(p.settings.IniPath).read(section, key, fallback);
}

void INI_Write(Program& p, std::string_view section, std::string_view key, std::string_view value) {
    if (p.settings.IniPath.empty())
        return;
    std::optional<IniDocument> doc = IniDocument::loadForWriting(p.settings.IniPath);
    // When loading fails or write() refuses the entry, the file is not touched.
    if (doc && doc->write(section, key, value))
        doc->save(p.settings.IniPath);
}

} // namespace kw
