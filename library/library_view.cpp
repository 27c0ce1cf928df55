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

void LibraryView::index(size_t i) {
    const LibraryEntry& e = entries_[i];
    haystack_[i] = toLower(toneNameFromRecord(e.tone) + '\n' + e.tags + '\n' + e.sources);
}

void LibraryView::setEntries(std::vector<LibraryEntry> entries) {
    entries_ = std::move(entries);
    haystack_.assign(entries_.size(), {});
    for (size_t i = 0; i < entries_.size(); ++i)
        index(i);
    applySort();
    applyFilter(false);
}

void LibraryView::updateEntry(const LibraryEntry& entry) {
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].id == entry.id) {
            entries_[i] = entry;
            index(i);
        }
    }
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
    order_.resize(entries_.size());
    for (size_t i = 0; i < order_.size(); ++i)
        order_[i] = i;
    auto key = [this](size_t i) -> std::string {
        const LibraryEntry& e = entries_[i];
        switch (sortColumn_) {
        case LibraryColumn::Name:
            return std::string(e.tone.begin(), e.tone.begin() + NameLength);
        case LibraryColumn::Rating:
            return std::string(1, char('0' + std::clamp(e.rating, 0, 5)));
        default:
            return toLower(columnText(e, sortColumn_));
        }
    };
    std::vector<std::string> keys(entries_.size());
    for (size_t i = 0; i < keys.size(); ++i)
        keys[i] = key(i);
    std::stable_sort(order_.begin(), order_.end(), [&](size_t a, size_t b) {
        return ascending_ ? keys[a] < keys[b] : keys[b] < keys[a];
    });
}

bool LibraryView::matches(size_t i) const {
    const LibraryEntry& e = entries_[i];
    if (filter_.favouritesOnly && !e.favourite)
        return false;
    if (e.rating < filter_.minRating)
        return false;
    if (!filter_.category.empty() && e.category != filter_.category)
        return false;
    if (!filter_.tag.empty()) {
        bool found = false;
        for (const std::string& t : splitTags(e.tags))
            found = found || equalsIgnoreCase(t, filter_.tag);
        if (!found)
            return false;
    }
    return search_.empty() || haystack_[i].find(search_) != std::string::npos;
}

void LibraryView::applyFilter(bool narrowing) {
    std::vector<size_t> rows;
    const std::vector<size_t>& from = narrowing ? rows_ : order_;
    rows.reserve(from.size());
    for (size_t i : from)
        if (matches(i))
            rows.push_back(i);
    rows_ = std::move(rows);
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
        if (a.tone[n] != b.tone[n])
            out.push_back({paramTitle(info), paramValueText(info, a.tone[n]),
                           paramValueText(info, b.tone[n])});
    }
    if (a.hasPatch && b.hasPatch) {
        for (const ParamInfo& info : patchParams()) {
            const int n = info.number;
            if (a.patch[n] != b.patch[n])
                out.push_back({paramTitle(info), paramValueText(info, a.patch[n]),
                               paramValueText(info, b.patch[n])});
        }
    }
    return out;
}

} // namespace kw
