/*
 * Holds the library's entries in memory and works out which of them to list and in what order. New
 * or changed entries pass through three stages: listEntries gathers the tags, applySort lays the
 * entries out in sort order with their searchable text, and applyFilter picks the positions to
 * show, which showRows turns into entry indexes. The filter stage works on positions in sorted_,
 * so it has to run again in full after each sort, and the rows remembered for shorter searches are
 * dropped there. Free functions beside it load a view on another thread and compare two entries.
 */
#include "library/library_view.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <unordered_map>

#include "core/params.h"
#include "core/text.h"
#include "core/tone.h"

namespace kw {

std::vector<std::string> splitTags(const std::string& tags) {
    std::vector<std::string> out;
    std::string word;
    // The added space ends the last word. For "pad, warm" the comma stores "pad", the space after
    // it finds an empty word and stores nothing, and the added space stores "warm".
    for (char c : tags + " ") {
        if (c == ' ' || c == ',') {
            if (!word.empty())
                out.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    return out;
}

std::string LibraryView::columnText(const LibraryEntry& e, LibraryColumn column) {
    switch (column) {
    case LibraryColumn::Name:
        return toneNameFromRecord(e.tone);
    case LibraryColumn::Category:
        return e.category;
    case LibraryColumn::Tags:
        return e.tags;
    case LibraryColumn::Rating:
        return std::string(size_t(std::clamp(e.rating, 0, 5)), '*');
    case LibraryColumn::Source:
        return e.sources;
    case LibraryColumn::Count:
        break;
    }
    return {};
}

namespace {

// latin1Lower for every byte value: a table, as the list's text is lowered
// a byte at a time.
const std::array<char, 256>& lowerTable() {
    static const std::array<char, 256> table = [] {
        std::array<char, 256> t{};
        for (int c = 0; c < 256; ++c)
            t[size_t(c)] = latin1Lower(char(c));
        return t;
    }();
    return table;
}

// The first eight bytes of a text as one number, in the order the bytes
// compare (missing bytes as zero): most keys differ there.
uint64_t prefixKey(std::string_view text) {
    // The cast to uint8_t keeps bytes above 127 from being sign-extended over the rest. "ab" gives
    // 0x6162000000000000, which sorts before "abc" with 0x6162630000000000.
    uint64_t key = 0;
    for (size_t i = 0; i < 8; ++i)
        key = key << 8 | (i < text.size() ? uint8_t(text[i]) : 0u);
    return key;
}

} // namespace

void LibraryView::setEntries(std::vector<LibraryEntry> entries) {
    entries_ = std::move(entries);
    listEntries();
    applySort();
    applyFilter(false);
}

void LibraryView::updateEntry(const LibraryEntry& entry) {
    for (LibraryEntry& e : entries_)
        if (e.id == entry.id)
            e = entry;
    listEntries();
    applySort();
    applyFilter(false);
}

// Ids that are repeated or belong to no entry change nothing. The kept entries keep their order,
// so the order of adding still settles ties.
void LibraryView::removeEntries(const std::vector<int64_t>& ids) {
    const std::set<int64_t> gone(ids.begin(), ids.end());
    std::vector<LibraryEntry> kept;
    kept.reserve(entries_.size());
    for (LibraryEntry& e : entries_)
        if (!gone.count(e.id))
            kept.push_back(std::move(e));
    setEntries(std::move(kept));
}

void LibraryView::listEntries() {
    // The set sorts the tags and drops repeats by their exact bytes, so "Pad" and "pad" are two
    // tags here. byId_ records whether rowOf may use a binary search by id.
    std::set<std::string> tags;
    for (const LibraryEntry& e : entries_)
        for (const std::string& t : splitTags(e.tags))
            tags.insert(t);
    tags_.assign(tags.begin(), tags.end());
    byId_ =
        std::is_sorted(entries_.begin(), entries_.end(),
                       [](const LibraryEntry& a, const LibraryEntry& b) { return a.id < b.id; });
}

std::vector<std::string> LibraryView::categories() const {
    std::vector<std::string> out;
    for (const std::string& c : categories_)
        if (!c.empty())
            out.push_back(c);
    return out;
}

void LibraryView::setFilter(const LibraryFilter& filter) {
    // A copy of the new filter with the old search put in: if it equals filter_, at most the
    // search text changed and the rows already found can be reused.
    LibraryFilter same = filter;
    same.search = filter_.search;
    const std::string search = toLower(filter.search);
    if (!(same == filter_)) {
        earlier_.clear();
        filter_ = filter;
        search_ = search;
        applyFilter(false);
        return;
    }
    // Example: after "b", "ba" and "bas", earlier_ holds the rows for "", "b" and "ba". Going back
    // to "ba" takes its rows as they are; changing to "bx" drops "ba" and narrows from the rows of
    // "b". Each text in earlier_ begins with the one before it.
    filter_ = filter;
    if (search.compare(0, search_.size(), search_) == 0) {
        // A key typed: only the rows shown can hold the longer text. The
        // rows of the shorter one are kept for when the key is deleted.
        if (search.size() > search_.size()) {
            // Past 64 steps the rows of the shortest search are dropped. Deleting back beyond that
            // point empties earlier_ and leads to a full search below.
            constexpr size_t Kept = 64;
            if (earlier_.size() == Kept)
                earlier_.erase(earlier_.begin());
            earlier_.emplace_back(search_, shown_);
        }
        search_ = search;
        applyFilter(true);
        return;
    }
    // Shorter or another text: the rows of the longest earlier search it
    // begins with, narrowed from there.
    while (!earlier_.empty() &&
           search.compare(0, earlier_.back().first.size(), earlier_.back().first) != 0)
        earlier_.pop_back();
    search_ = search;
    if (earlier_.empty()) {
        applyFilter(false);
        return;
    }
    if (earlier_.back().first == search) {
        shown_ = std::move(earlier_.back().second);
        earlier_.pop_back();
        showRows();
        return;
    }
    // Copied, not moved: these rows stay in earlier_ for when the new text is shortened again.
    shown_ = earlier_.back().second;
    applyFilter(true);
}

void LibraryView::sortBy(LibraryColumn column, bool ascending) {
    sortColumn_ = column;
    ascending_ = ascending;
    applySort();
    applyFilter(false);
}

void LibraryView::applySort() {
    earlier_.clear();
    const size_t n = entries_.size();
    // Each entry's key as one or two numbers; texts that begin alike are
    // told apart by the whole text, and equal keys keep the order the
    // entries were added in.
    struct Key {
        // A name fills both numbers, bytes 0 to 7 in first and 8 and 9 in second, so names need no
        // text comparison. They are compared as raw bytes, while the other texts are lowered
        // first.
        uint64_t first;
        uint32_t second;
        uint32_t entry;
    };
    std::vector<Key> keys(n);
    std::string keyText;
    std::vector<uint32_t> keyStart;
    const bool byText = sortColumn_ != LibraryColumn::Name && sortColumn_ != LibraryColumn::Rating;
    if (byText) {
        // The texts lie end to end in one buffer, with offsets rather than views because the
        // buffer moves as it grows. The extra offset at the end lets textOf find the last text's
        // length.
        keyStart.reserve(n + 1);
        for (size_t i = 0; i < n; ++i) {
            keyStart.push_back(uint32_t(keyText.size()));
            keyText += columnText(entries_[i], sortColumn_);
        }
        keyStart.push_back(uint32_t(keyText.size()));
        const auto& lower = lowerTable();
        for (char& c : keyText)
            c = lower[uint8_t(c)];
    }
    auto textOf = [&](uint32_t i) {
        return std::string_view(keyText.data() + keyStart[i], keyStart[i + 1] - keyStart[i]);
    };
    for (uint32_t i = 0; i < n; ++i) {
        const LibraryEntry& e = entries_[i];
        Key& k = keys[i];
        k.entry = i;
        if (sortColumn_ == LibraryColumn::Name) {
            k.first = 0;
            for (size_t b = 0; b < 8; ++b)
                k.first = k.first << 8 | e.tone[b];
            k.second = uint32_t(e.tone[8]) << 8 | e.tone[9];
        } else if (sortColumn_ == LibraryColumn::Rating) {
            k.first = uint64_t(std::clamp(e.rating, 0, 5));
            k.second = 0;
        } else {
            k.first = prefixKey(textOf(i));
            k.second = 0;
        }
    }
    std::sort(keys.begin(), keys.end(), [&](const Key& a, const Key& b) {
        if (a.first != b.first)
            return ascending_ ? a.first < b.first : b.first < a.first;
        if (a.second != b.second)
            return ascending_ ? a.second < b.second : b.second < a.second;
        if (byText) {
            const int c = textOf(a.entry).compare(textOf(b.entry));
            if (c != 0)
                return ascending_ ? c < 0 : c > 0;
        }
        // Ascending in both directions: std::sort does not keep equal elements in order by itself,
        // and a descending list still shows ties as they were added.
        return a.entry < b.entry;
    });

    // The categories in the order of the entries, each once.
    std::vector<uint32_t> categoryOf(n);
    categories_.clear();
    // The keys view the strings in entries_, which stay put here; views into categories_ would be
    // left dangling when that vector grows.
    std::unordered_map<std::string_view, uint32_t> categoryAt;
    for (size_t i = 0; i < n; ++i) {
        const std::string& c = entries_[i].category;
        const auto [it, added] = categoryAt.emplace(c, uint32_t(categories_.size()));
        if (added)
            categories_.push_back(c);
        categoryOf[i] = it->second;
    }

    sorted_.clear();
    sorted_.reserve(n);
    placeOf_.assign(n, 0);
    size_t size = 0;
    for (const LibraryEntry& e : entries_)
        size += NameLength + 2 + e.tags.size() + e.sources.size();
    text_.clear();
    text_.reserve(size);
    for (const Key& k : keys) {
        const LibraryEntry& e = entries_[k.entry];
        // Each text is ten name bytes, a line feed, the tags, a line feed and the sources. Tags
        // "pad" from "a.syx" take 10 + 1 + 3 + 1 + 5 = 20 bytes. passes() finds the tags at offset
        // 11, and the line feeds keep a search without one from matching across two parts.
        const size_t start = text_.size();
        text_.append(e.tone.begin(), e.tone.begin() + NameLength);
        text_ += '\n';
        text_ += e.tags;
        text_ += '\n';
        text_ += e.sources;
        placeOf_[k.entry] = uint32_t(sorted_.size());
        sorted_.push_back({k.entry, uint32_t(start), uint32_t(text_.size() - start),
                           uint32_t(e.tags.size()), categoryOf[k.entry],
                           uint8_t(std::clamp(e.rating, 0, 5)), e.favourite});
    }
    const auto& lower = lowerTable();
    for (std::vector<uint32_t>& h : holding_)
        h.clear();
    std::array<uint32_t, 256> seen; // the last position each byte was listed for, plus one
    seen.fill(0);
    for (uint32_t at = 0; at < sorted_.size(); ++at) {
        char* const text = text_.data() + sorted_[at].text;
        for (uint32_t i = 0; i < sorted_[at].length; ++i) {
            const uint8_t c = uint8_t(text[i] = lower[uint8_t(text[i])]);
            // at + 1 is stored because 0 stands for not seen yet. In "aab" at position 0 the
            // second "a" finds 1 and is skipped, so each list holds a position once, in ascending
            // order.
            if (seen[c] != at + 1) {
                seen[c] = at + 1;
                holding_[c].push_back(at);
            }
        }
    }
}

bool LibraryView::passes(const Sorted& s) const {
    if (filter_.favouritesOnly && !s.favourite)
        return false;
    if (s.rating < filter_.minRating)
        return false;
    if (!filter_.category.empty() && s.category != category_)
        return false;
    if (!filter_.tag.empty()) {
        // The entry's tags, lowered in text_, word by word.
        const std::string_view tags(text_.data() + s.text + NameLength + 1, s.tags);
        bool found = false;
        // Whole words only: the tag "pad" does not match "padded". Two separators in a row give an
        // empty word, which cannot equal a tag that is not empty.
        for (size_t at = 0; at < tags.size() && !found;) {
            const size_t end = std::min(tags.find_first_of(" ,", at), tags.size());
            found = tags.substr(at, end - at) == tag_;
            at = end + 1;
        }
        if (!found)
            return false;
    }
    return true;
}

bool LibraryView::matches(const Sorted& s) const {
    return passes(s) &&
           (search_.empty() ||
            std::string_view(text_.data() + s.text, s.length).find(search_) != std::string::npos);
}

const std::vector<uint32_t>& LibraryView::rarestHolding() const {
    // Only the entries that hold the search's rarest byte can hold it all.
    const std::vector<uint32_t>* rare = &holding_[uint8_t(search_[0])];
    for (char c : search_)
        if (holding_[uint8_t(c)].size() < rare->size())
            rare = &holding_[uint8_t(c)];
    return *rare;
}

void LibraryView::searchAll(std::vector<uint32_t>& shown) const {
    const std::vector<uint32_t>* rare = &rarestHolding();
    shown.reserve(rare->size());
    // For a single byte the list is already the answer; only the other filters are left to check.
    if (search_.size() == 1) {
        for (uint32_t at : *rare)
            if (passes(sorted_[at]))
                shown.push_back(at);
        return;
    }
    for (uint32_t at : *rare)
        if (matches(sorted_[at]))
            shown.push_back(at);
}

void LibraryView::applyFilter(bool narrowing) {
    category_ = uint32_t(categories_.size());
    for (size_t i = 0; i < categories_.size(); ++i)
        if (categories_[i] == filter_.category)
            category_ = uint32_t(i);
    tag_ = toLower(filter_.tag);
    // Each way of filling this goes through positions in ascending order, which rowOf needs for
    // its binary search. Narrowing is right only while shown_ holds at least the rows wanted, so
    // callers pass true only for a longer or equal search with the other filters unchanged.
    std::vector<uint32_t> shown;
    // Among the rows shown, or among the entries holding the search's
    // rarest byte, whichever are fewer.
    if (narrowing && (search_.empty() || shown_.size() < rarestHolding().size())) {
        shown.reserve(shown_.size());
        for (uint32_t at : shown_)
            if (matches(sorted_[at]))
                shown.push_back(at);
    } else if (!search_.empty()) {
        searchAll(shown);
    } else {
        shown.reserve(sorted_.size());
        for (uint32_t at = 0; at < sorted_.size(); ++at)
            if (passes(sorted_[at]))
                shown.push_back(at);
    }
    shown_ = std::move(shown);
    showRows();
}

void LibraryView::showRows() {
    rows_.resize(shown_.size());
    for (size_t r = 0; r < shown_.size(); ++r)
        rows_[r] = sorted_[shown_[r]].entry;
}

long LibraryView::rowOf(int64_t id) const {
    size_t e = entries_.size();
    if (byId_) {
        const auto it =
            std::lower_bound(entries_.begin(), entries_.end(), id,
                             [](const LibraryEntry& a, int64_t value) { return a.id < value; });
        if (it != entries_.end() && it->id == id)
            e = size_t(it - entries_.begin());
    } else {
        for (size_t i = 0; i < entries_.size() && e == entries_.size(); ++i)
            if (entries_[i].id == id)
                e = i;
    }
    if (e == entries_.size())
        return -1;
    // From the entry's index to its position in sorted_, then to its row in shown_. An entry the
    // filters hide is not in shown_, so the result is -1.
    const auto it = std::lower_bound(shown_.begin(), shown_.end(), placeOf_[e]);
    return it != shown_.end() && *it == placeOf_[e] ? long(it - shown_.begin()) : -1;
}

LibraryLoad loadLibraryView(const std::string& path, LibraryColumn column, bool ascending,
                            const std::atomic<bool>& stop) {
    LibraryLoad load;
    auto store = LibraryStore::openForReading(path, 1000);
    if (!store) {
        load.error = "The tone library " + path + " cannot be read.";
        return load;
    }
    // May be cut short by stop, so the flag is checked before the entries are used.
    std::vector<LibraryEntry> entries = store->entries(stop);
    store.reset();
    if (stop)
        return load;
    auto view = std::make_shared<LibraryView>();
    // Sorting the empty view first sets the order, so the entries are sorted once, on arrival.
    view->sortBy(column, ascending);
    view->setEntries(std::move(entries));
    if (!stop)
        load.view = std::move(view);
    return load;
}

std::vector<ToneDifference> compareEntries(const LibraryEntry& a, const LibraryEntry& b) {
    std::vector<ToneDifference> out;
    const std::string nameA = toneNameFromRecord(a.tone), nameB = toneNameFromRecord(b.tone);
    if (!std::equal(a.tone.begin(), a.tone.begin() + NameLength, b.tone.begin()))
        out.push_back({"Name", nameA, nameB});
    for (const ParamInfo& info : toneParams()) {
        if (info.kind == Kind::Name || info.kind == Kind::Unassigned)
            continue;
        const int n = info.number;
        // Bytes in one band of a switch show as one position: no difference.
        if (a.tone[n] != b.tone[n] &&
            paramValueText(info, a.tone[n]) != paramValueText(info, b.tone[n]))
            out.push_back({paramTitle(info), paramValueText(info, a.tone[n]),
                           paramValueText(info, b.tone[n])});
    }
    if (a.hasPatch && b.hasPatch) {
        for (const ParamInfo& info : patchParams()) {
            const int n = info.number;
            if (a.patch[n] != b.patch[n] &&
                paramValueText(info, a.patch[n]) != paramValueText(info, b.patch[n]))
                out.push_back({paramTitle(info), paramValueText(info, a.patch[n]),
                               paramValueText(info, b.patch[n])});
        }
    }
    return out;
}

} // namespace kw
