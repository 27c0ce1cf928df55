// Tone files: the reader's scan, the writer, the File > Tone commands, the
// caption and the recent tone list.
#include <QTest>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>

#include "app/shell_state.h"
#include "core/file_io.h"
#include "core/program.h"
#include "core/sequence.h"
#include "core/sysex.h"
#include "core/tone.h"
#include "core/tone_file.h"
#include "tests/files/suites.h"
#include "tests/support/file_fixtures.h"
#include "tests/support/test_program.h"

using namespace kw;
using namespace kw::test;

// Runs tone files through loading, saving and the menu commands, and checks what each leaves
// behind. A test writes a file from sample tones, sets the questions and dialog answers to expect,
// runs one command, then compares the tone, patch values, file name, recent list, caption and sent
// messages. The fixture also watches the tone as an observer, to count panel refreshes and see
// whether the value display was suppressed during them. Expectations must be set before the
// command runs, because questions and dialogs are answered while it is running. Answer is
// registered here as a meta type so that data rows can hold it.
Q_DECLARE_METATYPE(kw::Answer)

namespace {

// Every replaced tone (what the editor puts on its panel) and every patch
// panel refresh (what the patch window shows while it is open) counted.
struct Fixture : FileFixture, ToneObserver {
    std::vector<bool> loadingAtRefresh; // PanelLoading at each refresh of the editor
    int toneRefreshes = 0;
    int patchRefreshes = 0;

    // The program belongs to the FileFixture base, so it exists before this body runs and outlives
    // the destructor's body below. Registering and removing the observer are both done while it is
    // alive.
    Fixture() { p.tone.addObserver(this); }
    ~Fixture() override { p.tone.removeObserver(this); }
    void toneReplaced() override {
        ++toneRefreshes;
        // The flag has to be noted during the call. By the time a test looks, the load is over and
        // PanelLoading is false again.
        loadingAtRefresh.push_back(p.windows.PanelLoading);
    }
    void patchReplaced() override {
        // Mirrors a patch window that redraws only while open, so a notice that arrives with the
        // window closed is not counted.
        if (p.windows.PatchOpen)
            ++patchRefreshes;
    }
    // Every refresh ran with the value display suppressed, and the
    // suppression has ended.
    void checkDisplaySuppression() {
        // With no refresh at all this loop passes, so tests that need one check toneRefreshes as
        // well. A failure here leaves only this helper, though it is still recorded for the test.
        for (bool loading : loadingAtRefresh)
            QVERIFY(loading);
        QVERIFY(!p.windows.PanelLoading);
    }
    void dialogSavesTo(const std::string& path) { dialogAccepts(FileDialogMode::SaveAs_SYX, path); }
    // An edited tone that is not saved.
    void editedTone(int seed) {
        // This replacement runs outside a load, with the display not suppressed. It would fail
        // checkDisplaySuppression if forgetRefreshes did not remove it at the end.
        p.tone.replace(sampleTone(seed), samplePatch(seed));
        p.tone.markSaved(false);
        forgetRefreshes();
    }
    // What the test's own preparation put on the panel is not counted.
    void forgetRefreshes() {
        // patchRefreshes is not reset here, so a test that counts patch refreshes should open the
        // patch window only after its preparation.
        toneRefreshes = 0;
        loadingAtRefresh.clear();
    }
};

Bytes imageOf(int seed, int channel = 1) {
    return toneImageFile(sampleTone(seed), samplePatch(seed), channel);
}

PatchRecord initialPatch() {
    ToneRecord t;
    PatchRecord p;
    // Both records are filled together, and the tone is thrown away. Tests use the result as the
    // patch values a program holds when no patch message has been taken.
    setInitialTone(t, p);
    return p;
}

Bytes slice(const Bytes& b, size_t from, size_t n) {
    // The range is not checked: from + n must not exceed the size of b. The casts are there
    // because iterator offsets are signed.
    return Bytes(b.begin() + static_cast<long>(from), b.begin() + static_cast<long>(from + n));
}

} // namespace

class ToneFileTest : public QObject {
    Q_OBJECT
private slots:
    void writtenFileLoadsBackAndIsSentTwice() {
        Fixture f;
        // The channel is set before the heads are built from it. The file is then expected to
        // carry channel 3, as imageOf(4, 3) does.
        f.p.settings.Channel = 3;
        Build_SysEx_Heads(f.p);
        f.editedTone(4);
        // Setting the name directly stands in for a tone that has a file but was not opened from
        // it, which is why the caption stays bare after the write.
        f.p.toneFile.ToneFileName = f.t.path("Brass Sect.syx");
        QVERIFY(Write_SYX(f.p));
        const Bytes written = readAll(f.p.toneFile.ToneFileName);
        QCOMPARE(hexDump(written), hexDump(imageOf(4, 3)));
        QVERIFY(f.p.tone.ToneSaved());
        QVERIFY(!shellStateOf(f.p).Menu_Edit_Undo.enabled);
        QCOMPARE(f.p.toneFile.RecentTones[0], f.p.toneFile.ToneFileName);
        // Writing changes neither the caption nor the Save item.
        QCOMPARE(shellStateOf(f.p).Caption, std::string("Knobwerk"));
        QVERIFY(!shellStateOf(f.p).Menu_File_SYX_Save.enabled);

        // A copy, because the name held by the program is dropped with the old tone, and the load
        // needs the path after that.
        const std::string path = f.p.toneFile.ToneFileName;
        // Puts the initial patch in place, so the first message sent during the load can be told
        // from the second. New_Tone sends nothing itself: the two messages counted below both come
        // from the load.
        New_Tone(f.p);
        f.forgetRefreshes();
        f.p.tone.markSaved(false); // the load leaves this as it is
        const bool opened = Load_SYX(f.p, path, LoadMode::Open);
        QVERIFY(opened);
        QVERIFY(f.p.tone.ToneData() == sampleTone(4));
        QVERIFY(f.p.tone.PatchData() == samplePatch(4));
        QCOMPARE(f.p.tone.ToneNameText(), std::string("BRAS"));
        QCOMPARE(shellStateOf(f.p).Caption, "Knobwerk - " + displayUpper(path));
        QCOMPARE(f.p.toneFile.ToneFileName, path); // as given, not upper-cased
        QVERIFY(shellStateOf(f.p).Menu_File_SYX_Save.enabled);
        QVERIFY(!f.p.tone.ToneSaved());
        QVERIFY(opened);
        QCOMPARE(f.toneRefreshes, 1);
        f.checkDisplaySuppression();
        // Sent after each message: first with the patch still the old one.
        QCOMPARE(f.tp.sentLong.size(), size_t(2));
        // An image is 89 bytes: the tone message fills 0 to 66 and the patch message 67 to 88. The
        // first send already has the new tone in its first part, but still the initial patch in
        // its second.
        QCOMPARE(hexDump(slice(f.tp.sentLong[0], 0, 67)), hexDump(slice(written, 0, 67)));
        QCOMPARE(hexDump(slice(f.tp.sentLong[0], 67, 22)),
                 hexDump(patchMessage(initialPatch(), 3)));
        QCOMPARE(hexDump(f.tp.sentLong[1]), hexDump(written));
    }

    void nothingIsSentWithAutosendOff() {
        Fixture f;
        f.p.settings.Autosend = 0;
        std::string path = f.t.file("a.syx", imageOf(1));
        QVERIFY(Load_SYX(f.p, path, LoadMode::Open));
        QVERIFY(f.tp.sentLong.empty());
    }

    void secondToneInFile_data() {
        QTest::addColumn<bool>("open");
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<int>("toneLoaded");
        QTest::addColumn<int>("sends");
        // An image has two start bytes, and the scan sends once for each: two images give 4 sends.
        // Declining the second tone in a preview ends the scan after the first image, with 2.
        QTest::newRow("open, save old: no") << true << Answer::No << 2 << 4;
        // When opening, the question is about saving the first tone, so Yes and No both go on to
        // load the second. In a preview it decides whether the second is loaded at all.
        QTest::newRow("open, save old: yes") << true << Answer::Yes << 2 << 4;
        QTest::newRow("preview, load it: yes") << false << Answer::Yes << 2 << 4;
        QTest::newRow("preview, load it: no") << false << Answer::No << 1 << 2;
    }
    void secondToneInFile() {
        QFETCH(bool, open);
        QFETCH(Answer, answer);
        QFETCH(int, toneLoaded);
        QFETCH(int, sends);
        Fixture f;
        std::string path = f.t.file("two.syx", imageOf(1) + imageOf(2));
        std::string saved = f.t.path("first.syx");
        // Only this case reaches the Save As dialog, so only here is an answer prepared for it.
        if (open && answer == Answer::Yes)
            f.dialogSavesTo(saved);
        f.tp.prompter.expect(open ? "File contains another TONE. Save old TONE first?"
                                  : "File contains another TONE. Load it?",
                             answer);
        QVERIFY(Load_SYX(f.p, path, open ? LoadMode::Open : LoadMode::Soundcheck));
        f.tp.prompter.verifyDone();
        QCOMPARE(int(f.tp.prompter.boxes[0].icon), int(Icon::Question));
        QCOMPARE(int(f.tp.prompter.boxes[0].buttons),
                 int(open ? Buttons::YesNoCancel : Buttons::YesNo));
        QVERIFY(f.p.tone.ToneData() == sampleTone(toneLoaded));
        // The second tone does not start the file: its patch values are not read.
        QVERIFY(f.p.tone.PatchData() == samplePatch(1));
        QCOMPARE(f.tp.sentLong.size(), size_t(sends));
        if (open) {
            QCOMPARE(f.p.toneFile.ToneFileName, path);
            QCOMPARE(f.p.toneFile.RecentTones[0], path);
        } else {
            // A preview is for listening, so it must leave no file name, caption or recent entry
            // behind, whichever tone it ends on.
            QVERIFY(f.p.toneFile.ToneFileName.empty());
            QCOMPARE(shellStateOf(f.p).Caption, std::string("Knobwerk"));
            QVERIFY(f.p.toneFile.RecentTones[0].empty());
        }
        if (open && answer == Answer::Yes) {
            // The tone read so far went to its own file.
            QCOMPARE(hexDump(readAll(saved)), hexDump(imageOf(1)));
            QCOMPARE(f.p.toneFile.RecentTones[1], saved);
        }
    }

    void aSaveGivenUpGoesOnReadingTheFile() {
        Fixture f;
        // Three tones give two questions. No answer is prepared for the dialog, so it counts as
        // cancelled, and the second question shows that the scan went on. The load ends on the
        // last tone, index 2.
        const std::string path = f.t.file("three.syx", bankFile(3));
        // Yes to the first question, then the dialog is cancelled.
        f.tp.prompter.expect("File contains another TONE. Save old TONE first?", Answer::Yes);
        f.tp.prompter.expect("File contains another TONE. Save old TONE first?", Answer::No);
        QVERIFY(Load_SYX(f.p, path, LoadMode::Open));
        f.tp.prompter.verifyDone();
        QCOMPARE(f.dialog.shown, std::vector<FileDialogMode>{FileDialogMode::SaveAs_SYX});
        QVERIFY(f.p.tone.ToneData() == bankTone(2));
        QCOMPARE(f.p.toneFile.ToneFileName, path);
    }

    void cancelStopsTheScanOfAManyToneFile() {
        Fixture f;
        const std::string path = f.t.file("many.syx", bankFile(2000));
        // No at the second tone loads index 1, and Cancel at the third stops before index 2 is
        // taken. The tone in place is therefore bankTone(1).
        f.tp.prompter.expect("File contains another TONE. Save old TONE first?", Answer::No);
        f.tp.prompter.expect("File contains another TONE. Save old TONE first?", Answer::Cancel);
        QVERIFY(Load_SYX(f.p, path, LoadMode::Open));
        f.tp.prompter.verifyDone(); // two questions, not 1,999
        QVERIFY(f.p.tone.ToneData() == bankTone(1));
        QVERIFY(f.dialog.shown.empty());
        // The tone taken came from the file: it is opened as ever.
        QCOMPARE(f.p.toneFile.ToneFileName, path);
        QCOMPARE(f.p.toneFile.RecentTones[0], path);
        QVERIFY(!f.p.windows.PanelLoading);
    }

    void foreignMessageBeforeToneKeepsPatch() {
        Fixture f;
        // A message of another maker, then a tone image.
        Bytes foreign = bytesFromHex("F0 43 10 4C 00 00 7E 00 F7");
        // The tone message is well formed but does not start the file, so the patch message after
        // it is left out and the initial patch values stay.
        std::string path = f.t.file("mixed.syx", textBytes("text") + foreign + imageOf(3));
        QVERIFY(Load_SYX(f.p, path, LoadMode::Open));
        QVERIFY(f.p.tone.ToneData() == sampleTone(3));
        QVERIFY(f.p.tone.PatchData() == initialPatch());
        QCOMPARE(shellStateOf(f.p).Caption, "Knobwerk - " + displayUpper(path));
        // One send after each start byte, the foreign one too.
        QCOMPARE(f.tp.sentLong.size(), size_t(3));
    }

    void shortForeignMessageDoesNotHideTheTone_data() {
        QTest::addColumn<Bytes>("foreign");
        // Both shorter than the 8 bytes the scan used to skip.
        QTest::newRow("GM System On") << bytesFromHex("F0 7E 7F 09 01 F7");
        QTest::newRow("bare start and end") << bytesFromHex("F0 F7");
    }
    void shortForeignMessageDoesNotHideTheTone() {
        QFETCH(Bytes, foreign);
        Fixture f;
        std::string path = f.t.file("gm.syx", foreign + imageOf(4));
        QVERIFY(Load_SYX(f.p, path, LoadMode::Open));
        f.tp.prompter.verifyDone();
        QVERIFY(f.p.tone.ToneData() == sampleTone(4));
        QCOMPARE(f.p.toneFile.ToneFileName, path);
    }

    void patchAfterOtherDataStillCountsForToneAtStart() {
        Fixture f;
        // The tone message is at offset 0, and that is what decides. The message and stray bytes
        // in between do not stop the later patch message from counting.
        Bytes file = toneMessage(sampleTone(5)) + bytesFromHex("F0 7E 00 06 01 F7 00 00") +
                     patchMessage(samplePatch(5));
        QVERIFY(Load_SYX(f.p, f.t.file("a.syx", file), LoadMode::Open));
        QVERIFY(f.p.tone.PatchData() == samplePatch(5));
    }

    void headsInsideMessagesAreSkipped_data() {
        QTest::addColumn<QString>("where");
        QTest::newRow("inside the tone data") << "tone";
        QTest::newRow("inside the patch pairs") << "patch";
    }
    void headsInsideMessagesAreSkipped() {
        // A tone head hidden where the scan must not look: it would ask
        // about another tone.
        QFETCH(QString, where);
        Fixture f;
        // A complete tone head, so a scan that looked inside a message would take it for the start
        // of another tone.
        const Bytes head = bytesFromHex("F0 41 35 00 21 20 01");
        Bytes file;
        if (where == "tone") {
            ToneRecord t = sampleTone(1);
            std::copy(head.begin(), head.end(), t.begin() + 20);
            // The zeros give the hidden head enough bytes to pass for a whole tone. It sits at 7 +
            // 20 = 27, and the 59 data bytes after it would end at 93, past the 67 of the message.
            // Without the padding it would be turned down as cut short, and the test would prove
            // nothing.
            file = toneMessage(t) + Bytes(60, 0);
        } else if (where == "patch") {
            file = toneMessage(sampleTone(1)) + patchMessage(samplePatch(1));
            // The patch message starts at 67, and 8 bytes further is past its own 7-byte head, so
            // the hidden head covers 75 to 81, inside the message's 22 bytes.
            std::copy(head.begin(), head.end(), file.begin() + 67 + 8);
            file = file + Bytes(60, 0);
        }
        QVERIFY(Load_SYX(f.p, f.t.file("a.syx", file), LoadMode::Open));
        f.tp.prompter.verifyDone();
        // One refresh for one tone: the hidden head was neither asked about nor loaded.
        QCOMPARE(f.toneRefreshes, 1);
    }

    void unusableFilesAreRejected_data() {
        QTest::addColumn<Bytes>("file");
        const Bytes image = imageOf(2);
        QTest::newRow("MKS-70 messages only")
            << toneMessage(sampleTone(2), 1, 0x24) + patchMessage(samplePatch(2), 1, 0x24);
        QTest::newRow("cut inside the tone data") << slice(image, 0, 40);
        // The tone data follows a 7-byte head and ends at byte 66, with one end byte after it. At
        // 65 bytes the last data byte is missing, the nearest miss there is.
        QTest::newRow("cut one byte short of the tone data") << slice(image, 0, 65);
        QTest::newRow("cut inside the head") << slice(image, 0, 3);
        // Patch values count only after a tone, so a patch message by itself does not make a tone
        // file.
        QTest::newRow("patch message only") << patchMessage(samplePatch(2));
        QTest::newRow("empty file") << Bytes{};
        QTest::newRow("no start byte") << textBytes("JX-8P tone, honest");
    }
    void unusableFilesAreRejected() {
        QFETCH(Bytes, file);
        Fixture f;
        // A tone unlike the one in the files, so that even a partly copied record would show up in
        // the comparisons after the load.
        f.p.tone.replace(sampleTone(7), samplePatch(7));
        f.forgetRefreshes();
        f.p.toneFile.ToneFileName = "/earlier.syx";
        std::string path = f.t.file("bad.syx", file);
        f.tp.prompter.expect("Wrong MIDI system exclusive data!", Answer::Ok);
        const bool opened = Load_SYX(f.p, path, LoadMode::Open);
        QVERIFY(!opened);
        f.tp.prompter.verifyDone();
        QCOMPARE(int(f.tp.prompter.boxes[0].icon), int(Icon::Error));
        QVERIFY(f.p.tone.ToneData() == sampleTone(7));
        QVERIFY(f.p.tone.PatchData() == samplePatch(7));
        QCOMPARE(f.p.toneFile.ToneFileName, std::string("/earlier.syx"));
        QCOMPARE(shellStateOf(f.p).Caption, std::string("Knobwerk"));
        QVERIFY(f.p.toneFile.RecentTones[0].empty());
        QVERIFY(!opened);
        // The value display is not left suppressed.
        f.checkDisplaySuppression();
    }

    void patchMessageCutShortIsNotTaken() {
        Fixture f;
        // Keeps the 67 bytes of the tone message and 15 of the 22 bytes of the patch message. The
        // tone is whole and is loaded; the patch message is dropped as a whole, not taken value by
        // value up to the cut.
        Bytes file = slice(imageOf(3), 0, 67 + 15);
        QVERIFY(Load_SYX(f.p, f.t.file("a.syx", file), LoadMode::Open));
        QVERIFY(f.p.tone.ToneData() == sampleTone(3));
        QVERIFY(f.p.tone.PatchData() == initialPatch());
    }

    void previewLeavesFileStateAlone() {
        Fixture f;
        // The two names differ in case on purpose: the caption shows the opened name, while saving
        // uses the other as given. The preview must leave both alone.
        f.p.toneFile.ToneFileName = "/x/earlier.syx";
        f.p.toneFile.OpenedToneFile = "/X/EARLIER.SYX";
        std::string path = f.t.file("a.syx", textBytes("nothing here"));
        // A preview of a file without a tone says nothing.
        QVERIFY(!Load_SYX(f.p, path, LoadMode::Soundcheck));
        path = f.t.file("b.syx", imageOf(5));
        QVERIFY(Load_SYX(f.p, path, LoadMode::Soundcheck));
        QVERIFY(f.p.tone.ToneData() == sampleTone(5));
        QCOMPARE(f.p.toneFile.ToneFileName, std::string("/x/earlier.syx"));
        QCOMPARE(shellStateOf(f.p).Caption, std::string("Knobwerk - /X/EARLIER.SYX"));
        QVERIFY(f.p.toneFile.RecentTones[0].empty());
        f.checkDisplaySuppression();
    }

    void patchPanelRefreshedOnlyWhenOpenAndOpening_data() {
        QTest::addColumn<bool>("patchOpen");
        QTest::addColumn<bool>("open");
        QTest::addColumn<int>("refreshes");
        QTest::newRow("open, window open") << true << true << 1;
        QTest::newRow("open, window closed") << false << true << 0;
        // A preview changes the patch values without a refresh of the patch window, even while it
        // is open.
        QTest::newRow("preview, window open") << true << false << 0;
    }
    void patchPanelRefreshedOnlyWhenOpenAndOpening() {
        QFETCH(bool, patchOpen);
        QFETCH(bool, open);
        QFETCH(int, refreshes);
        Fixture f;
        f.p.windows.PatchOpen = patchOpen;
        QVERIFY(Load_SYX(f.p, f.t.file("a.syx", imageOf(1)),
                         open ? LoadMode::Open : LoadMode::Soundcheck));
        QCOMPARE(f.patchRefreshes, refreshes);
    }

    void missingAndUnreadableFiles_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("icon");
        QTest::newRow("missing") << "gone.syx"
                                 << "File not found: %1" << int(Icon::None);
        // The file exists, but the slash at the end asks for a folder, so the system reports
        // ENOTDIR, 20 on Linux, and not a missing file.
        QTest::newRow("not a folder") << "a.syx/"
                                      << "Error 20: Not a directory" << int(Icon::Error);
        // Readers take regular files only, and never wait on one.
        QTest::newRow("named pipe") << "pipe.syx"
                                    << "File not found: %1" << int(Icon::None);
        // This device delivers bytes without end, so a reader that went on to the end of the file
        // would not come back.
        QTest::newRow("device") << "/dev/zero"
                                << "File not found: %1" << int(Icon::None);
        QTest::newRow("sparse 20 MiB file") << "huge.syx"
                                            << "Error 27: File too large" << int(Icon::Error);
    }
    void missingAndUnreadableFiles() {
        QFETCH(QString, name);
        QFETCH(QString, message);
        QFETCH(int, icon);
        Fixture f;
        f.t.file("a.syx", imageOf(1));
        const std::string fifo = f.t.path("pipe.syx");
        // Opening a named pipe for reading normally waits until someone opens it for writing.
        // Nobody does here, so a plain open would hang the test.
        QCOMPARE(::mkfifo(fifo.c_str(), 0644), 0);
        // A tone at its end, 20 MiB in: never read.
        sparseFile(f.t, "huge.syx", 20u << 20, imageOf(1));
        // The device row has an absolute path and is used as it is. The other names are placed in
        // the fixture's folder.
        std::string path = name.startsWith('/') ? name.toStdString() : f.t.path(name.toStdString());
        if (message.contains("%1"))
            message = message.arg(QString::fromStdString(path));
        f.tp.prompter.expect(message.toStdString(), Answer::Ok);
        // Starts as true, so the check below fails if the load did not run to its end and set the
        // result.
        bool loaded = true;
        QVERIFY(
            returnsWithoutBlocking(fifo, [&] { loaded = Load_SYX(f.p, path, LoadMode::Open); }));
        QVERIFY(!loaded);
        f.tp.prompter.verifyDone();
        QCOMPARE(int(f.tp.prompter.boxes[0].icon), icon);
        QVERIFY(f.p.toneFile.ToneFileName.empty());
        QVERIFY(f.tp.sentLong.empty());
    }

    void savingOverLongerFileLeavesExactly89Bytes() {
        Fixture f;
        f.editedTone(2);
        // Longer than an image on purpose: writing 89 bytes over it without cutting the file would
        // leave 411 old bytes behind the tone.
        f.p.toneFile.ToneFileName = f.t.file("long.syx", Bytes(500, 0x33));
        QVERIFY(Write_SYX(f.p));
        QCOMPARE(hexDump(readAll(f.p.toneFile.ToneFileName)), hexDump(imageOf(2)));
    }

    void failedSaveKeepsOldFile_data() { saveFailureRows(); }
    void failedSaveKeepsOldFile() {
        QFETCH(bool, readOnlyFolder);
        QFETCH(QString, message);
        Fixture f;
        std::string folder = f.t.folder("tones");
        // The old file holds another tone than the one being saved, so a file partly or wholly
        // overwritten cannot pass for the old one.
        const Bytes old = imageOf(1);
        f.p.toneFile.ToneFileName = folder + "/a.syx";
        writeAll(f.p.toneFile.ToneFileName, old);
        f.editedTone(2);
        f.tp.prompter.expect(message.toStdString(), Answer::Ok);
        runFailingSave(readOnlyFolder, folder, 50, [&] { QVERIFY(!Write_SYX(f.p)); });
        f.tp.prompter.verifyDone();
        QCOMPARE(int(f.tp.prompter.boxes[0].icon), int(Icon::Error));
        QCOMPARE(hexDump(readAll(f.p.toneFile.ToneFileName)), hexDump(old));
        // The tone must stay unsaved and the file out of the recent list. Otherwise a later New or
        // Open would drop the edit without asking.
        QVERIFY(!f.p.tone.ToneSaved());
        QVERIFY(f.p.toneFile.RecentTones[0].empty());
    }

    void recentItemsShowPathsAsGiven() {
        Fixture f;
        std::string a = f.t.file("Rock & Roll.syx", imageOf(1));
        Update_Recent_Tones(f.p, a);
        QVERIFY(shellStateOf(f.p).Menu_File_SYX_Recent[0].visible);
        // In a menu caption a single & marks the shortcut key. The one before the number is meant
        // so; the one in the file name is doubled to be shown as a character.
        QCOMPARE(shellStateOf(f.p).Menu_File_SYX_Recent[0].caption,
                 "&1 " + f.t.path("Rock && Roll.syx"));
        QVERIFY(!shellStateOf(f.p).Menu_File_SYX_Recent[1].visible);
        QVERIFY(shellStateOf(f.p).Menu_File_SYX_Trenn_1.visible);
    }

    void recentItemOpensWithoutAsking() {
        Fixture f;
        f.editedTone(9);
        // The entry is put in the second place with the first left empty. Menu items count from 1,
        // so item 2 is index 1, and opening it moves the path to index 0 and clears its old place.
        f.p.toneFile.RecentTones[1] = f.t.file("a.syx", imageOf(3));
        Menu_File_SYX_Recent(f.p, 2);
        QVERIFY(f.p.tone.ToneData() == sampleTone(3));
        QCOMPARE(f.p.toneFile.RecentTones[0], f.t.path("a.syx"));
        QVERIFY(f.p.toneFile.RecentTones[1].empty());
        Menu_File_SYX_Recent(f.p, 3); // an empty slot does nothing
    }

    void newTone_data() {
        QTest::addColumn<bool>("saved");
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<bool>("dialogSaves");
        QTest::addColumn<bool>("replaced");
        // With nothing to save no question is asked, so the answer in this row is not used.
        QTest::newRow("nothing to save") << true << Answer::Ok << false << true;
        QTest::newRow("drop the changes") << false << Answer::No << false << true;
        QTest::newRow("save first") << false << Answer::Yes << true << true;
        QTest::newRow("save cancelled") << false << Answer::Yes << false << false;
    }
    void newTone() {
        QFETCH(bool, saved);
        QFETCH(Answer, answer);
        QFETCH(bool, dialogSaves);
        QFETCH(bool, replaced);
        Fixture f;
        f.editedTone(6);
        f.p.tone.markSaved(saved);
        f.p.toneFile.ToneFileName = "/x/old.syx";
        f.p.toneFile.OpenedToneFile = "/X/OLD.SYX";
        // Opened only after editedTone, because forgetRefreshes does not reset patchRefreshes. A
        // refresh during the preparation would otherwise add to the one expected below.
        f.p.windows.PatchOpen = true;
        if (!saved)
            f.tp.prompter.expect("Save actual TONE first?", answer);
        // Where no answer is prepared, the Save As dialog counts as cancelled. That is what sets
        // the last two rows apart.
        if (dialogSaves)
            f.dialogSavesTo(f.t.path("kept.syx"));
        Menu_File_SYX_New(f.p);
        f.tp.prompter.verifyDone();
        if (!saved)
            QCOMPARE(int(f.tp.prompter.boxes[0].buttons), int(Buttons::YesNo));
        if (dialogSaves)
            QCOMPARE(hexDump(readAll(f.t.path("kept.syx"))), hexDump(imageOf(6)));
        // A cancelled save also calls off the new tone: the edit stays and nothing is sent, so
        // nothing is lost by backing out of the dialog.
        if (!replaced) {
            QVERIFY(f.p.tone.ToneData() == sampleTone(6));
            QVERIFY(f.tp.sentLong.empty());
            return;
        }
        ToneRecord t;
        PatchRecord pr;
        setInitialTone(t, pr);
        QVERIFY(f.p.tone.ToneData() == t);
        QVERIFY(f.p.tone.PatchData() == pr);
        QVERIFY(f.p.toneFile.ToneFileName.empty());
        QVERIFY(f.p.tone.ToneSaved());
        QCOMPARE(shellStateOf(f.p).Caption, std::string("Knobwerk"));
        QVERIFY(!shellStateOf(f.p).Menu_File_SYX_Save.enabled);
        QCOMPARE(f.toneRefreshes, 1);
        QCOMPARE(f.patchRefreshes, 1);
        f.checkDisplaySuppression();
        QCOMPARE(f.tp.sentLong.size(), size_t(1)); // sent whatever Autosend says
    }

    void openAsksFirst_data() {
        QTest::addColumn<bool>("saved");
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<bool>("dialogSaves");
        QTest::addColumn<bool>("dialogShown");
        QTest::newRow("nothing to save") << true << Answer::Ok << false << true;
        QTest::newRow("drop the changes") << false << Answer::No << false << true;
        QTest::newRow("cancel") << false << Answer::Cancel << false << false;
        QTest::newRow("save first") << false << Answer::Yes << true << true;
        QTest::newRow("save cancelled") << false << Answer::Yes << false << false;
    }
    void openAsksFirst() {
        QFETCH(bool, saved);
        QFETCH(Answer, answer);
        QFETCH(bool, dialogSaves);
        QFETCH(bool, dialogShown);
        Fixture f;
        f.editedTone(1);
        f.p.tone.markSaved(saved);
        if (!saved)
            f.tp.prompter.expect("Save actual TONE first?", answer);
        // The order matters: the Save As dialog has to come before the Open dialog, and a
        // cancelled save means the second one does not appear.
        std::vector<FileDialogMode> expected;
        if (!saved && answer == Answer::Yes)
            expected.push_back(FileDialogMode::SaveAs_SYX);
        if (dialogShown)
            expected.push_back(FileDialogMode::Open_SYX);
        // Two dialogs can follow one another here, and only Save As is to be answered. The Open
        // dialog is left without a choice, as if cancelled.
        f.dialog.onShow = [&](FileDialogMode mode) {
            if (mode == FileDialogMode::SaveAs_SYX && dialogSaves)
                fileDialogAccept(f.p, mode, f.t.path("kept.syx"));
        };
        Menu_File_SYX_Open(f.p);
        f.tp.prompter.verifyDone();
        // Opening offers Cancel as well, while File > New asks the same question with Yes and No
        // only.
        if (!saved)
            QCOMPARE(int(f.tp.prompter.boxes[0].buttons), int(Buttons::YesNoCancel));
        QVERIFY(f.dialog.shown == expected);
    }

    void droppedChangesStayUnsavedUntilAToneIsOpened_data() {
        QTest::addColumn<bool>("opens");
        QTest::newRow("dialog cancelled") << false;
        QTest::newRow("tone opened") << true;
    }
    void droppedChangesStayUnsavedUntilAToneIsOpened() {
        // No to "Save actual TONE first?" gives the edit up only for a tone
        // really opened; cancelling the dialog keeps it unsaved.
        QFETCH(bool, opens);
        Fixture f;
        f.editedTone(1);
        const std::string path = f.t.file("a.syx", imageOf(2));
        f.tp.prompter.expect("Save actual TONE first?", Answer::No);
        // Starts as true, so the test fails if the dialog is not shown. The flag is read inside
        // the dialog, since afterwards it can no longer be told when it changed.
        bool savedInDialog = true;
        f.dialog.onShow = [&](FileDialogMode mode) {
            savedInDialog = f.p.tone.ToneSaved();
            if (opens)
                fileDialogAccept(f.p, mode, path);
        };
        Menu_File_SYX_Open(f.p);
        f.tp.prompter.verifyDone();
        QVERIFY(f.dialog.shown == std::vector<FileDialogMode>{FileDialogMode::Open_SYX});
        QVERIFY(!savedInDialog);
        // Saved exactly when a tone was opened. If No marked the edit as saved at once, cancelling
        // the dialog would leave an edit that a later command drops without asking.
        QCOMPARE(f.p.tone.ToneSaved(), opens);
        QVERIFY(f.p.tone.ToneData() == (opens ? sampleTone(2) : sampleTone(1)));
    }

    void protectedFileIsNotReplaced() {
        // A 0444 tone file of the user's own, in the user's own folder.
        Fixture f;
        const std::string folder = f.t.folder("mine");
        f.p.toneFile.ToneFileName = folder + "/a.syx";
        const Bytes old = imageOf(1);
        writeAll(f.p.toneFile.ToneFileName, old);
        QCOMPARE(::chmod(f.p.toneFile.ToneFileName.c_str(), 0444), 0);
        // Giving files to another user needs root rights, so the test has to run with them. The
        // folder gets the same owner as the file: a writer that puts a new file in place of the
        // old one would be allowed to by the folder, so the file's own mode has to be respected.
        QCOMPARE(::chown(folder.c_str(), 65534, 65534), 0);
        QCOMPARE(::chown(f.p.toneFile.ToneFileName.c_str(), 65534, 65534), 0);
        f.editedTone(2);
        f.tp.prompter.expect("Error 13: Permission denied", Answer::Ok);
        {
            // Root is not held back by file modes, so the save must run as an ordinary user. The
            // block ends that before the file is read again for comparison.
            AsOrdinaryUser user;
            QVERIFY(!Write_SYX(f.p));
        }
        f.tp.prompter.verifyDone();
        QCOMPARE(hexDump(readAll(f.p.toneFile.ToneFileName)), hexDump(old));
        QVERIFY(!f.p.tone.ToneSaved());
    }

    void openingThroughTheDialog() {
        Fixture f;
        std::string path = f.t.file("a.syx", imageOf(2));
        f.dialog.onShow = [&](FileDialogMode mode) {
            // A missing file is refused and the dialog can still take another choice, so the
            // second call opens the tone. A failing QVERIFY leaves only this lambda.
            QVERIFY(!fileDialogAccept(f.p, mode, f.t.path("missing.syx")));
            QVERIFY(fileDialogAccept(f.p, mode, path));
        };
        Menu_File_SYX_Open(f.p);
        QVERIFY(f.p.tone.ToneData() == sampleTone(2));
        QCOMPARE(f.p.toneFile.ToneFileName, path);
    }

    void saveChoosesWriteOrSaveAs_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("asks");
        QTest::newRow("no file yet") << "" << true;
        // A name that is nothing but the extension counts as no name. Writing to it would make a
        // hidden file called .syx.
        QTest::newRow("only the extension") << ".syx" << true;
        QTest::newRow("a file") << "a.syx" << false;
    }
    void saveChoosesWriteOrSaveAs() {
        QFETCH(QString, name);
        QFETCH(bool, asks);
        Fixture f;
        f.editedTone(3);
        // The empty name and the bare extension must reach the program as they are. Put behind the
        // folder's path, they would no longer be the cases to test.
        f.p.toneFile.ToneFileName =
            name.isEmpty() || name.startsWith('.') ? name.toStdString() : f.t.path("a.syx");
        Menu_File_SYX_Save(f.p);
        QCOMPARE(f.dialog.shown.size(), size_t(asks ? 1 : 0));
        // In the rows that ask, the dialog gets no answer, so the tone stays unsaved. In the other
        // the file is written at once.
        QCOMPARE(f.p.tone.ToneSaved(), !asks);
        if (!asks)
            QCOMPARE(readAll(f.t.path("a.syx")).size(), size_t(89));
    }

    void saveKeepsAFileThatHoldsMoreThanOneTone_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("inPlace");
        // The content is stored as a QByteArray, so the test has to turn it back into Bytes before
        // writing the file.
        auto row = [](const char* name, const Bytes& b, bool inPlace) {
            QTest::newRow(name) << QByteArray(reinterpret_cast<const char*>(b.data()),
                                              qsizetype(b.size()))
                                << inPlace;
        };
        const Bytes image = imageOf(5);
        row("32-tone bank", bankFile(32), false);
        row("two tone images", imageOf(5) + imageOf(6), false);
        // Even one short message besides the tone counts: saving in place would replace the whole
        // file with 89 bytes and lose it.
        row("tone image and another message", image + Bytes{0xF0, 0x7E, 0x00, 0xF7}, false);
        row("another message and the tone image", Bytes{0xF0, 0x7E, 0x00, 0xF7} + image, false);
        row("tone image", image, true);
        // A file with only a tone message loses nothing by being replaced. It grows from 67 to 89
        // bytes, because a save writes the patch message too.
        row("tone message alone", slice(image, 0, 67), true);
        row("tone image, channel 16", imageOf(5, 16), true);
    }
    void saveKeepsAFileThatHoldsMoreThanOneTone() {
        QFETCH(QByteArray, content);
        QFETCH(bool, inPlace);
        Fixture f;
        const Bytes before(content.begin(), content.end());
        const std::string path = f.t.file("Held.syx", before);
        ToneRecord named = sampleTone(7);
        // Capitals and a slash in the name show both changes made for the proposal: the letters
        // become small and the slash is left out, since it would split the path.
        writeToneName(named, "Big Pad/2");
        f.p.tone.replace(named, samplePatch(7));
        f.p.tone.markSaved(false);
        f.p.toneFile.ToneFileName = path;
        Menu_File_SYX_Save(f.p);
        if (inPlace) {
            QVERIFY(f.dialog.shown.empty());
            QCOMPARE(readAll(path).size(), size_t(89));
            QVERIFY(f.p.tone.ToneSaved());
            return;
        }
        // Nothing is written: Save asks for a name, in the file's folder,
        // offering one made from the tone's name.
        QCOMPARE(hexDump(readAll(path)), hexDump(before));
        QCOMPARE(f.dialog.shown, std::vector<FileDialogMode>{FileDialogMode::SaveAs_SYX});
        QCOMPARE(f.dialog.waits, 1);
        QCOMPARE(f.dialog.starts[0].folder, std::filesystem::path(path).parent_path().string());
        QCOMPARE(f.dialog.starts[0].name, std::string("big pad2.syx"));
        QVERIFY(!f.p.tone.ToneSaved());
        // The cancelled Save As leaves the file name as it was, so the tone still belongs to the
        // bank file and the next Save asks again.
        QCOMPARE(f.p.toneFile.ToneFileName, path);
    }

    void bankOpenedEditedAndSavedStaysWhole() {
        Fixture f;
        const std::string path = f.t.file("bank.syx", bankFile(32));
        f.p.settings.Autosend = 0;
        // A question comes before each tone but the first, 31 for 32 tones. No to all of them
        // leaves the last tone, index 31, named TONE 32, in place.
        for (int i = 1; i < 32; ++i)
            f.tp.prompter.expect("File contains another TONE. Save old TONE first?", Answer::No);
        QVERIFY(Load_SYX(f.p, path, LoadMode::Open));
        f.tp.prompter.verifyDone();
        f.p.tone.setParameter(10, 40);
        const std::string chosen = f.t.path("tone 32.syx");
        f.dialogSavesTo(chosen);
        Menu_File_SYX_Save(f.p);
        // The size is compared first: a bank replaced by its one edited tone would be 89 bytes
        // long, not 32 * 78 = 2496.
        QCOMPARE(readAll(path).size(), size_t(2496));
        QCOMPARE(hexDump(readAll(path)), hexDump(bankFile(32)));
        QCOMPARE(f.dialog.starts.at(0).name, std::string("tone 32.syx"));
        QCOMPARE(readAll(chosen).size(), size_t(89));
        QCOMPARE(f.p.toneFile.ToneFileName, chosen);
        QVERIFY(f.p.tone.ToneSaved());
        // The caption names the file the tone now belongs to, as Save and
        // the recent list do.
        QCOMPARE(shellStateOf(f.p).Caption, "Knobwerk - " + displayUpper(chosen));
        QCOMPARE(f.p.toneFile.RecentTones[0], chosen);
    }

    void captionNamesTheFileSavedAs_data() {
        QTest::addColumn<bool>("opened");
        QTest::addColumn<bool>("written");
        QTest::newRow("opened file saved as another") << true << true;
        QTest::newRow("new tone saved as a file") << false << true;
        QTest::newRow("overwrite declined") << true << false;
    }
    void captionNamesTheFileSavedAs() {
        QFETCH(bool, opened);
        QFETCH(bool, written);
        Fixture f;
        const std::string big = f.t.file("BIG PAD.syx", imageOf(1));
        if (opened)
            QVERIFY(Load_SYX(f.p, big, LoadMode::Open));
        // An edit made before the save, so that the tone in place differs from the one in the
        // opened file.
        f.p.tone.setParameter(10, 40);
        const std::string target = f.t.path("bigpad2.syx");
        // The target has to exist for the question to come up. In the other rows it does not, and
        // the save goes through without asking.
        if (!written) {
            f.t.file("bigpad2.syx", imageOf(2));
            f.tp.prompter.expect("File exists: " + target + " Overwrite?", Answer::No);
        }
        f.dialogSavesTo(target);
        Menu_File_SYX_SaveAs(f.p);
        const std::string before = opened ? "Knobwerk - " + displayUpper(big) : "Knobwerk";
        QCOMPARE(shellStateOf(f.p).Caption,
                 written ? "Knobwerk - " + displayUpper(target) : before);
        // A declined overwrite leaves the name as it was, the opened file here. Caption and file
        // name must agree, or Save would write to a file other than the one shown.
        QCOMPARE(f.p.toneFile.ToneFileName, written ? target : (opened ? big : std::string()));
    }

    void saveAsOntoAFileOfSeveralTonesSaysHowMany_data() {
        QTest::addColumn<int>("tones");
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<QString>("held");
        QTest::newRow("bank, no") << 32 << Answer::No << " It holds 32 TONEs.";
        QTest::newRow("bank, yes") << 32 << Answer::Yes << " It holds 32 TONEs.";
        // With one tone bankFile gives 78 bytes, a tone message and a program number message. One
        // tone would not be worth a warning, but the second message would be lost too, so the
        // question mentions it.
        QTest::newRow("one tone among other data")
            << 1 << Answer::No << " It holds 1 TONE and other data.";
    }
    void saveAsOntoAFileOfSeveralTonesSaysHowMany() {
        QFETCH(int, tones);
        QFETCH(Answer, answer);
        QFETCH(QString, held);
        Fixture f;
        f.editedTone(4);
        const Bytes old = bankFile(tones);
        const std::string target = f.t.file("bank.syx", old);
        f.dialogSavesTo(target);
        f.tp.prompter.expect("File exists: " + target + held.toStdString() + " Overwrite?", answer);
        Menu_File_SYX_SaveAs(f.p);
        f.tp.prompter.verifyDone();
        QCOMPARE(f.tp.prompter.boxes[0].title, std::string("Write TONE file"));
        QCOMPARE(int(f.tp.prompter.boxes[0].buttons), int(Buttons::YesNo));
        // After Yes the whole bank is replaced by one image, which is why the question has to give
        // the number of tones beforehand.
        QCOMPARE(hexDump(readAll(target)), hexDump(answer == Answer::Yes ? imageOf(4) : old));
    }

    void proposedNames_data() {
        QTest::addColumn<QString>("toneName");
        QTest::addColumn<QString>("file");
        QTest::newRow("plain") << "BIG PAD"
                               << "big pad.syx";
        // The literal stands for A/B\C..D. Both separators and both dots are dropped, so the name
        // cannot lead to another folder or carry an extension of its own.
        QTest::newRow("separators and dots left out") << "A/B\\C..D"
                                                      << "abcd.syx";
        QTest::newRow("spaces trimmed") << "  X  "
                                        << "x.syx";
        // All four characters are dropped and nothing is left, so the fixed name tone.syx is used,
        // as for an empty tone name.
        QTest::newRow("nothing usable") << "*/:?"
                                        << "tone.syx";
        QTest::newRow("empty") << ""
                               << "tone.syx";
    }
    void proposedNames() {
        QFETCH(QString, toneName);
        QFETCH(QString, file);
        QCOMPARE(proposedToneFileName(toneName.toStdString()), file.toStdString());
    }

    void saveAsOverwriteQuestion_data() {
        QTest::addColumn<Answer>("answer");
        QTest::newRow("yes") << Answer::Yes;
        QTest::newRow("no") << Answer::No;
    }
    void saveAsOverwriteQuestion() {
        QFETCH(Answer, answer);
        Fixture f;
        f.editedTone(4);
        f.p.toneFile.ToneFileName = "/x/before.syx";
        // The old content holds no tone, so the question is the plain one without a sentence on
        // what the file holds.
        const Bytes old = textBytes("old content");
        std::string target = f.t.file("Existing.SYX", old);
        f.dialogSavesTo(target);
        f.tp.prompter.expect("File exists: " + target + " Overwrite?", answer);
        Menu_File_SYX_SaveAs(f.p);
        f.tp.prompter.verifyDone();
        QCOMPARE(f.tp.prompter.boxes[0].title, std::string("Write TONE file"));
        QCOMPARE(int(f.tp.prompter.boxes[0].buttons), int(Buttons::YesNo));
        QCOMPARE(f.dialog.waits, 1);
        if (answer == Answer::Yes) {
            QCOMPARE(hexDump(readAll(target)), hexDump(imageOf(4)));
            QCOMPARE(f.p.toneFile.ToneFileName, target); // the name's case kept
            QVERIFY(f.p.tone.ToneSaved());
            QVERIFY(f.accepted);
        } else {
            QCOMPARE(readAll(target), old);
            // After No the tone keeps its earlier file name and stays unsaved, so the refused
            // target is not written by the next Save either.
            QCOMPARE(f.p.toneFile.ToneFileName, std::string("/x/before.syx"));
            QVERIFY(!f.p.tone.ToneSaved());
            QVERIFY(!f.accepted);
        }
    }

    void saveAsDialogErrors_data() {
        QTest::addColumn<int>("error");
        QTest::addColumn<bool>("tone");
        QTest::addColumn<QString>("message");
        // The two commands word the error differently, down to the spaces around the colon, and
        // the texts are compared exactly. A shared message would fail one of the rows.
        QTest::newRow("tone: access") << EACCES << true << "SaveAs Error 13 : Permission denied";
        QTest::newRow("tone: bad name") << ENAMETOOLONG << true << "Wrong filename!";
        // A missing file is passed over in silence: the empty message means no box is expected.
        QTest::newRow("tone: missing file") << ENOENT << true << "";
        QTest::newRow("sequence: access") << EACCES << false << "Error 13 :Permission denied";
        QTest::newRow("sequence: bad name") << EINVAL << false << "Wrong filename!";
        QTest::newRow("sequence: missing file") << ENOENT << false << "";
    }
    void saveAsDialogErrors() {
        QFETCH(int, error);
        QFETCH(bool, tone);
        QFETCH(QString, message);
        Fixture f;
        f.dialog.onShow = [error](FileDialogMode) {
            // The error is thrown from inside the dialog, so it has to travel through the command,
            // which must catch it and turn it into a box. One that got out would end the test.
            throw std::system_error(error, std::generic_category());
        };
        if (!message.isEmpty())
            f.tp.prompter.expect(message.toStdString(), Answer::Ok);
        if (tone)
            Save_Tone_As(f.p);
        else
            Save_Sequence_As(f.p);
        f.tp.prompter.verifyDone();
        if (!message.isEmpty())
            QCOMPARE(int(f.tp.prompter.boxes[0].icon), int(Icon::Error));
    }
};

QObject* kw::test::makeToneFileTest() {
    // Created without a parent, so no other Qt object deletes it and the caller decides how long
    // it lives.
    return new ToneFileTest;
}

#include "test_tone_file.moc"
