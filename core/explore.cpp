/*
 * Makes new tone records out of existing ones by random mutation, random merging or a fixed blend,
 * and turns lock sets into text and back. The work runs over the list of sound parameters, built
 * at compile time from the parameter table, whose entries are also looked up by number. Chances
 * and choices go through draw(), one after another, so the order of the calls decides which tones
 * a given random source produces.
 */
#include "core/explore.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/params.h"
#include "core/random.h"

namespace kw {

namespace {

// Entries past the last sound parameter stay 0 and are no part of the list, so soundParams() cuts
// it at SoundCount. The filter here, in soundCount() and in isSoundParam() must stay the same.
constexpr std::array<int, ToneSize> soundList() {
    std::array<int, ToneSize> list{};
    int n = 0;
    for (const ParamInfo& info : toneParams())
        if (info.kind != Kind::Name && info.kind != Kind::Unassigned)
            list[size_t(n++)] = info.number;
    return list;
}

constexpr int soundCount() {
    int n = 0;
    for (const ParamInfo& info : toneParams())
        if (info.kind != Kind::Name && info.kind != Kind::Unassigned)
            ++n;
    return n;
}

constexpr std::array<int, ToneSize> SoundList = soundList();
constexpr int SoundCount = soundCount();

bool isSwitch(Kind kind) {
    return switchPositions(kind) > 0;
}

// The lowest byte of a switch position, as the panel's keys store it.
uint8_t positionByte(Kind kind, int position) {
    // Position 1 of a Switch2 gives 64; position 3 of another switch kind gives 96.
    return uint8_t(position * (kind == Kind::Switch2 ? 64 : 32));
}

// In [0, 1) whatever the source gives.
double draw(RandomSource& random) {
    const double r = random.next();
    // 1.0 itself is kept out so that a chance of 100 % always hits: draw * 100 stays below 100.
    return std::isfinite(r) ? std::clamp(r, 0.0, std::nextafter(1.0, 0.0)) : 0.0;
}

// A whole number in 0..count-1.
int drawIndex(RandomSource& random, int count) {
    return std::min(count - 1, int(draw(random) * count));
}

// A new byte for parameter `info` moved from `value`: a switch to another
// position, any other kind by 1 up to `reach` bytes, up or down, within
// 0..127 (the other way where one way has no room).
uint8_t mutateValue(const ParamInfo& info, uint8_t value, int reach, RandomSource& random) {
    if (isSwitch(info.kind)) {
        const int positions = switchPositions(info.kind);
        const int now = std::max(0, switchPosition(info.kind, value));
        // Adding 1 to positions - 1 before the wrap can never land on the present position: with
        // three positions and now = 2, draws 0 and 1 give 0 and 1.
        const int other = (now + 1 + drawIndex(random, positions - 1)) % positions;
        return positionByte(info.kind, other);
    }
    const int step = 1 + drawIndex(random, std::max(1, reach));
    const bool up = draw(random) < 0.5;
    const int v = std::min<int>(value, 127);
    int moved = up ? v + step : v - step;
    // From 120, a step of 10 up would be 130, so it goes down to 110. With a long step neither way
    // may fit (60 and 100), and the clamp below then stops at the end of the range.
    if (moved > 127 || moved < 0)
        moved = up ? v - step : v + step;
    return uint8_t(std::clamp(moved, 0, 127));
}

} // namespace

std::span<const int> soundParams() {
    return {SoundList.data(), size_t(SoundCount)};
}

bool isSoundParam(int number) {
    if (number < 0 || number >= ToneSize)
        return false;
    const Kind kind = toneParams()[size_t(number)].kind;
    return kind != Kind::Name && kind != Kind::Unassigned;
}

std::string locksText(const ToneLocks& locks) {
    std::string text;
    for (int n : soundParams()) {
        // Only sound parameters are visited, so a lock bit set for any other number is not
        // written.
        if (!locks.test(size_t(n)))
            continue;
        if (!text.empty())
            text += ',';
        text += toneParams()[size_t(n)].control;
    }
    return text;
}

ToneLocks locksFromText(const std::string& text) {
    ToneLocks locks;
    size_t start = 0;
    // An empty text or a trailing comma gives one last empty name, which is skipped; start then
    // passes the size and ends the loop.
    while (start <= text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string::npos)
            end = text.size();
        std::string name = text.substr(start, end - start);
        const auto first = name.find_first_not_of(" \t");
        const auto last = name.find_last_not_of(" \t");
        name = first == std::string::npos ? "" : name.substr(first, last - first + 1);
        // The range check in isSoundParam() must come before the table is indexed. The address
        // comparison accepts only the tone table's own entry, not another one that has the same
        // number.
        if (const ParamInfo* info = paramByControl(name);
            info && !name.empty() && isSoundParam(info->number) &&
            &toneParams()[size_t(info->number)] == info)
            locks.set(size_t(info->number));
        start = end + 1;
    }
    return locks;
}

ToneRecord mutateTone(const ToneRecord& tone, int amountPercent, const ToneLocks& locks,
                      RandomSource& random) {
    const int amount = std::clamp(amountPercent, MutateAmountMin, MutateAmountMax);
    std::vector<int> open;
    for (int n : soundParams())
        if (!locks.test(size_t(n)))
            open.push_back(n);
    ToneRecord out = tone;
    if (open.empty())
        return out;
    // The reach of a change in bytes: amount % of the 0..127 range.
    const int reach = std::max(1, int(std::lround(127.0 * amount / 100.0)));
    bool changed = false;
    for (int n : open) {
        if (draw(random) * 100.0 >= amount)
            continue;
        out[size_t(n)] = mutateValue(toneParams()[size_t(n)], tone[size_t(n)], reach, random);
        changed = changed || out[size_t(n)] != tone[size_t(n)];
    }
    // With a small amount every parameter may miss its chance, so one unlocked parameter is then
    // picked and moved.
    if (!changed) {
        const int n = open[size_t(drawIndex(random, int(open.size())))];
        out[size_t(n)] = mutateValue(toneParams()[size_t(n)], tone[size_t(n)], reach, random);
    }
    return out;
}

ToneRecord mergeTones(const ToneRecord& a, const ToneRecord& b, int weightBPercent,
                      RandomSource& random) {
    const int weight = std::clamp(weightBPercent, 0, 100);
    auto fromB = [&] {
        return draw(random) * 100.0 < weight;
    };
    ToneRecord out = a;
    // One draw settles the whole name, so it is never a mix of letters from both tones.
    if (fromB())
        std::copy(b.begin(), b.begin() + NameLength, out.begin());
    for (int n : soundParams())
        if (fromB())
            out[size_t(n)] = b[size_t(n)];
    return out;
}

ToneRecord morphTone(const ToneRecord& a, const ToneRecord& b, int permille) {
    const int t = std::clamp(permille, 0, 1000);
    if (t == 0)
        return a;
    if (t == 1000)
        return b;
    // Whatever is not a level, tune or fine tune has no values in between and changes over in one
    // step, unassigned bytes included.
    const bool flipped = t >= 500;
    ToneRecord out{};
    for (const ParamInfo& info : toneParams()) {
        const size_t n = size_t(info.number);
        switch (info.kind) {
        case Kind::Level:
        case Kind::Tune:
        case Kind::Fine: {
            // Halfway from 10 to 21 is 15.5, stored as 16.
            const double v = a[n] + (double(b[n]) - double(a[n])) * t / 1000.0;
            out[n] = uint8_t(std::clamp<long>(std::lround(v), 0, 255));
            break;
        }
        default:
            out[n] = flipped ? b[n] : a[n];
            break;
        }
    }
    return out;
}

// Unassigned bytes are left out, so tones that differ only there count as the same.
bool sameSound(const ToneRecord& a, const ToneRecord& b) {
    if (!std::equal(a.begin(), a.begin() + NameLength, b.begin()))
        return false;
    for (int n : soundParams())
        if (a[size_t(n)] != b[size_t(n)])
            return false;
    return true;
}

} // namespace kw
