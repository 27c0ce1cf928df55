/*
 * Writes captured tones through the LibraryStore and reads captures back over separate read-only
 * SQLite connections. A capture has no record of its own: it exists as the source name its tones
 * share. Names are freed of path separators before storing, and the listing relies on that to tell
 * captures from imported files.
 */
#include "library/capture_store.h"

#include <algorithm>
#include <sqlite3.h>

#include "core/text.h"
#include "core/tone.h"
#include "library/library_import.h"

namespace kw {

namespace {

// A read-only connection of its own on the library's file, closed when it
// goes.
struct ReadConnection {
    explicit ReadConnection(const std::string& path) {
        // SQLite usually hands back a handle even when opening fails, so it is closed here; the
        // null then tells callers to give up and makes the destructor's close a no-op.
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            sqlite3_close(db);
            db = nullptr;
        } else {
            sqlite3_busy_timeout(db, 1000);
        }
    }
    ~ReadConnection() { sqlite3_close(db); }
    ReadConnection(const ReadConnection&) = delete;
    ReadConnection& operator=(const ReadConnection&) = delete;
    sqlite3* db = nullptr;
};

std::string blobText(sqlite3_stmt* s, int column) {
    const void* data = sqlite3_column_blob(s, column);
    const int size = sqlite3_column_bytes(s, column);
    return data ? std::string(static_cast<const char*>(data), size_t(size)) : std::string();
}

} // namespace

std::string defaultCaptureName(std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    char text[32];
    std::strftime(text, sizeof text, "Capture %Y-%m-%d %H:%M", &local);
    return text;
}

std::string captureSourceName(const std::string& typed) {
    std::string name = trimSpaces(typed);
    // Runs after the trim: " Live A/B " becomes "Live A-B". A "/" left in would hide the capture
    // from captureNames.
    std::replace(name.begin(), name.end(), '/', '-');
    std::replace(name.begin(), name.end(), '\\', '-');
    return name;
}

CapturedTone storeCapturedTone(LibraryStore& store, const std::string& name, int slot,
                               const ToneRecord& tone) {
    CapturedTone result;
    LibrarySource src;
    src.tone = tone;
    src.file = name;
    src.slot = slot;
    if (!store.begin())
        return result;
    const auto stored = store.store(src, suggestCategory(toneNameFromRecord(tone)), &result.id);
    // The result stays Failed until the commit has succeeded, so a tone that was rolled back is
    // not reported as stored.
    if (stored == LibraryStore::Stored::Failed || !store.commit()) {
        store.rollback();
        return result;
    }
    result.stored = stored;
    return result;
}

std::vector<std::string> captureNames(const LibraryStore& store) {
    std::vector<std::string> names;
    ReadConnection c(store.path());
    sqlite3_stmt* s = nullptr;
    // One row per distinct name, ordered by its latest source row, so adding to an old capture
    // moves it to the top. The statement is finalized on each way out, before c closes its
    // connection.
    if (!c.db || sqlite3_prepare_v2(c.db,
                                    "SELECT file FROM source WHERE length(file) > 0 AND "
                                    "instr(file, CAST('/' AS BLOB)) = 0 GROUP BY file "
                                    "ORDER BY max(id) DESC",
                                    -1, &s, nullptr) != SQLITE_OK) {
        sqlite3_finalize(s);
        return names;
    }
    while (sqlite3_step(s) == SQLITE_ROW)
        names.push_back(blobText(s, 0));
    sqlite3_finalize(s);
    return names;
}

std::vector<int64_t> captureEntries(const LibraryStore& store, const std::string& name) {
    std::vector<int64_t> ids;
    ReadConnection c(store.path());
    sqlite3_stmt* s = nullptr;
    // A sound with slots 2 and 5 under this name is returned once, at 2; equal slots are ordered
    // by the lowest row id.
    if (!c.db || sqlite3_prepare_v2(c.db,
                                    "SELECT sound FROM source WHERE file = ? GROUP BY sound "
                                    "ORDER BY min(slot), min(id)",
                                    -1, &s, nullptr) != SQLITE_OK) {
        sqlite3_finalize(s);
        return ids;
    }
    // Bound as a blob because SQLite compares blobs byte for byte and never finds a blob equal to
    // a text value.
    sqlite3_bind_blob(s, 1, name.data(), int(name.size()), SQLITE_TRANSIENT);
    while (sqlite3_step(s) == SQLITE_ROW)
        ids.push_back(sqlite3_column_int64(s, 0));
    sqlite3_finalize(s);
    return ids;
}

} // namespace kw
