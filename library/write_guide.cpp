/*
 * Turns a list of tones into a walk through the instrument's memory slots. readWriteBank and
 * libraryWriteTones both yield WriteTone lists; WriteWalk holds such a list with a position and
 * one mark per tone, and sendWriteTone sends a single tone without touching the walk. The slot
 * functions work from the numbering and an offset alone. The place of a walk goes to the settings
 * file as text and comes back unchecked against the tones, so resumeAt has to accept it before it
 * is used.
 */
#include "library/write_guide.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "core/file_io.h"
#include "core/ini_file.h"
#include "core/program.h"
#include "core/sysex.h"
#include "core/text.h"

namespace kw {

namespace {

constexpr const char* Section = "Write Guide";
// A..B, eight groups of eight: the instrument's memory and its cartridge.
constexpr int BankSlots = 128;
// Bounds the typed first number only; slots counted on from it may pass it, so a walk from 9999
// names its second slot 10000.
constexpr int MaxNumber = 9999;

std::string entriesText(const std::vector<int64_t>& ids) {
    std::string text;
    for (int64_t id : ids)
        text += (text.empty() ? "" : ",") + std::to_string(id);
    return text;
}

// Reads back what entriesText wrote. One bad item drops the whole list, since the marks are
// matched to tones by place and a shorter list would shift them: "12,7" gives 12 and 7, but
// "12,,7" or "12,x" gives nothing. Ids must be above 0, as 0 stands for a tone without a library
// entry.
std::vector<int64_t> entriesFromText(const std::string& text) {
    std::vector<int64_t> ids;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = std::min(text.find(',', at), text.size());
        int64_t id = 0;
        const auto r = std::from_chars(text.data() + at, text.data() + end, id);
        if (r.ec != std::errc() || r.ptr != text.data() + end || id <= 0)
            return {};
        ids.push_back(id);
        at = end + 1;
    }
    return ids;
}

} // namespace

// A bank name is tried first, then a number that must use up the whole text. "b23" becomes B23,
// index 1*64 + 1*8 + 2 = 74. "A19" has no ninth place and is no number either, so it gives
// nothing; "-1" parses but fails the range.
std::optional<SlotNumbering> parseFirstSlot(const std::string& typed) {
    const std::string text = toUpper(trimSpaces(typed));
    if (text.size() == 3 && (text[0] == 'A' || text[0] == 'B') && text[1] >= '1' &&
        text[1] <= '8' && text[2] >= '1' && text[2] <= '8')
        return SlotNumbering{true, (text[0] - 'A') * 64 + (text[1] - '1') * 8 + (text[2] - '1')};
    int number = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), number);
    if (!text.empty() && r.ec == std::errc() && r.ptr == text.data() + text.size() && number >= 0 &&
        number <= MaxNumber)
        return SlotNumbering{false, number};
    return std::nullopt;
}

// The reverse of parseFirstSlot's sum: index 74 gives 74/64 = 1 for B, 74%64/8 = 1 for the digit 2
// and 74%8 = 2 for the digit 3, so B23. With B87 (126) as the first slot, i = 1 is B88 and i = 2
// has no name.
std::string slotName(const SlotNumbering& numbering, size_t i) {
    const long index = long(numbering.first) + long(i);
    if (!numbering.bank)
        return std::to_string(index);
    if (index >= BankSlots)
        return {};
    const char name[] = {char('A' + index / 64), char('1' + index % 64 / 8), char('1' + index % 8),
                         0};
    return name;
}

// An empty slot name means the bank numbering ran out, and must be caught before slot[0] to
// slot[2] are read below. A14 becomes "A, 1, 4", one key for each character.
std::string slotKeys(const SlotNumbering& numbering, size_t i) {
    const std::string slot = slotName(numbering, i);
    if (slot.empty())
        return "No memory slot is left for this tone: skip it or stop.";
    if (!numbering.bank)
        return "Press WRITE, then choose memory " + slot + " with the instrument's keys.";
    return "Press WRITE, then " + std::string(1, slot[0]) + ", " + slot[1] + ", " + slot[2] + ".";
}

// The marks are made after the cut, so that there is one mark for each tone kept; next(), skip()
// and resumeAt() rely on the two lists being equally long.
WriteWalk::WriteWalk(std::vector<WriteTone> tones, SlotNumbering numbering)
    : tones_(std::move(tones)), numbering_(numbering) {
    if (tones_.size() > WriteGuideMaxTones)
        tones_.resize(WriteGuideMaxTones);
    marks_.assign(tones_.size(), WriteMark::Open);
}

bool WriteWalk::next() {
    if (finished())
        return false;
    marks_[position_++] = WriteMark::Written;
    return true;
}

bool WriteWalk::skip() {
    if (finished())
        return false;
    marks_[position_++] = WriteMark::Skipped;
    return true;
}

// Also works on a finished walk, where it shows the last tone again.
bool WriteWalk::back() {
    if (position_ == 0)
        return false;
    --position_;
    return true;
}

// Everything is checked before anything is set, so a refused place leaves the walk as it was. A
// position equal to the number of tones is accepted and means a finished walk.
bool WriteWalk::resumeAt(size_t position, const std::string& marks) {
    if (position > tones_.size() || marks.size() != tones_.size())
        return false;
    std::vector<WriteMark> m;
    for (char c : marks) {
        if (c != char(WriteMark::Open) && c != char(WriteMark::Written) &&
            c != char(WriteMark::Skipped))
            return false;
        m.push_back(WriteMark(c));
    }
    position_ = position;
    marks_ = std::move(m);
    return true;
}

std::string WriteWalk::marksText() const {
    std::string text;
    for (WriteMark m : marks_)
        text += char(m);
    return text;
}

// The editor's patch record is the base in both cases; a tone with patch values of its own has
// them put into it.
ToneImageBytes writeToneImage(const Program& p, const WriteTone& tone) {
    const PatchRecord patch =
        tone.hasPatch ? withPatchValues(p.tone.PatchData(), tone.patch) : p.tone.PatchData();
    return toneImageBytes(tone.tone, patch, p.sysex.ToneHead, p.sysex.PatchHead, true);
}

bool sendWriteTone(Program& p, const WriteTone& tone) {
    if (!p.midiOut.MidiEnabled)
        return false;
    const ToneImageBytes image = writeToneImage(p, tone);
    if (p.hooks.sendLong)
        p.hooks.sendLong(image);
    // Asked again after the send, so that a hook that switched MIDI off while sending is reported
    // as not sent.
    return p.midiOut.MidiEnabled;
}

// The entries are read only when no bank file is named, so a place has one source. A position that
// is no number counts as 0.
WritePlace readWritePlace(const Program& p) {
    const IniDocument ini = IniDocument::load(p.settings.IniPath);
    WritePlace place;
    place.bankFile = ini.read(Section, "Bank File", "");
    if (place.bankFile.empty())
        place.entries = entriesFromText(ini.read(Section, "Entries", ""));
    place.firstSlot = ini.read(Section, "First Slot", "");
    const std::string position = ini.read(Section, "Position", "0");
    size_t n = 0;
    const auto r = std::from_chars(position.data(), position.data() + position.size(), n);
    place.position = r.ec == std::errc() ? n : 0;
    place.marks = ini.read(Section, "Marks", "");
    return place;
}

// All five keys are written each time, so nothing of an earlier walk stays beside the new one.
// Without a settings path, or when the file cannot be loaded for writing, the place is silently
// not kept.
void writeWritePlace(Program& p, const WritePlace& place) {
    if (p.settings.IniPath.empty())
        return;
    std::optional<IniDocument> ini = IniDocument::loadForWriting(p.settings.IniPath);
    if (!ini)
        return;
    const bool none = place.empty();
    ini->write(Section, "Bank File", none ? "" : place.bankFile);
    ini->write(Section, "Entries", none ? "" : entriesText(place.entries));
    ini->write(Section, "First Slot", none ? "" : place.firstSlot);
    ini->write(Section, "Position", none ? "0" : std::to_string(place.position));
    ini->write(Section, "Marks", none ? "" : place.marks);
    ini->save(p.settings.IniPath);
}

// When the file cannot be read, `tones` keeps what it held; it is cleared only once the data is
// there. The tones keep entry 0, as they belong to no library entry.
bool readWriteBank(const std::string& path, std::vector<WriteTone>& tones, std::string& error) {
    Bytes data;
    const FileResult r = readWholeFile(path, data, ToneFileLimit);
    if (!r) {
        error = fileErrorText(r);
        return false;
    }
    tones.clear();
    for (const ToneMessage& m : listToneMessages(data.data(), data.size())) {
        WriteTone t;
        t.tone = m.tone;
        t.hasPatch = m.hasPatch;
        t.patch = m.patch;
        tones.push_back(t);
    }
    if (tones.empty()) {
        error = "The file holds no tone.";
        return false;
    }
    return true;
}

// An id that is given twice yields two tones. As entries that are gone shorten the list, marks
// saved for the full list may no longer fit it.
std::vector<WriteTone> libraryWriteTones(const LibraryStore& store,
                                         const std::vector<int64_t>& ids) {
    std::vector<WriteTone> tones;
    for (int64_t id : ids) {
        if (const auto e = store.entry(id)) {
            WriteTone t;
            t.tone = e->tone;
            t.hasPatch = e->hasPatch;
            t.patch = e->patch;
            t.entry = id;
            tones.push_back(t);
        }
    }
    return tones;
}

} // namespace kw
