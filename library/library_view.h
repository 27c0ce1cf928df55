// What the library window lists: the entries held in memory, the search
// and filters applied, in the order of the column sorted by. No widgets;
// the window's list model shows rows() and the tests drive it directly.
#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "library/library_store.h"

namespace kw {

enum class LibraryColumn { Name, Category, Tags, Rating, Source, Count };

struct LibraryFilter {
    std::string search;   // found in the name, the tags or the sources, any case
    std::string category; // "" for every category
    std::string tag;      // one of the entry's tags, any case; "" for any
    bool favouritesOnly = false;
    int minRating = 0;
    bool operator==(const LibraryFilter&) const = default;
};

class LibraryView {
public:
    void setEntries(std::vector<LibraryEntry> entries);
    // An entry changed or went: the list keeps its place otherwise.
    void updateEntry(const LibraryEntry& entry);
    void removeEntries(const std::vector<int64_t>& ids);

    void setFilter(const LibraryFilter& filter);
    const LibraryFilter& filter() const { return filter_; }
    void sortBy(LibraryColumn column, bool ascending);
    LibraryColumn sortColumn() const { return sortColumn_; }
    bool ascending() const { return ascending_; }

    // The entries shown, by their index in entries(), in list order.
    const std::vector<size_t>& rows() const { return rows_; }
    const std::vector<LibraryEntry>& entries() const { return entries_; }
    const LibraryEntry& atRow(size_t row) const { return entries_[rows_[row]]; }
    // The row that shows entry `id`, -1 when none does.
    long rowOf(int64_t id) const;
    // The tags of every entry, once each, sorted (the tag filter's list).
    const std::vector<std::string>& allTags() const { return tags_; }
    // The categories the entries have, each once, in the order of the
    // entries (empty ones left out).
    std::vector<std::string> categories() const;

    // A column's text for an entry (the name as the display shows it).
    static std::string columnText(const LibraryEntry& e, LibraryColumn column);

private:
    void applySort();
    void applyFilter(bool narrowing);
    // The tag list and category table, after the entries changed.
    void listEntries();
    // Every position in sorted_ whose text holds search_ (not empty) and
    // which the other filters let through, in order.
    void searchAll(std::vector<uint32_t>& shown) const;
    // The entries holding the search's rarest byte (search_ not empty).
    const std::vector<uint32_t>& rarestHolding() const;
    void showRows();

    // Every entry in sort order, with what the filters look at kept close
    // together: a search walks memory in one direction.
    struct Sorted {
        uint32_t entry;
        uint32_t text;     // where its lower-case name, tags and sources start in text_
        uint32_t length;   // all three, with a line feed after the name and the tags
        uint32_t tags;     // the length of the tags
        uint32_t category; // its place in categories_
        uint8_t rating;
        bool favourite;
    };
    bool matches(const Sorted& s) const;
    // Every filter but the search.
    bool passes(const Sorted& s) const;

    std::vector<LibraryEntry> entries_;
    std::vector<Sorted> sorted_;
    std::vector<uint32_t> placeOf_; // each entry's position in sorted_
    bool byId_ = true;              // entries_ in ascending id order
    std::string text_;
    // For each byte value, the positions in sorted_ whose text holds it: a
    // search looks only at the entries that hold its rarest byte.
    std::array<std::vector<uint32_t>, 256> holding_;
    std::vector<std::string> categories_; // every category, "" among them, once each
    std::vector<std::string> tags_;
    std::vector<uint32_t> shown_; // positions in sorted_ of the rows shown
    std::vector<size_t> rows_;    // their entries
    // The rows shown for the shorter searches typed before this one (each
    // the one before extended), so that deleting a key finds them again.
    std::vector<std::pair<std::string, std::vector<uint32_t>>> earlier_;
    LibraryFilter filter_;
    std::string search_;    // filter_.search in lower case
    std::string tag_;       // filter_.tag in lower case
    uint32_t category_ = 0; // filter_.category's place in categories_ (size(): none has it)
    LibraryColumn sortColumn_ = LibraryColumn::Name;
    bool ascending_ = true;
};

// The whole list, read on a thread of its own through a connection of its
// own (the window's keeps its first screen meanwhile): every entry, sorted by
// `column` and indexed for the search. No view when `stop` was set before it
// was done, or the library could not be read (`error` says why).
struct LibraryLoad {
    std::shared_ptr<LibraryView> view;
    std::string error;
};
LibraryLoad loadLibraryView(const std::string& path, LibraryColumn column, bool ascending,
                            const std::atomic<bool>& stop);

// Tags as written: split at spaces and commas, empty ones left out.
std::vector<std::string> splitTags(const std::string& tags);

// A parameter in which two entries differ, as the panel shows it.
struct ToneDifference {
    std::string parameter; // "VCF cutoff frequency (CUTOFF FREQ)", "Name"
    std::string first;
    std::string second;
};
// Every parameter of the tone (and of the patch, when both have one) in
// which `a` and `b` differ, in parameter order; the name first.
std::vector<ToneDifference> compareEntries(const LibraryEntry& a, const LibraryEntry& b);

} // namespace kw
