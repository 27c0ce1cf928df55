/*
 * Turns parameter bytes into what the panel shows and back, and words the texts the musician reads
 * about a control. The tables built here are computed and checked at compile time, so a bad row in
 * the parameter tables stops the build instead of misleading a lookup. The text functions at the
 * end pick a converter by the parameter's kind and then name the resulting position or lamp.
 * Nothing here keeps changing state, so calls may come in any order.
 */
#include "core/params.h"

#include <algorithm>

namespace kw {

namespace {

// The level parameters, in number order, read from the tone table.
constexpr std::array<int, 23> makeLevelParams() {
    std::array<int, 23> levels{};
    size_t next = 0;
    // The bounds-checked at() makes a 24th level row a compile error; with too few rows the tail
    // stays 0, which the check of the last entry below catches.
    for (const ParamInfo& info : toneParams())
        if (info.kind == Kind::Level)
            levels.at(next++) = info.number;
    return levels;
}
constexpr std::array<int, 23> kLevelParams = makeLevelParams();
static_assert(kLevelParams.front() == paramNumber(ToneParam::DCO1_LFO) &&
              kLevelParams.back() == paramNumber(ToneParam::ENV2_Release));

// Every row sits at its number, and names each position its kind has: a
// switch its positions, a selector its lamps; other kinds none.
constexpr bool rowsFitTheirKinds(std::span<const ParamInfo> table) {
    for (size_t i = 0; i < table.size(); ++i) {
        const ParamInfo& info = table[i];
        if (info.number != static_cast<int>(i))
            return false;
        // Kinds that are neither switch nor selector come out as 0 here, so a row of such a kind
        // that names positions fails as well.
        const int named = info.kind == Kind::Choice ? info.codeCount : switchPositions(info.kind);
        if (info.positions.count != named)
            return false;
        for (const LampGroup& g : info.groups.all())
            if (g.first < 0 || g.last >= info.codeCount || g.first > g.last)
                return false;
    }
    return true;
}
static_assert(rowsFitTheirKinds(toneParams()));
static_assert(rowsFitTheirKinds(patchParams()));

// Every control says what it does.
constexpr bool controlsSayWhatTheyDo(std::span<const ParamInfo> table) {
    for (const ParamInfo& info : table)
        if (info.kind != Kind::Name && info.kind != Kind::Unassigned && info.does.empty())
            return false;
    return true;
}
static_assert(controlsSayWhatTheyDo(toneParams()));
static_assert(controlsSayWhatTheyDo(patchParams()));

// std::to_string writes a minus but no plus, so the plus is added for positive numbers; 0 stays
// bare.
std::string signedNumber(int n) {
    return n > 0 ? "+" + std::to_string(n) : std::to_string(n);
}

// Lowest byte of each semitone band, -12..+12.
constexpr std::array<int, 25> kTuneBandStart = {0,  8,  12,  16,  20,  24,  32, 36, 40,
                                                44, 48, 52,  56,  72,  76,  80, 84, 88,
                                                92, 96, 104, 108, 112, 116, 120};

// Cents for every fine byte: one cent per byte from -50, except for the pairs
// of neighbouring bytes that share a value.
constexpr std::array<int, 128> makeFineTable() {
    // The first byte of each pair, in ascending order: only the next entry is compared, so one out
    // of order would block all that follow. The 27 pairs leave 101 different values for 128 bytes,
    // just enough for -50 to +50.
    constexpr int shared[] = {4,  8,  13, 18, 23, 27, 32, 37, 41,  45,  50,  55,  59, 63,
                              67, 71, 76, 81, 85, 89, 94, 99, 103, 108, 113, 118, 122};
    std::array<int, 128> table{};
    int cents = -50;
    size_t next = 0;
    for (int b = 0; b < 128; ++b) {
        table[b] = cents;
        bool firstOfPair = next < std::size(shared) && shared[next] == b;
        // For example, byte 4 gets -46 and leaves the count alone, so byte 5 gets -46 too and byte
        // 6 gets -45.
        if (firstOfPair) {
            ++next;
            continue; // the next byte repeats this value
        }
        ++cents;
    }
    return table;
}

constexpr std::array<int, 128> kFineTable = makeFineTable();
static_assert(kFineTable[0] == -50 && kFineTable[127] == 50);
static_assert(kFineTable[63] == 0 && kFineTable[64] == 0);
static_assert(kFineTable[62] == -1 && kFineTable[65] == 1 && kFineTable[126] == 49);

} // namespace

std::span<const int> levelParams() {
    return kLevelParams;
}

bool isLevelParam(int number) {
    return std::find(kLevelParams.begin(), kLevelParams.end(), number) != kLevelParams.end();
}

int switchPosition(Kind kind, int byte) {
    if (byte < 0 || byte > 127)
        return -1;
    switch (kind) {
    case Kind::Switch4:
        return byte / 32;
    case Kind::Switch3:
        // The top band is twice as wide as the others: byte 40 gives position 1, while 64 and 100
        // both give 2 (100 / 32 would be 3).
        return byte < 64 ? byte / 32 : 2;
    case Kind::Switch2:
        return byte / 64;
    default:
        return -1;
    }
}

int choiceLamp(const ParamInfo& info, int byte) {
    for (int i = 0; i < info.codeCount; ++i)
        if (info.codes[i] == byte)
            return i;
    return 0;
}

int Tune_To_Semitones(int byte) {
    if (byte < 0 || byte > 127)
        return 0;
    int band = 0;
    for (int i = 0; i < static_cast<int>(kTuneBandStart.size()); ++i)
        if (byte >= kTuneBandStart[i])
            band = i;
    return band - 12;
}

// Gives the lowest byte of the band, so Tune_To_Semitones turns it back into the same number: 0
// becomes 56, and 56 reads as 0. Out-of-range input gives 0, the same byte as -12 semitones.
uint8_t Semitones_To_Tune(int semitones) {
    if (semitones < -12 || semitones > 12)
        return 0;
    return static_cast<uint8_t>(kTuneBandStart[semitones + 12]);
}

int Fine_To_Cents(int byte) {
    if (byte < 0 || byte > 127)
        return 0;
    return kFineTable[byte];
}

int Slider_Display(int byte) {
    if (byte < 0 || byte > 127)
        return 0;
    // Multiplies before dividing to keep the precision, then rounds down: 64 shows 49, 126 shows
    // 98, and only 127 shows 99.
    return byte * 99 / 127;
}

const ParamInfo* paramByControl(std::string_view control) {
    // Unassigned rows have an empty control name, so an empty search would otherwise match one of
    // them.
    if (control.empty())
        return nullptr;
    for (const ParamInfo& info : toneParams())
        if (info.control == control)
            return &info;
    for (const ParamInfo& info : patchParams())
        if (info.control == control)
            return &info;
    return nullptr;
}

std::string paramTitle(const ParamInfo& info) {
    std::string title(info.description);
    if (!title.empty() && title[0] >= 'a' && title[0] <= 'z')
        title[0] = char(title[0] - 'a' + 'A');
    if (!info.label.empty()) {
        std::string printed(info.label);
        // A label's line breaks are for the panel; here the title must stay on one line, because
        // paramText separates its parts by line breaks.
        std::replace(printed.begin(), printed.end(), '\n', ' ');
        title += " (" + printed + ")";
    }
    return title;
}

std::string positionName(const ParamInfo& info, int position) {
    // Also takes the -1 that switchPosition gives for a byte outside its bands, and turns it into
    // an empty name.
    if (position < 0 || position >= info.positions.count)
        return {};
    std::string name(info.positions.at[size_t(position)].name);
    for (const LampGroup& g : info.groups.all())
        if (position >= g.first && position <= g.last)
            name += " " + std::string(g.label);
    return name;
}

std::string paramRange(const ParamInfo& info) {
    switch (info.kind) {
    case Kind::Level:
        return "Range: 0 to 99";
    case Kind::Tune:
        return "Range: -12 to +12 semitones";
    case Kind::Fine:
        // The ends come from the fine table itself, giving "-50 to +50", so the text follows any
        // change made there.
        return "Range: " + signedNumber(Fine_To_Cents(0)) + " to " +
               signedNumber(Fine_To_Cents(127)) + " cents";
    case Kind::Switch4:
    case Kind::Switch3:
    case Kind::Switch2:
    case Kind::Choice: {
        std::string all = info.kind == Kind::Choice ? "Lamps: " : "Positions, from the lowest up: ";
        for (int i = 0; i < info.positions.count; ++i)
            all += (i ? ", " : "") + positionName(info, i);
        return all;
    }
    default:
        return {};
    }
}

// Bytes above 127 still give a text for most kinds, since the converters fall back to 0 and a
// selector to lamp 0; only switches give an empty one.
std::string paramValueText(const ParamInfo& info, int byte) {
    switch (info.kind) {
    case Kind::Level:
        return std::to_string(Slider_Display(byte));
    case Kind::Tune:
        return std::to_string(Tune_To_Semitones(byte)) + " semitones";
    case Kind::Fine:
        return std::to_string(Fine_To_Cents(byte)) + " cents";
    case Kind::Switch4:
    case Kind::Switch3:
    case Kind::Switch2:
        return positionName(info, switchPosition(info.kind, byte));
    case Kind::Choice:
        return positionName(info, choiceLamp(info, byte));
    default:
        return {};
    }
}

std::string paramText(const ParamInfo& info) {
    return paramTitle(info) + "\n" + std::string(info.does) + "\n" + paramRange(info);
}

} // namespace kw
