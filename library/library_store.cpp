/*
 * Keeps a tone library in one SQLite file: a row of sound for each distinct fingerprint, and a row
 * of source for each tone stored. open() creates the file if needed, migrates it, then prepares
 * the four statements store() reuses; openForReading() skips both, so its object can't be used for
 * store(). Callers put begin() and commit() around a run of store() or update() calls, while
 * remove() has a transaction of its own. SQLite result codes become a LibraryOpenError when
 * opening fails, and busy_ records whether a later write met another program's lock.
 */
#include "library/library_store.h"

#include <sqlite3.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "core/file_io.h"

namespace kw {

namespace {

// Each step takes a file of version n-1 to version n. A file is migrated in
// one transaction, so a failed step leaves it at the version it had.
// clang-format off
const char* const Migrations[] = {
    // 1: the entries (one per sound) and where each tone came from.
    "CREATE TABLE sound("
    " id INTEGER PRIMARY KEY,"
    " fingerprint BLOB NOT NULL UNIQUE,"
    " tone BLOB NOT NULL,"
    " patch BLOB,"
    " category TEXT NOT NULL DEFAULT '',"
    " tags TEXT NOT NULL DEFAULT '',"
    " rating INTEGER NOT NULL DEFAULT 0,"
    " favourite INTEGER NOT NULL DEFAULT 0,"
    " sources TEXT NOT NULL DEFAULT '',"
    " added INTEGER NOT NULL);"
    "CREATE TABLE source("
    " id INTEGER PRIMARY KEY,"
    " sound INTEGER NOT NULL REFERENCES sound(id) ON DELETE CASCADE,"
    " name BLOB NOT NULL,"
    " tone BLOB NOT NULL,"
    " patch BLOB,"
    " file BLOB NOT NULL,"
    " slot INTEGER NOT NULL,"
    " imported INTEGER NOT NULL);"
    "CREATE INDEX source_sound ON source(sound);",
    // 2: notes on each entry.
    "ALTER TABLE sound ADD COLUMN notes TEXT NOT NULL DEFAULT '';",
};
// clang-format on
static_assert(std::size(Migrations) == LibraryStore::SchemaVersion);

// The length comes from SQLite, so zero bytes inside the value are kept. NULL and an empty blob
// both give a null pointer and so an empty string.
std::string blobText(sqlite3_stmt* s, int column) {
    const void* data = sqlite3_column_blob(s, column);
    const int size = sqlite3_column_bytes(s, column);
    return data ? std::string(static_cast<const char*>(data), size_t(size)) : std::string();
}

// The text is asked for before its size: the first call may convert the value to UTF-8, and the
// size has to be that of the converted text.
std::string columnText(sqlite3_stmt* s, int column) {
    const unsigned char* data = sqlite3_column_text(s, column);
    return data ? std::string(reinterpret_cast<const char*>(data),
                              size_t(sqlite3_column_bytes(s, column)))
                : std::string();
}

// Fits a blob of any length into a fixed array. With N = 4, the blob 7, 9 gives 7, 9, 0, 0, and a
// blob of six bytes loses its last two.
template <size_t N> void columnBytes(sqlite3_stmt* s, int column, std::array<uint8_t, N>& out) {
    const auto* data = static_cast<const uint8_t*>(sqlite3_column_blob(s, column));
    const size_t size = size_t(sqlite3_column_bytes(s, column));
    out.fill(0);
    if (data)
        std::copy_n(data, std::min(size, N), out.begin());
}

// SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so the caller's buffer may be gone
// before the statement is stepped. Parameters count from 1, result columns from 0.
void bindBlob(sqlite3_stmt* s, int n, const void* data, size_t size) {
    sqlite3_bind_blob(s, n, data, int(size), SQLITE_TRANSIENT);
}

void bindText(sqlite3_stmt* s, int n, const std::string& text) {
    sqlite3_bind_text(s, n, text.data(), int(text.size()), SQLITE_TRANSIENT);
}

// A statement that is reset when the scope ends, so it holds no lock.
struct Reset {
    sqlite3_stmt* s;
    // Clearing the bindings matters as much as the reset: store() binds the patch only when there
    // is one, and a leftover from the tone before would otherwise be stored with this one.
    ~Reset() {
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
    }
};

int64_t now() {
    return int64_t(std::time(nullptr));
}

// The low byte of an extended code is its primary code: SQLITE_BUSY_SNAPSHOT is 517, and 517 &
// 0xFF is 5, SQLITE_BUSY.
LibraryOpenError errorOf(int code) {
    switch (code & 0xFF) {
    case SQLITE_NOTADB:
        return LibraryOpenError::NotALibrary;
    case SQLITE_CORRUPT:
        return LibraryOpenError::Damaged;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return LibraryOpenError::Busy;
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
        return LibraryOpenError::ReadOnly;
    default:
        return LibraryOpenError::Other;
    }
}

} // namespace

// Leaves the name out, so tones that differ only in name share one entry. The top bit of each byte
// is dropped too: 0x85 and 0x05 count as the same value.
Fingerprint toneFingerprint(const ToneRecord& tone) {
    Fingerprint f;
    for (size_t i = 0; i < f.size(); ++i)
        f[i] = tone[NameLength + i] & 0x7F;
    return f;
}

// Statements kept for the life of the store, so that a long import doesn't compile its SQL again
// for each tone. Finalizing a null pointer does nothing, so a partly filled set can be destroyed
// as well.
struct LibraryStore::Statements {
    sqlite3_stmt* find = nullptr;
    sqlite3_stmt* addSound = nullptr;
    sqlite3_stmt* addSource = nullptr;
    sqlite3_stmt* setSources = nullptr;
    ~Statements() {
        for (sqlite3_stmt* s : {find, addSound, addSource, setSources})
            sqlite3_finalize(s);
    }
};

LibraryStore::LibraryStore(sqlite3* db, std::string path)
    : db_(db), path_(std::move(path)), st_(std::make_unique<Statements>()) {}

// The statements go first: sqlite3_close_v2 keeps a connection alive in the background while
// statements on it are still unfinalized.
LibraryStore::~LibraryStore() {
    st_.reset();
    sqlite3_close_v2(db_);
}

// SQLite may replace this text with the next call on the connection, so a caller that wants it
// after a ROLLBACK has to copy it first.
std::string LibraryStore::lastError() const {
    return sqlite3_errmsg(db_);
}

// Runs statements separated by semicolons and stops at the first that fails. Each call overwrites
// busy_, so it has to be read before the next one.
bool LibraryStore::exec(const char* sql) {
    const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
    busy_ = (rc & 0xFF) == SQLITE_BUSY;
    return rc == SQLITE_OK;
}

// Gives null when the SQL doesn't compile, for example because a table is absent. The caller owns
// the statement and finalizes it; only the first statement of the text is compiled.
sqlite3_stmt* LibraryStore::prepare(const char* sql) const {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK)
        return nullptr;
    return s;
}

// Gives a store that is ready for writing, or null with the reason in `error` and `message`,
// either of which may be null. On success `error` becomes None and `message` is left untouched.
std::unique_ptr<LibraryStore> LibraryStore::open(const std::string& path, int busyMilliseconds,
                                                 LibraryOpenError* error, std::string* message) {
    auto fail = [&](LibraryOpenError e, const std::string& detail) {
        if (error)
            *error = e;
        if (message)
            *message = libraryOpenMessage(e, path, detail);
        return nullptr;
    };
    if (error)
        *error = LibraryOpenError::None;
    std::error_code ec;
    // With an error code passed in, a path that doesn't exist is no failure here: exists() is
    // false and the file is created below. A folder or a device is turned away before SQLite
    // touches it.
    const auto status = std::filesystem::status(path, ec);
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
        return fail(LibraryOpenError::NotAFile, {});
    if (!path.empty()) {
        const std::string folder = folderPart(path);
        // The result isn't looked at here; if the folder can't be made, the open below fails and
        // reports it.
        if (!folder.empty())
            std::filesystem::create_directories(folder, ec);
    }
    sqlite3* db = nullptr;
    // SQLITE_OPEN_NOMUTEX leaves out SQLite's own locking of the connection, so a store must not
    // be used by two threads at once. A second thread opens a store of its own.
    const int rc = sqlite3_open_v2(path.c_str(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE |
                                       SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE,
                                   nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually hands out a connection even when opening fails; it holds the message and
        // must be closed. It is null only when there was no memory for it, hence the text from the
        // code alone.
        const std::string detail = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close_v2(db);
        return fail(errorOf(rc), detail);
    }
    // From here on the store owns the connection, so each early return below closes it.
    std::unique_ptr<LibraryStore> store(new LibraryStore(db, path));
    sqlite3_busy_timeout(db, busyMilliseconds);
    sqlite3_extended_result_codes(db, 1);
    // A file the system lets this program only read: nothing could be
    // stored, and SQLite would open it quietly for reading.
    if (sqlite3_db_readonly(db, "main") == 1)
        return fail(LibraryOpenError::ReadOnly, {});
    LibraryOpenError e = LibraryOpenError::None;
    std::string m;
    // migrate() has already worded its message, so it is passed on as it is and not through
    // fail().
    if (!store->migrate(&e, &m)) {
        if (error)
            *error = e;
        if (message)
            *message = m;
        return nullptr;
    }
    // Prepared only after the migration, because SQLite checks table and column names when it
    // compiles a statement.
    store->st_->find = store->prepare("SELECT id, sources FROM sound WHERE fingerprint = ?");
    store->st_->addSound =
        store->prepare("INSERT INTO sound(fingerprint, tone, patch, category, sources, added) "
                       "VALUES(?, ?, ?, ?, ?, ?)");
    store->st_->addSource =
        store->prepare("INSERT INTO source(sound, name, tone, patch, file, slot, imported) "
                       "VALUES(?, ?, ?, ?, ?, ?, ?)");
    store->st_->setSources = store->prepare("UPDATE sound SET sources = ? WHERE id = ?");
    if (!store->st_->find || !store->st_->addSound || !store->st_->addSource ||
        !store->st_->setSources)
        return fail(LibraryOpenError::Damaged, store->lastError());
    return store;
}

// Opens an existing library without checking or migrating it, and gives null if it can't be
// opened. A missing file isn't created.
std::unique_ptr<LibraryStore> LibraryStore::openForReading(const std::string& path,
                                                           int busyMilliseconds) {
    sqlite3* db = nullptr;
    // Read and write, not create: a library in write-ahead logging is read
    // through its shared-memory file, which a reader writes too.
    if (sqlite3_open_v2(path.c_str(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE,
                        nullptr) != SQLITE_OK) {
        sqlite3_close_v2(db);
        return nullptr;
    }
    std::unique_ptr<LibraryStore> store(new LibraryStore(db, path));
    sqlite3_busy_timeout(db, busyMilliseconds);
    store->exec("PRAGMA mmap_size = 268435456");
    return store;
}

// Brings the file to SchemaVersion, or fills both pointers, which must not be null, and returns
// false. The checks run first; identity, version, migration steps and index then share one
// transaction, and the connection's settings follow once it is committed.
bool LibraryStore::migrate(LibraryOpenError* error, std::string* message) {
    auto fail = [&](int code, const std::string& detail) {
        *error = errorOf(code);
        // A code that errorOf() has no case for counts as damage here, since the file did open but
        // can't be worked with.
        if (*error == LibraryOpenError::Other)
            *error = LibraryOpenError::Damaged;
        *message = libraryOpenMessage(*error, path_, detail);
        return false;
    };
    auto failWith = [&](LibraryOpenError e) {
        *error = e;
        *message = libraryOpenMessage(e, path_, {});
        return false;
    };
    // The header, read with the schema: a file that is no database at all
    // fails here, before anything is written to it.
    sqlite3_stmt* s = prepare("SELECT count(*) FROM sqlite_master");
    if (!s)
        return fail(sqlite3_extended_errcode(db_), lastError());
    int rc = sqlite3_step(s);
    sqlite3_finalize(s);
    if (rc != SQLITE_ROW)
        return fail(rc, lastError());
    // A file cut short: its header counts more pages than it holds. (With
    // a write-ahead log beside it the newest pages may live in the log.)
    if (!File_Exists(path_ + "-wal")) {
        int64_t pages = 0, pageSize = 0;
        sqlite3_stmt* q = prepare("PRAGMA page_count");
        if (q && sqlite3_step(q) == SQLITE_ROW)
            pages = sqlite3_column_int64(q, 0);
        sqlite3_finalize(q);
        q = prepare("PRAGMA page_size");
        if (q && sqlite3_step(q) == SQLITE_ROW)
            pageSize = sqlite3_column_int64(q, 0);
        sqlite3_finalize(q);
        std::error_code ec;
        const auto size = std::filesystem::file_size(path_, ec);
        if (!ec && size > 0 && uint64_t(pages * pageSize) > size)
            return fail(SQLITE_CORRUPT, "the file is shorter than its header says");
    }

    // Reads one number into `value` and returns SQLITE_OK for a row; otherwise it returns the
    // error code and leaves `value` as it was.
    auto pragmaInt = [&](const char* sql, int64_t* value) {
        sqlite3_stmt* q = prepare(sql);
        if (!q)
            return sqlite3_extended_errcode(db_);
        const int r = sqlite3_step(q);
        if (r == SQLITE_ROW)
            *value = sqlite3_column_int64(q, 0);
        sqlite3_finalize(q);
        return r == SQLITE_ROW ? SQLITE_OK : r;
    };
    // IMMEDIATE takes the write lock before the version is read. Two programs starting together
    // thus can't both see the old version and run the same step twice.
    if (!exec("BEGIN IMMEDIATE"))
        return fail(sqlite3_extended_errcode(db_), lastError());
    int64_t appId = 0, version = 0, tables = 0;
    rc = pragmaInt("PRAGMA application_id", &appId);
    if (rc == SQLITE_OK)
        rc = pragmaInt("PRAGMA user_version", &version);
    if (rc == SQLITE_OK)
        rc = pragmaInt("SELECT count(*) FROM sqlite_master", &tables);
    if (rc != SQLITE_OK) {
        exec("ROLLBACK");
        return fail(rc, lastError());
    }
    // Our id is accepted, and so is id 0 without any tables, which is a file just created. Id 0
    // with tables, or another id, belongs to some other database and must not be altered.
    if (appId != ApplicationId && (appId != 0 || tables != 0)) {
        exec("ROLLBACK");
        return failWith(LibraryOpenError::NotALibrary);
    }
    // Left alone, as this program can't know what a later schema expects of its rows.
    if (version > SchemaVersion) {
        exec("ROLLBACK");
        return failWith(LibraryOpenError::Newer);
    }
    // Migrations[v] leads from version v to v + 1: a new file at 0 runs both steps, one at version
    // 1 only adds the notes column. Steps already listed must stay as they are, since existing
    // files have run them.
    for (int64_t v = version; v < SchemaVersion; ++v) {
        if (!exec(Migrations[v])) {
            const int code = sqlite3_extended_errcode(db_);
            const std::string detail = lastError();
            exec("ROLLBACK");
            return fail(code, detail);
        }
    }
    if (version < SchemaVersion) {
        const std::string set = "PRAGMA application_id = " + std::to_string(ApplicationId) +
                                "; PRAGMA user_version = " + std::to_string(SchemaVersion);
        if (!exec(set.c_str())) {
            const int code = sqlite3_extended_errcode(db_);
            exec("ROLLBACK");
            return fail(code, lastError());
        }
    }
    // The list's first order, by name: an index every version of the
    // program keeps up to date by itself, so it needs no schema version.
    if (!exec("CREATE INDEX IF NOT EXISTS sound_name ON sound(substr(tone, 1, 10))")) {
        const int code = sqlite3_extended_errcode(db_);
        const std::string detail = lastError();
        exec("ROLLBACK");
        return fail(code, detail);
    }
    // Must come before the settings below: SQLite can't switch to write-ahead logging inside a
    // transaction, and ignores foreign_keys there.
    if (!exec("COMMIT")) {
        const int code = sqlite3_extended_errcode(db_);
        exec("ROLLBACK");
        return fail(code, lastError());
    }
    // Readers go on while one program writes; a write is safe on disk once
    // the write-ahead log has it.
    // Reads go through the system's page cache without a copy (the list of
    // a large library is read whole when the window opens).
    if (!exec("PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL; PRAGMA foreign_keys = ON;"
              " PRAGMA mmap_size = 268435456"))
        return fail(sqlite3_extended_errcode(db_), lastError());
    return true;
}

// Gives "ok" for a sound file, otherwise the problems found, one to a line. If the check can't
// even be prepared, the answer is SQLite's error text.
std::string LibraryStore::integrityCheck() const {
    sqlite3_stmt* s = prepare("PRAGMA integrity_check");
    if (!s)
        return lastError();
    std::string answer;
    while (sqlite3_step(s) == SQLITE_ROW)
        answer += (answer.empty() ? "" : "\n") + columnText(s, 0);
    sqlite3_finalize(s);
    return answer;
}

namespace {
// entryOf() reads these columns by position, 0 to 9, so the list and the indexes there have to
// change together.
constexpr const char* EntryColumns =
    "SELECT id, tone, patch, category, tags, rating, favourite, notes, sources, added FROM sound";

// Fills `e` from the current row. It doesn't set sourceCount, which only entry() works out, and it
// leaves the patch array alone when the column is NULL.
void entryOf(sqlite3_stmt* s, LibraryEntry& e) {
    e.id = sqlite3_column_int64(s, 0);
    columnBytes(s, 1, e.tone);
    e.hasPatch = sqlite3_column_type(s, 2) == SQLITE_BLOB;
    if (e.hasPatch)
        columnBytes(s, 2, e.patch);
    e.category = columnText(s, 3);
    e.tags = columnText(s, 4);
    e.rating = sqlite3_column_int(s, 5);
    e.favourite = sqlite3_column_int(s, 6) != 0;
    e.notes = columnText(s, 7);
    e.sources = columnText(s, 8);
    e.added = sqlite3_column_int64(s, 9);
}
} // namespace

std::vector<LibraryEntry> LibraryStore::entries() const {
    const std::atomic<bool> never{false};
    return entries(never);
}

// Reads all entries in id order, looking at `stop` before each row. A stopped or failed read
// returns the rows it had so far, so the caller has to check its flag to know whether the list is
// whole.
std::vector<LibraryEntry> LibraryStore::entries(const std::atomic<bool>& stop) const {
    std::vector<LibraryEntry> out;
    // Only a size hint; the list still grows if another program adds entries between the count and
    // the query.
    out.reserve(entryCount());
    sqlite3_stmt* s = prepare((std::string(EntryColumns) + " ORDER BY id").c_str());
    if (!s)
        return out;
    while (!stop.load(std::memory_order_relaxed) && sqlite3_step(s) == SQLITE_ROW)
        entryOf(s, out.emplace_back());
    sqlite3_finalize(s);
    return out;
}

std::vector<LibraryEntry> LibraryStore::firstByName(size_t count) const {
    std::vector<LibraryEntry> out;
    // The expression is the index's own, so SQLite walks the index.
    sqlite3_stmt* s =
        prepare((std::string(EntryColumns) + " ORDER BY substr(tone, 1, 10), id LIMIT ?").c_str());
    if (!s)
        return out;
    // The clamp keeps the limit from turning negative in the cast, which SQLite would take as no
    // limit.
    sqlite3_bind_int64(s, 1, int64_t(std::min<size_t>(count, INT64_MAX)));
    while (sqlite3_step(s) == SQLITE_ROW)
        entryOf(s, out.emplace_back());
    sqlite3_finalize(s);
    return out;
}

// Empty when no entry has this id or the query fails. The source count takes a second query, which
// is why the lists above leave it out.
std::optional<LibraryEntry> LibraryStore::entry(int64_t id) const {
    sqlite3_stmt* s = prepare((std::string(EntryColumns) + " WHERE id = ?").c_str());
    if (!s)
        return std::nullopt;
    sqlite3_bind_int64(s, 1, id);
    std::optional<LibraryEntry> e;
    if (sqlite3_step(s) == SQLITE_ROW)
        entryOf(s, e.emplace());
    sqlite3_finalize(s);
    if (e)
        e->sourceCount = int(sources(id).size());
    return e;
}

// Oldest row first, by id. An entry without sources and a failed query both give an empty list.
std::vector<LibrarySource> LibraryStore::sources(int64_t id) const {
    std::vector<LibrarySource> out;
    sqlite3_stmt* s = prepare(
        "SELECT name, tone, patch, file, slot, imported FROM source WHERE sound = ? ORDER BY id");
    if (!s)
        return out;
    sqlite3_bind_int64(s, 1, id);
    while (sqlite3_step(s) == SQLITE_ROW) {
        LibrarySource src;
        // Name and file are stored as blobs, so their bytes come back unchanged whatever their
        // encoding.
        src.name = blobText(s, 0);
        columnBytes(s, 1, src.tone);
        src.hasPatch = sqlite3_column_type(s, 2) == SQLITE_BLOB;
        if (src.hasPatch)
            columnBytes(s, 2, src.patch);
        src.file = blobText(s, 3);
        src.slot = sqlite3_column_int(s, 4);
        src.imported = sqlite3_column_int64(s, 5);
        out.push_back(std::move(src));
    }
    sqlite3_finalize(s);
    return out;
}

// A failed query counts as 0; finalizing the null statement is harmless.
size_t LibraryStore::entryCount() const {
    sqlite3_stmt* s = prepare("SELECT count(*) FROM sound");
    size_t n = 0;
    if (s && sqlite3_step(s) == SQLITE_ROW)
        n = size_t(sqlite3_column_int64(s, 0));
    sqlite3_finalize(s);
    return n;
}

size_t LibraryStore::sourceCount() const {
    sqlite3_stmt* s = prepare("SELECT count(*) FROM source");
    size_t n = 0;
    if (s && sqlite3_step(s) == SQLITE_ROW)
        n = size_t(sqlite3_column_int64(s, 0));
    sqlite3_finalize(s);
    return n;
}

// Writes the fields a user edits. Fingerprint, patch and sources stay as they are, so the tone may
// differ from the stored one only in its name; for a new sound there is replaceTone(). An id that
// doesn't exist changes no row and still returns true.
bool LibraryStore::update(const LibraryEntry& e) {
    sqlite3_stmt* s = prepare("UPDATE sound SET tone = ?, category = ?, tags = ?, rating = ?,"
                              " favourite = ?, notes = ? WHERE id = ?");
    if (!s)
        return false;
    bindBlob(s, 1, e.tone.data(), e.tone.size());
    bindText(s, 2, e.category);
    bindText(s, 3, e.tags);
    // Keeps the stored rating within 0 to 5: 7 becomes 5, and -1 becomes 0.
    sqlite3_bind_int(s, 4, std::clamp(e.rating, 0, 5));
    sqlite3_bind_int(s, 5, e.favourite ? 1 : 0);
    bindText(s, 6, e.notes);
    sqlite3_bind_int64(s, 7, e.id);
    const int rc = sqlite3_step(s);
    sqlite3_finalize(s);
    busy_ = (rc & 0xFF) == SQLITE_BUSY;
    return rc == SQLITE_DONE;
}

// Changes an entry's sound and its fingerprint together. The fingerprint is UNIQUE, so if another
// entry already has this sound the update fails and the row stays as it was. The source rows keep
// the tones as they were imported.
bool LibraryStore::replaceTone(int64_t id, const ToneRecord& tone, const PatchRecord& patch) {
    sqlite3_stmt* s = prepare("UPDATE sound SET fingerprint = ?, tone = ?, patch = ? WHERE id = ?");
    if (!s)
        return false;
    const Fingerprint f = toneFingerprint(tone);
    bindBlob(s, 1, f.data(), f.size());
    bindBlob(s, 2, tone.data(), tone.size());
    bindBlob(s, 3, patch.data(), PatchParams);
    sqlite3_bind_int64(s, 4, id);
    const int rc = sqlite3_step(s);
    sqlite3_finalize(s);
    busy_ = (rc & 0xFF) == SQLITE_BUSY;
    // Unlike update(), an id that matches no row counts as a failure.
    return rc == SQLITE_DONE && sqlite3_changes(db_) == 1;
}

// Deletes all the entries or none. Their source rows go with them through ON DELETE CASCADE, which
// works only because migrate() turned foreign_keys on. It can't be called inside begin() and
// commit(), as SQLite refuses a nested BEGIN; ids that don't exist are passed over.
bool LibraryStore::remove(const std::vector<int64_t>& ids) {
    if (!begin())
        return false;
    sqlite3_stmt* s = prepare("DELETE FROM sound WHERE id = ?");
    bool ok = s != nullptr;
    for (size_t i = 0; ok && i < ids.size(); ++i) {
        sqlite3_bind_int64(s, 1, ids[i]);
        ok = sqlite3_step(s) == SQLITE_DONE;
        // A statement must be reset before its parameters can be bound again for the next id.
        sqlite3_reset(s);
    }
    sqlite3_finalize(s);
    if (!ok || !commit()) {
        rollback();
        return false;
    }
    return true;
}

bool LibraryStore::begin() {
    // Takes the write lock at once, so a busy library shows here and not halfway through an
    // import.
    return exec("BEGIN IMMEDIATE");
}

bool LibraryStore::commit() {
    return exec("COMMIT");
}

void LibraryStore::rollback() {
    // SQLite rolls back by itself after some errors, such as a full disk, and another ROLLBACK
    // would then fail; autocommit is off only while a transaction is open. Going past exec() keeps
    // busy_ as the failed call left it.
    if (!sqlite3_get_autocommit(db_))
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

// Stores one tone: finds or adds the entry with its fingerprint, then adds a source row. After
// Failed the entry may have been written without its source, so the caller should roll back; `id`
// is set only on success. For an existing entry the category is ignored.
LibraryStore::Stored LibraryStore::store(const LibrarySource& src, const std::string& category,
                                         int64_t* id) {
    const Fingerprint f = toneFingerprint(src.tone);
    const std::string fileName = fileNamePart(src.file);
    int64_t sound = 0;
    bool existing = false;
    {
        Reset r{st_->find};
        bindBlob(st_->find, 1, f.data(), f.size());
        const int rc = sqlite3_step(st_->find);
        if (rc == SQLITE_ROW) {
            existing = true;
            sound = sqlite3_column_int64(st_->find, 0);
            std::string sources = columnText(st_->find, 1);
            // Each file name once among the entry's sources.
            bool listed = false;
            // Compares whole items, so "a.syx" isn't found inside "aa.syx". Looking for "b.syx" in
            // "a.syx; b.syx": the first item ends at 5 and differs, `at` becomes 7, the next ends
            // at 12 and matches. After the last item `at` passes the size and the loop ends.
            for (size_t at = 0; at <= sources.size() && !listed;) {
                const size_t end = std::min(sources.find("; ", at), sources.size());
                listed = sources.compare(at, end - at, fileName) == 0;
                at = end + 2;
            }
            // Ends the read of the row, whose values are copied by now, before the same table is
            // updated.
            sqlite3_reset(st_->find);
            if (!listed) {
                sources += (sources.empty() ? "" : "; ") + fileName;
                Reset u{st_->setSources};
                bindText(st_->setSources, 1, sources);
                sqlite3_bind_int64(st_->setSources, 2, sound);
                if (sqlite3_step(st_->setSources) != SQLITE_DONE)
                    return Stored::Failed;
            }
        } else if (rc != SQLITE_DONE) {
            // SQLITE_DONE means that no entry has this fingerprint; any other code is an error.
            return Stored::Failed;
        }
    }
    // An import time of 0 stands for now; any other is kept, so a tone can be stored with its
    // earlier time.
    const int64_t time = src.imported ? src.imported : now();
    if (!existing) {
        Reset r{st_->addSound};
        sqlite3_stmt* s = st_->addSound;
        bindBlob(s, 1, f.data(), f.size());
        bindBlob(s, 2, src.tone.data(), src.tone.size());
        // Left unbound, the parameter is NULL, which is read back as hasPatch false.
        if (src.hasPatch)
            bindBlob(s, 3, src.patch.data(), src.patch.size());
        bindText(s, 4, category);
        bindText(s, 5, fileName);
        sqlite3_bind_int64(s, 6, time);
        if (sqlite3_step(s) != SQLITE_DONE)
            return Stored::Failed;
        // Read before the source row is inserted, as that insert changes the last row id.
        sound = sqlite3_last_insert_rowid(db_);
    }
    {
        // Runs for existing entries too: importing the same file twice gives two source rows,
        // though the entry lists the file name once.
        Reset r{st_->addSource};
        sqlite3_stmt* s = st_->addSource;
        sqlite3_bind_int64(s, 1, sound);
        bindBlob(s, 2, src.tone.data(), NameLength);
        bindBlob(s, 3, src.tone.data(), src.tone.size());
        if (src.hasPatch)
            bindBlob(s, 4, src.patch.data(), src.patch.size());
        // An empty string still has a non-null data pointer, so it is bound as an empty blob and
        // not as NULL, which the column refuses.
        bindBlob(s, 5, src.file.data(), src.file.size());
        sqlite3_bind_int(s, 6, src.slot);
        sqlite3_bind_int64(s, 7, time);
        if (sqlite3_step(s) != SQLITE_DONE)
            return Stored::Failed;
    }
    if (id)
        *id = sound;
    return existing ? Stored::Existing : Stored::New;
}

// Words the failure for the user; None gives "". `detail` appears in brackets for Damaged,
// ReadOnly and Other when it isn't empty, as in "is damaged (disk image is malformed)." The other
// cases ignore it.
std::string libraryOpenMessage(LibraryOpenError error, const std::string& path,
                               const std::string& detail) {
    const std::string what = "The tone library " + path;
    const std::string rest = " The program goes on without the library; the file is left as it is.";
    switch (error) {
    case LibraryOpenError::None:
        return {};
    case LibraryOpenError::NotAFile:
        return what + " is not a file." + rest;
    case LibraryOpenError::NotALibrary:
        return what + " is not a tone library." + rest;
    case LibraryOpenError::Damaged:
        return what + " is damaged" + (detail.empty() ? "" : " (" + detail + ")") + "." + rest;
    case LibraryOpenError::Newer:
        return what + " was written by a newer version of the program." + rest;
    case LibraryOpenError::ReadOnly:
        return what + " cannot be written" + (detail.empty() ? "" : " (" + detail + ")") + "." +
               rest;
    case LibraryOpenError::Busy:
        return what + " is locked by another program." + rest;
    case LibraryOpenError::Other:
        break;
    }
    return what + " cannot be opened" + (detail.empty() ? "" : " (" + detail + ")") + "." + rest;
}

// A library beside the program wins if it exists; otherwise the path lies in the user's data
// folder, for example /home/user/.local/share/knobwerk/library.sqlite. Nothing is created here;
// open() makes the folders.
std::string defaultLibraryPath(const std::string& programFolder) {
    const std::string beside = withTrailingSeparator(programFolder) + "library.sqlite";
    if (!programFolder.empty() && File_Exists(beside))
        return beside;
    const char* data = std::getenv("XDG_DATA_HOME");
    std::string base;
    // A relative XDG_DATA_HOME is ignored, since it would point to a different place for each
    // working directory.
    if (data && *data == '/')
        base = data;
    else if (const char* home = std::getenv("HOME"))
        base = std::string(home) + "/.local/share";
    return base + "/knobwerk/library.sqlite";
}

} // namespace kw
