/*
 * Imports tone files into the library as a single transaction and words the result for the user.
 * importTones has importFileList expand the folders, reads each file, and stores each tone found
 * with a category suggested from its name. A cancel seen between files, or a failed store or
 * commit, rolls the whole run back. ImportControl is shared with the caller through atomics:
 * cancel comes in, total and done go out.
 */
#include "library/library_import.h"

#include <algorithm>
#include <ctime>
#include <filesystem>

#include "core/file_io.h"
#include "core/text.h"
#include "core/tone.h"

namespace kw {

namespace {

// Words in a tone's name and the category they suggest, looked for in this
// order: the first match wins, so "SYNC LEAD" is SYNC and "BASS PAD" is BASS.
struct CategoryWord {
    const char* word;
    const char* category;
};
constexpr CategoryWord CategoryWords[] = {
    {"SYNC", "SYNC"},         {"BASS", "BASS"},         {"BS ", "BASS"},
    {"PAD", "PAD"},           {"STR", "STRINGS"},       {"VIOL", "STRINGS"},
    {"CELL", "STRINGS"},      {"BRAS", "BRASS"},        {"HORN", "BRASS"},
    {"TRUMP", "BRASS"},       {"TRP", "BRASS"},         {"PIAN", "PIANO/KEYS"},
    {"EPIANO", "PIANO/KEYS"}, {"E.P", "PIANO/KEYS"},    {"CLAV", "PIANO/KEYS"},
    {"KEY", "PIANO/KEYS"},    {"HARPS", "PIANO/KEYS"},  {"ORG", "ORGAN"},
    {"LEAD", "LEAD"},         {"SOLO", "LEAD"},         {"FX", "FX"},
    {"NOISE", "FX"},          {"WIND", "FX"},           {"SWEEP", "FX"},
    {"DRUM", "PERCUSSION"},   {"PERC", "PERCUSSION"},   {"TOM", "PERCUSSION"},
    {"BELL", "PERCUSSION"},   {"MARIMB", "PERCUSSION"}, {"VIBE", "PERCUSSION"},
};

bool hidden(const std::filesystem::path& p) {
    const std::string name = p.filename().string();
    return !name.empty() && name[0] == '.';
}

} // namespace

// The word may stand anywhere in the name, so "Custom" matches TOM and gives PERCUSSION. The space
// added at the end lets "BS " match a name that ends in BS. Without a match the result is empty.
std::string suggestCategory(const std::string& name) {
    const std::string upper = toUpper(name) + " ";
    for (const CategoryWord& w : CategoryWords)
        if (upper.find(w.word) != std::string::npos)
            return w.category;
    return {};
}

// Holds the same ten categories as CategoryWords; a new one there belongs here too.
const std::vector<std::string>& libraryCategories() {
    static const std::vector<std::string> list = {"BASS",       "PAD",       "STRINGS", "BRASS",
                                                  "PIANO/KEYS", "ORGAN",     "LEAD",    "SYNC",
                                                  "FX",         "PERCUSSION"};
    return list;
}

std::vector<std::string> importFileList(const std::vector<std::string>& paths,
                                        ImportControl* control) {
    namespace fs = std::filesystem;
    std::vector<std::string> files;
    for (const std::string& path : paths) {
        std::error_code ec;
        if (!fs::is_directory(path, ec)) {
            // Whatever is not a folder is taken as given, even a hidden or missing file; one that
            // can't be read is passed over in importTones.
            files.push_back(path);
            continue;
        }
        fs::recursive_directory_iterator it(path, fs::directory_options::skip_permission_denied,
                                            ec);
        // The error code keeps the walk from throwing. An error in stepping ends this folder's
        // walk, and the files found so far stay in the list.
        for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            if (control && control->cancel.load(std::memory_order_relaxed))
                return {};
            if (hidden(it->path())) {
                // Must happen before the next increment, which would otherwise go down into the
                // hidden folder.
                if (it->is_directory(ec))
                    it.disable_recursion_pending();
                continue;
            }
            if (it->is_regular_file(ec)) {
                files.push_back(it->path().string());
                if (control)
                    control->total.store(files.size(), std::memory_order_relaxed);
            }
        }
    }
    // Directory order is unspecified, so sorting makes the import order repeatable. A file named
    // twice stays in twice.
    std::sort(files.begin(), files.end());
    return files;
}

ImportResult importTones(LibraryStore& store, const std::vector<std::string>& paths,
                         ImportControl& control) {
    ImportResult r;
    const std::vector<std::string> files = importFileList(paths, &control);
    // The search counts only files found in folders; this sets the full number, with those given
    // directly.
    control.total.store(files.size());
    // A cancelled search returns an empty list, which looks the same as finding no files, so the
    // flag is asked again.
    if (control.cancel.load()) {
        r.cancelled = true;
        return r;
    }
    if (!store.begin()) {
        r.busy = store.busy();
        if (!r.busy)
            r.error = store.lastError();
        return r;
    }
    // Taken once, so the tones of one run share the same import time.
    const int64_t time = int64_t(std::time(nullptr));
    Bytes data;
    for (const std::string& file : files) {
        if (control.cancel.load(std::memory_order_relaxed)) {
            store.rollback();
            r.cancelled = true;
            return r;
        }
        ++r.files;
        // The reader's own limit and walk: what File > Open takes, the
        // library takes.
        data.clear();
        // A file that can't be read within the limit is no error: it counts in `files` but not in
        // `toneFiles`.
        if (readWholeFile(file, data, ToneFileLimit)) {
            const std::vector<ToneMessage> tones = listToneMessages(data.data(), data.size());
            if (!tones.empty())
                ++r.toneFiles;
            for (size_t i = 0; i < tones.size(); ++i) {
                LibrarySource src;
                src.tone = tones[i].tone;
                src.hasPatch = tones[i].hasPatch;
                src.patch = tones[i].patch;
                src.file = file;
                src.slot = int(i + 1);
                src.imported = time;
                const auto stored = store.store(src, suggestCategory(toneNameFromRecord(src.tone)));
                if (stored == LibraryStore::Stored::Failed) {
                    r.error = store.lastError();
                    r.busy = store.busy();
                    store.rollback();
                    return r;
                }
                ++r.tones;
                // Picks the counter to raise. Failed has returned above, so tones is the sum of
                // added and existing.
                ++(stored == LibraryStore::Stored::New ? r.added : r.existing);
            }
        }
        control.done.store(r.files, std::memory_order_relaxed);
        // Runs with the transaction still open. A cancel set here takes effect before the next
        // file; after the last one the commit goes ahead.
        if (control.afterFile)
            control.afterFile(r.files);
    }
    if (!store.commit()) {
        r.busy = store.busy();
        r.error = r.busy ? std::string() : store.lastError();
        store.rollback();
    }
    return r;
}

// Cancelled, busy and error are tested before the counts, which can be above zero though
// everything was rolled back. A good run reads like "Read 3 tones from 1 file: 2 new, 1 already in
// the library."
std::string importReport(const ImportResult& r) {
    if (r.cancelled)
        return "Import cancelled: the library is as it was.";
    if (r.busy)
        return "The library is busy: another program is writing to it. Nothing was imported.";
    if (!r.error.empty())
        return "The import failed (" + r.error + "). The library is as it was.";
    return "Read " + std::to_string(r.tones) + (r.tones == 1 ? " tone" : " tones") + " from " +
           std::to_string(r.toneFiles) + (r.toneFiles == 1 ? " file" : " files") + ": " +
           std::to_string(r.added) + " new, " + std::to_string(r.existing) +
           " already in the library.";
}

} // namespace kw
