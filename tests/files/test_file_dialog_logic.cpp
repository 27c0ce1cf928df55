// The file dialog's logic without a window, on real files in a temporary
// folder: what a typed name means in each mode, the folder list's entries,
// the up, new-folder and delete buttons, the drives, the mode rules, and the
// folder it opens on and remembers. Names are bytes, also where they are not
// UTF-8.
#include <QTest>
#include <algorithm>
#include <fnmatch.h>
#include <sys/stat.h>

#include "core/file_dialog_logic.h"
#include "core/file_io.h"
#include "core/program.h"
#include "core/sequence.h"
#include "tests/files/suites.h"
#include "tests/support/file_fixtures.h"
#include "tests/support/test_program.h"

using namespace kw;
using namespace kw::test;

namespace {

// A view that lists names in byte order (patterns in any letter case, as
// the window's) and records what it is told to show.
struct RecordingView : FileDialogView {
    // Compares each name as raw bytes without regard to letter case, so the dialog's "*.SEQ" finds
    // demo.seq. The three match-all patterns skip fnmatch, since "*.*" taken literally there would
    // drop names without a dot.
    std::vector<std::string> listNames(const std::string& folder, bool files,
                                       const std::string& pattern) const override {
        std::vector<std::string> names;
        for (std::string& n : folderEntries(folder, files))
            if (pattern.empty() || pattern == "*" || pattern == "*.*" ||
                ::fnmatch(pattern.c_str(), n.c_str(), FNM_CASEFOLD) == 0)
                names.push_back(std::move(n));
        // Tests rely on this order by position: "fresh" is expected just before "sub", and
        // "Kl\xe4nge" first because capital K sorts below small s.
        std::sort(names.begin(), names.end());
        return names;
    }
    // One path at a time can play the drive that does not answer; a test sets it in notReady, and
    // it stays unready however often it is asked again.
    bool driveReady(const std::string& path) const override { return path != notReady; }
    void filesChanged() override { ++filesShown; }
    void foldersChanged() override { ++foldersShown; }
    // Keeps the whole history of indices, so a test can clear it and then check only the last one
    // shown.
    void driveShown(int index) override { drivesShown.push_back(index); }

    std::string notReady;
    int filesShown = 0;
    int foldersShown = 0;
    std::vector<int> drivesShown;
};

// A default record turned into file form gives content that Open_SEQ can really load, so accepting
// demo.seq succeeds without a sample file on disk.
Bytes sequenceBytes() {
    const SequenceFileBytes b = sequenceFileBytes(SequenceRecord{});
    return Bytes(b.begin(), b.end());
}

// A program, a folder tree and the logic on it:
//   demo.seq  tone.syx  notes.txt  sub/inner.seq  sub/deeper/
struct LogicFixture {
    // Builds the tree anew for each fixture. root ends in a slash, so tests can append relative
    // names directly and compare with folder(), which carries the slash too.
    LogicFixture() {
        tp.p.services.fileDialog = &scripted;
        t.file("demo.seq", sequenceBytes());
        t.file("tone.syx", toneImageFile(sampleTone(2), samplePatch(2)));
        t.file("notes.txt", textBytes("text"));
        t.folder("sub");
        t.file("sub/inner.seq", sequenceBytes());
        t.folder("sub/deeper");
        root = t.path() + "/";
    }
    // Runs while the members are still alive, so each test that builds the fixture ends with the
    // prompter's own check and need not call it.
    ~LogicFixture() { tp.prompter.verifyDone(); }
    // The mode is set before start, as the mode picks the pattern and the remembered folder that
    // start works with. An empty folder is replaced by root here, so a test for "no folder asked"
    // must call start itself.
    FileDialogLogic& open(FileDialogMode mode, const std::string& folder = {}) {
        logic.setMode(mode);
        logic.start({folder.empty() ? root : folder, {}});
        return logic;
    }

    // The order of these members matters: logic is built from tp.p and view, so both must be
    // declared before it, which also makes them outlive it.
    TestProgram tp;
    TempFolder t;
    ScriptedFileDialog scripted;
    RecordingView view;
    FileDialogLogic logic{tp.p, view};
    std::string root;
};

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// one of the same name. Each test body builds its own LogicFixture, so no files, settings or
// queued answers carry over from one row to the next.
class FileDialogLogicTest : public QObject {
    Q_OBJECT
private slots:
    // Folders in these rows are relative to the tree because the temporary path is known only once
    // the fixture exists. False in the done column covers both a failure and text that only moves
    // or filters the list; the message column tells them apart.
    void typedTextIsFollowed_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("start");  // the folder it starts in, under the tree
        QTest::addColumn<QString>("text");   // as OK takes it, the extension added
        QTest::addColumn<bool>("done");      // the dialog may close
        QTest::addColumn<QString>("folder"); // shown afterwards, under the tree
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("message"); // the box shown, if any
        const int open = int(FileDialogMode::Open_SEQ);
        const int save = int(FileDialogMode::SaveAs_SEQ);
        QTest::newRow("a file opens") << open << ""
                                      << "demo.seq" << true << ""
                                      << "*.SEQ"
                                      << "";
        QTest::newRow("a folder's name enters it") << open << ""
                                                   << "sub" << false << "sub/"
                                                   << "*.SEQ"
                                                   << "";
        QTest::newRow("a folder path enters it") << open << ""
                                                 << "sub/deeper/" << false << "sub/deeper/"
                                                 << "*.SEQ"
                                                 << "";
        // Starting in sub/, ".." leads back to the tree's root, so the expected folder is empty,
        // and the type's pattern stays in force.
        QTest::newRow("up by name") << open << "sub/"
                                    << ".." << false << ""
                                    << "*.SEQ"
                                    << "";
        QTest::newRow("a pattern lists") << open << ""
                                         << "*.TXT" << false << ""
                                         << "*.TXT"
                                         << "";
        // Both parts of the text take effect in one call: the folder becomes sub/ and the pattern
        // becomes "*.s?q", in the letter case typed.
        QTest::newRow("a folder and a pattern") << open << ""
                                                << "sub/*.s?q" << false << "sub/"
                                                << "*.s?q"
                                                << "";
        // The dialog moves to the file's folder as well as opening it, so folder() ends as sub/
        // though it started at the root.
        QTest::newRow("a path opens its file there") << open << ""
                                                     << "sub/inner.seq" << true << "sub/"
                                                     << "*.SEQ"
                                                     << "";
        QTest::newRow("a missing file") << open << ""
                                        << "gone.seq" << false << ""
                                        << "*.SEQ"
                                        << "gone.seq : File not found";
        QTest::newRow("a missing folder is not looked for here")
            << open << ""
            << "nowhere/demo.seq" << false << ""
            << "*.SEQ"
            << "nowhere/demo.seq : File not found";
        QTest::newRow("a save writes") << save << ""
                                       << "new.seq" << true << ""
                                       << "*.SEQ"
                                       << "";
        // In a save mode a wildcard is still a filter and not a file name. The pattern changes
        // from "*.SEQ" to the typed "*.seq", and nothing is created.
        QTest::newRow("a pattern writes nothing") << save << ""
                                                  << "*.seq" << false << ""
                                                  << "*.seq"
                                                  << "";
        // The file exists, yet the dialog must stay open, and no box is expected either.
        QTest::newRow("oscillator files never load") << int(FileDialogMode::Open_OSC) << ""
                                                     << "demo.seq" << false << ""
                                                     << "*.OSC"
                                                     << "";
    }
    void typedTextIsFollowed() {
        QFETCH(int, mode);
        QFETCH(QString, start);
        QFETCH(QString, text);
        QFETCH(bool, done);
        QFETCH(QString, folder);
        QFETCH(QString, pattern);
        QFETCH(QString, message);
        LogicFixture f;
        FileDialogLogic& l = f.open(FileDialogMode(mode), f.root + start.toStdString());
        // The answer has to be queued before accept, because the box is shown and answered inside
        // that call.
        if (!message.isEmpty())
            f.tp.prompter.expect(message.toStdString(), Answer::Ok);
        QCOMPARE(l.accept(text.toStdString()), done);
        QCOMPARE(l.folder(), f.root + folder.toStdString());
        QCOMPARE(l.pattern(), pattern.toStdString());
        // For "sub/inner.seq" the folder is already root + "sub/" and the name part is inner.seq,
        // which join to the full path. When nothing opened, the program's file name must still be
        // empty.
        if (mode == int(FileDialogMode::Open_SEQ))
            QCOMPARE(f.tp.p.sequence.SequenceFileName,
                     done ? l.folder() + fileNamePart(text.toStdString()) : std::string());
        if (mode == int(FileDialogMode::SaveAs_SEQ)) {
            // Checked in both save rows: new.seq must exist after the plain name and must be
            // absent after the pattern.
            QCOMPARE(File_Exists(f.root + "new.seq"), done);
            // The file list shows what was written.
            QCOMPARE(std::count(l.files().begin(), l.files().end(), "new.seq"), long(done));
        }
    }

    // The bytes \xe4 and \xf6 stand alone here, which is not valid UTF-8. Any round trip through a
    // decoded string would change them, and the paths below would no longer match.
    void listsHoldTheBytesOfEveryName() {
        LogicFixture f;
        f.t.folder("Kl\xe4nge");
        f.t.file("Kl\xe4nge/Tr\xf6te.SYX", {});
        f.t.file("Kl\xe4nge/a.txt", {});
        FileDialogLogic& l = f.open(FileDialogMode::Open_SYX);
        // The path down from the root, the folder current, its sub-folders.
        const std::vector<FolderEntry>& dirs = l.folders();
        QCOMPARE(dirs.front().path, std::string("/"));
        QCOMPARE(dirs.front().depth, 0);
        const FolderEntry& here = dirs[size_t(l.currentFolderRow())];
        QCOMPARE(here.path, f.root);
        QCOMPARE(here.name, fileNamePart(f.t.path()));
        // Two rows follow the current one, Kl\xe4nge and sub. The folder sub/deeper is not among
        // them, as only direct sub-folders are listed.
        QCOMPARE(int(dirs.size()) - l.currentFolderRow() - 1, 2);
        QCOMPARE(dirs[size_t(l.currentFolderRow()) + 1].path, f.root + "Kl\xe4nge/");
        QCOMPARE(dirs[size_t(l.currentFolderRow()) + 1].depth, here.depth + 1);
        QCOMPARE(dirs.back().name, std::string("sub"));
        QCOMPARE(l.files(), std::vector<std::string>{"tone.syx"});
        l.changeFolder(dirs[size_t(l.currentFolderRow()) + 1].path);
        QCOMPARE(l.folder(), f.root + "Kl\xe4nge/");
        // a.txt is in the same folder but fails "*.SYX", so this also shows that the pattern
        // outlives a change of folder.
        QCOMPARE(l.files(), std::vector<std::string>{"Tr\xf6te.SYX"});
        // The drive list follows the folder; the lists were shown again.
        QVERIFY(!f.view.drivesShown.empty());
        // Opening and the one folder change together account for two notices of each kind, so a
        // doubled or lost refresh fails here.
        QCOMPARE(f.view.filesShown, 2);
        QCOMPARE(f.view.foldersShown, 2);
        // A click chooses the file by its bytes, and it opens as it is.
        const FileDialogLogic::Click click = l.clickFile("Tr\xf6te.SYX");
        QCOMPARE(int(click.preview), int(FileDialogPreview::Tone));
        QCOMPARE(click.path, f.root + "Kl\xe4nge/Tr\xf6te.SYX");
        QVERIFY(!l.selectedIsDir());
        // The type's folder is remembered at the close.
        l.remember();
        QCOMPARE(f.tp.p.settings.ToneDirectory, f.root + "Kl\xe4nge/");
    }

    // The expected folder starts with TREE/ where it lies in the temporary tree, since the data
    // slot has no fixture to ask for the real path. Row 1 is the first folder below "/", so going
    // up from it gives "/" however deep the tree lies.
    void upClimbsToTheRoot_data() {
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("row"); // highlighted: -1 the current folder's
        QTest::addColumn<QString>("folder");
        QTest::newRow("from a sub-folder") << "sub/deeper" << -1 << "TREE/sub/";
        QTest::newRow("from the highlighted row") << "sub/deeper" << 1 << "/";
        QTest::newRow("the root stays") << "/" << 0 << "/";
    }
    void upClimbsToTheRoot() {
        QFETCH(QString, start);
        QFETCH(int, row);
        QFETCH(QString, folder);
        LogicFixture f;
        // A start with a leading slash is used as it is; anything else is placed under the tree.
        const std::string from =
            start.startsWith('/') ? start.toStdString() : f.root + start.toStdString();
        FileDialogLogic& l = f.open(FileDialogMode::Open_SEQ, from);
        // Nothing chosen yet: a beep, and the folder stays.
        l.up(l.currentFolderRow());
        QCOMPARE(f.tp.prompter.beeps, 1);
        // The start is given without a closing slash, as in "sub/deeper", while folder() reports
        // one, so both sides are brought to the same form.
        QCOMPARE(l.folder(), withTrailingSeparator(cleanPath(from)));
        const int highlighted = row < 0 ? l.currentFolderRow() : row;
        // Without this call up would only beep again, as just shown: it needs a chosen item as
        // well as a row.
        l.highlightFolder(highlighted);
        l.up(highlighted);
        std::string expected = folder.toStdString();
        // "TREE/sub/" loses its first five characters, leaving "sub/", which is then put under the
        // real root.
        if (expected.rfind("TREE/", 0) == 0)
            expected = f.root + expected.substr(5);
        QCOMPARE(l.folder(), expected);
        // After the climb the new folder is itself the chosen item, so the button can be pressed
        // again without a fresh click.
        QCOMPARE(l.selectedItem(), expected);
        QVERIFY(l.selectedIsDir());
    }

    void newFolderAndDelete() {
        LogicFixture f;
        const std::string odd = f.t.file("\xff-odd.seq", sequenceBytes());
        FileDialogLogic& l = f.open(FileDialogMode::Open_SEQ);
        l.newFolder();
        l.deleteChosen();
        QCOMPARE(f.tp.prompter.beeps, 2); // nothing chosen yet

        // A new folder beside the file clicked, asked again for a taken name.
        l.clickFile("\xff-odd.seq");
        // "sub" exists already, so the first answer is refused and the second is used. Both must
        // be queued beforehand, since one newFolder call asks for both.
        f.tp.prompter.expectInput("sub");
        f.tp.prompter.expectInput("fresh");
        l.newFolder();
        QCOMPARE(f.tp.prompter.inputs[0].message,
                 "Please enter a name for the new folder in:\n" + f.root);
        QVERIFY(isFolder(f.root + "fresh"));
        // The new folder appears in its sorted place without a folder change, which shows that
        // newFolder lists the folders again.
        QCOMPARE(l.folders().back().name, std::string("sub"));
        QCOMPARE(l.folders()[l.folders().size() - 2].name, std::string("fresh"));

        // The clicked file goes by its bytes.
        f.tp.prompter.expect("Delete \xff-ODD.SEQ ?", Answer::Yes);
        l.deleteChosen();
        QVERIFY(!File_Exists(odd));
        QCOMPARE(l.files(), (std::vector<std::string>{"demo.seq"}));

        // A folder that holds something stays; an empty one goes.
        const auto row = [&l](const std::string& name) {
            for (size_t i = 0; i < l.folders().size(); ++i)
                if (l.folders()[i].name == name)
                    return int(i);
            return -1;
        };
        l.highlightFolder(row("sub"));
        // One press leads to two boxes: the question, then the refusal because sub still holds
        // inner.seq and deeper. For a folder the text carries the full path, not just the name.
        f.tp.prompter.expect("Delete " + displayUpper(f.root + "sub/") + " ?", Answer::Yes);
        f.tp.prompter.expect(displayUpper(f.root + "sub/") +
                                 " could not be removed. The directory is not empty.",
                             Answer::Ok);
        l.deleteChosen();
        QVERIFY(isFolder(f.root + "sub"));
        l.highlightFolder(row("fresh"));
        f.tp.prompter.expect("Delete " + displayUpper(f.root + "fresh/") + " ?", Answer::No);
        l.deleteChosen();
        QVERIFY(isFolder(f.root + "fresh"));
        // The folder is not highlighted again, so this also shows that answering No keeps it
        // chosen.
        f.tp.prompter.expect("Delete " + displayUpper(f.root + "fresh/") + " ?", Answer::Yes);
        l.deleteChosen();
        QVERIFY(!isFolder(f.root + "fresh"));
        QCOMPARE(row("fresh"), -1);
        // With the chosen folder gone, the choice falls back to the folder being shown and does
        // not keep a path that no longer exists.
        QCOMPARE(l.selectedItem(), f.root);
    }

    // preview is the mode's own kind of preview, clickPreview what a click on a file really gives.
    // They differ in both save modes and for oscillator files, where a click previews nothing.
    void modeRules_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("preview");
        QTest::addColumn<int>("clickPreview"); // what a click on a file previews
        QTest::addColumn<bool>("doubleClickOpens");
        QTest::addColumn<bool>("doubleClickNames");
        QTest::addColumn<QString>("extension");
        using P = FileDialogPreview;
        QTest::newRow("Open_SYX") << int(FileDialogMode::Open_SYX) << "Open Tone File"
                                  << int(P::Tone) << int(P::Tone) << true << false << ".syx";
        QTest::newRow("SaveAs_SYX") << int(FileDialogMode::SaveAs_SYX) << "Save Tone File"
                                    << int(P::Tone) << int(P::None) << false << true << ".syx";
        QTest::newRow("Open_SEQ") << int(FileDialogMode::Open_SEQ) << "Open Sequencer File"
                                  << int(P::Sequence) << int(P::Sequence) << true << false
                                  << ".seq";
        QTest::newRow("SaveAs_SEQ") << int(FileDialogMode::SaveAs_SEQ) << "Save Sequencer File"
                                    << int(P::Sequence) << int(P::None) << false << false << ".seq";
        QTest::newRow("Open_OSC") << int(FileDialogMode::Open_OSC) << "Open Oscillator File"
                                  << int(P::Oscillator) << int(P::None) << false << false << ".osc";
        QTest::newRow("Open_BANK") << int(FileDialogMode::Open_BANK) << "Open Tone Bank"
                                   << int(P::None) << int(P::None) << true << false << ".syx";
    }
    void modeRules() {
        QFETCH(int, mode);
        QFETCH(QString, caption);
        QFETCH(int, preview);
        QFETCH(int, clickPreview);
        QFETCH(bool, doubleClickOpens);
        QFETCH(bool, doubleClickNames);
        QFETCH(QString, extension);
        LogicFixture f;
        FileDialogLogic& l = f.open(FileDialogMode(mode));
        QCOMPARE(QString(l.rules().caption), caption);
        QCOMPARE(int(l.rules().preview), preview);
        QCOMPARE(l.defaultExt(), extension.toStdString());
        // The pattern follows from the extension: ".syx" becomes "*.SYX".
        QCOMPARE(l.pattern(), extension.toUpper().prepend('*').toStdString());
        // The same tone file is clicked in each mode, even where the pattern hides it. Open_SEQ
        // still answers Sequence, so the preview follows the mode and not the file's extension.
        QCOMPARE(int(l.clickFile("tone.syx").preview), clickPreview);
        QCOMPARE(l.doubleClickOpens(), doubleClickOpens);
        QCOMPARE(l.doubleClickNames(), doubleClickNames);
        // "All Files (*.*)" lists every file and keeps the mode.
        const int shown = f.view.filesShown;
        l.chooseFilter(1);
        QCOMPARE(l.pattern(), std::string("*"));
        // demo.seq, notes.txt and tone.syx make three; inner.seq is not counted because it lies in
        // sub.
        QCOMPARE(l.files().size(), size_t(3));
        QCOMPARE(f.view.filesShown, shown + 1);
        QCOMPARE(int(l.mode()), mode);
    }

    void opensWhereAskedElseWhereTheTypeWasLastUsed() {
        LogicFixture f;
        f.tp.p.settings.SequenceDirectory = f.root + "sub/";
        // The folder asked for does not exist, so start falls back to the sequence folder in the
        // settings.
        FileDialogLogic& l = f.open(FileDialogMode::SaveAs_SEQ, f.root + "gone/");
        QCOMPARE(l.folder(), f.root + "sub/");
        // A typed pattern of another type is no folder to remember.
        l.accept("deeper/*.txt");
        l.remember();
        QCOMPARE(f.tp.p.settings.SequenceDirectory, f.root + "sub/");
        // Going back to the type's own filter makes the folder worth remembering again, and only
        // now does sub/deeper/ reach the settings.
        l.chooseFilter(0);
        l.remember();
        QCOMPARE(f.tp.p.settings.SequenceDirectory, f.root + "sub/deeper/");
        // Neither asked nor remembered: the working folder.
        LogicFixture g;
        g.tp.p.settings.ToneDirectory = g.root + "gone/";
        g.logic.setMode(FileDialogMode::Open_SYX);
        // Calls start directly because open would put the tree's root in place of the empty
        // folder. The remembered tone folder is missing too, which leaves only the working folder.
        g.logic.start({});
        QCOMPARE(g.logic.folder(), withTrailingSeparator(cleanPath(currentFolder())));
    }

    void drivesAndFoldersThatDoNotAnswer() {
        LogicFixture f;
        FileDialogLogic& l = f.open(FileDialogMode::Open_SEQ);
        f.view.drivesShown.clear();
        // The three paths nest, so a folder inside the tree starts with more than one of them and
        // the choice between them is really tested.
        l.setDrives({{"/", "/"}, {f.root, "Tree"}, {f.root + "sub/", "Sub"}});
        // The drive is chosen by the longest path the folder starts with.
        l.changeFolder(f.root + "sub/deeper");
        // root + "sub/deeper" starts with all three paths; the one ending in sub/ is longest, so
        // index 2 is expected and not 0 or 1.
        QCOMPARE(f.view.drivesShown.back(), 2);
        l.chooseDrive(1);
        QCOMPARE(l.folder(), f.root);
        QCOMPARE(f.view.drivesShown.back(), 1);
        // A drive that does not answer: Retry asks again, Cancel shows the
        // drive chosen before.
        f.view.notReady = f.root + "sub/";
        f.tp.prompter.expect("Drive not ready or unavailable.", Answer::Retry);
        f.tp.prompter.expect("Drive not ready or unavailable.", Answer::Cancel);
        // The drive stays unready after Retry, so this one call uses up both queued answers before
        // it gives up.
        l.chooseDrive(2);
        QCOMPARE(l.folder(), f.root);
        // The index is reported again though the folder did not change, so that the window's drive
        // list returns from the failed choice to drive 1.
        QCOMPARE(f.view.drivesShown.back(), 1);
        // A folder that is gone keeps the folder shown.
        const int listed = f.view.foldersShown;
        // The wording differs from the box for a drive, "not available" against "unavailable", so
        // the two texts cannot be swapped in the expectations.
        f.tp.prompter.expect("Drive not ready or not available.", Answer::Cancel);
        l.changeFolder(f.root + "gone");
        QCOMPARE(l.folder(), f.root);
        // The folder list is announced once even though the change failed, which lets the view
        // show the kept folder again.
        QCOMPARE(f.view.foldersShown, listed + 1);
    }
};

namespace kw::test {
// The test class is defined only in this source file, so other code gets it as a plain QObject. No
// parent is set, which leaves the caller to delete it.
QObject* makeFileDialogLogicTest() {
    return new FileDialogLogicTest;
}
} // namespace kw::test

#include "test_file_dialog_logic.moc"
