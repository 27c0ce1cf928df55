// Sequence files: the 110-byte format, the loader's two modes and its
// window hooks, New, Save, Save as, the unsaved-changes question, the recent
// lists of both kinds and the start-up preload.
#include <QTest>
#include <sys/stat.h>

#include "app/shell_state.h"
#include "core/file_io.h"
#include "core/program.h"
#include "core/recent_files.h"
#include "core/sequence.h"
#include "core/tone_file.h"
#include "filedialog/file_dialog_window.h"
#include "tests/files/suites.h"
#include "tests/support/file_fixtures.h"
#include "tests/support/test_program.h"

using namespace kw;
using namespace kw::test;

// Lets Answer travel through QVariant, which the answer column of askBeforeNewAndOpen needs. The
// macro has to stand at global scope, hence the full name outside the anonymous namespace.
Q_DECLARE_METATYPE(kw::Answer)

namespace {

// What the windows and the dialog are told, recorded.
struct Fixture : FileFixture, SequenceObserver {
    std::vector<std::string> calls; // in order
    std::vector<std::array<int, 3>> painted;

    // The program is handed a pointer to this fixture, so the destructor must take it back. That
    // works because the derived destructor runs before the base class, and the program in it, is
    // torn down.
    Fixture() { addSequenceObserver(p, this); }
    ~Fixture() override { removeSequenceObserver(p, this); }
    void sequenceLoaded() override { calls.push_back("showLoaded"); }
    void cellsReplaced() override { calls.push_back("redraw"); }
    void nameChanged() override { calls.push_back("caption"); }
    void stepIntervalChanged() override { calls.push_back("interval"); }
    // As the file dialog shows it: cleared, then one picture per cell.
    void previewChanged() override {
        // Only the clearing goes into calls, so the expected orders stay short; the cells go into
        // painted, where their positions and pictures are checked one by one.
        calls.push_back("clearPreview");
        for (const PreviewCell& c : sequencePreview(p.sequence.SequenceData))
            painted.push_back({c.x, c.y, c.picture});
    }
    // Prepares the answer in advance: call it before the menu function that shows the dialog.
    void dialogSavesTo(const std::string& path) { dialogAccepts(FileDialogMode::SaveAs_SEQ, path); }
};

// A sequence file: header, tempo, base note, and cells from a pattern.
Bytes seqFile(const std::string& header, int tempo, int base, int seed = 1) {
    // Builds 4 header bytes, tempo, base note and 104 cells, 110 bytes in all, so cell i is byte 6
    // + i. The cells repeat every five: seed 1 gives 127, 5, 63, 0, 0 and seed 2 starts with 63,
    // so two files with different seeds can be told apart by their first cell. The value 5 stands
    // for a cell that is neither of the two levels with a picture of their own. Tempo and base
    // must fit a byte.
    Bytes b(header.begin(), header.end());
    b.push_back(static_cast<uint8_t>(tempo));
    b.push_back(static_cast<uint8_t>(base));
    static const uint8_t values[] = {0, 127, 63, 0, 5};
    for (int i = 0; i < SequenceCells; ++i)
        b.push_back(values[(i * 3 + seed) % 5]);
    return b;
}

} // namespace

class SequenceFileTest : public QObject {
    Q_OBJECT
private slots:
    // The rows pin down what counts as a sequence file: the letters SEQ in either case, any fourth
    // byte, and at least 110 bytes. SEX1 has the right length and fails on its third letter alone,
    // while the row of 109 bytes has the right header and fails on length alone.
    void headerAndLength_data() {
        QTest::addColumn<Bytes>("file");
        QTest::addColumn<bool>("valid");
        QTest::newRow("as written") << seqFile("SEQ1", 30, 48) << true;
        QTest::newRow("lower case, any mark") << seqFile("seqx", 30, 48) << true;
        QTest::newRow("mixed case") << seqFile("sEq\xff", 30, 48) << true;
        QTest::newRow("longer: the rest ignored") << seqFile("SEQ1", 30, 48) + Bytes(50, 9) << true;
        Bytes cut = seqFile("SEQ1", 30, 48);
        cut.pop_back();
        QTest::newRow("109 bytes") << cut << false;
        QTest::newRow("another header") << seqFile("SEX1", 30, 48) << false;
        QTest::newRow("empty") << Bytes{} << false;
    }
    void headerAndLength() {
        QFETCH(Bytes, file);
        QFETCH(bool, valid);
        // Both modes accept and reject the same files. They differ in that a rejected file brings
        // up a message when opened and none when previewed.
        for (LoadMode mode : {LoadMode::Open, LoadMode::Soundcheck}) {
            Fixture f;
            // No file built by seqFile holds 99, so a cell that still reads 99 was not touched by
            // the loader.
            f.p.sequence.SequenceData.cells.fill(99);
            std::string path = f.t.file("My Seq.seq", file);
            if (!valid && mode == LoadMode::Open)
                f.tp.prompter.expect("Wrong SEQUENCE format!", Answer::Ok);
            QCOMPARE(Load_Sequence(f.p, path, mode), valid);
            f.tp.prompter.verifyDone();
            if (!f.tp.prompter.boxes.empty())
                QCOMPARE(int(f.tp.prompter.boxes[0].icon), int(Icon::Error));
            // A rejected file gives the sequence no name.
            QCOMPARE(f.p.sequence.SequenceName, std::string(valid ? "My Seq.seq" : ""));
            QCOMPARE(f.p.sequence.SequenceLoaded, valid);
            if (valid) {
                for (int i = 0; i < SequenceCells; ++i)
                    QCOMPARE(int(f.p.sequence.SequenceData.cells[i]), int(file[6 + i]));
            } else {
                QCOMPARE(int(f.p.sequence.SequenceData.cells[0]), 99);
                QVERIFY(f.p.sequence.SequenceFileName.empty());
            }
        }
    }

    // The range is the distance of the base note from 24 in octaves, rounded with halves going to
    // the even number: base 42 gives 18 / 12 = 1.5 and so 2, base 30 gives 0.5 and so 0. Base 0
    // lies 24 below and counts as 2, the same as base 48. The tempo is brought into 1 to 120
    // before the interval is worked out, so a zero byte gives 7500 ms and no division by zero.
    void tempoAndRange_data() {
        QTest::addColumn<int>("tempoByte");
        QTest::addColumn<int>("base");
        QTest::addColumn<int>("tempo");
        QTest::addColumn<int>("range");
        QTest::addColumn<int>("interval");
        QTest::newRow("tempo 200 capped") << 200 << 48 << 120 << 2 << 62;
        QTest::newRow("tempo 121 capped") << 121 << 48 << 120 << 2 << 62;
        QTest::newRow("tempo 0 raised") << 0 << 48 << 1 << 2 << 7500;
        QTest::newRow("base 24") << 30 << 24 << 30 << 0 << 250;
        QTest::newRow("base 36") << 30 << 36 << 30 << 1 << 250;
        QTest::newRow("base 42: half to even") << 30 << 42 << 30 << 2 << 250;
        QTest::newRow("base 43") << 30 << 43 << 30 << 2 << 250;
        QTest::newRow("base 30: half to even") << 30 << 30 << 30 << 0 << 250;
        QTest::newRow("base 0: distance counts") << 30 << 0 << 30 << 2 << 250;
        QTest::newRow("base 84") << 30 << 84 << 30 << 5 << 250;
    }
    void tempoAndRange() {
        QFETCH(int, tempoByte);
        QFETCH(int, base);
        QFETCH(int, tempo);
        QFETCH(int, range);
        QFETCH(int, interval);
        Fixture f;
        // Loaded as a preview, which shows that the limits and the new step interval do not depend
        // on opening the file for good.
        QVERIFY(Load_Sequence(f.p, f.t.file("a.seq", seqFile("SEQ1", tempoByte, base)),
                              LoadMode::Soundcheck));
        const SequenceRecord& s = f.p.sequence.SequenceData;
        QCOMPARE(int(s.tempo), tempo);
        // Only the tempo is limited; the base note is kept as the file has it, even when it lies
        // below 24.
        QCOMPARE(int(s.baseNote), base);
        QCOMPARE(int(s.rangeIndex), range);
        QCOMPARE(f.p.playback.StepInterval, interval);
    }

    void stepInterval_data() {
        QTest::addColumn<int>("tempo");
        QTest::addColumn<int>("ms");
        // The interval is 7500 / tempo in milliseconds, with halves rounded to the even number.
        // Tempos 8, 24, 40 and 120 are the ties: 937.5 becomes 938, 312.5 becomes 312, 187.5
        // becomes 188 and 62.5 becomes 62. Plain truncation would fail at 8 and 40, and rounding
        // halves up would fail at 24 and 120.
        for (auto [tempo, ms] : std::initializer_list<std::pair<int, int>>{{1, 7500},
                                                                           {8, 938},
                                                                           {24, 312},
                                                                           {30, 250},
                                                                           {40, 188},
                                                                           {60, 125},
                                                                           {119, 63},
                                                                           {120, 62}})
            QTest::addRow("tempo %d", tempo) << tempo << ms;
    }
    void stepInterval() {
        QFETCH(int, tempo);
        QFETCH(int, ms);
        QCOMPARE(stepIntervalFor(tempo), ms);
    }

    void openSetsFileStateAndPreviewDoesNot() {
        Fixture f;
        std::string a = f.t.file("A.seq", seqFile("SEQ1", 40, 36, 1));
        std::string b = f.t.file("b.seq", seqFile("SEQ1", 60, 60, 2));
        // Starts as unsaved, so the check below proves that opening a file sets the flag.
        f.p.sequence.SequenceSaved = false;
        const bool opened = Load_Sequence(f.p, a, LoadMode::Open);
        QVERIFY(opened);
        QCOMPARE(f.p.sequence.SequenceFileName, a);
        QVERIFY(f.p.sequence.SequenceSaved);
        QVERIFY(shellStateOf(f.p).Menu_File_Seq_Save.enabled);
        QVERIFY(shellStateOf(f.p).seqButtonsEnabled);
        QVERIFY(opened);
        QCOMPARE(f.p.sequence.RecentSequences[0], a);

        // A preview, then the dialog is cancelled: the previewed data stays.
        f.p.sequence.SequenceSaved = false;
        // Clearing this flag by hand disables the Save item, so the preview that follows would be
        // caught if it set the flag again.
        f.p.sequence.SequenceHasFile = false;
        QVERIFY(Load_Sequence(f.p, b, LoadMode::Soundcheck));
        QCOMPARE(int(f.p.sequence.SequenceData.tempo), 60);
        QCOMPARE(int(f.p.sequence.SequenceData.baseNote), 60);
        // Only byte 6, the first cell, is taken from this second copy, so its tempo and base of 0
        // do not matter; with seed 2 the cell is 63.
        QCOMPARE(int(f.p.sequence.SequenceData.cells[0]), int(seqFile("SEQ1", 0, 0, 2)[6]));
        // After a preview the two names differ: SequenceName follows the data now in memory, while
        // SequenceFileName, the saved flag and the recent list still belong to the file that was
        // opened.
        QCOMPARE(f.p.sequence.SequenceName, std::string("b.seq"));
        QCOMPARE(f.p.sequence.SequenceFileName, a);
        QVERIFY(!f.p.sequence.SequenceSaved);
        QVERIFY(!shellStateOf(f.p).Menu_File_Seq_Save.enabled);
        QCOMPARE(f.p.sequence.RecentSequences[0], a);
        QVERIFY(f.p.sequence.RecentSequences[1].empty());
    }

    // A rejected file, opened or previewed, leaves the sequence and its name:
    // the caption keeps naming the sequence in memory.
    void invalidOpenAfterValidKeepsFileState_data() {
        QTest::addColumn<bool>("preview");
        QTest::newRow("opened") << false;
        QTest::newRow("previewed") << true;
    }
    void invalidOpenAfterValidKeepsFileState() {
        QFETCH(bool, preview);
        Fixture f;
        std::string a = f.t.file("a.seq", seqFile("SEQ1", 40, 36));
        // The header is right and only the length is wrong, at 14 bytes, so the loader has to
        // check the size before it replaces anything.
        std::string bad = f.t.file("bad.seq", textBytes("SEQ1 but short"));
        QVERIFY(Load_Sequence(f.p, a, LoadMode::Open));
        if (!preview)
            f.tp.prompter.expect("Wrong SEQUENCE format!", Answer::Ok);
        QVERIFY(!Load_Sequence(f.p, bad, preview ? LoadMode::Soundcheck : LoadMode::Open));
        f.tp.prompter.verifyDone();
        QCOMPARE(f.p.sequence.SequenceFileName, a);
        QCOMPARE(f.p.sequence.SequenceName, std::string("a.seq"));
        // The caption shows the name in capitals, while SequenceName keeps the case of the file.
        QCOMPARE(sequencerCaption(f.p), std::string("Sequencer - A.SEQ"));
        QCOMPARE(f.p.sequence.RecentSequences[0], a);
        QVERIFY(f.p.sequence.RecentSequences[1].empty());
        QCOMPARE(int(f.p.sequence.SequenceData.tempo), 40);
    }

    void missingFile_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("missing") << "gone.seq";
        // Not a regular file: refused without waiting for a writer.
        QTest::newRow("named pipe") << "pipe.seq";
    }
    void missingFile() {
        QFETCH(QString, name);
        Fixture f;
        const std::string fifo = f.t.path("pipe.seq");
        // The pipe is made for both rows because the helper below takes its path each time; only
        // the second row loads it.
        QCOMPARE(::mkfifo(fifo.c_str(), 0644), 0);
        std::string path = f.t.path(name.toStdString());
        f.p.sequence.SequenceName = "earlier.seq";
        f.tp.prompter.expect("File not found: " + path, Answer::Ok);
        // Starts as true so that the check after the call fails unless Load_Sequence ran and
        // returned false.
        bool loaded = true;
        // Opening a named pipe for reading normally waits until something opens it for writing. A
        // loader that did so would hang the whole test run, so the call goes through a helper that
        // watches for this.
        QVERIFY(returnsWithoutBlocking(fifo,
                                       [&] { loaded = Load_Sequence(f.p, path, LoadMode::Open); }));
        QVERIFY(!loaded);
        f.tp.prompter.verifyDone();
        // A missing file is reported without an icon, unlike a file of the wrong format, which
        // gets the error icon.
        QCOMPARE(int(f.tp.prompter.boxes[0].icon), int(Icon::None));
        // The caption goes on naming the sequence in memory.
        QCOMPARE(f.p.sequence.SequenceName, std::string("earlier.seq"));
        QVERIFY(!f.p.sequence.SequenceLoaded);
    }

    void droppedChangesStayUnsavedUntilASequenceIsOpened_data() {
        QTest::addColumn<bool>("opens");
        QTest::newRow("dialog cancelled") << false;
        QTest::newRow("sequence opened") << true;
    }
    void droppedChangesStayUnsavedUntilASequenceIsOpened() {
        QFETCH(bool, opens);
        Fixture f;
        f.p.sequence.SequenceData.cells[7] = 63;
        f.p.sequence.SequenceSaved = false;
        const std::string path = f.t.file("a.seq", seqFile("SEQ1", 40, 36));
        // Answering No lets the Open go on but does not mark the sequence saved. If it did,
        // cancelling the dialog afterwards would leave edits in memory that no later question
        // would mention.
        f.tp.prompter.expect("Save actual SEQUENCE first?", Answer::No);
        // Starts as true, so the test also fails if the dialog does not come up at all.
        bool savedInDialog = true;
        // Runs while the dialog is being shown, the only moment at which the flag can be seen
        // between the answer and the load. Doing nothing here amounts to Cancel.
        f.dialog.onShow = [&](FileDialogMode mode) {
            savedInDialog = f.p.sequence.SequenceSaved;
            if (opens)
                fileDialogAccept(f.p, mode, path);
        };
        Menu_File_Seq_Open(f.p);
        f.tp.prompter.verifyDone();
        QVERIFY(!savedInDialog);
        QCOMPARE(f.p.sequence.SequenceSaved, opens);
        // The file brings tempo 40; the sequence in memory still has the starting tempo of 30.
        QCOMPARE(int(f.p.sequence.SequenceData.tempo), opens ? 40 : 30);
    }

    // The interval is reported in every row and comes first. The sequencer window hears of a load
    // only when it is open and the file is opened rather than previewed, and the preview is
    // redrawn only while the file dialog is up. With both up, the preview is renewed between the
    // two window calls.
    void windowAndPreviewHooks_data() {
        QTest::addColumn<bool>("windowOpen");
        QTest::addColumn<bool>("dialogOpen");
        QTest::addColumn<bool>("open");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("open, window open")
            << true << false << true << QStringList{"interval", "showLoaded", "redraw"};
        QTest::newRow("open, window closed") << false << false << true << QStringList{"interval"};
        QTest::newRow("preview, window open")
            << true << true << false << QStringList{"interval", "clearPreview"};
        QTest::newRow("open in the dialog, window open")
            << true << true << true
            << QStringList{"interval", "showLoaded", "clearPreview", "redraw"};
    }
    void windowAndPreviewHooks() {
        QFETCH(bool, windowOpen);
        QFETCH(bool, dialogOpen);
        QFETCH(bool, open);
        QFETCH(QStringList, calls);
        Fixture f;
        // The flags alone decide who is told, so no real window is needed.
        f.p.windows.SequencerOpen = windowOpen;
        f.p.windows.FileDialogOpen = dialogOpen;
        Bytes file = seqFile("SEQ1", 30, 48);
        QVERIFY(Load_Sequence(f.p, f.t.file("a.seq", file),
                              open ? LoadMode::Open : LoadMode::Soundcheck));
        QStringList got;
        for (const auto& c : f.calls)
            got << QString::fromStdString(c);
        QCOMPARE(got, calls);
        if (!dialogOpen) {
            QVERIFY(f.painted.empty());
            return;
        }
        QCOMPARE(f.painted.size(), size_t(SequenceCells));
        for (int i = 0; i < SequenceCells; ++i) {
            // Cells are stored step by step with 13 rows each, and the pictures sit 8 apart with
            // an offset of 1. Cell 27 is step 2, row 1, so it is painted at 17, 9; its byte is 63,
            // which gives picture 3. Values other than 127 and 63, such as the 5 in the pattern,
            // get picture 0.
            const int step = i / 13, row = i % 13;
            const int pic = file[6 + i] == 127 ? 2 : file[6 + i] == 63 ? 3 : 0;
            QVERIFY((f.painted[i] == std::array<int, 3>{step * 8 + 1, row * 8 + 1, pic}));
        }
    }

    void savedFileHasExactLayout() {
        Fixture f;
        SequenceRecord& s = f.p.sequence.SequenceData;
        for (int row = 0; row < 13; ++row)
            s.cells[row] = 127; // step 0 loud
        s.tempo = 45;
        s.baseNote = 50;
        f.p.sequence.SequenceSaved = false;
        // The caption is reported only to an open window, and the list of calls below depends on
        // that report.
        f.p.windows.SequencerOpen = true;
        // The old file is longer than a sequence, so a save that wrote over it without cutting it
        // off would leave 300 bytes instead of 110.
        f.p.sequence.SequenceFileName = f.t.file("Longer.SEQ", Bytes(300, 0x11));
        QVERIFY(Save_Sequence(f.p));
        const Bytes b = readAll(f.p.sequence.SequenceFileName);
        QCOMPARE(b.size(), size_t(110));
        // The bytes are SEQ1 in ASCII, then tempo 45 as 2D and base note 50 as 32.
        QCOMPARE(hexDump(Bytes(b.begin(), b.begin() + 6)), std::string("53 45 51 31 2D 32"));
        // The 13 loud cells of step 0 land in bytes 6 to 18; the rest must be zero.
        for (int i = 6; i < 110; ++i)
            QCOMPARE(int(b[i]), i <= 18 ? 127 : 0);
        QVERIFY(f.p.sequence.SequenceSaved);
        QVERIFY(shellStateOf(f.p).Menu_File_Seq_Save.enabled);
        QCOMPARE(f.p.sequence.SequenceName, std::string("Longer.SEQ"));
        QCOMPARE(sequencerCaption(f.p), std::string("Sequencer - LONGER.SEQ"));
        // Saving changes no cells, so the window is told about the name and is not asked to
        // redraw.
        QCOMPARE(f.calls, std::vector<std::string>{"caption"});
        QCOMPARE(f.p.sequence.RecentSequences[0], f.p.sequence.SequenceFileName);
    }

    void failedSaveKeepsOldFile_data() { saveFailureRows(); }
    void failedSaveKeepsOldFile() {
        QFETCH(bool, readOnlyFolder);
        QFETCH(QString, message);
        Fixture f;
        std::string folder = f.t.folder("seqs");
        // Tempo 99 and the patterned cells differ from what is in memory, so even a partly written
        // new file would not compare equal to the old one.
        const Bytes old = seqFile("SEQ1", 99, 40);
        f.p.sequence.SequenceFileName = folder + "/a.seq";
        writeAll(f.p.sequence.SequenceFileName, old);
        f.p.sequence.SequenceData.cells.fill(127);
        f.p.sequence.SequenceSaved = false;
        f.tp.prompter.expect(message.toStdString(), Answer::Ok);
        runFailingSave(readOnlyFolder, folder, 60, [&] { Menu_File_Seq_Save(f.p); });
        f.tp.prompter.verifyDone();
        QCOMPARE(int(f.tp.prompter.boxes[0].icon), int(Icon::Error));
        QCOMPARE(readAll(f.p.sequence.SequenceFileName), old);
        // The flag must stay false after a failure, or the edits could later be dropped without a
        // question. The recent list is left alone as well, since it gains a file only when the
        // save succeeds.
        QVERIFY(!f.p.sequence.SequenceSaved);
        QVERIFY(f.p.sequence.RecentSequences[0].empty());
    }

    void saveWithoutNameAsksForOne() {
        Fixture f;
        f.p.sequence.SequenceSaved = false;
        // With no file name set, Save has to turn into Save as. The count of one wait shows that
        // the user is asked for the name once.
        f.dialogSavesTo(f.t.path("new.seq"));
        Menu_File_Seq_Save(f.p);
        QCOMPARE(f.dialog.waits, 1);
        QCOMPARE(readAll(f.t.path("new.seq")).size(), size_t(110));
        QCOMPARE(f.p.sequence.SequenceFileName, f.t.path("new.seq"));
        QVERIFY(f.p.sequence.SequenceSaved);
    }

    void saveAsDeclinedOverwriteKeepsName() {
        Fixture f;
        // The path need not exist, since it serves only as a name that must survive the declined
        // overwrite.
        f.p.sequence.SequenceFileName = "/x/earlier.seq";
        f.p.sequence.SequenceSaved = false;
        // The content is plain text, so any write to the file would show up in the comparison.
        std::string target = f.t.file("taken.seq", textBytes("keep"));
        f.dialogSavesTo(target);
        f.tp.prompter.expect("File exists: " + target + " Overwrite?", Answer::No);
        Menu_File_Seq_SaveAs(f.p);
        f.tp.prompter.verifyDone();
        QCOMPARE(int(f.tp.prompter.boxes[0].icon), int(Icon::Error));
        QCOMPARE(f.p.sequence.SequenceFileName, std::string("/x/earlier.seq"));
        QCOMPARE(readAll(target), textBytes("keep"));
        QVERIFY(!f.accepted);
    }

    void newSequenceEmptiesIt() {
        Fixture f;
        QVERIFY(Load_Sequence(f.p, f.t.file("a.seq", seqFile("SEQ1", 90, 70)), LoadMode::Open));
        f.p.sequence.SequenceSaved = false;
        f.p.playback.CurrentStep = 5;
        f.p.playback.SequencerRunning = true;
        f.p.windows.SequencerOpen = true;
        // Drops the calls recorded during the load, so that the final check sees only those made
        // by New.
        f.calls.clear();
        New_Sequence(f.p);
        const SequenceRecord& s = f.p.sequence.SequenceData;
        QVERIFY(std::all_of(s.cells.begin(), s.cells.end(), [](int16_t c) { return c == 0; }));
        QCOMPARE(int(s.tempo), 30);
        // Base note 70 gave range 4 when the file was loaded, 46 / 12 being about 3.83. New goes
        // back to range 2 without working it out from the base note it keeps.
        QCOMPARE(int(s.rangeIndex), 2);
        QCOMPARE(int(s.baseNote), 70); // the base note stays
        // New resets the tempo to 30 but leaves the interval of the loaded file: 7500 / 90 gives
        // 83 ms, not 250. That is also why no interval call appears in the list below.
        QCOMPARE(f.p.playback.StepInterval, stepIntervalFor(90));
        QCOMPARE(f.p.playback.CurrentStep, int16_t(0));
        QVERIFY(!f.p.playback.SequencerRunning);
        QVERIFY(f.p.sequence.SequenceSaved);
        QVERIFY(!f.p.sequence.SequenceLoaded);
        QVERIFY(f.p.sequence.SequenceName.empty());
        QVERIFY(!shellStateOf(f.p).Menu_File_Seq_Save.enabled);
        QVERIFY(!shellStateOf(f.p).seqButtonsEnabled);
        QCOMPARE(f.calls, std::vector<std::string>{"redraw"});
    }

    // New and Open ask the same question but end differently when the user says Yes and then
    // cancels the save: both stop, yet only New adds a warning. In the first row the answer is not
    // used, because nothing is asked about a saved sequence.
    void askBeforeNewAndOpen_data() {
        QTest::addColumn<bool>("saved");
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<bool>("dialogSaves");
        QTest::addColumn<bool>("forNew");
        QTest::addColumn<bool>("goesOn");
        QTest::addColumn<QString>("warning");
        QTest::newRow("nothing to save") << true << Answer::Ok << false << true << true << "";
        QTest::newRow("drop the changes") << false << Answer::No << false << true << true << "";
        QTest::newRow("cancel") << false << Answer::Cancel << false << true << false << "";
        QTest::newRow("saved first") << false << Answer::Yes << true << true << true << "";
        QTest::newRow("save cancelled before New")
            << false << Answer::Yes << false << true << false << "Sequence not saved.";
        QTest::newRow("save cancelled before Open")
            << false << Answer::Yes << false << false << false << "";
    }
    void askBeforeNewAndOpen() {
        QFETCH(bool, saved);
        QFETCH(Answer, answer);
        QFETCH(bool, dialogSaves);
        QFETCH(bool, forNew);
        QFETCH(bool, goesOn);
        QFETCH(QString, warning);
        Fixture f;
        f.p.sequence.SequenceData.cells[7] = 63;
        f.p.sequence.SequenceSaved = saved;
        if (!saved)
            f.tp.prompter.expect("Save actual SEQUENCE first?", answer);
        if (!warning.isEmpty())
            f.tp.prompter.expect(warning.toStdString(), Answer::Ok);
        // The same hook serves whichever dialog appears. Leaving without accepting counts as
        // Cancel, which is how the two rows with a cancelled save come about.
        f.dialog.onShow = [&](FileDialogMode mode) {
            if (mode == FileDialogMode::SaveAs_SEQ && dialogSaves)
                fileDialogAccept(f.p, mode, f.t.path("kept.seq"));
        };
        if (forNew)
            Menu_File_Seq_New(f.p);
        else
            Menu_File_Seq_Open(f.p);
        f.tp.prompter.verifyDone();
        if (!saved)
            QCOMPARE(int(f.tp.prompter.boxes[0].buttons), int(Buttons::YesNoCancel));
        // Box 0 is the question, so the warning is the second one.
        if (!warning.isEmpty())
            QCOMPARE(int(f.tp.prompter.boxes[1].icon), int(Icon::Warning));
        // Cell 7 tells whether New ran: 0 if it did, 63 if it stopped. For Open the last dialog
        // shown tells instead, since a cancelled save leaves Save as in that place.
        if (forNew)
            QCOMPARE(int(f.p.sequence.SequenceData.cells[7]), goesOn ? 0 : 63);
        else
            QCOMPARE(!f.dialog.shown.empty() && f.dialog.shown.back() == FileDialogMode::Open_SEQ,
                     goesOn);
        // The marker is in byte 13 of the file, which proves that the save happened before New
        // emptied the cells.
        if (dialogSaves)
            QCOMPARE(int(readAll(f.t.path("kept.seq"))[6 + 7]), 63);
    }

    // The lists start as A B C D. An added path goes to the front, an entry equal to it is removed
    // from its old place, and otherwise the last one drops out. An entry whose file is gone
    // becomes an empty slot and is not closed up, so adding E with B gone gives E, A, empty, C.
    void recentLists_data() {
        QTest::addColumn<bool>("tones");
        QTest::addColumn<QString>("add");
        QTest::addColumn<QString>("expected");
        for (bool tones : {true, false}) {
            const char* kind = tones ? "tones" : "sequences";
            QTest::addRow("%s: add C", kind) << tones << "C"
                                             << "C A B D";
            QTest::addRow("%s: add B", kind) << tones << "B"
                                             << "B A C D";
            QTest::addRow("%s: add D", kind) << tones << "D"
                                             << "D A B C";
            QTest::addRow("%s: add E", kind) << tones << "E"
                                             << "E A B C";
            // Letter case counts on this file system: a.File is not A.File.
            QTest::addRow("%s: add A in other case", kind) << tones << "a"
                                                           << "a A B C";
            QTest::addRow("%s: add E with spaces", kind) << tones << " E "
                                                         << "E A B C";
            QTest::addRow("%s: nothing added, B gone", kind) << tones << "-B"
                                                             << "A - C D";
            QTest::addRow("%s: add E, B gone", kind) << tones << "E -B"
                                                     << "E A - C";
        }
    }
    void recentLists() {
        QFETCH(bool, tones);
        QFETCH(QString, add);
        QFETCH(QString, expected);
        Fixture f;
        // Files named A..E with a mixed-case folder, kept exactly as given.
        std::string folder = f.t.folder("Mixed Case");
        auto pathOf = [&](const QString& letter) {
            return folder + "/" + letter.trimmed().toStdString() + ".File";
        };
        // A reference into the program, so the four entries written below are the real list that
        // the update works on.
        RecentList& list = tones ? f.p.toneFile.RecentTones : f.p.sequence.RecentSequences;
        int i = 0;
        // Only A to D exist on disk. E and the lower-case a are never created and still reach the
        // front, so the check for missing files does not apply to the path being added.
        for (QString n : {"A", "B", "C", "D"})
            list[i++] = f.t.file("Mixed Case/" + n.toStdString() + ".File", {1});
        std::string path;
        // A part with a minus deletes that file; any other part becomes the path to add. With -B
        // alone the path stays empty, and the update has nothing to add but still blanks the
        // missing entry.
        for (const QString& part : add.split(' ', Qt::SkipEmptyParts)) {
            if (part.startsWith('-'))
                ::unlink(pathOf(part.mid(1)).c_str());
            else
                path = pathOf(part);
        }
        // Splitting removed the spaces, so they are put back around the full path. They must be
        // trimmed again, while the space inside the folder name has to stay.
        if (add.startsWith(' '))
            path = " " + path + " ";
        if (tones)
            Update_Recent_Tones(f.p, path);
        else
            Add_Recent_Sequence(f.p, path);
        const QStringList want = expected.split(' ');
        const ShellState shell = shellStateOf(f.p);
        const RecentItems& items = tones ? shell.Menu_File_SYX_Recent : shell.Menu_File_Seq_Recent;
        for (int n = 0; n < 4; ++n) {
            const std::string slot = want[n] == "-" ? std::string() : pathOf(want[n]);
            QCOMPARE(list[n], slot);
            // An empty slot hides its own menu item, and the items after it keep their numbers:
            // with B gone, C is still item 3.
            QCOMPARE(items[n].visible, !slot.empty());
            if (!slot.empty())
                QCOMPARE(items[n].caption, "&" + std::to_string(n + 1) + " " + slot);
        }
        QVERIFY((tones ? shell.Menu_File_SYX_Trenn_1 : shell.Menu_File_Seq_Trenn_1).visible);
    }

    void emptiedListHidesEveryItem() {
        Fixture f;
        std::string a = f.t.file("a.seq", {1});
        Add_Recent_Sequence(f.p, a);
        QVERIFY(shellStateOf(f.p).Menu_File_Seq_Recent[0].visible);
        ::unlink(a.c_str());
        // An empty path adds nothing, but the call still looks for missing files, and so the only
        // entry goes and the separator with it.
        Add_Recent_Sequence(f.p, "");
        QVERIFY(!shellStateOf(f.p).Menu_File_Seq_Trenn_1.visible);
        QVERIFY(!shellStateOf(f.p).Menu_File_Seq_Recent[0].visible);
    }

    // The preload needs both the setting and a path in the first recent slot. If either is
    // missing, start-up leaves the sequence at its starting tempo of 30 and raises no message.
    void startupPreload_data() {
        QTest::addColumn<bool>("checked");
        QTest::addColumn<bool>("slotFilled");
        QTest::addColumn<bool>("loaded");
        QTest::newRow("checked") << true << true << true;
        QTest::newRow("not checked") << false << true << false;
        QTest::newRow("checked, no recent file") << true << false << false;
    }
    void startupPreload() {
        QFETCH(bool, checked);
        QFETCH(bool, slotFilled);
        QFETCH(bool, loaded);
        Fixture f;
        f.p.settings.SequencePreload = checked;
        if (slotFilled)
            f.p.sequence.RecentSequences[0] = f.t.file("a.seq", seqFile("SEQ1", 80, 36));
        Sequence_Startup(f.p);
        QCOMPARE(f.p.sequence.SequenceLoaded, loaded);
        QCOMPARE(shellStateOf(f.p).seqButtonsEnabled, loaded);
        QCOMPARE(int(f.p.sequence.SequenceData.tempo), loaded ? 80 : 30);
        // The file name is set too, so the preload opens the file as Open does and not as a
        // preview.
        QCOMPARE(f.p.sequence.SequenceFileName, loaded ? f.t.path("a.seq") : std::string());
    }

    void preloadMenuToggles() {
        Fixture f;
        // The item starts out unchecked and each call flips it, so two calls lead back to the
        // start.
        Menu_MIDI_Seq_Load(f.p);
        QVERIFY(shellStateOf(f.p).Menu_MIDI_Seq_Load.checked);
        Menu_MIDI_Seq_Load(f.p);
        QVERIFY(!shellStateOf(f.p).Menu_MIDI_Seq_Load.checked);
    }
};

QObject* kw::test::makeSequenceFileTest() {
    // Created without a parent, so no other QObject deletes it; that is left to the caller.
    return new SequenceFileTest;
}

#include "test_sequence_file.moc"
