// The settings file as a whole: defaults, the load step by step, the save in
// its order, the MIDI Setup writes, Reset Settings and where the file lives.
#include <QDir>
#include <QFileInfo>
#include <QTest>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include "app/options.h"
#include "app/platform.h"
#include "app/shell_state.h"
#include "core/ini_file.h"
#include "core/program.h"
#include "core/sequence.h"
#include "core/settings.h"
#include "core/tone_file.h"
#include "tests/files/suites.h"
#include "tests/support/file_fixtures.h"
#include "tests/support/test_program.h"

using namespace kw;
using namespace kw::test;

// Runs loading, saving, resetting and path choice against real files in temporary folders, and
// compares both what stays in memory and the bytes left on disk. Many cases build a Fixture, write
// an INI text, call Load_Settings, change a setting, call Save_Settings and read the file back.
// The platform facts are passed in as a struct, so a case can play another system version, screen
// or current directory. A few cases change the working folder or environment variables of the
// whole process and put them back, because later cases run in the same process.
Q_DECLARE_METATYPE(kw::Answer)

namespace {

// Each case or data row makes its own Fixture, so no settings or files carry over between them.
// `p` refers into `tp`, which must therefore be declared before it. The constructor only names the
// INI file; it does not exist until iniText or a save writes it. The folder "cwd" starts empty,
// which matters to the cases on fallback folders.
struct Fixture {
    TestProgram tp;
    Program& p = tp.p;
    TempFolder t;
    PlatformFacts facts;
    Fixture() {
        p.settings.IniPath = t.path("Knobwerk.INI");
        facts.currentDirectory = t.folder("cwd");
    }
    // Replaces the whole file. The cases on line endings and the byte order mark need the text to
    // reach the disk byte for byte.
    void iniText(const std::string& text) { writeAll(p.settings.IniPath, textBytes(text)); }
    std::string saved() {
        // Raw bytes, not parsed text, so a comparison also sees key order, line endings and stray
        // additions.
        Bytes b = readAll(p.settings.IniPath);
        return std::string(b.begin(), b.end());
    }
};

// The value a settings key leaves in memory, as text.
std::string setting(const Program& p, const std::string& key) {
    // The numeric branches go through std::to_string, which prints small integer types as numbers
    // rather than as characters.
    const Settings& s = p.settings;
    if (key == "Autoplay")
        return std::to_string(s.Autoplay);
    if (key == "Autosend")
        return std::to_string(s.Autosend);
    if (key == "Soundcheck")
        return std::to_string(s.Soundcheck);
    if (key == "Soundcheck Note")
        return std::to_string(s.SoundcheckNote);
    if (key == "Soundcheck Velocity")
        return std::to_string(s.SoundcheckVelocity);
    // Read from the menu's check mark, so the row covers the way from the file to what the shell
    // shows.
    if (key == "Sequence Preload")
        return shellStateOf(p).Menu_MIDI_Seq_Load.checked ? "checked" : "clear";
    if (key == "Save Positions")
        return shellStateOf(p).Menu_Windows_SavePos.checked ? "checked" : "clear";
    if (key == "Send MIDI Clock")
        return s.SendMidiClock ? "checked" : "clear";
    if (key == "Sync")
        return syncSourceName(s.Sync);
    if (key == "State")
        return std::to_string(s.MainWindow.State);
    // The window measures are doubles. iniNumberText gives "541" and "600.5", where std::to_string
    // would give "541.000000" and fail the rows.
    if (key == "Width")
        return iniNumberText(s.MainWindow.Width);
    if (key == "Left")
        return iniNumberText(s.MainWindow.Left);
    if (key == "Synthesizer")
        return s.Synthesizer;
    // No row of valuesAsRead expects "?", so a key that is misspelt or has no branch here makes
    // its row fail instead of passing unnoticed.
    return "?";
}

// While it lives, the program runs in `folder`, reached as the shell would
// name it ($PWD), so that a symbolic link on the way stays in the name.
class InFolder {
public:
    // The old folder is taken in the initialiser list, before the body changes it.
    explicit InFolder(const std::string& folder) : old_(QDir::currentPath()) {
        // getenv returns a pointer into the environment, which the setenv below may invalidate.
        // The text is therefore copied into oldPwd_ first.
        const char* pwd = std::getenv("PWD");
        // Kept apart from the text because an unset PWD and an empty one must be restored
        // differently.
        hadPwd_ = pwd != nullptr;
        oldPwd_ = pwd ? pwd : "";
        // On failure QVERIFY returns from the constructor. The old values are already stored by
        // then, so the destructor still restores the right state.
        QVERIFY(::chdir(folder.c_str()) == 0);
        ::setenv("PWD", folder.c_str(), 1);
    }
    ~InFolder() {
        // Runs at the end of the enclosing block, also when a failed QCOMPARE returns early from
        // the test function.
        QDir::setCurrent(old_);
        if (hadPwd_)
            ::setenv("PWD", oldPwd_.c_str(), 1);
        else
            ::unsetenv("PWD");
    }
    // A copy would restore the folder and PWD a second time, at a moment nobody chose.
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;

private:
    QString old_;
    bool hadPwd_ = false;
    std::string oldPwd_;
};

} // namespace

// Qt Test calls each private slot as a test. A slot named X_data is not a test itself: it fills
// the table for X, which then runs once per row and takes its columns with QFETCH. A failed
// QCOMPARE or QVERIFY returns from the current function, so the lines after it do not run.
class SettingsTest : public QObject {
    Q_OBJECT
private slots:
    void defaultsWithoutFile() {
        Fixture f;
        // With a file in it the current directory counts as a usable folder, and the paths below
        // end in "/". Left empty, it would come back without the slash, as
        // foldersWithoutFilesGiveTheCurrentDirectory shows.
        f.t.file("cwd/some.syx", {1});
        Load_Settings(f.p, f.facts);
        const Settings& s = f.p.settings;
        QCOMPARE(s.MainWindow.Left, 0.0);
        QCOMPARE(s.MainWindow.Top, 0.0);
        // The size for a system without a given version. Reset Settings uses other numbers, 540 by
        // 506, so the two sets must not be merged.
        QCOMPARE(s.MainWindow.Width, 541.0);
        QCOMPARE(s.MainWindow.Height, 508.0);
        QCOMPARE(s.MainWindow.State, 0);
        QCOMPARE(int(s.Autoplay), 1);
        QCOMPARE(int(s.Autosend), 1);
        QCOMPARE(int(s.Soundcheck), 0);
        QCOMPARE(int(s.SoundcheckNote), 24);
        QCOMPARE(int(s.SoundcheckVelocity), 80);
        QCOMPARE(s.Synthesizer, std::string("JX-8P"));
        QVERIFY(!shellStateOf(f.p).Menu_Windows_SavePos.checked);
        QVERIFY(!shellStateOf(f.p).Menu_MIDI_Seq_Load.checked);
        const std::string cwd = f.facts.currentDirectory + "/";
        QCOMPARE(s.ToneDirectory, cwd);
        QCOMPARE(s.SequenceDirectory, cwd);
        QCOMPARE(s.OscillatorDirectory, cwd);
        // With no recent files the separators above the two lists are hidden as well, so the menus
        // show no empty group.
        QVERIFY(!shellStateOf(f.p).Menu_File_SYX_Trenn_1.visible);
        QVERIFY(!shellStateOf(f.p).Menu_File_Seq_Trenn_1.visible);
        // Reading creates nothing.
        QVERIFY(!QFileInfo::exists(QString::fromStdString(f.p.settings.IniPath)));
    }

    void olderSystemsGetTheSmallerDefault() {
        Fixture f;
        // Version 3 takes the smaller size, while 4 already gets the normal one.
        f.facts.osMajorVersion = 3;
        Load_Settings(f.p, f.facts);
        QCOMPARE(f.p.settings.MainWindow.Width, 536.0);
        QCOMPARE(f.p.settings.MainWindow.Height, 502.0);
        f.facts.osMajorVersion = 4;
        // A second load into the same program: the width goes from 536 back to 541, so a load sets
        // the defaults anew and does not keep what an earlier load left.
        Load_Settings(f.p, f.facts);
        QCOMPARE(f.p.settings.MainWindow.Width, 541.0);
    }

    void valuesAsRead_data() {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("result");
        // Autoplay is on by default, so a result of 0 proves that the key was read. Any row whose
        // result equals the default would pass even if the key were ignored.
        QTest::newRow("Autoplay yes is off") << "MIDI"
                                             << "Autoplay"
                                             << "yes"
                                             << "0";
        // The blanks around the value are dropped before it is compared with 1.
        QTest::newRow("Autoplay 1") << "MIDI"
                                    << "Autoplay"
                                    << " 1 "
                                    << "1";
        // Autosend, like Autoplay, is on for 1 and off for another number; 2 is not taken as true.
        QTest::newRow("Autosend 2 is off") << "MIDI"
                                           << "Autosend"
                                           << "2"
                                           << "0";
        // Soundcheck follows the opposite rule to Autoplay: the word "yes" gives 1 here but 0
        // there. One shared reading routine for the switches would break one of these rows.
        QTest::newRow("Soundcheck yes is 1") << "MIDI"
                                             << "Soundcheck"
                                             << "yes"
                                             << "1";
        QTest::newRow("Soundcheck 0") << "MIDI"
                                      << "Soundcheck"
                                      << "0"
                                      << "0";
        QTest::newRow("Preload 1") << "MIDI"
                                   << "Sequence Preload"
                                   << "1"
                                   << "checked";
        // The check marks of the menus want a 1 as well; words such as "on" and "yes" leave them
        // clear.
        QTest::newRow("Preload on") << "MIDI"
                                    << "Sequence Preload"
                                    << "on"
                                    << "clear";
        QTest::newRow("Send MIDI Clock 1") << "Sequencer"
                                           << "Send MIDI Clock"
                                           << "1"
                                           << "checked";
        QTest::newRow("Sync MIDI clock in") << "Sequencer"
                                            << "Sync"
                                            << "MIDI clock in"
                                            << "MIDI clock in";
        QTest::newRow("Sync JACK transport") << "Sequencer"
                                             << "Sync"
                                             << "JACK transport"
                                             << "JACK transport";
        // Section and key names are matched without regard to case, but the value of Sync is not:
        // "midi clock in" falls back to Internal.
        QTest::newRow("Sync in another case is Internal") << "Sequencer"
                                                          << "Sync"
                                                          << "midi clock in"
                                                          << "Internal";
        QTest::newRow("Send MIDI Clock yes") << "Sequencer"
                                             << "Send MIDI Clock"
                                             << "yes"
                                             << "clear";
        QTest::newRow("Save Positions 1") << "Windows"
                                          << "Save Positions"
                                          << "1"
                                          << "checked";
        QTest::newRow("Save Positions yes") << "Windows"
                                            << "Save Positions"
                                            << "yes"
                                            << "clear";
        QTest::newRow("note in range") << "MIDI"
                                       << "Soundcheck Note"
                                       << "36"
                                       << "36";
        // 255 is the highest note taken and 256 the first refused, so the limit is that of a byte
        // and not the 127 of a MIDI note.
        QTest::newRow("note 255") << "MIDI"
                                  << "Soundcheck Note"
                                  << "255"
                                  << "255";
        // A number out of range is not clamped to 255 or wrapped to 0; the default 24 stays.
        QTest::newRow("note 256 not applied") << "MIDI"
                                              << "Soundcheck Note"
                                              << "256"
                                              << "24";
        // The lower end of the same rule: -1 is refused and the default 80 stays.
        QTest::newRow("velocity -1 not applied") << "MIDI"
                                                 << "Soundcheck Velocity"
                                                 << "-1"
                                                 << "80";
        // Text that is no number reads as 0, and 0 is within range, so it is applied. The result
        // is 0 and not the default 80, unlike a number out of range.
        QTest::newRow("velocity word reads 0") << "MIDI"
                                               << "Soundcheck Velocity"
                                               << "loud"
                                               << "0";
        QTest::newRow("state 2") << "Main Window"
                                 << "State"
                                 << "2"
                                 << "2";
        // The states are 0 to 2; with 3 the default 0 stays.
        QTest::newRow("state 3 not applied") << "Main Window"
                                             << "State"
                                             << "3"
                                             << "0";
        QTest::newRow("width fraction") << "Main Window"
                                        << "Width"
                                        << "600.5"
                                        << "600.5";
        QTest::newRow("width negative not applied") << "Main Window"
                                                    << "Width"
                                                    << "-5"
                                                    << "541";
        // 1e999 is beyond the range of a double. The value is dropped and Left keeps its default
        // 0, so no infinity reaches the window geometry.
        QTest::newRow("left huge not applied") << "Main Window"
                                               << "Left"
                                               << "1e999"
                                               << "0";
        // The name is free text: it is neither checked against a list nor changed in case.
        QTest::newRow("synthesizer as it is") << "MIDI"
                                              << "Synthesizer"
                                              << "mks-70"
                                              << "mks-70";
    }
    void valuesAsRead() {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, result);
        // Every row gets a file with one section and one key, so the other settings are at their
        // defaults and cannot influence the result.
        Fixture f;
        f.iniText("[" + section.toStdString() + "]\n" + key.toStdString() + "=" +
                  value.toStdString() + "\n");
        Load_Settings(f.p, f.facts);
        QCOMPARE(QString::fromStdString(setting(f.p, key.toStdString())), result);
    }

    void channel_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("channel");
        // The sign is dropped, giving 3, and only then is the range tested. By contrast 0 and 17
        // lie outside 1 to 16 and give channel 1.
        QTest::newRow("minus 3") << "-3" << 3;
        QTest::newRow("0") << "0" << 1;
        QTest::newRow("17") << "17" << 1;
        QTest::newRow("16") << "16" << 16;
        QTest::newRow("yes") << "yes" << 1;
        // An empty value stands for no file at all, since channel() then skips the writing.
        QTest::newRow("missing") << "" << 1;
    }
    void channel() {
        QFETCH(QString, value);
        QFETCH(int, channel);
        Fixture f;
        // 9 is the expected result of no row, so a reader that left the channel alone would fail
        // in each of them.
        f.p.settings.Channel = 9;
        if (!value.isEmpty())
            f.iniText("[MIDI]\nChannel=" + value.toStdString() + "\n");
        // Called directly and without Load_Settings, so the reading of the channel has to work on
        // its own from the INI path.
        readChannelSetting(f.p);
        QCOMPARE(int(f.p.settings.Channel), channel);
    }

    void positionsReadOnlyWhenSaveIsChecked_data() {
        QTest::addColumn<QString>("savePositions");
        QTest::addColumn<int>("patchLeft");
        // 12.5 lies exactly between two integers and goes to the even one, 12; rounding half up
        // would give 13.
        QTest::newRow("checked") << "1" << 12; // 12.5 rounds to even
        QTest::newRow("clear") << "0" << 0;
    }
    void positionsReadOnlyWhenSaveIsChecked() {
        QFETCH(QString, savePositions);
        QFETCH(int, patchLeft);
        Fixture f;
        f.iniText("[Windows]\nSave Positions=" + savePositions.toStdString() +
                  "\nPatch Left=12.5\nPatch Top=7\nSequencer Left=30\nSequencer Top=40\n"
                  "File Dialog Left=5\nFile Dialog Top=6\n");
        Load_Settings(f.p, f.facts);
        QCOMPARE(f.p.settings.PatchPos.Left, patchLeft);
        // patchLeft also serves as the flag of the row: 12 means the positions were read, 0 that
        // they were ignored. The sequencer and file dialog positions must follow the same switch.
        QCOMPARE(f.p.settings.SequencerPos.Top, patchLeft ? 40 : 0);
        QCOMPARE(f.p.settings.FileDialogPos.Left, patchLeft ? 5 : 0);
        Save_Settings(f.p);
        IniDocument saved(f.saved());
        QCOMPARE(saved.read("Windows", "Patch Left", "?"), std::to_string(patchLeft));
        // With the switch clear the load left zeros in memory, and the save writes these over the
        // 40 in the file. Stored positions thus do not survive a run with Save Positions off.
        QCOMPARE(saved.read("Windows", "Sequencer Top", "?"), patchLeft ? "40" : "0");
    }

    void foldersWithoutFilesGiveTheCurrentDirectory_data() {
        QTest::addColumn<QString>("content");
        QTest::addColumn<bool>("kept");
        QTest::newRow("a file") << "file" << true;
        QTest::newRow("no file") << "" << false;
        // A subfolder does not count as content: a folder is kept only if a file lies directly in
        // it.
        QTest::newRow("only a folder") << "folder" << false;
        QTest::newRow("missing folder") << "missing" << false;
    }
    void foldersWithoutFilesGiveTheCurrentDirectory() {
        QFETCH(QString, content);
        QFETCH(bool, kept);
        Fixture f;
        std::string tones = f.t.path("My Tones");
        if (content != "missing")
            f.t.folder("My Tones");
        if (content == "file")
            f.t.file("My Tones/a.syx", {1});
        if (content == "folder")
            f.t.folder("My Tones/Sub");
        // One entry is written without and one with a final slash. Both must give the same folder
        // with exactly one slash.
        f.iniText("[Recent Files]\nTones=" + tones + "\nSequences=" + tones + "/\n");
        Load_Settings(f.p, f.facts);
        // The kept folder gets its slash during the load. The fallback comes without one here,
        // because "cwd" is empty in this case.
        const std::string expected = kept ? tones + "/" : f.facts.currentDirectory;
        QCOMPARE(f.p.settings.ToneDirectory, expected); // the case kept
        QCOMPARE(f.p.settings.SequenceDirectory, expected);
        Save_Settings(f.p);
        // The save adds the missing slash to the fallback, so the file holds a folder ending in
        // "/" either way.
        QCOMPARE(IniDocument(f.saved()).read("Recent Files", "Tones", "?"),
                 kept ? expected : expected + "/");
        // The slash is added to the setting in memory too and not just to the written text, so
        // code that runs after a save sees the longer form.
        QCOMPARE(f.p.settings.ToneDirectory, kept ? expected : expected + "/");
    }

    void deletedRecentFileDropsOutAndIsWrittenEmpty() {
        Fixture f;
        std::string kept = f.t.file("Kept Tone.SYX", {1});
        std::string seq = f.t.file("Loop.Seq", {1});
        f.iniText("[Recent Files]\nTone1=" + kept + "\nTone2=" + f.t.path("gone.syx") +
                  "\nSequence3=" + seq + "\n");
        Load_Settings(f.p, f.facts);
        QCOMPARE(f.p.toneFile.RecentTones[0], kept);
        // The slot stays empty and later entries do not move up: Sequence3 below is still found at
        // index 2 although slots 1 and 2 hold nothing.
        QVERIFY(f.p.toneFile.RecentTones[1].empty());
        QVERIFY(shellStateOf(f.p).Menu_File_SYX_Recent[0].visible);
        QVERIFY(!shellStateOf(f.p).Menu_File_SYX_Recent[1].visible);
        QCOMPARE(f.p.sequence.RecentSequences[2], seq);
        QVERIFY(shellStateOf(f.p).Menu_File_Seq_Recent[2].visible);
        QVERIFY(shellStateOf(f.p).Menu_File_Seq_Trenn_1.visible);
        Save_Settings(f.p);
        IniDocument saved(f.saved());
        QCOMPARE(saved.read("Recent Files", "Tone1", "?"), kept);
        // The key is present with an empty value. Had the line been left out, the read would
        // return the fallback "?".
        QCOMPARE(saved.read("Recent Files", "Tone2", "?"), std::string());
    }

    void rememberedPathsAreAbsoluteWithTheLinksAsGiven_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("tone opened") << "tone";
        QTest::newRow("tone written") << "written";
        QTest::newRow("sequence opened") << "sequence";
    }
    void rememberedPathsAreAbsoluteWithTheLinksAsGiven() {
        // cd Tones && knobwerk "Mein Tön 1.syx": the recent list names the
        // file from anywhere, by the way the user went (a link stays a
        // link); the file name as given stays what the caption shows.
        QFETCH(QString, kind);
        Fixture f;
        f.t.folder("Real Tones");
        // A relative link target is resolved from the folder that holds the link, so "Real Tones"
        // is found beside it whatever the working folder is.
        QCOMPARE(::symlink("Real Tones", f.t.path("Tones").c_str()), 0);
        const std::string name = kind == "sequence" ? "Mein Tön 1.seq" : "Mein Tön 1.syx";
        if (kind == "sequence") {
            SequenceRecord seq;
            // The two kinds that open a file need valid contents to load. The "written" kind
            // starts without a file, because Write_SYX makes it.
            const SequenceFileBytes b = sequenceFileBytes(seq);
            f.t.file("Real Tones/" + name, Bytes(b.begin(), b.end()));
        } else if (kind == "tone") {
            f.t.file("Real Tones/" + name, toneImageFile(sampleTone(2), samplePatch(2)));
        }
        {
            // In its own block, so that the working folder is restored before the save and the
            // second load. A path that was still relative would no longer lead to the file there.
            InFolder in(f.t.path("Tones"));
            if (kind == "sequence") {
                Load_Sequence(f.p, name, LoadMode::Open);
            } else if (kind == "tone") {
                // The name is relative, and the caption below is built from it as given, while the
                // recent list gets the absolute path. The two must not be fed from the same
                // string.
                Load_SYX(f.p, name, LoadMode::Open);
                QCOMPARE(shellStateOf(f.p).Caption, "Knobwerk - " + displayUpper(name));
            } else {
                f.p.toneFile.ToneFileName = name;
                Write_SYX(f.p);
            }
        }
        // Goes through the link "Tones". A resolved path would name "Real Tones" instead and fail
        // the comparison.
        const std::string absolute = f.t.path("Tones/" + name);
        const RecentList& list =
            kind == "sequence" ? f.p.sequence.RecentSequences : f.p.toneFile.RecentTones;
        QCOMPARE(list[0], absolute);
        Save_Settings(f.p);
        QCOMPARE(IniDocument(f.saved()).read("Recent Files",
                                             kind == "sequence" ? "Sequence1" : "Tone1", "?"),
                 absolute);
        // Started from elsewhere, the entry still names the file.
        TestProgram next;
        // A second program with the same INI file plays the next start. Since entries whose file
        // is missing drop out, a filled slot also shows that the path leads to the file.
        next.p.settings.IniPath = f.p.settings.IniPath;
        Load_Settings(next.p, f.facts);
        const RecentList& loaded =
            kind == "sequence" ? next.p.sequence.RecentSequences : next.p.toneFile.RecentTones;
        QCOMPARE(loaded[0], absolute);
    }

    void relativeEntriesOfTheFileBecomeAbsolute() {
        // Entries stored relative by an earlier version: the folders are
        // taken from the working folder; recent files that still open there
        // are remembered by their absolute path.
        Fixture f;
        const std::string cwd = f.facts.currentDirectory;
        f.t.folder("cwd/Tones");
        // Needed for the folder to be kept; an empty Tones would be replaced by the current
        // directory.
        f.t.file("cwd/Tones/a.syx", {1});
        f.t.file("cwd/b.syx", {1});
        // "Tones" and "./Tones/" name the same folder in two spellings. Both must end up as the
        // one absolute form, without the "./" and with a final slash.
        f.iniText("[Recent Files]\nTones=Tones\nSequences=./Tones/\nTone1=b.syx\n");
        {
            InFolder in(cwd);
            Load_Settings(f.p, f.facts);
        }
        QCOMPARE(f.p.settings.ToneDirectory, cwd + "/Tones/");
        QCOMPARE(f.p.settings.SequenceDirectory, cwd + "/Tones/");
        QCOMPARE(f.p.toneFile.RecentTones[0], cwd + "/b.syx");
    }

    void maximisedKeepsTheLastNormalSize() {
        Fixture f;
        f.iniText("[Main Window]\nLeft=5\nTop=6\nWidth=600\nHeight=400\nState=0\n");
        Load_Settings(f.p, f.facts);
        // State 2 with 1920 by 1080 plays a window that fills the screen at exit. Only the new
        // state may reach the file: writing the size as well would lose the 600 by 400 to return
        // to.
        f.p.settings.MainWindow.State = 2;
        f.p.settings.MainWindow.Width = 1920;
        f.p.settings.MainWindow.Height = 1080;
        Save_Settings(f.p);
        // Ends with the next section header, which proves that nothing else is written into [Main
        // Window].
        const std::string expected =
            "[Main Window]\nLeft=5\nTop=6\nWidth=600\nHeight=400\nState=2\n[MIDI]\n";
        QCOMPARE(f.saved().substr(0, expected.size()), expected);
    }

    void fileFromNothingHasItsSectionsInOrder_data() {
        QTest::addColumn<bool>("setupFirst");
        QTest::newRow("exit only") << false;
        QTest::newRow("setup dialog wrote first") << true;
    }
    void fileFromNothingHasItsSectionsInOrder() {
        QFETCH(bool, setupFirst);
        Fixture f;
        Settings& s = f.p.settings;
        // No load comes first; the settings are filled in by hand, and those not set here, such as
        // Soundcheck Note, keep the values a new program has.
        s.MainWindow = {12, 34.5, 541, 508, 0};
        s.Channel = 2;
        s.FileDialogPos = {1, 2};
        s.PatchPos = {3, 4};
        s.SequencerPos = {5, 6};
        s.ToneDirectory = "/music/Tones";
        // Already ends in a slash, unlike the other two folders. The expected text shows one slash
        // after each, so none is doubled here.
        s.SequenceDirectory = "/music/Seqs/";
        s.OscillatorDirectory = "/music";
        f.p.toneFile.RecentTones[0] = "/music/Tones/Brass.syx";
        f.p.settings.SavePositions = true;
        std::string midi = "[MIDI]\n"
                           "Autoplay=1\nAutosend=1\nSequence Preload=0\nSoundcheck=0\n"
                           "Soundcheck Note=24\nSoundcheck Velocity=80\nChannel=2\n"
                           "Control Channel=[Not used]\nSynthesizer=JX-8P\n";
        if (setupFirst) {
            // This call creates the file, so [MIDI] comes first in it. The later save leaves the
            // section and the keys already there in place, adds its missing keys at the section's
            // end and appends the other sections.
            writeSetupSettings(f.p, std::string("USB In"), std::string("USB Out"));
            midi = "[MIDI]\n"
                   "Autosend=1\nChannel=2\nControl Channel=[Not used]\nInput=USB In\n"
                   "Output=USB Out\n"
                   "Autoplay=1\nSequence Preload=0\nSoundcheck=0\nSoundcheck Note=24\n"
                   "Soundcheck Velocity=80\nSynthesizer=JX-8P\n";
        }
        Save_Settings(f.p);
        const std::string mainWindow = "[Main Window]\n"
                                       "Left=12\nTop=34.5\nWidth=541\nHeight=508\nState=0\n";
        const std::string windows = "[Windows]\n"
                                    "File Dialog Left=1\nFile Dialog Top=2\nPatch Left=3\n"
                                    "Patch Top=4\nSave Positions=1\nSequencer Left=5\n"
                                    "Sequencer Top=6\nZoom=100\n";
        // Empty slots are written too, which overwrites entries an older file may still hold
        // there.
        const std::string recent = "[Recent Files]\n"
                                   "Tones=/music/Tones/\nSequences=/music/Seqs/\n"
                                   "Oscillators=/music/\n"
                                   "Tone1=/music/Tones/Brass.syx\nTone2=\nTone3=\nTone4=\n"
                                   "Sequence1=\nSequence2=\nSequence3=\nSequence4=\n"
                                   "[Sequencer]\nSend MIDI Clock=0\n";
        QCOMPARE(f.saved(), setupFirst ? midi + mainWindow + windows + recent
                                       : mainWindow + midi + windows + recent);
        QCOMPARE(s.ToneDirectory, std::string("/music/Tones/"));
    }

    void setupWritesWithoutSelectionLeaveTheDevices() {
        Fixture f;
        f.iniText("[MIDI]\nINPUT=Old In\nOUTPUT=Old Out\nAutosend=1\n");
        // Differs from the 1 in the file, so the expected text shows that the value comes from
        // memory and replaces the line where it stands.
        f.p.settings.Autosend = 0;
        f.p.settings.Channel = 11;
        // No selection means "leave as it is", not "clear": the INPUT and OUTPUT lines stay
        // untouched while the other setup keys are written.
        writeSetupSettings(f.p, std::nullopt, std::nullopt);
        QCOMPARE(f.saved(), std::string("[MIDI]\nINPUT=Old In\nOUTPUT=Old Out\nAutosend=0\n"
                                        "Channel=11\nControl Channel=[Not used]\n"));
        // The two devices are independent: a new input is stored and the old output stays.
        writeSetupSettings(f.p, std::string("New In"), std::nullopt);
        QCOMPARE(INI_Read(f.p, "MIDI", "INPUT", "?"), std::string("New In"));
        QCOMPARE(INI_Read(f.p, "MIDI", "OUTPUT", "?"), std::string("Old Out"));
    }

    void filesThatCannotBeTakenAreLeftAloneAtExit_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("write-protected") << "0444";
        QTest::newRow("named pipe") << "pipe";
        QTest::newRow("sparse 2 MiB file") << "huge";
    }
    void filesThatCannotBeTakenAreLeftAloneAtExit() {
        // The load never waits and never reads more than 1 MiB; the save at
        // exit leaves the file exactly as it was, as for an unreadable one.
        QFETCH(QString, kind);
        Fixture f;
        const std::string& ini = f.p.settings.IniPath;
        const std::string text = "[MIDI]\nSynthesizer=MKS-70\n";
        if (kind == "pipe") {
            // Open to the ordinary user, and to the test setting a hung reader free.
            QCOMPARE(::mkfifo(ini.c_str(), 0666), 0);
            // mkfifo cuts the mode by the umask, for example 0666 to 0644 under 022. chmod is not
            // subject to it and sets the full mode.
            QCOMPARE(::chmod(ini.c_str(), 0666), 0);
        } else if (kind == "huge") {
            // 2u << 20 is 2097152 bytes, twice the limit of the load. As a sparse file it takes
            // hardly any disk space, and the readable text lies at its end.
            sparseFile(f.t, "Knobwerk.INI", 2u << 20, textBytes(text));
        } else {
            f.iniText(text);
            QCOMPARE(::chmod(ini.c_str(), 0444), 0);
        }
        // The ordinary user's own file in the user's own folder: only what
        // the file is keeps the save away.
        QCOMPARE(::chown(ini.c_str(), 65534, 65534), 0);
        QCOMPARE(::chown(f.t.path().c_str(), 65534, 65534), 0);
        struct stat before {};
        // Taken after chmod and chown, so that the setup itself does not show up as a difference.
        QCOMPARE(::stat(ini.c_str(), &before), 0);
        QVERIFY(returnsWithoutBlocking(ini, [&] {
            // Permission bits do not hold back root, so the 0444 row says something only when load
            // and save run as an ordinary user.
            AsOrdinaryUser user;
            Load_Settings(f.p, f.facts);
            Save_Settings(f.p);
        }));
        // A write-protected file can still be read, so its value arrives. The pipe and the
        // oversized file are not taken, and the default stays.
        QCOMPARE(f.p.settings.Synthesizer, kind == "0444" ? "MKS-70" : "JX-8P");
        struct stat after {};
        QCOMPARE(::stat(ini.c_str(), &after), 0);
        // A save that wrote a new file and renamed it over the old one would leave the same text
        // but another inode. Size and modification time catch a rewrite in place.
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(after.st_size, before.st_size);
        QCOMPARE(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
        // The pipe is left out because it holds no stored contents to compare.
        if (kind != "pipe")
            QCOMPARE(f.saved().substr(f.saved().size() - text.size()), text);
    }

    void byteOrderMarkAndLoneCarriageReturn() {
        // The mark does not hide the first section, and a save writes it
        // back once without a second section; a lone CR ends the last line.
        Fixture f;
        f.iniText("\xEF\xBB\xBF[MIDI]\r\nAutoplay=0\r\nSynthesizer=MKS-70\r");
        Load_Settings(f.p, f.facts);
        QCOMPARE(f.p.settings.Autoplay, 0);
        QCOMPARE(f.p.settings.Synthesizer, std::string("MKS-70"));
        Save_Settings(f.p);
        const std::string saved = f.saved();
        // 11 bytes: 3 of the mark, 6 of "[MIDI]" and 2 of CR LF.
        QCOMPARE(saved.substr(0, 11), std::string("\xEF\xBB\xBF[MIDI]\r\n"));
        // The first "[MIDI]" begins at offset 3, right after the mark, so a search from 4 can find
        // only a second one.
        QCOMPARE(saved.find("[MIDI]", 4), std::string::npos);
        // "MKS-70" has 6 characters, so the CR must follow at once. The next line checks that the
        // lone CR has become CR LF, like the other line ends of the file.
        QCOMPARE(saved.find('\r', saved.find("MKS-70")), saved.find("MKS-70") + 6);
        QCOMPARE(saved.substr(saved.find("MKS-70"), 8), std::string("MKS-70\r\n"));
    }

    void whatTheExitWritesTheNextStartReads_data() {
        // A file of `size` bytes: a [Main Window] section with Left=3, then
        // filler of the given kind, then [MIDI] with OUTPUT=Synth Port.
        QTest::addColumn<QString>("filler");
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("fillerKept");
        const int limit = int(SettingsFileLimit);
        // A file of exactly the limit may still be read, but the keys added by the save would push
        // it over. The filler then has to give way, or the next start would refuse the file.
        QTest::newRow("one comment line, exactly 1 MiB") << "comment" << limit << false;
        QTest::newRow("one comment line, a byte less") << "comment" << limit - 1 << false;
        QTest::newRow("comment lines, exactly 1 MiB") << "comments" << limit << false;
        // Here the filler consists of sections of the form [Other0], [Other1] and so on, so
        // foreign entries also give way when there is no room.
        QTest::newRow("unknown entries, exactly 1 MiB") << "entries" << limit << false;
        QTest::newRow("CR LF comment line, exactly 1 MiB") << "crlf" << limit << false;
        QTest::newRow("a comment that leaves room stays") << "comment" << 4096 << true;
    }
    void whatTheExitWritesTheNextStartReads() {
        QFETCH(QString, filler);
        QFETCH(int, size);
        QFETCH(bool, fillerKept);
        Fixture f;
        const std::string eol = filler == "crlf" ? "\r\n" : "\n";
        const std::string head = "[Main Window]" + eol + "Left=3" + eol;
        const std::string tail = "[MIDI]" + eol + "OUTPUT=Synth Port" + eol;
        // What is left for the filler. With LF line ends head and tail take 21 and 25 bytes, so a
        // file of 4096 bytes has 4050 bytes of filler.
        const size_t room = size_t(size) - head.size() - tail.size();
        std::string fill;
        if (filler == "comments" || filler == "entries") {
            for (int n = 0; fill.size() < room; ++n) {
                std::string line = filler == "comments"
                                       ? "; note "
                                       : "[Other" + std::to_string(n) + "]" + eol + "k=";
                line += std::string(200, 'x') + eol;
                fill += line;
            }
            // The loop overshoots by up to one line. Cutting to the room less one line end and
            // adding that line end makes the filler exactly fit and still close its last line.
            fill.resize(room - eol.size());
            fill += eol;
        } else {
            // The semicolon and the line end are counted in: for a room of 4050 that is 1 + 4048 +
            // 1 bytes.
            fill = ";" + std::string(room - 1 - eol.size(), 'x') + eol;
        }
        f.iniText(head + fill + tail);
        // Guards the arithmetic above, since a file one byte off would no longer test the limit.
        QCOMPARE(f.saved().size(), size_t(size));

        // Two runs: each starts from what the one before wrote at its exit.
        for (const double left : {77.0, 78.0}) {
            TestProgram run;
            run.p.settings.IniPath = f.p.settings.IniPath;
            Load_Settings(run.p, f.facts);
            // The first run finds the 3 of the prepared file and saves 77; the second must find 77
            // and saves 78. A file that had grown too large would give the default 0 in the second
            // run.
            QCOMPARE(run.p.settings.MainWindow.Left, left == 77.0 ? 3.0 : 77.0);
            run.p.settings.MainWindow.Left = left;
            Save_Settings(run.p);
            QVERIFY2(f.saved().size() <= SettingsFileLimit,
                     std::to_string(f.saved().size()).c_str());
            FileResult r;
            const IniDocument saved = IniDocument::load(f.p.settings.IniPath, &r);
            // The file is loaded again under the same limit as at a start, so success here means
            // the next start can read it.
            QVERIFY(r);
            QCOMPARE(saved.read("Main Window", "Left", "?"), iniNumberText(left));
            // This entry stands after the filler, so it also shows that space is not made by
            // cutting off the end of the file.
            QCOMPARE(saved.read("MIDI", "OUTPUT", "?"), std::string("Synth Port"));
            // Searches for the filler as one block: false means that at least part of it is gone,
            // not necessarily the whole.
            QCOMPARE(f.saved().find(fill) != std::string::npos, fillerKept);
        }
    }

    void unsavedKeysOfOtherProgramsStay() {
        Fixture f;
        f.iniText("; hand-written\n[MIDI]\nOUTPUT=Synth Port\nColour=red\n[Extra]\nx=1\n");
        Load_Settings(f.p, f.facts);
        Save_Settings(f.p);
        IniDocument saved(f.saved());
        // 14 characters and the line end: the comment before the first section keeps its place at
        // the very top.
        QCOMPARE(f.saved().substr(0, 15), std::string("; hand-written\n"));
        // Written as OUTPUT and read as Output, since key names match without regard to case. The
        // save itself writes no device keys, so the line must survive untouched.
        QCOMPARE(saved.read("MIDI", "Output", "?"), std::string("Synth Port"));
        QCOMPARE(saved.read("MIDI", "Colour", "?"), std::string("red"));
        QCOMPARE(saved.read("Extra", "x", "?"), std::string("1"));
    }

    void resetSettings_data() {
        QTest::addColumn<int>("osMajor"); // 0: none
        QTest::addColumn<double>("dpi");
        QTest::addColumn<int>("screenHeight");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("no version") << 0 << 96.0 << 1080 << 540 << 506;
        QTest::newRow("version 4") << 4 << 96.0 << 1080 << 540 << 506;
        QTest::newRow("version 3") << 3 << 96.0 << 1080 << 536 << 502;
        // 120 dpi adds 10 to the height: 506 becomes 516, with the width unchanged.
        QTest::newRow("large fonts") << 0 << 120.0 << 1080 << 540 << 516;
        // A screen height below 480 gives a fixed 556 by 440. It overrides both the large fonts
        // here and the old system in the next row.
        QTest::newRow("low screen wins over large fonts") << 0 << 120.0 << 479 << 556 << 440;
        QTest::newRow("low screen, old system") << 3 << 96.0 << 400 << 556 << 440;
        QTest::newRow("480 is not low") << 0 << 96.0 << 480 << 540 << 506;
    }
    void resetSettings() {
        QFETCH(int, osMajor);
        QFETCH(double, dpi);
        QFETCH(int, screenHeight);
        QFETCH(int, width);
        QFETCH(int, height);
        Fixture f;
        // With 0 the field is left untouched, so the row runs with a system that names no version.
        if (osMajor)
            f.facts.osMajorVersion = osMajor;
        f.facts.logicalDpi = dpi;
        f.facts.screenHeight = screenHeight;
        Settings& s = f.p.settings;
        // Each value differs from what the reset gives, so a field that was passed over shows up.
        s.MainWindow = {50, 60, 700, 800, 2};
        s.PatchPos = {10, 20};
        s.FileDialogPos = {1, 1};
        s.SequencerPos = {3, 3};
        s.Channel = 5;
        f.p.settings.SavePositions = true;
        int applied = 0;
        // The hook tells the shell to take over the new geometry; the counter checks that the
        // reset calls it exactly once.
        f.p.hooks.mainGeometryChanged = [&] {
            ++applied;
        };
        // The question and its answer are set before the call. verifyDone then checks that the
        // expected box was really shown.
        f.tp.prompter.expect("Do you really want to RESET the window settings?", Answer::Yes);
        Menu_Windows_Reset(f.p, f.facts);
        f.tp.prompter.verifyDone();
        QCOMPARE(int(f.tp.prompter.boxes[0].icon), int(Icon::Question));
        QCOMPARE(int(f.tp.prompter.boxes[0].buttons), int(Buttons::YesNo));
        QCOMPARE(s.MainWindow.State, 0);
        QCOMPARE(s.MainWindow.Left, 0.0);
        QCOMPARE(s.MainWindow.Top, 0.0);
        QCOMPARE(s.MainWindow.Width, double(width));
        QCOMPARE(s.MainWindow.Height, double(height));
        // The four values were 10, 20, 1 and 3, together 34. None was negative, so a sum of 0
        // means that each has been cleared.
        QCOMPARE(s.PatchPos.Left + s.PatchPos.Top + s.FileDialogPos.Left + s.SequencerPos.Top, 0);
        // The reset covers the window geometry alone: the Save Positions switch and the MIDI
        // channel stay as they were.
        QVERIFY(shellStateOf(f.p).Menu_Windows_SavePos.checked);
        QCOMPARE(int(s.Channel), 5);
        QCOMPARE(applied, 1);
    }

    void resetAnsweredNoChangesNothing() {
        Fixture f;
        f.p.settings.MainWindow = {50, 60, 700, 800, 2};
        // The text of the question is not given here, because only the effect of the answer
        // matters.
        f.tp.prompter.expect(Answer::No);
        Menu_Windows_Reset(f.p, f.facts);
        QCOMPARE(f.p.settings.MainWindow.Width, 700.0);
        QCOMPARE(f.p.settings.MainWindow.State, 2);
    }

    void savePositionsToggles() {
        Fixture f;
        Menu_Windows_SavePos(f.p);
        QVERIFY(shellStateOf(f.p).Menu_Windows_SavePos.checked);
        Menu_Windows_SavePos(f.p);
        QVERIFY(!shellStateOf(f.p).Menu_Windows_SavePos.checked);
    }

    // Where the settings live: --ini first; then a file beside the program
    // (a portable copy) or the build tree; else the XDG configuration folder.
    void settingsFileLocation_data() {
        QTest::addColumn<QString>("ini");
        QTest::addColumn<bool>("fileBeside");
        QTest::addColumn<bool>("xdgSet");
        QTest::addColumn<QString>("expected"); // relative to the temporary folder
        QTest::newRow("xdg config folder") << "" << false << true << "xdg/knobwerk/Knobwerk.INI";
        QTest::newRow("home config without XDG_CONFIG_HOME")
            << "" << false << false << "home/.config/knobwerk/Knobwerk.INI";
        QTest::newRow("portable copy beside the program")
            << "" << true << true << "usr/bin/Knobwerk.INI";
        // The other/ folder is not created and the file does not exist: a path from --ini is
        // returned as given and not tested for presence. Its mixed case and the blank stay too.
        QTest::newRow("--ini over the config folder")
            << "other/Mixed Case.INI" << false << true << "other/Mixed Case.INI";
        QTest::newRow("--ini over a portable copy")
            << "other/my.ini" << true << true << "other/my.ini";
    }
    void settingsFileLocation() {
        QFETCH(QString, ini);
        QFETCH(bool, fileBeside);
        QFETCH(bool, xdgSet);
        QFETCH(QString, expected);
        TempFolder t;
        const QString root = QString::fromStdString(t.path()) + "/";
        const QString program = QString::fromStdString(t.folder("usr/bin"));
        if (fileBeside)
            writeAll(t.path("usr/bin/Knobwerk.INI"), textBytes("[MIDI]\n"));
        // qgetenv returns a null array for an unset variable and an empty one for a variable set
        // to nothing. isNull below relies on this to restore the right state.
        const QByteArray oldXdg = qgetenv("XDG_CONFIG_HOME");
        const QByteArray oldHome = qgetenv("HOME");
        // HOME points into the temporary folder even in rows that set XDG_CONFIG_HOME, so no row
        // can touch the real configuration of the user.
        qputenv("HOME", QFile::encodeName(root + "home"));
        if (xdgSet)
            qputenv("XDG_CONFIG_HOME", QFile::encodeName(root + "xdg"));
        else
            qunsetenv("XDG_CONFIG_HOME");
        Options o;
        if (!ini.isEmpty())
            o.iniPath = root + ini;
        const std::string path = settingsFileFor(o, program);
        // The environment is restored before the first comparison, because a failing QCOMPARE
        // leaves the function and would pass the changed variables on to later tests.
        qputenv("HOME", oldHome);
        if (oldXdg.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", oldXdg);

        QCOMPARE(QString::fromStdString(path), root + expected);
        // The configuration folder is made when it is the one chosen, and
        // only then; nothing is ever created beside the program.
        QCOMPARE(QFileInfo::exists(root + "xdg/knobwerk"), expected.startsWith("xdg/"));
        QCOMPARE(QFileInfo::exists(root + "home/.config/knobwerk"), expected.startsWith("home/"));
        QCOMPARE(QFileInfo::exists(program + "/Knobwerk.INI"), fileBeside);
    }

    // A program run from the build tree keeps its settings beside itself
    // even before the file exists; the same folder elsewhere does not.
    void buildTreeKeepsSettingsBeside() {
        // The folder of the test program itself serves as the build tree, so this case holds only
        // when the tests are run from where they were built.
        const QString buildBin = QCoreApplication::applicationDirPath();
        QVERIFY(isBuildTree(buildBin));
        // The detour through the parent and the final slash make the text differ, so comparing the
        // strings alone would not be enough.
        QVERIFY(isBuildTree(buildBin + "/../bin/")); // the same folder by another path
        TempFolder t;
        const std::string elsewhere = t.folder("bin");
        QVERIFY(!isBuildTree(QString::fromStdString(elsewhere)));
        const std::string config = t.path("config/knobwerk");
        // The flag alone decides here: no INI file exists in either folder, yet true gives the
        // path beside the program and false the configuration folder.
        QCOMPARE(settingsFilePath("", elsewhere, true, config), elsewhere + "/Knobwerk.INI");
        QCOMPARE(settingsFilePath("", elsewhere, false, config), config + "/Knobwerk.INI");
        Options o;
        // Without a second argument the folder of the running program is used.
        QCOMPARE(QString::fromStdString(settingsFileFor(o)), buildBin + "/Knobwerk.INI");
        QCOMPARE(QString::fromStdString(platformFacts().currentDirectory), QDir::currentPath());
    }

    // The display font: beside the program in the build tree, else in the
    // installed data folder.
    void dataFolderFindsTheFont() {
        const QString buildBin = QCoreApplication::applicationDirPath();
        QCOMPARE(dataFolder(buildBin), buildBin);
        TempFolder t;
        const QString bin = QString::fromStdString(t.folder("prefix/bin"));
        // The path is returned although share/knobwerk has not been created, so the caller cannot
        // take the result as proof that the folder exists.
        QCOMPARE(dataFolder(bin), QString::fromStdString(t.path("prefix/share/knobwerk")));
        // The presence of the font file is what switches the answer from the installed folder to
        // the one beside the program.
        writeAll(t.path("prefix/bin/JX8P.FNT"), textBytes("font"));
        QCOMPARE(dataFolder(bin), bin);
    }
};

// The test class is local to this source file, so this function is the way for the test runner to
// get an instance. The object has no parent, and deleting it is up to the caller.
QObject* kw::test::makeSettingsTest() {
    return new SettingsTest;
}

#include "test_settings.moc"
