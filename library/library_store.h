// The tone library: every tone imported from files or added from the editor,
// one entry per sound, in an SQLite database file. Standard C++ and SQLite's
// C API only, no widgets: the window and the import thread each open their
// own connection on the same file.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/tone_file.h"
#include "core/types.h"

struct sqlite3;
struct sqlite3_stmt;

namespace kw {

// The sound of a tone: its 49 parameter bytes masked to 7 bits, the name
// left out. Two tones with the same fingerprint are one entry.
using Fingerprint = std::array<uint8_t, ToneSize - NameLength>;
Fingerprint toneFingerprint(const ToneRecord& tone);

// One entry of the library: a sound, with the name, tone and patch it was
// first stored with (or as edited since) and what the user gave it.
struct LibraryEntry {
    int64_t id = 0;
    ToneRecord tone{};     // the 59 bytes as first stored, name bytes edited in place
    bool hasPatch = false; // a patch message came with it
    PatchValues patch{};
    std::string category;
    std::string tags; // words separated by spaces or commas, UTF-8
    int rating = 0;   // 0..5
    bool favourite = false;
    std::string notes;
    std::string sources; // the file names it came from, "; " between them
    int sourceCount = 0; // how many tones were stored as it (entry() only)
    int64_t added = 0;   // seconds since 1970
};

// Where a tone of the library came from.
struct LibrarySource {
    std::string name; // the ten name bytes as the file held them
    ToneRecord tone{};
    bool hasPatch = false;
    PatchValues patch{};
    std::string file; // the path, exactly as the bytes it is
    int slot = 0;     // the tone's place in the file, from 1
    int64_t imported = 0;
};

// What opening a library file gave: a store, or the reason there is none.
enum class LibraryOpenError { None, NotAFile, NotALibrary, Damaged, Newer, ReadOnly, Busy, Other };

class LibraryStore {
public:
    // The schema version this program writes; older files are migrated.
    static constexpr int SchemaVersion = 2;
    // The mark in the file's header that tells a Knobwerk library.
    static constexpr int32_t ApplicationId = 0x4B4E4257; // "KNBW"

    // Opens (or makes) the library at `path`. `busyMilliseconds` is how long
    // a statement waits for another program's write to end.
    static std::unique_ptr<LibraryStore> open(const std::string& path, int busyMilliseconds,
                                              LibraryOpenError* error, std::string* message);
    // A second connection on a library another connection of this program
    // has opened (and so checked and brought up to date), for reading on a
    // thread of its own: nothing is written, nothing waited for at opening.
    static std::unique_ptr<LibraryStore> openForReading(const std::string& path,
                                                        int busyMilliseconds);
    ~LibraryStore();
    LibraryStore(const LibraryStore&) = delete;
    LibraryStore& operator=(const LibraryStore&) = delete;

    const std::string& path() const { return path_; }
    // The text of the last error SQLite gave.
    std::string lastError() const;

    // Every entry, in the order they were added (sourceCount left 0: the
    // list does not show it, and counting costs a scan of every source).
    std::vector<LibraryEntry> entries() const;
    // The same, read on a thread of its own: gives up (and returns what it
    // has read) as soon as `stop` is set.
    std::vector<LibraryEntry> entries(const std::atomic<bool>& stop) const;
    // The first `count` entries of the list as it opens, sorted by name:
    // by the name bytes, equal names in the order they were added (an
    // index keeps this order, so the first screen is read at once).
    std::vector<LibraryEntry> firstByName(size_t count) const;
    std::optional<LibraryEntry> entry(int64_t id) const;
    std::vector<LibrarySource> sources(int64_t id) const;
    size_t entryCount() const;
    size_t sourceCount() const;

    // The entry's editable parts: the name bytes (ten, padded) in its tone,
    // category, tags, rating, favourite mark and notes. False on an error.
    bool update(const LibraryEntry& entry);
    // Replaces an entry's tone and patch (a tone taken from the library,
    // edited and stored back over it). False when another entry has that
    // sound already, or on an error.
    bool replaceTone(int64_t id, const ToneRecord& tone, const PatchRecord& patch);
    bool remove(const std::vector<int64_t>& ids);

    // One transaction: BEGIN IMMEDIATE (waits for another writer up to the
    // busy time), then COMMIT or ROLLBACK. begin() false when the library
    // stays busy.
    bool begin();
    bool commit();
    void rollback();
    bool busy() const { return busy_; }

    // What storing one tone did.
    enum class Stored { New, Existing, Failed };
    // Inside a transaction: a tone with its source. A sound already there
    // gets the source added (and its file name among its sources); otherwise
    // it is a new entry with `category`. `id` is set to the entry's id.
    Stored store(const LibrarySource& source, const std::string& category, int64_t* id = nullptr);

    // PRAGMA integrity_check's answer ("ok" when the file is sound).
    std::string integrityCheck() const;

private:
    LibraryStore(sqlite3* db, std::string path);
    bool exec(const char* sql);
    sqlite3_stmt* prepare(const char* sql) const;
    bool migrate(LibraryOpenError* error, std::string* message);

    sqlite3* db_ = nullptr;
    std::string path_;
    bool busy_ = false;
    struct Statements;
    std::unique_ptr<Statements> st_;
};

// The text shown when a library cannot be opened, naming the file.
std::string libraryOpenMessage(LibraryOpenError error, const std::string& path,
                               const std::string& detail);

// The library file used when no --library option names one: a
// "library.sqlite" beside the program when one is there (a portable copy),
// else $XDG_DATA_HOME/knobwerk/library.sqlite (~/.local/share/knobwerk/).
std::string defaultLibraryPath(const std::string& programFolder);

} // namespace kw
