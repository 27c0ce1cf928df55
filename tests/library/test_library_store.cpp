// The tone library on real SQLite files in temporary folders: the import of
// every kind of tone file, one entry per sound, editing and deleting,
// exports read back by the tone reader, damaged files, a program killed in
// the middle of an import, two programs importing at once, and large inputs.
#include <QElapsedTimer>
#include <QProcess>
#include <QtTest>
#include <sqlite3.h>
#include <sys/stat.h>

#include <thread>

#include "core/file_io.h"
#include "core/params.h"
#include "core/text.h"
#include "core/tone.h"
#include "library/library_export.h"
#include "library/library_import.h"
#include "library/library_view.h"
#include "tests/support/file_fixtures.h"

using namespace kw;
using namespace kw::test;

namespace {

// Takes message before error, the other way round from LibraryStore::open, so that most callers
// can leave both out. An empty pointer means the file could not be opened. The lock test does not
// use this helper, because it needs a shorter limit than the 2000 fixed here.
std::unique_ptr<LibraryStore> openStore(const std::string& path, std::string* message = nullptr,
                                        LibraryOpenError* error = nullptr) {
    return LibraryStore::open(path, 2000, error, message);
}

// Runs with a fresh control, so nothing outside can follow or cancel the import. A test that needs
// to do either passes its own ImportControl to importTones.
ImportResult importPaths(LibraryStore& store, const std::vector<std::string>& paths) {
    ImportControl control;
    return importTones(store, paths, control);
}

// A tone of its own with the given name: three parameter bytes carry the
// seed, so no two seeds below 2^21 are one sound.
ToneRecord namedTone(int seed, const std::string& name) {
    // The seed is split into three 7-bit groups in the bytes right after the name, lowest first:
    // seed 20000 gives 32, 28 and 1. They lie outside the name, so renaming a tone leaves its
    // sound alone, and two calls with one seed but different names make the same sound.
    ToneRecord t = sampleTone(seed);
    t[NameLength] = uint8_t(seed & 0x7F);
    t[NameLength + 1] = uint8_t(seed >> 7 & 0x7F);
    t[NameLength + 2] = uint8_t(seed >> 14 & 0x7F);
    writeToneName(t, name);
    return t;
}

// The public collection's three layouts, generated: single tone files of 89
// bytes, banks of 32 with a program number message after each tone, and one
// dump of 256 tone messages. Every tone is a sound of its own.
void writeCollection(const TempFolder& t, int singles, int banks, bool cartridge) {
    // The seeds are kept apart: singles count from 0, banks from 10000 and the cartridge from
    // 20000, so tone 5 of bank 2 has seed 10069. This holds for up to 10000 singles and 312 banks;
    // beyond that sounds would coincide and the entry counts in the tests would no longer add up.
    // Equal arguments give equal sounds, which the test with two programs uses for its shared
    // singles.
    const std::string single = t.folder("single");
    for (int i = 0; i < singles; ++i)
        writeAll(single + "/tone" + std::to_string(i) + ".syx",
                 toneImageFile(namedTone(i, "SINGLE" + std::to_string(i)), samplePatch(i)));
    const std::string bank = t.folder("bank");
    for (int b = 0; b < banks; ++b) {
        Bytes file;
        for (int i = 0; i < 32; ++i) {
            // A tone message takes 67 bytes and the message after it 11, with the tone's place in
            // the bank, 0 to 31, as its ninth byte. That makes the 78 bytes per tone which the
            // export test counts.
            file = file + toneMessage(namedTone(10000 + b * 32 + i, "BANK" + std::to_string(i)));
            file = file +
                   Bytes{0xF0, 0x41, 0x34, 0x00, 0x21, 0x20, 0x01, 0x00, uint8_t(i), 0x00, 0xF7};
        }
        writeAll(bank + "/bank" + std::to_string(b) + ".syx", file);
    }
    if (cartridge) {
        Bytes file;
        for (int i = 0; i < 256; ++i)
            file = file + toneMessage(namedTone(20000 + i, "CART" + std::to_string(i)));
        writeAll(t.folder("cartridge") + "/cartridge.syx", file);
    }
}

// Spaced hex keeps a failed comparison readable when the bytes include zeros, control characters
// or values above 0x7F.
std::string hexOf(const std::string& bytes) {
    return QByteArray::fromStdString(bytes).toHex(' ').toStdString();
}

} // namespace

// Qt Test runs each private slot as a test, and a slot with the same name plus _data supplies its
// rows, so the two names of a pair must change together. Tests that need a library file make it in
// a temporary folder of their own, so no test depends on what another left behind or on the order
// they run in.
class TestLibraryStore : public QObject {
    Q_OBJECT
private slots:
    void importKeepsEachKindOfFile_data();
    void importKeepsEachKindOfFile();
    void oneEntryPerSound();
    void entriesAreEditedAndDeleted();
    void exportsReadBackAsTheyWereStored();
    void olderSchemaIsMigrated();
    void unusableFileIsLeftAsItIs_data();
    void unusableFileIsLeftAsItIs();
    void lockedFileGivesItsMessage();
    void namesWithAnyByte();
    void twentyThousandTonesInOneFile();
    void cancelOnTenThousandFilesKeepsNothing();
    void killedImportIsAllOrNothing();
    void twoProgramsImportAtOnce();
    void categoriesFromNames_data();
    void categoriesFromNames();
    void compareShowsWhatThePanelShows();
    void viewAgreesWithEntryByEntry_data();
    void viewAgreesWithEntryByEntry();
    void firstByNameIsTheTopOfTheList();
};

namespace {

// Entries whose texts trip a search over the whole text: names with any
// byte (line feeds, Latin-1 capitals), names that repeat, tags and
// sources in mixed case, texts that run on into the next entry's.
std::vector<LibraryEntry> trickyEntries(int count) {
    // The multipliers 7, 11 and 13 share no factor with the list lengths 10, 6 and 5 they are used
    // with, so each list is walked through completely but in a different rhythm. The combinations
    // repeat after some hundreds of entries, which gives a large list many equal sort keys and so
    // tests the order among equals.
    const char* const names[] = {"BASS 1",   "bass 1", "PAD",   "Str\nING", "\xC4RGER",
                                 "\xE4rger", "S",      "BRASS", "zz",       "A,B"};
    const char* const tags[] = {"", "warm", "Warm, bright", "mono,WARM", "br", "a b  c"};
    const char* const categories[] = {"", "BASS", "PAD", "Own"};
    const char* const sources[] = {"a.syx", "STRING.SYX", "bank 1.syx; b.syx", "ss", "\xC4.syx"};
    std::vector<LibraryEntry> out;
    for (int i = 0; i < count; ++i) {
        LibraryEntry e;
        // Ids run 1, 4, 7 and so on. The gaps give the view test an id, 2, that belongs to no
        // entry, and keep ids from being mistaken for positions.
        e.id = 1 + i * 3;
        e.tone = namedTone(i, names[(i * 7) % 10]);
        // The position is 0 for even i and 5 for odd i. Entry 1, named BRASS, gets the value 37, a
        // percent sign, straight after its name; entry 0 gets a zero byte in place of its B. Only
        // name bytes change, so the entries stay different sounds, as the test that stores them
        // one by one requires.
        e.tone[(i * 5) % 10] = uint8_t(i * 37); // any byte, now and then
        e.tags = tags[(i * 11) % 6];
        e.category = categories[(i / 3) % 4];
        e.sources = sources[(i * 13) % 5];
        e.rating = (i * 17) % 7 - 1; // -1 and 6 too: shown as 0 and 5
        e.favourite = i % 4 == 0;
        out.push_back(e);
    }
    return out;
}

// The list as filtering and sorting one entry at a time gives it: the
// entries' ids in list order.
std::vector<int64_t> plainRows(std::vector<LibraryEntry> entries, const LibraryFilter& f,
                               LibraryColumn column, bool ascending) {
    // Names compare by their raw bytes, so capitals sort before small letters and 0xC4 after both.
    // Ratings compare as a single character after being brought into 0..5, and the other columns
    // compare in lower case.
    auto key = [&](const LibraryEntry& e) {
        if (column == LibraryColumn::Name)
            return std::string(e.tone.begin(), e.tone.begin() + NameLength);
        if (column == LibraryColumn::Rating)
            return std::string(1, char(std::clamp(e.rating, 0, 5)));
        return toLower(LibraryView::columnText(e, column));
    };
    // For a falling sort the operands are swapped instead of the result being reversed. With a
    // stable sort this leaves entries with equal keys in their original order in both directions,
    // and the view is held to the same rule.
    std::stable_sort(entries.begin(), entries.end(),
                     [&](const LibraryEntry& a, const LibraryEntry& b) {
                         return ascending ? key(a) < key(b) : key(b) < key(a);
                     });
    std::vector<int64_t> ids;
    for (const LibraryEntry& e : entries) {
        // The line feeds stop a search from matching across the name, the tags and the sources
        // unless the search itself holds a line feed. The name goes in at its full stored length,
        // padding included.
        const std::string text = toLower(std::string(e.tone.begin(), e.tone.begin() + NameLength) +
                                         "\n" + e.tags + "\n" + e.sources);
        // An empty tag filter lets every entry through. Otherwise a whole tag has to match, in any
        // case: the filter "br" accepts the tag "br" but not "bright".
        bool tagged = f.tag.empty();
        for (const std::string& t : splitTags(e.tags))
            tagged = tagged || equalsIgnoreCase(t, f.tag);
        if ((!f.favouritesOnly || e.favourite) && std::clamp(e.rating, 0, 5) >= f.minRating &&
            (f.category.empty() || e.category == f.category) && tagged &&
            text.find(toLower(f.search)) != std::string::npos)
            ids.push_back(e.id);
    }
    return ids;
}

// Reads the ids through atRow, in the order the rows are shown, so a comparison covers the
// filtering and the sorting at once.
std::vector<int64_t> viewRows(const LibraryView& view) {
    std::vector<int64_t> ids;
    for (size_t r = 0; r < view.rows().size(); ++r)
        ids.push_back(view.atRow(r).id);
    return ids;
}

} // namespace

// An empty category or tag and a rating of 0 mean no filter. The sort column travels as an int and
// is cast back in the test. The last row asks for a category that no entry has, so the view must
// cope with an empty list for every search.
void TestLibraryStore::viewAgreesWithEntryByEntry_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("ascending");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<bool>("favourites");
    QTest::addColumn<int>("rating");
    QTest::newRow("name, nothing else") << int(LibraryColumn::Name) << true << ""
                                        << "" << false << 0;
    QTest::newRow("name falling, favourites") << int(LibraryColumn::Name) << false << ""
                                              << "" << true << 0;
    QTest::newRow("category, a category") << int(LibraryColumn::Category) << true << "BASS"
                                          << "" << false << 0;
    QTest::newRow("tags falling, a tag in another case") << int(LibraryColumn::Tags) << false << ""
                                                         << "WARM" << false << 0;
    QTest::newRow("rating, rated 3 or more") << int(LibraryColumn::Rating) << true << ""
                                             << "" << false << 3;
    QTest::newRow("rating falling, everything") << int(LibraryColumn::Rating) << false << "Own"
                                                << "br" << true << 1;
    QTest::newRow("source, a category no entry has") << int(LibraryColumn::Source) << true << "LEAD"
                                                     << "" << false << 0;
}

// The view keeps an index for the search, number keys for the sort and
// the rows of earlier searches for Backspace: every key typed and deleted
// must show the rows, in the order, that one entry at a time would.
void TestLibraryStore::viewAgreesWithEntryByEntry() {
    QFETCH(int, column);
    QFETCH(bool, ascending);
    QFETCH(QString, category);
    QFETCH(QString, tag);
    QFETCH(bool, favourites);
    QFETCH(int, rating);
    const std::vector<LibraryEntry> entries = trickyEntries(3000);
    LibraryView view;
    // The sort order is set while the view is still empty, so setEntries has to apply an order
    // chosen before it was given anything to sort.
    view.sortBy(LibraryColumn(column), ascending);
    view.setEntries(entries);
    LibraryFilter f;
    f.category = category.toStdString();
    f.tag = tag.toStdString();
    f.favouritesOnly = favourites;
    f.minRating = rating;
    // Typed, deleted, typed over, a key in the middle; a name byte (0xC4,
    // a Latin-1 capital) found in any case; texts found only across the end
    // of one entry and the start of the next ("syxs", "syxbr").
    const std::vector<std::string> searches = {
        "",    "s",   "st", "str",    "str\ni", "str",     "st",    "s",     "",  "b",
        "br",  "bra", "b",  "bank 1", "bank",   ".syx",    "syxs",  "syxbr", "a", "a,",
        "a,b", "x",   "",   "\xE4r",  "\xC4",   "1\nwarm", "m\nWa", ""};
    // One view goes through the whole sequence, so whatever it keeps from one search is in place
    // for the next. A new view for each search would leave that untested.
    for (const std::string& search : searches) {
        f.search = search;
        view.setFilter(f);
        const std::vector<int64_t> expected =
            plainRows(entries, f, LibraryColumn(column), ascending);
        QCOMPARE(viewRows(view), expected);
        // rowOf must be the inverse of the row order. Looking at each 97th row keeps this cheap
        // across all searches and data rows while still reaching into the middle and towards the
        // end of the list.
        for (size_t r = 0; r < expected.size(); r += 97)
            QCOMPARE(view.rowOf(expected[r]), long(r));
    }
    QCOMPARE(view.rowOf(2), -1L); // no entry has it
    // Sorted the other way with the search in place, and an entry edited.
    view.sortBy(LibraryColumn::Source, !ascending);
    // The filter still holds the last search of the list, the empty one, together with the row's
    // category, tag, favourites and rating settings.
    QCOMPARE(viewRows(view), plainRows(entries, f, LibraryColumn::Source, !ascending));
    std::vector<LibraryEntry> edited = entries;
    edited[5].tags = "WARM";
    edited[5].category = "BASS";
    // The view is handed just the one changed entry, while the expected rows are worked out afresh
    // from the whole edited list. The view therefore has to renew its filtering and sorting for
    // that entry by itself.
    view.updateEntry(edited[5]);
    QCOMPARE(viewRows(view), plainRows(edited, f, LibraryColumn::Source, !ascending));
}

// The first screen of a large library is read by name through an index:
// it must be the top of the whole list as the view sorts it, equal names in
// the order they were added; and the list a reader thread makes is the
// list the window would make.
void TestLibraryStore::firstByNameIsTheTopOfTheList() {
    TempFolder t;
    auto store = openStore(t.path("library.sqlite"));
    QVERIFY(store);
    // The entries go straight into the store, without files, inside one transaction that is
    // committed below. Each has to come back as New: a sound occurring twice would be merged into
    // an existing entry and the list would be shorter than the one built here.
    QVERIFY(store->begin());
    for (const LibraryEntry& e : trickyEntries(1200)) {
        LibrarySource src;
        src.tone = e.tone;
        src.file = "/f/" + e.sources;
        QCOMPARE(store->store(src, e.category), LibraryStore::Stored::New);
    }
    QVERIFY(store->commit());
    LibraryView whole;
    // No sortBy is called, so the comparison also requires that a new view starts out sorted by
    // name, rising.
    whole.setEntries(store->entries());
    const std::vector<int64_t> all = viewRows(whole);
    // The counts cover nothing, one entry, part of the list and more than the 1200 there are. In
    // the last case the whole list is expected, hence the std::min below.
    for (size_t count : {size_t(0), size_t(1), size_t(500), size_t(5000)}) {
        std::vector<int64_t> first;
        for (const LibraryEntry& e : store->firstByName(count))
            first.push_back(e.id);
        QCOMPARE(first, std::vector<int64_t>(all.begin(),
                                             all.begin() + long(std::min(count, all.size()))));
    }
    // SQLite walks the index for it rather than sorting every entry.
    sqlite3* db = nullptr;
    // A connection of its own, beside the open store, used just to ask SQLite how it would run the
    // query. An index on an expression serves an ORDER BY only when both use the same expression,
    // so a change to either one shows up here.
    QCOMPARE(sqlite3_open(t.path("library.sqlite").c_str(), &db), SQLITE_OK);
    sqlite3_stmt* plan = nullptr;
    QCOMPARE(sqlite3_prepare_v2(db,
                                "EXPLAIN QUERY PLAN SELECT id FROM sound ORDER BY substr(tone, 1, "
                                "10), id LIMIT 5",
                                -1, &plan, nullptr),
             SQLITE_OK);
    // Column 3 of the plan holds the readable description of a step. The steps are run together
    // into one text, which is also what a failure prints. SQLite mentions a TEMP B-TREE there when
    // it has to sort the rows itself.
    std::string how;
    while (sqlite3_step(plan) == SQLITE_ROW)
        how += reinterpret_cast<const char*>(sqlite3_column_text(plan, 3));
    sqlite3_finalize(plan);
    sqlite3_close(db);
    QVERIFY2(how.find("sound_name") != std::string::npos &&
                 how.find("TEMP B-TREE") == std::string::npos,
             how.c_str());

    std::atomic<bool> stop{false};
    // The loader gets the path rather than the open store, and the sort column and direction in
    // advance, so its view arrives sorted. The view made above is then sorted the same way, by
    // source and falling, and the two must agree row by row.
    const LibraryLoad load =
        loadLibraryView(t.path("library.sqlite"), LibraryColumn::Source, false, stop);
    QVERIFY(load.view);
    whole.sortBy(LibraryColumn::Source, false);
    QCOMPARE(viewRows(*load.view), viewRows(whole));
    QCOMPARE(load.view->allTags(), whole.allTags());
    // This is the order in which the categories first occur among the entries, not the
    // alphabetical one, and the empty category is not listed.
    QCOMPARE(load.view->categories(), (std::vector<std::string>{"BASS", "PAD", "Own"}));
    // Stopped: no list, however far it got.
    stop = true;
    QVERIFY(!loadLibraryView(t.path("library.sqlite"), LibraryColumn::Name, true, stop).view);
}

void TestLibraryStore::compareShowsWhatThePanelShows() {
    LibraryEntry a, b;
    a.tone = namedTone(1, "ONE");
    // Starting from a copy leaves exactly three places where the two can differ: the name, the
    // cutoff and the range byte. Two differences are expected from them, the name first.
    b.tone = a.tone;
    writeToneName(b.tone, "TWO");
    const int cutoff = paramNumber(ToneParam::VCF_CutoffF);
    a.tone[cutoff] = 0;
    b.tone[cutoff] = 127;
    // A switch byte moved within its position's band looks the same.
    const int range = paramNumber(ToneParam::DCO1_Range);
    a.tone[range] = 0;
    b.tone[range] = 1;
    const std::vector<ToneDifference> d = compareEntries(a, b);
    QCOMPARE(d.size(), size_t(2));
    QCOMPARE(d[0].parameter, std::string("Name"));
    QCOMPARE(d[0].first, std::string("ONE"));
    QCOMPARE(d[1].parameter, paramTitle(paramInfo(ToneParam::VCF_CutoffF)));
    QCOMPARE(d[1].first, paramValueText(paramInfo(ToneParam::VCF_CutoffF), 0));
    // The panel's scale, not the stored byte, is what has to appear: 127 reads as 99.
    QCOMPARE(d[1].second, std::string("99"));
}

// The tones column counts the tones found in the file, not the entries made from them; the patch
// column says whether the entries must carry a patch record.
void TestLibraryStore::importKeepsEachKindOfFile_data() {
    QTest::addColumn<Bytes>("file");
    QTest::addColumn<int>("tones");
    QTest::addColumn<bool>("patch");
    const ToneRecord tone = namedTone(3, "BRASS 1");
    QTest::newRow("single tone with patch") << toneImageFile(tone, samplePatch(3)) << 1 << true;
    QTest::newRow("tone message alone") << toneMessage(tone) << 1 << false;
    QTest::newRow("bank of 32, program messages between") << bankFile(32) << 32 << false;
    Bytes cartridge;
    // Tone i and tone i + 128 share a seed and differ in name alone, so the second half of the
    // dump has to join the entries made from the first half.
    for (int i = 0; i < 256; ++i)
        cartridge = cartridge + toneMessage(namedTone(i % 128, "C" + std::to_string(i)));
    // Each sound twice: 128 entries, 256 tones.
    QTest::newRow("cartridge dump of 256") << cartridge << 256 << false;
    QTest::newRow("other data only") << textBytes("not a tone file") << 0 << false;
    // Bytes above 0x7F in a record are kept as the file holds them.
    ToneRecord high = tone;
    high[20] = 0xC5;
    QTest::newRow("unmasked bytes kept") << toneMessage(high) << 1 << false;
}

void TestLibraryStore::importKeepsEachKindOfFile() {
    QFETCH(Bytes, file);
    QFETCH(int, tones);
    QFETCH(bool, patch);
    TempFolder t;
    const std::string path = t.file("IN.syx", file);
    auto store = openStore(t.path("library.sqlite"));
    QVERIFY(store);
    const ImportResult r = importPaths(*store, {path});
    QVERIFY(r.ok());
    QCOMPARE(int(r.tones), tones);
    // Each tone found either makes an entry or joins one, and leaves a source record in both
    // cases. For the cartridge that is 256 tones, 128 added and 128 existing, so 128 entries with
    // 256 sources.
    QCOMPARE(int(r.added + r.existing), tones);
    // What the tone reader finds in the same bytes serves as the reference, so record contents do
    // not have to be spelt out for each row.
    const std::vector<ToneMessage> read = listToneMessages(file.data(), file.size());
    const std::vector<LibraryEntry> entries = store->entries();
    QCOMPARE(entries.size(), r.added);
    QCOMPARE(store->sourceCount(), size_t(tones));
    for (const LibraryEntry& e : entries) {
        const std::vector<LibrarySource> sources = store->sources(e.id);
        QVERIFY(!sources.empty());
        const LibrarySource& s = sources.front();
        // Slots count from 1 within a file, so slot 1 is the first message read. The first source
        // of an entry is the one that created it, which is why the entry's own tone must equal it
        // too.
        const ToneMessage& m = read.at(size_t(s.slot - 1));
        QCOMPARE(s.tone, m.tone);
        QCOMPARE(e.tone, m.tone);
        QCOMPARE(s.file, path);
        QCOMPARE(s.name, std::string(m.tone.begin(), m.tone.begin() + NameLength));
        QCOMPARE(e.hasPatch, patch);
        if (patch)
            QCOMPARE(e.patch, m.patch);
        QVERIFY(s.imported > 0);
        QCOMPARE(e.sources, std::string("IN.syx"));
    }
    QCOMPARE(store->integrityCheck(), std::string("ok"));
}

void TestLibraryStore::oneEntryPerSound() {
    TempFolder t;
    const ToneRecord a = namedTone(5, "STRINGS");
    ToneRecord renamed = namedTone(5, "MY STRING");
    renamed[30] |= 0x80; // the same sound: bytes count masked to 7 bits
    const std::string f1 = t.file("a.syx", toneImageFile(a, samplePatch(1)));
    const std::string f2 = t.file("b.syx", toneMessage(renamed) + toneMessage(namedTone(6, "PAD")));
    auto store = openStore(t.path("library.sqlite"));
    QVERIFY(store);
    // Three tones are read: the one in a.syx is new, the renamed one in b.syx joins it, and PAD is
    // new.
    ImportResult r = importPaths(*store, {f1, f2});
    QVERIFY(r.ok());
    QCOMPARE(r.tones, size_t(3));
    QCOMPARE(r.added, size_t(2));
    QCOMPARE(r.existing, size_t(1));
    // The same files again: nothing new, every tone already there.
    r = importPaths(*store, {f1, f2});
    QCOMPARE(r.added, size_t(0));
    QCOMPARE(r.existing, size_t(3));
    const std::vector<LibraryEntry> entries = store->entries();
    QCOMPARE(entries.size(), size_t(2));
    const LibraryEntry& strings = entries[0];
    // The entry keeps the record it was created with. The later copy, with its other name and the
    // high bit in byte 30, is kept unchanged in its source record instead.
    QCOMPARE(strings.tone, a); // as first stored
    QCOMPARE(strings.sources, std::string("a.syx; b.syx"));
    // Importing a file again adds source records again: two files taken in twice make 4. The
    // sources text on the entry still lists each file name once.
    QCOMPARE(store->entry(strings.id)->sourceCount, 4);
    const std::vector<LibrarySource> sources = store->sources(strings.id);
    // Index 1 is b.syx from the first import. Names in source records keep their full 10 bytes,
    // hence the space at the end.
    QCOMPARE(sources[1].name, std::string("MY STRING "));
    QCOMPARE(sources[1].tone, renamed);
    QCOMPARE(sources[1].slot, 1);
    QCOMPARE(strings.category, std::string("STRINGS"));
    QCOMPARE(entries[1].category, std::string("PAD"));
}

void TestLibraryStore::entriesAreEditedAndDeleted() {
    TempFolder t;
    const std::string lib = t.path("library.sqlite");
    const std::string f = t.file("bank.syx", bankFile(32));
    {
        // This store is closed at the end of the block, so everything checked further down has
        // been read from the file and not from anything the first store held in memory.
        auto store = openStore(lib);
        QVERIFY(importPaths(*store, {f}).ok());
        // This is a copy, and changes to it reach the library only through update. It is the fifth
        // entry; once the first two are removed below it becomes the third, which is why it is
        // looked up at index 2 after reopening.
        LibraryEntry e = store->entries().at(4);
        writeToneName(e.tone, "RENAMED");
        e.category = "LEAD";
        e.tags = "warm, 80s";
        e.rating = 9; // kept within 0..5
        e.favourite = true;
        e.notes = "Notes\nwith lines \xE2\x9C\x93";
        QVERIFY(store->update(e));
        const auto ids = std::vector<int64_t>{store->entries()[0].id, store->entries()[1].id};
        QVERIFY(store->remove(ids));
        QCOMPARE(store->sourceCount(), size_t(30)); // their sources went with them
    }
    auto store = openStore(lib); // read back from the file
    const std::vector<LibraryEntry> entries = store->entries();
    QCOMPARE(entries.size(), size_t(30));
    const LibraryEntry& e = entries.at(2);
    QCOMPARE(toneNameFromRecord(e.tone), std::string("RENAMED"));
    QCOMPARE(e.category, std::string("LEAD"));
    QCOMPARE(e.tags, std::string("warm, 80s"));
    QCOMPARE(e.rating, 5);
    QVERIFY(e.favourite);
    QCOMPARE(e.notes, std::string("Notes\nwith lines \xE2\x9C\x93"));
    // The sound is still the same entry for a later import.
    const ImportResult r = importPaths(*store, {f});
    // The two removed sounds come back as new entries. The renamed entry is among the 30 existing
    // ones, because the name is not part of what identifies a sound.
    QCOMPARE(r.added, size_t(2));
    QCOMPARE(r.existing, size_t(30));
    // A tone put back over its entry: its sound changes with it.
    ToneRecord edited = e.tone;
    // A byte outside the name, so this makes a different sound, unlike the renaming above. The
    // bank brought no patch records, so the patch found afterwards can only come from replaceTone.
    edited[40] = 0x11;
    PatchRecord patch{};
    patch[0] = 0x40;
    QVERIFY(store->replaceTone(e.id, edited, patch));
    QCOMPARE(store->entry(e.id)->tone, edited);
    QVERIFY(store->entry(e.id)->hasPatch);
    // Not over another entry's sound.
    QVERIFY(!store->replaceTone(e.id, entries.at(3).tone, patch));
}

void TestLibraryStore::exportsReadBackAsTheyWereStored() {
    TempFolder t;
    auto store = openStore(t.path("library.sqlite"));
    const std::string single =
        t.file("s.syx", toneImageFile(namedTone(2, "LEAD/2"), samplePatch(2)));
    QVERIFY(importPaths(*store, {single, t.file("b.syx", bankFile(40))}).ok());
    const std::vector<LibraryEntry> entries = store->entries();
    QCOMPARE(entries.size(), size_t(41));
    // A single tone file is the file it came from, byte for byte.
    std::vector<std::string> written;
    const std::string out = t.folder("out");
    // Files are imported in path order: the bank's 40 tones, then the single.
    const LibraryEntry& lead = entries.back();
    // The export functions return an error text that is empty on success. Passing one entry twice
    // forces a clash of file names: the second file gets a number and must not overwrite the
    // first. The name LEAD/2 also shows that letters become small and the slash is dropped.
    QCOMPARE(exportSingleFiles({lead, lead}, out, &written), std::string());
    QCOMPARE(written.size(), size_t(2));
    QCOMPARE(fileNamePart(written[0]), std::string("lead2.syx"));
    QCOMPARE(fileNamePart(written[1]), std::string("lead2 2.syx"));
    QCOMPARE(readAll(written[0]), readAll(single));
    // A bank of 32 in the collection's layout, read back tone by tone.
    const std::vector<LibraryEntry> bank(entries.begin(), entries.begin() + 32);
    const std::string path = t.path("out/bank.syx");
    QCOMPARE(exportBankFile(bank, path), std::string());
    const Bytes bytes = readAll(path);
    // 32 tones of 78 bytes each: a tone message of 67 bytes and the 11 byte message that follows
    // it.
    QCOMPARE(bytes.size(), size_t(32 * 78));
    QCOMPARE(bytes, bankFile(32));
    // One tone more than a bank holds must give an error text.
    QVERIFY(!exportBankFile(std::vector<LibraryEntry>(entries.begin(), entries.begin() + 33),
                            t.path("out/big.syx"))
                 .empty());
}

void TestLibraryStore::olderSchemaIsMigrated() {
    TempFolder t;
    const std::string lib = t.path("library.sqlite");
    // A library as the first version wrote it: no notes.
    sqlite3* db = nullptr;
    QCOMPARE(sqlite3_open(lib.c_str(), &db), SQLITE_OK);
    // This text stands for files already in use, so it has to stay as it is when the current
    // schema changes. The user_version of 1 marks the old layout. The single row can have a
    // made-up fingerprint because the test only reads and updates it and imports nothing.
    const char* v1 =
        "CREATE TABLE sound(id INTEGER PRIMARY KEY, fingerprint BLOB NOT NULL UNIQUE,"
        " tone BLOB NOT NULL, patch BLOB, category TEXT NOT NULL DEFAULT '',"
        " tags TEXT NOT NULL DEFAULT '', rating INTEGER NOT NULL DEFAULT 0,"
        " favourite INTEGER NOT NULL DEFAULT 0, sources TEXT NOT NULL DEFAULT '',"
        " added INTEGER NOT NULL);"
        "CREATE TABLE source(id INTEGER PRIMARY KEY, sound INTEGER NOT NULL REFERENCES"
        " sound(id) ON DELETE CASCADE, name BLOB NOT NULL, tone BLOB NOT NULL, patch BLOB,"
        " file BLOB NOT NULL, slot INTEGER NOT NULL, imported INTEGER NOT NULL);"
        "CREATE INDEX source_sound ON source(sound);"
        "INSERT INTO sound(fingerprint, tone, category, added) VALUES(x'01', zeroblob(59),"
        " 'BASS', 1);"
        "PRAGMA application_id = 1263419991; PRAGMA user_version = 1;";
    QCOMPARE(sqlite3_exec(db, v1, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    auto store = openStore(lib);
    QVERIFY(store);
    LibraryEntry e = store->entries().at(0);
    QCOMPARE(e.category, std::string("BASS"));
    // Storing a note and reading it back shows that the upgraded table really has the new column,
    // while the category checked before shows that the old data survived.
    e.notes = "kept";
    QVERIFY(store->update(e));
    QCOMPARE(store->entries().at(0).notes, std::string("kept"));
}

// Each kind has to match a branch in the test below, since that is where the file is made. The
// second column is a piece of the message the user would see.
void TestLibraryStore::unusableFileIsLeftAsItIs_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("says");
    QTest::newRow("random bytes") << "random"
                                  << "is not a tone library";
    QTest::newRow("truncated") << "truncated"
                               << "is damaged";
    QTest::newRow("a folder") << "folder"
                              << "is not a file";
    QTest::newRow("read-only") << "readonly"
                               << "cannot be written";
    QTest::newRow("another program's database") << "foreign"
                                                << "is not a tone library";
    QTest::newRow("newer schema") << "newer"
                                  << "newer version";
}

void TestLibraryStore::unusableFileIsLeftAsItIs() {
    QFETCH(QString, kind);
    QFETCH(QString, says);
    TempFolder t;
    std::string lib = t.path("library.sqlite");
    // Makes a proper library of 64 tones for the kinds that start from a good file and then spoil
    // it.
    auto fill = [&] {
        auto store = openStore(lib);
        QVERIFY(importPaths(*store, {t.file("b.syx", bankFile(64))}).ok());
        store.reset();
        // One file, without its write-ahead log beside it.
        sqlite3* db = nullptr;
        sqlite3_open(lib.c_str(), &db);
        // Leaving write-ahead mode moves everything into the main file and removes the log. The
        // copy taken for comparison is then complete, and a -wal file found at the end can only
        // come from the failed open.
        sqlite3_exec(db, "PRAGMA journal_mode = DELETE", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    };
    if (kind == "random") {
        // The bytes are computed from their index, so each run tests the same file.
        Bytes noise(40000);
        for (size_t i = 0; i < noise.size(); ++i)
            noise[i] = uint8_t(i * 2654435761u >> 13);
        writeAll(lib, noise);
    } else if (kind == "truncated") {
        fill();
        Bytes b = readAll(lib);
        // The start of the file survives, so it can still be recognised as a database and must be
        // reported as damaged rather than as something else. The extra 100 bytes put the cut in
        // the middle of a page.
        b.resize(b.size() / 2 + 100);
        writeAll(lib, b);
    } else if (kind == "folder") {
        lib = t.folder("library.sqlite");
    } else if (kind == "readonly") {
        fill();
        ::chmod(lib.c_str(), 0444);
    } else if (kind == "foreign") {
        sqlite3* db = nullptr;
        sqlite3_open(lib.c_str(), &db);
        // A sound SQLite database, so the refusal has to come from what the file holds and not
        // from its format.
        sqlite3_exec(db, "CREATE TABLE photos(x); INSERT INTO photos VALUES(1)", nullptr, nullptr,
                     nullptr);
        sqlite3_close(db);
    } else if (kind == "newer") {
        fill();
        sqlite3* db = nullptr;
        sqlite3_open(lib.c_str(), &db);
        sqlite3_exec(db, "PRAGMA user_version = 99", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    const Bytes before = kind == "folder" ? Bytes{} : readAll(lib);
    std::string message;
    LibraryOpenError error;
    if (kind == "readonly") {
        // Root could write it anyway: an ordinary user who may read it.
        ::chmod(t.path().c_str(), 0755);
        // The object lives until the end of this block, so only the attempt to open the library
        // runs under it; the file is read back afterwards.
        AsOrdinaryUser user;
        QVERIFY(!openStore(lib, &message, &error));
    } else {
        QVERIFY(!openStore(lib, &message, &error));
    }
    // The message has to begin with the full path, so that the user knows which file is meant, and
    // then give the reason for this kind of file.
    QVERIFY2(message.find("The tone library " + lib + " ") == 0, message.c_str());
    QVERIFY2(message.find(says.toStdString()) != std::string::npos, message.c_str());
    // A refused file must stay the same byte for byte, and no write-ahead log may appear beside
    // it.
    if (kind != "folder")
        QCOMPARE(readAll(lib), before);
    QVERIFY(!File_Exists(lib + "-wal"));
}

void TestLibraryStore::lockedFileGivesItsMessage() {
    TempFolder t;
    const std::string lib = t.path("library.sqlite");
    {
        auto store = openStore(lib);
        QVERIFY(importPaths(*store, {t.file("b.syx", bankFile(8))}).ok());
    }
    // Another program holds the file for itself.
    sqlite3* other = nullptr;
    sqlite3_open(lib.c_str(), &other);
    // In write-ahead mode BEGIN EXCLUSIVE alone would still let other connections read. The
    // exclusive locking mode is what keeps them out altogether.
    QCOMPARE(sqlite3_exec(other, "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE;", nullptr,
                          nullptr, nullptr),
             SQLITE_OK);
    std::string message;
    LibraryOpenError error;
    QElapsedTimer clock;
    clock.start();
    // A limit of 200 keeps the test short. The 5000 ms allowed further down are generous on
    // purpose, so that a slow machine does not fail it.
    auto store = LibraryStore::open(lib, 200, &error, &message);
    QVERIFY(!store);
    QCOMPARE(int(error), int(LibraryOpenError::Busy));
    QVERIFY2(message.find(lib + " is locked by another program") != std::string::npos,
             message.c_str());
    QVERIFY(clock.elapsed() < 5000);
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    // In exclusive locking mode the lock outlasts the COMMIT, so the connection has to be closed
    // before the library can be opened again.
    sqlite3_close(other);
    store = openStore(lib);
    QVERIFY(store);
    QCOMPARE(store->entryCount(), size_t(8));
}

void TestLibraryStore::namesWithAnyByte() {
    TempFolder t;
    Bytes file;
    std::vector<ToneRecord> tones;
    // 26 names of 10 bytes make 260, enough to run through all 256 values and a little over. Tone
    // 24 holds 0xF0 to 0xF9, so the bytes that start and end a message both occur inside one name.
    for (int i = 0; i < 26; ++i) {
        ToneRecord tone = sampleTone(i);
        tone[NameLength] = uint8_t(i); // a sound of its own
        for (int n = 0; n < NameLength; ++n)
            tone[n] = uint8_t((i * NameLength + n) & 0xFF); // 0x00..0xFF, 0xF0 and 0xF7 too
        tones.push_back(tone);
        file = file + toneMessage(tone);
    }
    // A name byte F0 or F7 inside a message is still read as the walk reads it.
    const std::vector<ToneMessage> read = listToneMessages(file.data(), file.size());
    // Neither this path nor the name of the imported file is valid UTF-8, so paths have to be
    // carried as plain bytes; a conversion to text on the way would change them and fail the
    // comparison below.
    auto store = openStore(t.path("library \xFF\xFE name.sqlite"));
    QVERIFY(store);
    const std::string path = t.file("\xC3\x28 bytes \x01.syx", file);
    const ImportResult r = importPaths(*store, {path});
    QVERIFY(r.ok());
    // The expected number comes from the tone reader and not from the 26 tones written, because
    // the message bytes inside a name may affect how the file is split.
    QCOMPARE(r.tones, read.size());
    const std::vector<LibraryEntry> entries = store->entries();
    QCOMPARE(entries.size(), read.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        QCOMPARE(hexOf(std::string(entries[i].tone.begin(), entries[i].tone.end())),
                 hexOf(std::string(read[i].tone.begin(), read[i].tone.end())));
        QCOMPARE(store->sources(entries[i].id).at(0).file, path);
    }
}

void TestLibraryStore::twentyThousandTonesInOneFile() {
    TempFolder t;
    Bytes file;
    file.reserve(20000 * 67);
    for (int i = 0; i < 20000; ++i) {
        ToneRecord tone = sampleTone(i);
        // The same three-byte numbering as in namedTone, without a name of its own, so that 20000
        // messages give 20000 different sounds.
        tone[NameLength] = uint8_t(i & 0x7F);
        tone[NameLength + 1] = uint8_t(i >> 7 & 0x7F);
        tone[NameLength + 2] = uint8_t(i >> 14 & 0x7F);
        file = file + toneMessage(tone);
    }
    auto store = openStore(t.path("library.sqlite"));
    const ImportResult r = importPaths(*store, {t.file("big.syx", file)});
    QVERIFY(r.ok());
    QCOMPARE(r.tones, size_t(20000));
    QCOMPARE(r.added, size_t(20000));
    QCOMPARE(store->entryCount(), size_t(20000));
    // The last entry must know its place in the file, which also shows that slots keep counting
    // far beyond the size of a bank or a cartridge.
    QCOMPARE(store->sources(store->entries().back().id).at(0).slot, 20000);
}

void TestLibraryStore::cancelOnTenThousandFilesKeepsNothing() {
    TempFolder t;
    const std::string folder = t.folder("many");
    for (int i = 0; i < 10000; ++i) {
        // The files are spread over ten subfolders of 1000 each, so the import has to walk a tree.
        // The first ten passes create the folders, one each.
        const std::string sub = folder + "/" + std::to_string(i % 10);
        if (i < 10)
            QDir().mkpath(QString::fromStdString(sub));
        writeAll(sub + "/t" + std::to_string(i) + ".syx",
                 toneImageFile(namedTone(i, "T" + std::to_string(i)), samplePatch(i)));
    }
    auto store = openStore(t.path("library.sqlite"));
    // Four entries are committed beforehand, so the check at the end can tell an import that was
    // undone from a library that was emptied.
    QVERIFY(importPaths(*store, {t.file("first.syx", bankFile(4))}).ok());
    // The worker thread gets a store of its own on the same file, while the first store stays with
    // this thread for counting afterwards.
    auto worker = openStore(t.path("library.sqlite"));
    ImportControl control;
    ImportResult r;
    std::atomic<bool> finished{false};
    // The control is shared with the import thread and read and set from here while it runs. The
    // result is an ordinary variable, so it is read only after the join.
    std::thread thread([&] {
        r = importTones(*worker, {folder}, control);
        finished = true;
    });
    // Progress is seen from outside while the import runs.
    QTRY_VERIFY_WITH_TIMEOUT(control.done.load() >= 100 || finished, 60000);
    QVERIFY(!finished);
    // The total has to be known by the time progress shows, or a progress bar would have nothing
    // to measure against.
    QCOMPARE(control.total.load(), size_t(10000));
    QElapsedTimer clock;
    clock.start();
    control.cancel = true;
    // Yielding rather than sleeping keeps the measured time close to the real one. The time
    // includes everything up to the return of importTones, so undoing the transaction counts
    // towards the 100 ms.
    while (!finished && clock.elapsed() < 5000)
        std::this_thread::yield();
    const qint64 took = clock.elapsed();
    thread.join();
    QVERIFY2(took < 100, qPrintable(QString::number(took) + " ms"));
    QVERIFY(r.cancelled);
    QCOMPARE(store->entryCount(), size_t(4));
    QCOMPARE(store->sourceCount(), size_t(4));
}

void TestLibraryStore::killedImportIsAllOrNothing() {
    TempFolder t;
    const std::string lib = t.path("library.sqlite");
    writeCollection(t, 400, 4, false);
    {
        auto store = openStore(lib);
        QVERIFY(importPaths(*store, {t.file("first.syx", bankFile(4))}).ok());
    }
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Makes the child pause after each file, which leaves time to kill it between file 200 and the
    // end of the collection.
    env.insert("KNOBWERK_SLOW_IMPORT", "1");
    child.setProcessEnvironment(env);
    child.start(KW_IMPORT_CHILD, {QString::fromStdString(lib), QString::fromStdString(t.path())});
    QVERIFY(child.waitForStarted());
    // Half-way through its transaction.
    QByteArray out;
    // The child flushes its output after each line; otherwise the text would sit in its buffer and
    // arrive too late to act on. The loop also ends when the child stops by itself, and the check
    // after it then fails.
    while (!out.contains("file 200\n") && child.state() == QProcess::Running) {
        child.waitForReadyRead(5000);
        out += child.readAllStandardOutput();
    }
    QVERIFY(out.contains("file 200\n"));
    child.kill(); // SIGKILL
    QVERIFY(child.waitForFinished());
    // A normal exit here would mean that the import had finished before the kill, and the checks
    // below would prove nothing.
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    auto store = openStore(lib);
    QVERIFY(store);
    QCOMPARE(store->integrityCheck(), std::string("ok"));
    const size_t entries = store->entryCount();
    // Nothing of the killed import: its transaction never ended.
    QCOMPARE(entries, size_t(4));
    // The library takes the same import afterwards, whole.
    const ImportResult r = importPaths(*store, {t.path()});
    QVERIFY(r.ok());
    // 4 + 400 + 128 = 532 entries. The 4 from first.syx were stored at the start and count once,
    // however often that file is imported.
    QCOMPARE(store->entryCount(), size_t(4 + 400 + 4 * 32));
}

void TestLibraryStore::twoProgramsImportAtOnce() {
    TempFolder a, b;
    writeCollection(a, 300, 3, false);
    // The second collection shares the first's singles and has banks of its own.
    writeCollection(b, 300, 0, true);
    TempFolder t;
    const std::string lib = t.path("library.sqlite");
    QProcess one, two;
    one.start(KW_IMPORT_CHILD, {QString::fromStdString(lib), QString::fromStdString(a.path())});
    two.start(KW_IMPORT_CHILD, {QString::fromStdString(lib), QString::fromStdString(b.path())});
    QVERIFY(one.waitForFinished(60000));
    QVERIFY(two.waitForFinished(60000));
    const QByteArray outOne = one.readAllStandardOutput();
    const QByteArray outTwo = two.readAllStandardOutput();
    // The child returns 0 only after a complete import. If the library was locked, at opening or
    // during the import, it prints "busy" as its last line and returns 1.
    const bool oneDone = one.exitCode() == 0, twoDone = two.exitCode() == 0;
    // Each finished, or said the library was busy.
    QVERIFY2(oneDone || outOne.endsWith("busy\n"), outOne.right(200).constData());
    QVERIFY2(twoDone || outTwo.endsWith("busy\n"), outTwo.right(200).constData());
    auto store = openStore(lib);
    QVERIFY(store);
    QCOMPARE(store->integrityCheck(), std::string("ok"));
    // With both finished there are 300 + 96 + 256 = 652 sounds, the shared singles counted once.
    // If only the first finished there are 396, and if neither did the library must be empty.
    const size_t expectedSounds =
        (oneDone || twoDone ? 300 : 0) + (oneDone ? 3 * 32 : 0) + (twoDone ? 256 : 0);
    // Sources are counted per tone imported, so the shared singles count twice when both finish:
    // 396 + 556 = 952.
    const size_t expectedSources = (oneDone ? 300 + 3 * 32 : 0) + (twoDone ? 300 + 256 : 0);
    QCOMPARE(store->entryCount(), expectedSounds);
    QCOMPARE(store->sourceCount(), expectedSources);
}

// The names are worded as players write them, with abbreviations, small letters and numbers. An
// empty category means that nothing in the name gives a hint and none may be suggested.
void TestLibraryStore::categoriesFromNames_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("category");
    QTest::newRow("bass") << "FAT BASS"
                          << "BASS";
    QTest::newRow("lower case") << "soft pad"
                                << "PAD";
    QTest::newRow("strings") << "STRINGS 2"
                             << "STRINGS";
    QTest::newRow("brass") << "BRASS SECT"
                           << "BRASS";
    QTest::newRow("piano") << "E.PIANO"
                           << "PIANO/KEYS";
    QTest::newRow("organ") << "ORGAN 1"
                           << "ORGAN";
    // Both words name a category, so this row fixes which of them wins.
    QTest::newRow("sync before lead") << "SYNC LEAD"
                                      << "SYNC";
    QTest::newRow("lead") << "SOLO LINE"
                          << "LEAD";
    QTest::newRow("fx") << "NOISE SWP"
                        << "FX";
    QTest::newRow("percussion") << "BELLS"
                                << "PERCUSSION";
    QTest::newRow("none") << "MYSTERY"
                          << "";
}

void TestLibraryStore::categoriesFromNames() {
    QFETCH(QString, name);
    QFETCH(QString, category);
    QCOMPARE(QString::fromStdString(suggestCategory(name.toStdString())), category);
}

// Runs the tests with a core application and no window system, so they need no display. The moc
// include after it is required because the class with Q_OBJECT is declared in this source file and
// not in a header.
QTEST_GUILESS_MAIN(TestLibraryStore)
#include "test_library_store.moc"
