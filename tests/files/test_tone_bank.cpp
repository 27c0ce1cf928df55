// Tone banks: every tone of a file listed by the reader's own walk, the
// bank slots, and a look through a bank (audition, take, the tone from before
// brought back).
#include <QTest>

#include "app/shell_state.h"
#include "core/file_io.h"
#include "core/program.h"
#include "core/sysex.h"
#include "core/tone.h"
#include "core/tone_bank.h"
#include "core/tone_file.h"
#include "tests/files/suites.h"
#include "tests/support/file_fixtures.h"
#include "tests/support/test_program.h"

using namespace kw;
using namespace kw::test;

namespace {

// Checks listing a tone file as a bank and then looking through it. The fixture holds a known
// tone, so listing can be shown to leave it alone. A bank read from a temporary file goes into a
// session, which puts its tones in the program, sends them, and keeps or gives them up. The tests
// compare tone, patch, file name, saved flag and sent messages with the state before the session.
// Expected bytes are built by the same helpers that write the test files.
Bytes imageOf(int seed) {
    return toneImageFile(sampleTone(seed), samplePatch(seed));
}

// A program with its heads built and a tone of its own from a file, saved.
struct BankFixture : FileFixture {
    // Tests below rely on this state. The bank tones have other data than seed 90, the file name
    // shows whether a session changes or brings it back, and Undo is on because a save turns it
    // off.
    BankFixture() {
        Build_SysEx_Heads(p);
        p.tone.replace(sampleTone(90), samplePatch(90));
        p.toneFile.ToneFileName = "/somewhere/earlier.syx";
        p.undo.UndoAvailable = true;
    }
    ToneBank bank(int count) {
        ToneBank b;
        const bool read = Read_Tone_Bank(p, t.file("bank.syx", bankFile(count)), b);
        // QVERIFY returns without a value when it fails, which would not compile in a function
        // that returns a ToneBank. The lambda gives it a void function to leave. A failed read is
        // still reported, but the bank is returned to the test all the same.
        [&] {
            QVERIFY(read);
        }();
        return b;
    }
};

} // namespace

class ToneBankTest : public QObject {
    Q_OBJECT
private slots:
    void everyToneIsListedWithItsName_data() {
        QTest::addColumn<Bytes>("file");
        QTest::addColumn<int>("tones");
        QTest::addColumn<int>("size");
        // A bank entry takes 78 bytes, a tone message of 67 and a program number message of 11: 32
        // * 78 = 2496 and 256 * 78 = 19968.
        QTest::newRow("32-tone bank") << bankFile(32) << 32 << 2496;
        QTest::newRow("256-tone file") << bankFile(256) << 256 << 19968;
    }
    void everyToneIsListedWithItsName() {
        QFETCH(Bytes, file);
        QFETCH(int, tones);
        QFETCH(int, size);
        QCOMPARE(int(file.size()), size);
        BankFixture f;
        ToneBank bank;
        QVERIFY(Read_Tone_Bank(f.p, f.t.file("b.syx", file), bank));
        // Checked before the loop, because a failed QCOMPARE leaves the test and so keeps
        // bank.tones[i] inside the list.
        QCOMPARE(int(bank.tones.size()), tones);
        for (int i = 0; i < tones; ++i) {
            const ToneMessage& t = bank.tones[i];
            QCOMPARE(t.offset, size_t(i) * 78);
            QVERIFY(t.tone == bankTone(i));
            // As the display shows it: trimmed, in capitals.
            QCOMPARE(bankToneName(t), "TONE " + std::to_string(i + 1));
            QVERIFY(!t.hasPatch); // the program number message is no patch
        }
        // No box at all, even for 256 tones: the question about another tone belongs to loading a
        // file, not to listing it.
        QVERIFY(f.tp.prompter.boxes.empty());
        // Listing changes nothing.
        QVERIFY(f.p.tone.ToneData() == sampleTone(90));
        QVERIFY(f.tp.sentLong.empty());
    }

    // The list takes a patch message exactly where the reader takes one:
    // after a tone message that starts the file.
    void patchValuesCountOnlyForAToneAtTheStart() {
        const Bytes file = imageOf(1) + imageOf(2);
        const std::vector<ToneMessage> list = listToneMessages(file.data(), file.size());
        QCOMPARE(list.size(), size_t(2));
        QVERIFY(list[0].hasPatch);
        const PatchRecord first = samplePatch(1);
        // Only as many values as the list entry holds are compared, so the record may be longer
        // than what a patch message carries.
        QVERIFY(std::equal(list[0].patch.begin(), list[0].patch.end(), first.begin()));
        QVERIFY(!list[1].hasPatch);
        // The first image fills bytes 0 to 88, a tone message of 67 and a patch message of 22, so
        // the second tone starts at 89.
        QCOMPARE(list[1].offset, size_t(89));
        // The reader, asked to load each further tone, ends on the list's last.
        FileFixture f;
        f.tp.prompter.expect("File contains another TONE. Load it?", Answer::Yes);
        QVERIFY(scanToneBytes(f.p, file.data(), file.size(), LoadMode::Soundcheck));
        QVERIFY(f.p.tone.ToneData() == list[1].tone);
        QVERIFY(f.p.tone.PatchData() == withPatchValues(PatchRecord{}, list[0].patch));
    }

    void slotNames_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("slot");
        // Eight tones make a group, and both digits count from 1. Index 31 gives group 31 / 8 + 1
        // = 4 and place 31 % 8 + 1 = 8, hence A48.
        QTest::newRow("first of 32") << 0 << 32 << "A11";
        QTest::newRow("end of group 1") << 7 << 32 << "A18";
        QTest::newRow("group 2") << 8 << 32 << "A21";
        QTest::newRow("last of 32") << 31 << 32 << "A48";
        QTest::newRow("33rd of 64") << 32 << 64 << "A51";
        QTest::newRow("last of 64") << 63 << 64 << "A88";
        QTest::newRow("31 tones: numbers only") << 0 << 31 << "";
        QTest::newRow("256 tones: numbers only") << 0 << 256 << "";
        QTest::newRow("one tone: number only") << 0 << 1 << "";
    }
    void slotNames() {
        QFETCH(int, index);
        QFETCH(int, count);
        QFETCH(QString, slot);
        QCOMPARE(QString::fromStdString(bankSlotName(size_t(index), size_t(count))), slot);
    }

    void filesThatCannotBeListed_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("icon");
        QTest::newRow("no tone") << "foreign.syx"
                                 << "Wrong MIDI system exclusive data!" << int(Icon::Error);
        QTest::newRow("MKS-70 form only")
            << "mks.syx"
            << "Wrong MIDI system exclusive data!" << int(Icon::Error);
        QTest::newRow("missing") << "gone.syx"
                                 << "File not found: %1" << int(Icon::None);
        QTest::newRow("beyond the size limit") << "huge.syx"
                                               << "Error 27: File too large" << int(Icon::Error);
    }
    void filesThatCannotBeListed() {
        QFETCH(QString, name);
        QFETCH(QString, message);
        QFETCH(int, icon);
        BankFixture f;
        f.t.file("foreign.syx", Bytes{0xF0, 0x43, 0x10, 0x01, 0x02, 0xF7, 0x00, 0x12});
        f.t.file("mks.syx", toneMessage(bankTone(0), 1, 0x24) + toneMessage(bankTone(1), 1, 0x24));
        // A whole bank at its end, beyond the reader's limit: never read.
        sparseFile(f.t, "huge.syx", ToneFileLimit + 1, bankFile(2));
        const std::string path = f.t.path(name.toStdString());
        // The path lies in the fixture's own folder and is known only at run time, so the data row
        // leaves a place for it.
        if (message.contains("%1"))
            message = message.arg(QString::fromStdString(path));
        f.tp.prompter.expect(message.toStdString(), Answer::Ok);
        ToneBank bank;
        QVERIFY(!Read_Tone_Bank(f.p, path, bank));
        f.tp.prompter.verifyDone();
        QCOMPARE(int(f.tp.prompter.boxes[0].icon), icon);
    }

    void auditionSendsExactlyThatTone_data() {
        QTest::addColumn<int>("autosend");
        QTest::newRow("Autosend on") << 1;
        QTest::newRow("Autosend off") << 0;
    }
    void auditionSendsExactlyThatTone() {
        QFETCH(int, autosend);
        BankFixture f;
        f.p.settings.Autosend = uint8_t(autosend);
        BankSession s(f.p, f.bank(32));
        s.audition(4);
        QVERIFY(f.p.tone.ToneData() == bankTone(4));
        // The bank has no patch messages: the patch values stay.
        QVERIFY(f.p.tone.PatchData() == samplePatch(90));
        if (autosend) {
            QCOMPARE(f.tp.sentLong.size(), size_t(1));
            // What goes out is a whole image: the bank's tone together with the patch values the
            // program already held.
            QCOMPARE(hexDump(f.tp.sentLong[0]),
                     hexDump(toneImageFile(bankTone(4), samplePatch(90))));
        } else {
            QVERIFY(f.tp.sentLong.empty());
        }
        // Listening takes over nothing of the file.
        QCOMPARE(f.p.toneFile.ToneFileName, std::string("/somewhere/earlier.syx"));
        QVERIFY(f.p.tone.ToneSaved());
        // The tone in place again sends nothing more.
        s.audition(4);
        // The count is the setting itself, 1 or 0: the repeated audition must not add a second
        // message.
        QCOMPARE(f.tp.sentLong.size(), size_t(autosend));
    }

    void auditionBringsAPatchOnlyWhereTheReaderTakesIt() {
        BankFixture f;
        ToneBank b;
        QVERIFY(Read_Tone_Bank(f.p, f.t.file("two.syx", imageOf(1) + imageOf(2)), b));
        BankSession s(f.p, b);
        // The first image has to be heard first. It changes the patch values, and only then can
        // the next audition show that it goes back to those of seed 90.
        s.audition(0);
        QVERIFY(f.p.tone.PatchData() == samplePatch(1));
        // The second image's patch message does not count: the patch values
        // from before the bank, not those of the tone listened to before.
        s.audition(1);
        QVERIFY(f.p.tone.ToneData() == sampleTone(2));
        QVERIFY(f.p.tone.PatchData() == samplePatch(90));
    }

    void takeLeavesTheToneUnsavedWithoutAFileName() {
        BankFixture f;
        f.p.toneFile.OpenedToneFile = "/somewhere/earlier.syx";
        // The caption follows OpenedToneFile, not ToneFileName. Checking it here shows that the
        // bare caption after the take is the work of take.
        QCOMPARE(shellStateOf(f.p).Caption, std::string("Knobwerk - /SOMEWHERE/EARLIER.SYX"));
        BankSession s(f.p, f.bank(32));
        // Taken without being listened to first: put in place and sent.
        s.take(7);
        QVERIFY(f.p.tone.ToneData() == bankTone(7));
        QCOMPARE(f.tp.sentLong.size(), size_t(1));
        QVERIFY(f.p.toneFile.ToneFileName.empty());
        QVERIFY(!f.p.tone.ToneSaved());
        QCOMPARE(shellStateOf(f.p).Caption, std::string("Knobwerk"));
        QVERIFY(shellStateOf(f.p).Menu_File_SYX_Save.enabled);
        // Save asks for a name.
        Menu_File_SYX_Save(f.p);
        // With the file name emptied, Save has nowhere to write and turns to the Save As dialog,
        // so the file the earlier tone came from is not overwritten.
        QCOMPARE(f.dialog.shown, std::vector<FileDialogMode>{FileDialogMode::SaveAs_SYX});
    }

    void restoreBringsTheEarlierToneBackAndSendsIt_data() {
        QTest::addColumn<bool>("savedFromTheBank");
        QTest::newRow("listened only") << false;
        QTest::newRow("after a save from the bank") << true;
    }
    void restoreBringsTheEarlierToneBackAndSendsIt() {
        QFETCH(bool, savedFromTheBank);
        BankFixture f;
        // The fixture's tone counts as saved. Marking it unsaved makes the flag differ from what a
        // save from the bank leaves, so restore has to bring the flag back too.
        f.p.tone.markSaved(false);
        BankSession s(f.p, f.bank(32));
        // Two auditions, so that going back one step would end on bank tone 3 and fail. Restore
        // must return to the tone from before the session.
        s.audition(3);
        s.audition(9);
        // Saving changes the file name, the saved flag and Undo. Restore has to undo all three in
        // the program, though the tone in place was properly saved.
        if (savedFromTheBank) {
            f.dialogAccepts(FileDialogMode::SaveAs_SYX, f.t.path("nine.syx"));
            Save_Tone_As(f.p);
            QVERIFY(f.p.tone.ToneSaved());
            QVERIFY(!shellStateOf(f.p).Menu_Edit_Undo.enabled);
        }
        // Drops what the auditions sent, so the single message counted below can only come from
        // restore.
        f.tp.sentLong.clear();
        s.restore();
        QVERIFY(f.p.tone.ToneData() == sampleTone(90));
        QVERIFY(f.p.tone.PatchData() == samplePatch(90));
        QCOMPARE(f.p.toneFile.ToneFileName, std::string("/somewhere/earlier.syx"));
        QVERIFY(!f.p.tone.ToneSaved());
        QVERIFY(shellStateOf(f.p).Menu_Edit_Undo.enabled);
        QCOMPARE(f.tp.sentLong.size(), size_t(1));
        QCOMPARE(hexDump(f.tp.sentLong[0]),
                 hexDump(toneImageFile(sampleTone(90), samplePatch(90))));
        QVERIFY(!f.p.windows.PanelLoading);
    }

    void restoreWithoutAuditionSendsNothing() {
        BankFixture f;
        BankSession s(f.p, f.bank(32));
        // The earlier tone is still in place, so sending it again would be a needless message to
        // the instrument.
        s.restore();
        QVERIFY(f.tp.sentLong.empty());
        QVERIFY(f.p.tone.ToneData() == sampleTone(90));
    }
};

namespace kw::test {
QObject* makeToneBankTest() {
    // The object has no parent, so it is not deleted by Qt's object tree and its lifetime is up to
    // the caller.
    return new ToneBankTest;
}
} // namespace kw::test

#include "test_tone_bank.moc"
