#include "library/library_view.h"

#include <algorithm>
#include <set>

#include "core/params.h"
#include "core/text.h"
#include "core/tone.h"

namespace kw {

std::vector<std::string> splitTags(const std::string& tags) {
    std::vector<std::string> out;
    std::string word;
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

void LibraryView::setEntries(std::vector<LibraryEntry> entries) {
    entries_ = std::move(entries);
    applySort();
    applyFilter(false);
}

void LibraryView::updateEntry(const LibraryEntry& entry) {
    for (LibraryEntry& e : entries_)
        if (e.id == entry.id)
            e = entry;
    applySort();
    applyFilter(false);
}

void LibraryView::removeEntries(const std::vector<int64_t>& ids) {
    const std::set<int64_t> gone(ids.begin(), ids.end());
    std::vector<LibraryEntry> kept;
    kept.reserve(entries_.size());
    for (LibraryEntry& e : entries_)
        if (!gone.count(e.id))
            kept.push_back(std::move(e));
    setEntries(std::move(kept));
}

void LibraryView::setFilter(const LibraryFilter& filter) {
    // A search that only grew (a key typed) looks only among the rows shown.
    LibraryFilter same = filter;
    same.search = filter_.search;
    const bool narrowing = same == filter_ && filter.search.size() >= filter_.search.size() &&
                           filter.search.compare(0, filter_.search.size(), filter_.search) == 0;
    filter_ = filter;
    search_ = toLower(filter.search);
    applyFilter(narrowing);
}

void LibraryView::sortBy(LibraryColumn column, bool ascending) {
    sortColumn_ = column;
    ascending_ = ascending;
    applySort();
    applyFilter(false);
}

void LibraryView::applySort() {
    const size_t n = entries_.size();
    std::vector<uint32_t> order(n);
    for (size_t i = 0; i < n; ++i)
        order[i] = uint32_t(i);
    // Equal keys keep the order the entries were added in.
    auto sortBy = [&](const auto& keys) {
        std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
            if (keys[a] != keys[b])
                return ascending_ ? keys[a] < keys[b] : keys[b] < keys[a];
            return a < b;
        });
    };
    if (sortColumn_ == LibraryColumn::Name || sortColumn_ == LibraryColumn::Rating) {
        // Small keys side by side in memory: the sort stays in the cache.
        std::vector<std::array<uint8_t, NameLength>> keys(n);
        for (size_t i = 0; i < n; ++i) {
            if (sortColumn_ == LibraryColumn::Name)
                std::copy_n(entries_[i].tone.begin(), NameLength, keys[i].begin());
            else
                keys[i] = {uint8_t(std::clamp(entries_[i].rating, 0, 5))};
        }
        sortBy(keys);
    } else {
        std::vector<std::string> keys(n);
        for (size_t i = 0; i < n; ++i)
            keys[i] = toLower(columnText(entries_[i], sortColumn_));
        sortBy(keys);
    }
    sorted_.clear();
    sorted_.reserve(n);
    text_.clear();
    for (uint32_t i : order) {
        const LibraryEntry& e = entries_[i];
        const size_t start = text_.size();
        text_.append(e.tone.begin(), e.tone.begin() + NameLength);
        text_ += '\n';
        text_ += e.tags;
        text_ += '\n';
        text_ += e.sources;
        for (size_t c = start; c < text_.size(); ++c)
            text_[c] = latin1Lower(text_[c]);
        sorted_.push_back({i, uint32_t(start), uint32_t(text_.size() - start),
                           uint8_t(std::clamp(e.rating, 0, 5)), e.favourite});
    }
}

bool LibraryView::matches(const Sorted& s) const {
    if (filter_.favouritesOnly && !s.favourite)
        return false;
    if (s.rating < filter_.minRating)
        return false;
    const LibraryEntry& e = entries_[s.entry];
    if (!filter_.category.empty() && e.category != filter_.category)
        return false;
    if (!filter_.tag.empty()) {
        bool found = false;
        for (const std::string& t : splitTags(e.tags))
            found = found || equalsIgnoreCase(t, filter_.tag);
        if (!found)
            return false;
    }
    return search_.empty() ||
           std::string_view(text_.data() + s.text, s.length).find(search_) != std::string::npos;
}

void LibraryView::applyFilter(bool narrowing) {
    std::vector<uint32_t> shown;
    if (narrowing) {
        shown.reserve(shown_.size());
        for (uint32_t at : shown_)
            if (matches(sorted_[at]))
                shown.push_back(at);
    } else {
        shown.reserve(sorted_.size());
        for (uint32_t at = 0; at < sorted_.size(); ++at)
            if (matches(sorted_[at]))
                shown.push_back(at);
    }
    shown_ = std::move(shown);
    rows_.resize(shown_.size());
    for (size_t r = 0; r < shown_.size(); ++r)
        rows_[r] = sorted_[shown_[r]].entry;
}

long LibraryView::rowOf(int64_t id) const {
    for (size_t r = 0; r < rows_.size(); ++r)
        if (entries_[rows_[r]].id == id)
            return long(r);
    return -1;
}

std::vector<std::string> LibraryView::allTags() const {
    std::set<std::string> tags;
    for (const LibraryEntry& e : entries_)
        for (const std::string& t : splitTags(e.tags))
            tags.insert(t);
    return {tags.begin(), tags.end()};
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
