// The tone library on the real main window and a real SQLite file in the
// test's folder: nothing opened at start-up, Library > Import Files...
// through the window's import thread, the window driven by keys and clicks
// (search, filters, sorting, auditioning as the bank window does, Enter,
// Escape, editing, export, delete, compare), a drop of 10,000 files
// cancelled, Library > Add Tone, and a library file that cannot be used.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QThreadPool>
#include <QTreeWidget>
#include <QUrl>

#include "app/application.h"
#include "app/main_window.h"
#include "core/explore.h"
#include "core/file_io.h"
#include "core/tone.h"
#include "core/tone_file.h"
#include "explore/explore_window.h"
#include "library/library_import.h"
#include "library/library_window.h"
#include "tests/app/app_fixture.h"

using namespace kw;
using namespace kw::test;

namespace {

// Tones of their own with names that say what they are.
ToneRecord libraryTone(int seed, const std::string& name) {
    ToneRecord t = sampleTone(seed);
    t[NameLength] = uint8_t(seed & 0x7F); // a sound of its own
    writeToneName(t, name);
    return t;
}

const char* const Names[] = {"FAT BASS",  "SOFT PAD", "BRASS 1", "ORGAN 2",
                             "SYNC LEAD", "BELLS",    "STRINGS", "MYSTERY"};

// Records the name each whole change of the tone was given.
struct ChangeNames : ToneObserver {
    explicit ChangeNames(ToneModel& m) : model(m) { model.addObserver(this); }
    ~ChangeNames() override { model.removeObserver(this); }
    void toneReplaced() override { names.push_back(model.changeName()); }
    ToneModel& model;
    std::vector<std::string> names;
};

struct LibraryFixture : Fixture {
    LibraryFixture() {
        [&] {
            QVERIFY(app->startUp());
        }();
        earlierPath = folder.file("earlier.syx", toneImageFile(sampleTone(90), samplePatch(90)));
        Load_SYX(p(), earlierPath, LoadMode::Open);
        p().settings.Autoplay = 0;
        midi.clear();
    }
    // Eight single tone files with patches in a folder, imported through
    // Library > Import Folder... and the window's thread.
    LibraryWindow* importEight() {
        const std::string in = folder.folder("in");
        for (int i = 0; i < 8; ++i)
            writeAll(in + "/" + std::to_string(i) + ".syx",
                     toneImageFile(libraryTone(i, Names[i]), samplePatch(i)));
        importChoice = {in};
        action("Menu_Library_ImportFolder")->trigger();
        LibraryWindow* w = app->libraryWindow();
        if (w && !QTest::qWaitFor([w] { return !w->importJob(); }, 20000))
            return nullptr;
        return w;
    }
    QString status(LibraryWindow* w) { return w->control<QLabel>(LibraryAction::Status)->text(); }
    QStringList shownNames(LibraryWindow* w) {
        QStringList names;
        QAbstractItemModel* m = w->list()->model();
        for (int r = 0; r < m->rowCount(); ++r)
            names << m->index(r, 0).data().toString();
        return names;
    }
    void clickRow(LibraryWindow* w, int row, Qt::KeyboardModifiers mods = {}) {
        QTableView* list = w->list();
        const QRect r = list->visualRect(list->model()->index(row, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, mods, r.center());
    }
    void click(LibraryWindow* w, LibraryAction a) {
        QTest::mouseClick(w->control(a), Qt::LeftButton);
    }
    std::string earlierPath;
};

// A library larger than the window reads at once: `count` entries stored
// straight into the file, the names repeating now and then.
void fillLibrary(const std::string& path, int count) {
    auto store = LibraryStore::open(path, 1000, nullptr, nullptr);
    QVERIFY(store && store->begin());
    for (int i = 0; i < count; ++i) {
        LibrarySource src;
        src.tone = libraryTone(i, "T" + std::to_string((i * 7919) % (count - count / 10)));
        src.tone[NameLength + 1] = uint8_t(i >> 7 & 0x7F); // a sound of its own
        src.file = "/in/" + std::to_string(i % 50) + ".syx";
        QCOMPARE(store->store(src, i % 3 ? "PAD" : "BASS"), LibraryStore::Stored::New);
    }
    QVERIFY(store->commit());
}

// The names a view of the whole library shows for a search.
QStringList namesFor(const std::string& path, const std::string& search) {
    auto store = LibraryStore::open(path, 1000, nullptr, nullptr);
    LibraryView view;
    view.setEntries(store->entries());
    LibraryFilter f;
    f.search = search;
    view.setFilter(f);
    QStringList names;
    for (size_t r = 0; r < view.rows().size(); ++r)
        names << QString::fromStdString(toneNameFromRecord(view.atRow(r).tone));
    return names;
}

// The thread the window reads the whole list on, done with what it was
// given (its answer waits for the window's events).
void waitForTheReader() {
    auto* reader = qApp->findChild<QThreadPool*>("Library_Reader");
    QVERIFY(reader);
    QVERIFY(reader->waitForDone(20000));
}

bool dropOn(QWidget* w, const std::vector<std::string>& paths) {
    QMimeData data;
    QList<QUrl> urls;
    for (const std::string& p : paths)
        urls << QUrl::fromEncoded("file://" + QByteArray::fromStdString(p).toPercentEncoding("/"));
    data.setUrls(urls);
    const QPoint at = w->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &dropped);
    return true;
}

} // namespace

class LibraryWindowTest : public QObject {
    Q_OBJECT
private slots:
    void startUpOpensNoLibrary() {
        LibraryFixture f;
        QVERIFY(!File_Exists(f.libraryPath()));
        // The menu as the issue of the program has it, with a shortcut of its own.
        QMenu* menu = f.app->window().menu("Menu_Library");
        QVERIFY(menu);
        QStringList items;
        for (QAction* a : menu->actions())
            if (!a->isSeparator())
                items << a->text();
        QCOMPARE(items, (QStringList{"Import &Files...", "Import &Folder...", "&Library...",
                                     "&Add Tone", "&Capture...", "&Write to Instrument..."}));
        QCOMPARE(f.action("Menu_Library_Open")->shortcut(), QKeySequence("Ctrl+L"));
        f.action("Menu_Library_Open")->trigger();
        QVERIFY(f.app->libraryWindow());
        QVERIFY(File_Exists(f.libraryPath()));
        QCOMPARE(f.p().windows.OpenDialogName, ModalDialog::Library);
        QVERIFY(!f.app->window().menu("Menu_Library")->menuAction()->isEnabled());
        QTest::keyClick(f.app->libraryWindow()->list(), Qt::Key_Escape);
        QTRY_VERIFY(!f.app->libraryWindow());
        QCOMPARE(f.p().windows.OpenDialogName, ModalDialog::None);
    }

    // The window is wider than the editor: opened in a main window of the
    // editor's size, the main window grows until the whole window shows.
    void wholeWindowShowsInTheMainWindow() {
        LibraryFixture f;
        QMainWindow& main = f.app->window();
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        QMdiArea* area = f.app->window().mdiArea();
        const QSize before = area->viewport()->size();
        f.action("Menu_Library_Open")->trigger();
        LibraryWindow* w = f.app->libraryWindow();
        QVERIFY(w);
        auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
        QVERIFY(sub);
        QVERIFY(sub->width() > before.width());
        QTRY_VERIFY(QRect(QPoint(0, 0), area->viewport()->size()).contains(sub->geometry()));
        QTest::keyClick(w->list(), Qt::Key_Escape);
        QTRY_VERIFY(!f.app->libraryWindow());
    }

    void importReportsAndListsOneEntryPerSound() {
        LibraryFixture f;
        LibraryWindow* w = f.importEight();
        QVERIFY(w);
        QCOMPARE(f.status(w),
                 QString("Read 8 tones from 8 files: 8 new, 0 already in the library."));
        QCOMPARE(w->list()->model()->rowCount(), 8);
        // Sorted by name; categories suggested from the names.
        QCOMPARE(f.shownNames(w), (QStringList{"BELLS", "BRASS 1", "FAT BASS", "MYSTERY", "ORGAN 2",
                                               "SOFT PAD", "STRINGS", "SYNC LEAD"}));
        QCOMPARE(w->list()->model()->index(2, 1).data().toString(), QString("BASS"));
        QCOMPARE(w->list()->model()->index(2, 4).data().toString(), QString("0.syx"));
        // A drop of the same files and a bank: only the bank's tones are new.
        const std::string bank = f.folder.file("bank.syx", bankFile(32));
        QVERIFY(dropOn(w, {f.folder.path("in"), bank}));
        QTRY_VERIFY(!w->importJob());
        QCOMPARE(f.status(w),
                 QString("Read 40 tones from 9 files: 32 new, 8 already in the library."));
        QCOMPARE(w->list()->model()->rowCount(), 40);
        QVERIFY(f.sent().empty()); // nothing listened to yet
    }

    void searchFiltersAndSortsByKeysAndClicks() {
        LibraryFixture f;
        LibraryWindow* w = f.importEight();
        QVERIFY(w);
        auto* search = w->control<QLineEdit>(LibraryAction::Search);
        // Alt+S reaches the search box; each key narrows the list.
        QTest::keyClick(w, Qt::Key_S, Qt::AltModifier);
        QCOMPARE(QApplication::focusWidget(), search);
        QTest::keyClicks(search, "b");
        QCOMPARE(f.shownNames(w), (QStringList{"BELLS", "BRASS 1", "FAT BASS"}));
        QTest::keyClicks(search, "R");
        QCOMPARE(f.shownNames(w), (QStringList{"BRASS 1"}));
        // The source's file name is searched too.
        search->clear();
        QTest::keyClicks(search, "4.SYX");
        QCOMPARE(f.shownNames(w), QStringList{"SYNC LEAD"});
        QTest::keyClick(search, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(search, Qt::Key_Backspace);
        QCOMPARE(w->list()->model()->rowCount(), 8);
        // Category filter chosen with the keyboard.
        auto* category = w->control<QComboBox>(LibraryAction::FilterCategory);
        category->setFocus();
        QTest::keyClick(category, Qt::Key_Down); // BASS
        QCOMPARE(category->currentText(), QString("BASS"));
        QCOMPARE(f.shownNames(w), QStringList{"FAT BASS"});
        QTest::keyClick(category, Qt::Key_Up);
        QCOMPARE(w->list()->model()->rowCount(), 8);
        // A click on the Name header sorts the other way.
        QHeaderView* header = w->list()->horizontalHeader();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(0) + 10, header->height() / 2));
        QCOMPARE(f.shownNames(w).front(), QString("SYNC LEAD"));
        // Rating and favourite filters after an edit.
        f.clickRow(w, 0); // SYNC LEAD
        auto* rating = w->control<QSpinBox>(LibraryAction::EditRating);
        rating->setValue(4);
        QTest::mouseClick(w->control(LibraryAction::EditFavourite), Qt::LeftButton);
        w->control<QLineEdit>(LibraryAction::EditTags)->setText("mono, screaming");
        f.click(w, LibraryAction::Apply);
        QTest::mouseClick(w->control(LibraryAction::FilterFavourites), Qt::LeftButton);
        QCOMPARE(f.shownNames(w), QStringList{"SYNC LEAD"});
        QTest::mouseClick(w->control(LibraryAction::FilterFavourites), Qt::LeftButton);
        w->control<QSpinBox>(LibraryAction::FilterRating)->setValue(5);
        QCOMPARE(w->list()->model()->rowCount(), 0);
        w->control<QSpinBox>(LibraryAction::FilterRating)->setValue(0);
        auto* tag = w->control<QComboBox>(LibraryAction::FilterTag);
        QCOMPARE(tag->findText("screaming"), 2);
        tag->setCurrentIndex(2);
        QCOMPARE(f.shownNames(w), QStringList{"SYNC LEAD"});
        // A sort by rating, highest first.
        w->list()->sortByColumn(int(LibraryColumn::Rating), Qt::DescendingOrder);
        tag->setCurrentIndex(0);
        QCOMPARE(f.shownNames(w).front(), QString("SYNC LEAD"));
    }

    void movingTheSelectionAuditionsAndEnterTakesIt() {
        LibraryFixture f;
        LibraryWindow* w = f.importEight();
        QVERIFY(w);
        ChangeNames names(f.p().tone);
        w->list()->setFocus();
        // First row BELLS selected, nothing sent; Down auditions BRASS 1
        // with its own patch.
        QTest::keyClick(w->list(), Qt::Key_Down);
        QCOMPARE(f.sent(), (std::vector<std::string>{
                               "B0 7B 00",
                               hexDump(toneImageFile(libraryTone(2, "BRASS 1"), samplePatch(2)))}));
        QVERIFY(f.p().tone.ToneData() == libraryTone(2, "BRASS 1"));
        QCOMPARE(f.p().toneFile.ToneFileName, f.earlierPath);
        QVERIFY(f.p().tone.ToneSaved());
        // Escape: the earlier tone back, sent again.
        QTest::keyClick(w->list(), Qt::Key_Escape);
        QTRY_VERIFY(!f.app->libraryWindow());
        QVERIFY(f.p().tone.ToneData() == sampleTone(90));
        QCOMPARE(f.p().toneFile.ToneFileName, f.earlierPath);
        QVERIFY(f.p().tone.ToneSaved());
        QCOMPARE(f.sent().back(), hexDump(toneImageFile(sampleTone(90), samplePatch(90))));
        // Enter takes the tone: no file name, unsaved, Save asks for a name.
        f.action("Menu_Library_Open")->trigger();
        w = f.app->libraryWindow();
        QVERIFY(w);
        QTest::keyClick(w->list(), Qt::Key_Down);
        QTest::keyClick(w->list(), Qt::Key_Down); // FAT BASS, after the wire is free
        QTRY_VERIFY(f.p().tone.ToneData() == libraryTone(0, "FAT BASS"));
        QTest::keyClick(w->list(), Qt::Key_Return);
        QTRY_VERIFY(!f.app->libraryWindow());
        QVERIFY(f.p().tone.ToneData() == libraryTone(0, "FAT BASS"));
        QCOMPARE(f.p().toneFile.ToneFileName, std::string());
        QVERIFY(!f.p().tone.ToneSaved());
        f.app->refreshShell();
        QCOMPARE(f.app->window().windowTitle(), QString("Knobwerk[*]"));
        QVERIFY(f.app->window().isWindowModified());
        QVERIFY(std::find(names.names.begin(), names.names.end(), "Taken from library: FAT BASS") !=
                names.names.end());
        f.action("Menu_File_SYX_Save")->trigger();
        QCOMPARE(f.dialog.shown.back(), FileDialogMode::SaveAs_SYX);
    }

    // Use as tone B: the library closes with the tone from before back in
    // the editor, and Merge and Morph opens at the morph with the entry as
    // tone B.
    void anEntryBecomesToneBOfTheMorph() {
        LibraryFixture f;
        LibraryWindow* w = f.importEight();
        QVERIFY(w);
        w->list()->setFocus();
        QTest::keyClick(w->list(), Qt::Key_Down); // BRASS 1, auditioned
        QVERIFY(f.p().tone.ToneData() == libraryTone(2, "BRASS 1"));
        QCOMPARE(w->control(LibraryAction::ToneB)->accessibleName(), QString("Use as tone B"));
        QTest::keyClick(w, Qt::Key_U, Qt::AltModifier);
        QTRY_VERIFY(!f.app->libraryWindow());
        QVERIFY(f.p().tone.ToneData() == sampleTone(90));
        QVERIFY(f.p().tone.ToneSaved());
        ExploreWindow* x = f.app->exploreWindow();
        QVERIFY(x);
        QVERIFY(x->toneB() == libraryTone(2, "BRASS 1"));
        QVERIFY(x->toneA() == sampleTone(90));
        QCOMPARE(x->toneList()->itemText(0), QString("Library BRASS 1"));
        QVERIFY(x->morph()->hasFocus());
        QTest::keyClick(x->morph(), Qt::Key_End);
        QVERIFY(sameSound(f.p().tone.ToneData(), libraryTone(2, "BRASS 1")));
    }

    void editedEntryIsStored() {
        LibraryFixture f;
        LibraryWindow* w = f.importEight();
        QVERIFY(w);
        f.clickRow(w, 3); // MYSTERY
        auto* name = w->control<QLineEdit>(LibraryAction::EditName);
        QCOMPARE(name->text(), QString("MYSTERY   "));
        QTest::keyClick(w, Qt::Key_N, Qt::AltModifier);
        QCOMPARE(QApplication::focusWidget(), name);
        name->selectAll();
        QTest::keyClicks(name, "WARM KEYS and more");
        QCOMPARE(name->text(), QString("WARM KEYS "));
        auto* category = w->control<QComboBox>(LibraryAction::EditCategory);
        category->setCurrentText("PIANO/KEYS");
        QTest::keyClicks(w->control<QPlainTextEdit>(LibraryAction::EditNotes), "Soft attack");
        QTest::keyClick(w, Qt::Key_P, Qt::AltModifier); // Apply, clicked as it shows
        QTRY_VERIFY(f.shownNames(w).contains("WARM KEYS"));
        auto store = LibraryStore::open(f.libraryPath(), 1000, nullptr, nullptr);
        QVERIFY(store);
        bool found = false;
        for (const LibraryEntry& e : store->entries()) {
            if (toneNameFromRecord(e.tone) == "WARM KEYS") {
                found = true;
                QCOMPARE(e.category, std::string("PIANO/KEYS"));
                QCOMPARE(e.notes, std::string("Soft attack"));
            }
        }
        QVERIFY(found);
        QVERIFY(f.shownNames(w).contains("WARM KEYS"));
    }

    void exportDeleteAndCompare() {
        LibraryFixture f;
        LibraryWindow* w = f.importEight();
        QVERIFY(w);
        // Two entries: a click and a Ctrl+click.
        f.clickRow(w, 1);                      // BRASS 1
        f.clickRow(w, 2, Qt::ControlModifier); // FAT BASS
        QCOMPARE(w->selectedEntries().size(), size_t(2));
        f.click(w, LibraryAction::Compare);
        auto* differences = w->control<QTreeWidget>(LibraryAction::Differences);
        QVERIFY(differences->topLevelItemCount() > 1);
        QCOMPARE(differences->topLevelItem(0)->text(0), QString("Name"));
        QCOMPARE(differences->topLevelItem(0)->text(1), QString("BRASS 1"));
        QCOMPARE(differences->topLevelItem(0)->text(2), QString("FAT BASS"));
        // Every parameter as the panel shows it: the first differing one.
        const std::vector<ToneDifference> d =
            compareEntries(w->selectedEntries()[0], w->selectedEntries()[1]);
        QCOMPARE(differences->topLevelItem(1)->text(0), QString::fromStdString(d[1].parameter));
        QCOMPARE(differences->topLevelItem(1)->text(1), QString::fromStdString(d[1].first));
        // Export as single files and as a bank.
        f.exportChoice = f.folder.folder("out");
        f.click(w, LibraryAction::ExportFiles);
        QCOMPARE(readAll(f.folder.path("out/brass 1.syx")),
                 toneImageFile(libraryTone(2, "BRASS 1"), samplePatch(2)));
        QCOMPARE(readAll(f.folder.path("out/fat bass.syx")),
                 toneImageFile(libraryTone(0, "FAT BASS"), samplePatch(0)));
        f.exportChoice = f.folder.path("out/two.syx");
        f.click(w, LibraryAction::ExportBank);
        const Bytes bank = readAll(f.exportChoice);
        QCOMPARE(bank.size(), size_t(2 * 78));
        QCOMPARE(listToneMessages(bank.data(), bank.size()).at(1).tone, libraryTone(0, "FAT BASS"));
        // Delete, asked first: No keeps them, Yes deletes them.
        f.prompter.expect("Delete 2 entries from the library?", Answer::No);
        QTest::keyClick(w, Qt::Key_D, Qt::AltModifier); // clicked as it shows
        QTRY_COMPARE(f.prompter.boxes.size(), size_t(1));
        QCOMPARE(w->list()->model()->rowCount(), 8);
        f.prompter.expect("Delete 2 entries from the library?", Answer::Yes);
        f.click(w, LibraryAction::Delete);
        QCOMPARE(w->list()->model()->rowCount(), 6);
        QVERIFY(!f.shownNames(w).contains("BRASS 1"));
        auto store = LibraryStore::open(f.libraryPath(), 1000, nullptr, nullptr);
        QCOMPARE(store->entryCount(), size_t(6));
    }

    void cancelOfTenThousandFilesIsQuickAndKeepsNothing() {
        LibraryFixture f;
        LibraryWindow* w = f.importEight();
        QVERIFY(w);
        const std::string many = f.folder.folder("many");
        for (int i = 0; i < 10000; ++i)
            writeAll(many + "/" + std::to_string(i) + ".syx",
                     toneImageFile(libraryTone(1000 + i, "T" + std::to_string(i)), samplePatch(i)));
        QVERIFY(dropOn(w, {many}));
        auto* progress = w->control<QProgressBar>(LibraryAction::Progress);
        // Progress shown while the window stays responsive.
        QTRY_VERIFY_WITH_TIMEOUT(progress->value() >= 200 || !w->importJob(), 60000);
        QVERIFY(w->importJob());
        QCOMPARE(progress->maximum(), 10000);
        QElapsedTimer clock;
        clock.start();
        f.click(w, LibraryAction::CancelImport);
        // Looked at every few milliseconds (QTRY_ waits in steps of 50 ms,
        // which would be half of the time allowed).
        QVERIFY(QTest::qWaitFor([w] { return !w->importJob(); }, 5000));
        QVERIFY2(clock.elapsed() < 100, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(f.status(w), QString("Import cancelled: the library is as it was."));
        QCOMPARE(w->list()->model()->rowCount(), 8);
        auto store = LibraryStore::open(f.libraryPath(), 1000, nullptr, nullptr);
        QCOMPARE(store->entryCount(), size_t(8));
    }

    void addToneStoresTheEditorsTone() {
        LibraryFixture f;
        f.prompter.expect("Added BRASS SECT to the library.", Answer::Ok);
        f.p().tone.setName("BRASS SECT");
        f.action("Menu_Library_AddTone")->trigger();
        f.prompter.expect("The library has this sound already, as BRASS SECT.", Answer::Ok);
        f.action("Menu_Library_AddTone")->trigger();
        // Taken from the library and edited: replace its entry, or add it.
        f.action("Menu_Library_Open")->trigger();
        LibraryWindow* w = f.app->libraryWindow();
        QVERIFY(w);
        QTest::keyClick(w->list(), Qt::Key_Return);
        QTRY_VERIFY(!f.app->libraryWindow());
        f.p().tone.setParameter(20, 5);
        f.prompter.expect(
            "Replace the library entry BRASS SECT with the edited tone? No adds it as a new entry.",
            Answer::Yes);
        f.prompter.expect("Replaced the library entry with BRASS SECT.", Answer::Ok);
        f.action("Menu_Library_AddTone")->trigger();
        auto store = LibraryStore::open(f.libraryPath(), 1000, nullptr, nullptr);
        QCOMPARE(store->entryCount(), size_t(1));
        QCOMPARE(store->entries()[0].tone[20], uint8_t(5));
        f.p().tone.setParameter(21, 6);
        f.prompter.expect(
            "Replace the library entry BRASS SECT with the edited tone? No adds it as a new entry.",
            Answer::No);
        f.prompter.expect("Added BRASS SECT to the library.", Answer::Ok);
        f.action("Menu_Library_AddTone")->trigger();
        QCOMPARE(store->entryCount(), size_t(2));
    }

    void unusableLibraryLeavesTheProgramWorking() {
        LibraryFixture f;
        Bytes noise(5000);
        for (size_t i = 0; i < noise.size(); ++i)
            noise[i] = uint8_t(i * 2654435761u >> 11);
        writeAll(f.libraryPath(), noise);
        f.prompter.expect("The tone library " + f.libraryPath() +
                              " is not a tone library. The program goes on without the "
                              "library; the file is left as it is.",
                          Answer::Ok);
        f.action("Menu_Library_Open")->trigger();
        QVERIFY(!f.app->libraryWindow());
        QCOMPARE(readAll(f.libraryPath()), noise);
        QCOMPARE(f.p().windows.OpenDialogName, ModalDialog::None);
        // The rest of the program goes on: a tone is still sent.
        f.action("Menu_Tone_Send")->trigger();
        QCOMPARE(f.sent().back(), hexDump(toneImageFile(sampleTone(90), samplePatch(90))));
        // Each use tries the file again.
        f.prompter.expect(Answer::Ok);
        f.action("Menu_Library_AddTone")->trigger();
    }

    // A large library: the first entries by name at once, the whole list
    // once a thread has read it, the selection and what was typed kept, and
    // nothing sent by the change.
    void largeLibraryOpensAtOnceAndFillsAfter() {
        LibraryFixture f;
        const int count = int(LibraryWindow::FirstRows) + 1500;
        fillLibrary(f.libraryPath(), count);
        const QStringList all = namesFor(f.libraryPath(), "");
        f.action("Menu_Library_Open")->trigger();
        LibraryWindow* w = f.app->libraryWindow();
        QVERIFY(w);
        QVERIFY(w->loading());
        QCOMPARE(f.shownNames(w), all.mid(0, int(LibraryWindow::FirstRows)));
        QCOMPARE(w->list()->currentIndex().row(), 0);
        // An entry chosen and listened to before the whole list is there.
        f.clickRow(w, 3);
        const int64_t chosen = w->selectedEntries().at(0).id;
        const size_t sent = f.sent().size();
        QVERIFY(sent > 0);
        QTRY_VERIFY_WITH_TIMEOUT(!w->loading(), 20000);
        QCOMPARE(f.shownNames(w), all);
        QCOMPARE(w->list()->currentIndex().row(), 3);
        QCOMPARE(w->selectedEntries().size(), size_t(1));
        QCOMPARE(w->selectedEntries().at(0).id, chosen);
        QCOMPARE(f.sent().size(), sent);
        // The tag and category filters list what the whole library has.
        QCOMPARE(w->control<QComboBox>(LibraryAction::FilterCategory)->findText("PAD") > 0, true);
        QTest::keyClick(w->list(), Qt::Key_Escape);
        QTRY_VERIFY(!f.app->libraryWindow());

        // Typed while the list is read: the search is over the whole list
        // once it is there.
        f.action("Menu_Library_Open")->trigger();
        w = f.app->libraryWindow();
        QVERIFY(w && w->loading());
        QTest::keyClicks(w->control<QLineEdit>(LibraryAction::Search), "t1");
        QTRY_VERIFY_WITH_TIMEOUT(!w->loading(), 20000);
        QCOMPARE(f.shownNames(w), namesFor(f.libraryPath(), "t1"));
        QVERIFY(f.shownNames(w).size() > int(LibraryWindow::FirstRows) / 2);
        QTest::keyClick(w->list(), Qt::Key_Escape);
        QTRY_VERIFY(!f.app->libraryWindow());
    }

    // An entry edited after the thread read the list: the list it read is
    // out of date and is read again, so the edit shows.
    void editWhileTheListIsReadShows() {
        LibraryFixture f;
        fillLibrary(f.libraryPath(), int(LibraryWindow::FirstRows) + 100);
        f.action("Menu_Library_Open")->trigger();
        LibraryWindow* w = f.app->libraryWindow();
        QVERIFY(w && w->loading());
        waitForTheReader();
        w->control<QLineEdit>(LibraryAction::EditName)->setText("ZZ EDITED");
        w->applyEdits();
        QTRY_VERIFY_WITH_TIMEOUT(!w->loading(), 20000);
        QCOMPARE(f.shownNames(w).back(), QString("ZZ EDITED"));
        QCOMPARE(f.shownNames(w).size(), int(LibraryWindow::FirstRows) + 100);
        // Deleted the same way.
        f.action("Menu_Library_Open")->trigger(); // refused: the window is open
        f.clickRow(w, 0);
        const QString gone = f.shownNames(w).front();
        w->list()->setFocus();
        QTest::keyClick(w->list(), Qt::Key_Escape);
        QTRY_VERIFY(!f.app->libraryWindow());
        f.action("Menu_Library_Open")->trigger();
        w = f.app->libraryWindow();
        QVERIFY(w && w->loading());
        waitForTheReader();
        f.prompter.expect(Answer::Yes);
        w->deleteSelected();
        QTRY_VERIFY_WITH_TIMEOUT(!w->loading(), 20000);
        QCOMPARE(f.shownNames(w).size(), int(LibraryWindow::FirstRows) + 99);
        QVERIFY(!f.shownNames(w).contains(gone));
    }

    // Closed while its thread reads: nothing waits, nothing is left
    // behind, and the thread's answer reaches no window (run under the
    // address sanitizer too).
    void closedWhileTheListIsRead() {
        LibraryFixture f;
        fillLibrary(f.libraryPath(), int(LibraryWindow::FirstRows) + 3000);
        for (int i = 0; i < 6; ++i) {
            f.action("Menu_Library_Open")->trigger();
            LibraryWindow* w = f.app->libraryWindow();
            QVERIFY(w && w->loading());
            QElapsedTimer clock;
            clock.start();
            if (i % 2)
                waitForTheReader(); // its answer waiting among the events
            QTest::keyClick(w->list(), Qt::Key_Escape);
            QTRY_VERIFY(!f.app->libraryWindow());
            QCOMPARE(f.p().windows.OpenDialogName, ModalDialog::None);
        }
        waitForTheReader();
        QTest::qWait(50); // any answer of the threads' delivered to no one
        QVERIFY(f.p().tone.ToneData() == sampleTone(90));
    }

    void everyControlHasAnAccessibleName() {
        LibraryFixture f;
        f.action("Menu_Library_Open")->trigger();
        LibraryWindow* w = f.app->libraryWindow();
        QVERIFY(w);
        for (const LibraryControl& c : libraryControls) {
            if (c.kind == LibraryControlKind::Label)
                continue;
            QWidget* control = w->control(c.action);
            QVERIFY2(control && !control->accessibleName().isEmpty(), c.name.data());
            QCOMPARE(control->objectName(), QString::fromLatin1(c.name.data(), c.name.size()));
        }
        QCOMPARE(w->control(LibraryAction::EditName)->accessibleName(), QString("Name"));
        QCOMPARE(w->control(LibraryAction::Take)->accessibleName(), QString("Take"));
    }
};

QTEST_MAIN(LibraryWindowTest)
#include "test_library_window.moc"
