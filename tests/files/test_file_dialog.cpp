// The program's own file dialog, driven as a user drives it, against a
// temporary folder tree: typed names and OK by mode, the overwrite question,
// clicks that preview a tone or a sequence, the folder buttons, the lists,
// the Alt keys, and what the close stores.
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <optional>

#include "audition/tone_audition.h"
#include "core/file_io.h"
#include "core/params.h"
#include "core/program.h"
#include "core/sequence.h"
#include "core/tone_file.h"
#include "filedialog/file_dialog_window.h"
#include "panel/qt_text.h"
#include "panel/widgets.h"
#include "sequencer/playback.h"
#include "tests/files/suites.h"
#include "tests/support/file_fixtures.h"
#include "tests/support/test_program.h"

using namespace kw;
using namespace kw::test;
using Fd = FileDialogControlId;

namespace {

// Stands in for the step timer and never ticks. It only remembers whether it was switched on, so a
// test can read from on whether playback was started or stopped, without steps advancing
// meanwhile.
struct NoTimer : StepTimer {
    bool on = false;
    void setInterval(int) override {}
    void enable() override { on = true; }
    void disable() override { on = false; }
    bool enabled() const override { return on; }
};

// A program, a temporary folder and the dialog on it.
struct DialogFixture {
    // Points all three directories at the temporary folder, since tone, sequence and oscillator
    // modes each start from their own. The trailing slash is the form in which the dialog reports
    // and stores folders, so the tests can compare strings directly.
    DialogFixture() {
        tp.p.services.fileDialog = &scripted;
        tp.p.settings.ToneDirectory = t.path() + "/";
        tp.p.settings.SequenceDirectory = t.path() + "/";
        tp.p.settings.OscillatorDirectory = t.path() + "/";
    }
    // Runs the prompter's closing check even when a failed QCOMPARE leaves the test early. Members
    // are destroyed after this body, so the prompter still exists here.
    ~DialogFixture() { tp.prompter.verifyDone(); }
    // Builds, loads and shows a dialog. Called again, it creates the new dialog first and then
    // destroys the previous one, so a reference from an earlier call must not be used afterwards.
    FileDlg& open(FileDialogMode mode, const FileDialogStart& start = {}) {
        dlg = std::make_unique<FileDlg>(tp.p, &playback, nullptr, nullptr);
        dlg->load(mode, start);
        dlg->show();
        return *dlg;
    }
    // brass.syx, one tone message alone (as most single-tone files hold it),
    // auditioned with the note: the settings to change further.
    Settings& noteAuditionOfABrassTone() {
        // The file holds no patch message, so its preview sends a tone without patch values. The
        // settings returned are the live ones; callers change them before they open the dialog,
        // because the lists take their entries from them when it loads.
        t.file("brass.syx", toneMessage(sampleTone(2)));
        Settings& s = tp.p.settings;
        s.Autosend = 1;
        s.Autoplay = 1;
        s.Soundcheck = 0;
        return s;
    }
    // Replaces the whole text at once and presses Return, which takes the same path as OK. What
    // stood in the box before does not matter.
    void type(const QString& text) {
        dlg->nameBox()->setText(text);
        QTest::keyClick(dlg->nameBox(), Qt::Key_Return);
    }
    // Looks up a row by its exact shown text and returns null if there is none. When several rows
    // show the same text it returns the first, so such rows must be addressed by number instead.
    QListWidgetItem* fileItem(const QString& name) {
        const auto found = dlg->fileList()->findItems(name, Qt::MatchExactly);
        return found.isEmpty() ? nullptr : found.front();
    }
    // Emits only the list's press signal: neither the current row nor the focus moves. A failed
    // QVERIFY2 leaves this helper but not the calling test, which goes on after being marked as
    // failed.
    void click(const QString& name) {
        QListWidgetItem* item = fileItem(name);
        QVERIFY2(item, qPrintable(name));
        emit dlg->fileList()->itemPressed(item);
    }
    // Sends a real press and release to the picture button, so its own mouse handling takes part.
    // The cast gives null for a control without a widget or of another type, and that fails the
    // check.
    void press(FileDialogControlId id) {
        auto* box = qobject_cast<PictureBox*>(dlg->control(id));
        QVERIFY(box);
        QTest::mousePress(box, Qt::LeftButton, {}, {5, 5});
        QTest::mouseRelease(box, Qt::LeftButton, {}, {5, 5});
    }
    // Returns the names in list order, so comparing with a fixed list checks the sorting too.
    QStringList files() const {
        QStringList names;
        for (int i = 0; i < dlg->fileList()->count(); ++i)
            names << dlg->fileList()->item(i)->text();
        return names;
    }
    // Picks the three-byte messages whose status is 0x90 to 0x9F, on whatever channel. A note-on
    // with velocity 0 counts as well, which the preview test needs for its stored velocity of 0.
    std::vector<Bytes> notes() const {
        std::vector<Bytes> found;
        for (const Bytes& m : tp.midi.sentMessages())
            if (m.size() == 3 && (m[0] & 0xF0) == 0x90)
                found.push_back(m);
        return found;
    }
    // Writes a sequence whose one cell set here is 127 and returns the full path. Giving files
    // different cells lets a test tell which one was loaded; cell is not range-checked.
    std::string seqFile(const std::string& name, int cell = 3) {
        SequenceRecord s;
        s.cells[cell] = 127;
        const SequenceFileBytes b = sequenceFileBytes(s);
        return t.file(name, Bytes(b.begin(), b.end()));
    }

    // The order of these members matters: playback is built from tp and timer, and the dialog is
    // given playback. Destruction runs backwards, so the dialog goes first and the program last.
    TestProgram tp;
    TempFolder t;
    ScriptedFileDialog scripted;
    NoTimer timer;
    Playback playback{tp.p, timer};
    std::unique_ptr<FileDlg> dlg;
};

} // namespace

// Each test builds its own DialogFixture, so files, settings and scripted answers do not carry
// over. A slot ending in _data fills a table, and the test of the same name then runs once for
// each row.
class FileDialogTest : public QObject {
    Q_OBJECT
private slots:
    void everyControlSitsWhereTheTableSays() {
        DialogFixture f;
        FileDlg& d = f.open(FileDialogMode::Open_SYX);
        QCOMPARE(d.size(), QSize(416, 273));
        int placed = 0;
        for (const FileDialogControl& c : fileDialogControls()) {
            QWidget* w = d.control(c.id);
            // Entries of kind Print have no widget of their own; for them control() must return
            // null, and they are left out of the count.
            if (c.kind == FileDialogControl::Kind::Print) {
                QVERIFY(!w);
                continue;
            }
            QVERIFY2(w, c.name);
            QCOMPARE(w->pos(), QPoint(c.left, c.top));
            // A zero in the table means that the size is not laid down: with both values the whole
            // size is compared, with a width alone only the width, and without a width just the
            // position.
            if (c.width && c.height)
                QCOMPARE(w->size(), QSize(c.width, c.height));
            if (c.width && !c.height)
                QCOMPARE(w->width(), c.width);
            ++placed;
        }
        // Guards the loop itself: with an empty or shortened table it would pass without checking
        // much. Adding a control that has a widget means raising this number.
        QCOMPARE(placed, 30);
        // The three panels share one place; the labels' access keys.
        QCOMPARE(d.control(Fd::FD_SEQ)->geometry(), QRect(260, 77, 150, 165));
        QCOMPARE(d.control(Fd::FD_SYX_Button_Stop)->geometry(), QRect(121, 128, 22, 22));
        // The ampersand marks the access key, here Alt+T and below Alt+V. The Alt key test further
        // down presses the same letters and looks at where the focus goes.
        QCOMPARE(qobject_cast<QLabel*>(d.control(Fd::Label_Type))->text(),
                 QString("List Files of &Type:"));
        QCOMPARE(qobject_cast<QLabel*>(d.control(Fd::Label_Drives))->text(), QString("Dri&ves:"));
    }

    void modesSetCaptionFiltersAndPanel_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("panel");
        QTest::addColumn<QString>("extension");
        QTest::newRow("Open_SYX") << int(FileDialogMode::Open_SYX) << "Open Tone File"
                                  << "Sysex (*.SYX)"
                                  << "FD_SYX"
                                  << ".syx";
        QTest::newRow("SaveAs_SYX") << int(FileDialogMode::SaveAs_SYX) << "Save Tone File"
                                    << "Sysex (*.SYX)"
                                    << "FD_SYX"
                                    << ".syx";
        QTest::newRow("Open_SEQ") << int(FileDialogMode::Open_SEQ) << "Open Sequencer File"
                                  << "Sequence (*.SEQ)"
                                  << "FD_SEQ"
                                  << ".seq";
        QTest::newRow("SaveAs_SEQ") << int(FileDialogMode::SaveAs_SEQ) << "Save Sequencer File"
                                    << "Sequence (*.SEQ)"
                                    << "FD_SEQ"
                                    << ".seq";
        QTest::newRow("Open_OSC") << int(FileDialogMode::Open_OSC) << "Open Oscillator File"
                                  << "Oscillator (*.OSC)"
                                  << "FD_OSC"
                                  << ".osc";
        // A bank has no preview panel. The empty name equals none of the three panel names, so the
        // test expects all of them hidden.
        QTest::newRow("Open_BANK") << int(FileDialogMode::Open_BANK) << "Open Tone Bank"
                                   << "Sysex (*.SYX)"
                                   << ""
                                   << ".syx";
    }
    void modesSetCaptionFiltersAndPanel() {
        QFETCH(int, mode);
        QFETCH(QString, caption);
        QFETCH(QString, filter);
        QFETCH(QString, panel);
        QFETCH(QString, extension);
        DialogFixture f;
        FileDlg& d = f.open(FileDialogMode(mode));
        QCOMPARE(d.windowTitle(), caption);
        QCOMPARE(d.filterList()->count(), 2);
        QCOMPARE(d.filterList()->itemText(0), filter);
        QCOMPARE(d.filterList()->itemText(1), QString("All Files (*.*)"));
        QCOMPARE(d.filterList()->currentIndex(), 0);
        // isVisible() is true only when the parents are shown as well, which is why the fixture
        // shows the dialog before this loop can tell the panels apart.
        for (const Fd id : {Fd::FD_SYX, Fd::FD_SEQ, Fd::FD_OSC})
            QCOMPARE(d.control(id)->isVisible(), panel == fileDialogControl(id).name);
        // The extension is kept in lower case and the pattern in upper case: ".syx" goes with
        // "*.SYX". Since matching ignores case, both find the same files.
        QCOMPARE(toQString(d.defaultExt()), extension);
        QCOMPARE(toQString(d.pattern()), "*" + extension.toUpper());
        QCOMPARE(toQString(d.folder()), toQString(f.t.path() + "/"));
        // The rest of the program learns of the open dialog through these two window fields, so
        // both must be set here and reset when it closes.
        QCOMPARE(f.tp.p.windows.OpenDialogName, ModalDialog::File_Dlg);
        QVERIFY(f.tp.p.windows.FileDialogOpen);
        // focusWidget() names the child that holds or would get the focus, so the check does not
        // depend on the window being active on the desktop.
        QCOMPARE(d.focusWidget(), d.nameBox());
    }

    void patternsMatchInAnyCaseAndAllFilesKeepsTheMode() {
        DialogFixture f;
        // The two names differ only in case, so the test needs a file system that tells them
        // apart; elsewhere the second call would write over the first file.
        f.t.file("demo.syx", {});
        f.t.file("DEMO.SYX", {});
        f.t.file("notes.txt", {});
        f.t.file("README", {});
        f.seqFile("groove.seq");
        FileDlg& d = f.open(FileDialogMode::Open_SYX);
        QCOMPARE(f.files(), (QStringList{"demo.syx", "DEMO.SYX"}));
        d.filterClicked(1);
        // README shows that the second filter takes names without a dot too, although its label
        // reads "*.*". The order also ignores case: notes.txt comes before README.
        QCOMPARE(f.files(),
                 (QStringList{"demo.syx", "DEMO.SYX", "groove.seq", "notes.txt", "README"}));
        QCOMPARE(d.mode(), FileDialogMode::Open_SYX);
        // OK still opens in the tone mode, with the table's extension.
        f.tp.prompter.expect("demo.syx : File not found", Answer::Ok);
        // Removes the file behind the dialog's back. DEMO.SYX is still there, yet "demo" becomes
        // "demo.syx" and is reported missing: a typed name is looked up in its exact case.
        QFile::remove(toQString(f.t.path("demo.syx")));
        f.type("demo");
        QCOMPARE(d.nameBox()->text(), QString("demo.syx"));
    }

    void typedNameOpensSequenceAndCloses() {
        DialogFixture f;
        const std::string path = f.seqFile("demo.seq");
        FileDlg& d = f.open(FileDialogMode::Open_SEQ);
        f.type("demo");
        QCOMPARE(f.tp.p.sequence.SequenceFileName, path);
        // Cell 3 is the one seqFile sets by default, so 127 here proves that the file's contents
        // were loaded and not just its name.
        QCOMPARE(int(f.tp.p.sequence.SequenceData.cells[3]), 127);
        QVERIFY(!d.isVisible());
        QVERIFY(!f.tp.p.windows.FileDialogOpen);
        QCOMPARE(f.tp.p.windows.OpenDialogName, ModalDialog::None);
        QCOMPARE(f.tp.p.settings.SequenceDirectory, f.t.path() + "/");
    }

    void missingFileKeepsTheDialogWithTheTextSelected() {
        DialogFixture f;
        FileDlg& d = f.open(FileDialogMode::Open_SEQ);
        f.tp.prompter.expect("demo.seq : File not found", Answer::Ok);
        f.type("demo");
        // A missing file is a warning, unlike the overwrite question, which comes with the error
        // icon.
        QCOMPARE(f.tp.prompter.boxes.back().icon, Icon::Warning);
        QVERIFY(d.isVisible());
        QCOMPARE(d.nameBox()->text(), QString("demo.seq"));
        // With the completed name fully selected, the next key typed replaces it. The dialog stays
        // open for a second try, and the sequence name stays empty.
        QCOMPARE(d.nameBox()->selectedText(), QString("demo.seq"));
        QVERIFY(f.tp.p.sequence.SequenceFileName.empty());
    }

    void typedNamesGetTheExtension_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        QTest::newRow("plain") << "demo"
                               << "demo.seq";
        // A dot inside the name is not enough: "my.sequence" does not end in ".seq", so the
        // extension is added behind it.
        QTest::newRow("dot early") << "my.sequence"
                                   << "my.sequence.seq";
        // An extension that already fits in another case is accepted and left as typed, giving
        // neither "Groove.seq" nor "Groove.SEQ.seq".
        QTest::newRow("own extension") << "Groove.SEQ"
                                       << "Groove.SEQ";
        QTest::newRow("case kept") << "Solo Lead"
                                   << "Solo Lead.seq";
    }
    void typedNamesGetTheExtension() {
        QFETCH(QString, typed);
        QFETCH(QString, written);
        DialogFixture f;
        FileDlg& d = f.open(FileDialogMode::SaveAs_SEQ);
        f.type(typed);
        QVERIFY(!d.isVisible());
        QCOMPARE(toQString(f.tp.p.sequence.SequenceFileName),
                 toQString(f.t.path() + "/") + written);
        // The size check shows that a complete sequence was written and not merely an empty file
        // created.
        QCOMPARE(readAll(f.tp.p.sequence.SequenceFileName).size(), size_t(SequenceFileSize));
    }

    void patternTypedInSaveWritesNothing() {
        DialogFixture f;
        f.seqFile("a.seq");
        FileDlg& d = f.open(FileDialogMode::SaveAs_SEQ);
        // In a save, a name with a wildcard becomes the new list pattern and not a file name. "*"
        // is a legal character in Unix names, so without this rule a file of that name would be
        // created.
        f.type("*.seq");
        QVERIFY(d.isVisible());
        QCOMPARE(d.pattern(), std::string("*.seq"));
        QCOMPARE(f.t.names(), std::vector<std::string>{"a.seq"});
        QVERIFY(f.tp.p.sequence.SequenceFileName.empty());
        // The question mark counts as a wildcard as well, even together with an extension foreign
        // to this mode.
        f.type("?.SYX");
        QCOMPARE(f.t.names(), std::vector<std::string>{"a.seq"});
    }

    void declinedOverwriteChangesNothing() {
        DialogFixture f;
        const std::string path = f.seqFile("groove.seq", 5);
        const Bytes before = readAll(path);
        // A name that the dialog could not produce by itself: if it is still there after the No,
        // the declined save did not touch the current name.
        f.tp.p.sequence.SequenceFileName = "/elsewhere/old.seq";
        FileDlg& d = f.open(FileDialogMode::SaveAs_SEQ);
        f.tp.prompter.expect("File exists: " + path + " Overwrite?", Answer::No);
        f.type("groove");
        QCOMPARE(f.tp.prompter.boxes.back().icon, Icon::Error);
        QVERIFY(d.isVisible());
        QCOMPARE(f.tp.p.sequence.SequenceFileName, std::string("/elsewhere/old.seq"));
        QCOMPARE(readAll(path), before);
    }

    void toneOverwriteIsAskedUnderItsTitleAndTheToneStays() {
        DialogFixture f;
        const std::string path =
            f.t.file("brass.syx", toneImageFile(sampleTone(1), samplePatch(1)));
        ToneRecord edited = sampleTone(4);
        // Three tones are in play: 1 in the file, 4 in the program, and 4 with parameter 20
        // changed. The last is the one that must be written and must remain the current one.
        f.tp.p.tone.replace(edited, samplePatch(4));
        f.tp.p.tone.setParameter(20, 3);
        const ToneRecord current = f.tp.p.tone.ToneData();
        FileDlg& d = f.open(FileDialogMode::SaveAs_SYX);
        f.tp.prompter.expect("File exists: " + path + " Overwrite?", Answer::Yes);
        f.type("brass");
        QCOMPARE(f.tp.prompter.boxes.back().title, std::string("Write TONE file"));
        QVERIFY(!d.isVisible());
        // The old file was 89 bytes long as well, so this checks that it was replaced by one whole
        // image and neither appended to nor cut short.
        QCOMPARE(readAll(path).size(), size_t(89));
        QVERIFY(f.tp.p.tone.ToneData() == current);
        QVERIFY(f.tp.p.tone.ToneSaved());
        QCOMPARE(f.tp.p.toneFile.ToneFileName, path);
    }

    void saveOpensInTheFolderAskedWithTheNameOffered() {
        DialogFixture f;
        const std::string banks = f.t.folder("banks");
        f.t.file("banks/pads.syx", bankFile(3));
        // The start values override the folder from the settings and fill the name box. The name
        // is selected, so typing replaces it.
        FileDlg& d = f.open(FileDialogMode::SaveAs_SYX, {banks, "big pad.syx"});
        QCOMPARE(d.folder(), banks + "/");
        QCOMPARE(f.files(), QStringList{"pads.syx"});
        QCOMPARE(d.nameBox()->text(), QString("big pad.syx"));
        QCOMPARE(d.nameBox()->selectedText(), QString("big pad.syx"));
        // A folder that is gone leaves the one last used.
        FileDlg& again = f.open(FileDialogMode::SaveAs_SYX, {f.t.path("gone"), {}});
        // The first dialog showed the banks folder but was replaced without being closed. The
        // fallback is therefore the folder in the settings and not the one it had open.
        QCOMPARE(again.folder(), f.t.path() + "/");
    }

    void doubleClickInToneSaveTakesTheNameOnly() {
        DialogFixture f;
        f.t.file("brass.syx", toneImageFile(sampleTone(1), samplePatch(1)));
        FileDlg& d = f.open(FileDialogMode::SaveAs_SYX);
        f.click("brass.syx");
        // A real double click delivers a press first and then the double click, so the test emits
        // both in that order. In a save this only fills the name box; writing still needs OK.
        emit d.fileList()->itemDoubleClicked(f.fileItem("brass.syx"));
        QVERIFY(d.isVisible());
        QCOMPARE(d.nameBox()->text(), QString("brass.syx"));
        QVERIFY(f.tp.p.toneFile.ToneFileName.empty());
        QVERIFY(f.tp.sentLong.empty()); // no preview in a save
    }

    void savingASequenceClosesWhileTheToneIsUnsaved() {
        DialogFixture f;
        // Changing a parameter makes the tone unsaved. Tone and sequence have separate saved
        // flags, so saving the sequence must neither be held up by this one nor clear it.
        f.tp.p.tone.setParameter(20, 3);
        QVERIFY(!f.tp.p.tone.ToneSaved());
        FileDlg& d = f.open(FileDialogMode::SaveAs_SEQ);
        f.type("groove");
        QVERIFY(!d.isVisible());
        QVERIFY(f.tp.p.sequence.SequenceSaved);
        QVERIFY(!f.tp.p.tone.ToneSaved());
        QCOMPARE(f.t.names(), std::vector<std::string>{"groove.seq"});
    }

    void doubleClickOpensATone() {
        DialogFixture f;
        const std::string path =
            f.t.file("brass.syx", toneImageFile(sampleTone(2), samplePatch(2)));
        // Without Autoplay the press only loads and sends the tone, so no note is left waiting
        // when the dialog closes.
        f.tp.p.settings.Autoplay = 0;
        FileDlg& d = f.open(FileDialogMode::Open_SYX);
        f.click("brass.syx");
        emit d.fileList()->itemDoubleClicked(f.fileItem("brass.syx"));
        QVERIFY(!d.isVisible());
        QCOMPARE(f.tp.p.toneFile.ToneFileName, path);
        // The press has already previewed this tone, so the file name above is what tells opening
        // from previewing: only opening sets it.
        QVERIFY(f.tp.p.tone.ToneData() == sampleTone(2));
    }

    // What the lists show is what is played: a stored note between or beyond
    // the offered ones plays the entry shown, a velocity above 127 plays 127.
    void tonePreviewSendsTheToneThenTheNoteOneSecondLater_data() {
        // The note list offers C0 to C4, the notes 24, 36, 48, 60 and 72. A stored 30 plays 36,
        // 255 plays 72 and 5 plays 24, while the velocities 200 and 128 both play 127.
        QTest::addColumn<bool>("closeDuringTheWait");
        QTest::addColumn<int>("storedNote");
        QTest::addColumn<int>("storedVelocity");
        QTest::addColumn<int>("playedNote");
        QTest::addColumn<int>("playedVelocity");
        QTest::newRow("note follows") << false << 48 << 100 << 48 << 100;
        QTest::newRow("between entries") << false << 30 << 200 << 36 << 127;
        QTest::newRow("beyond the entries") << false << 255 << 128 << 72 << 127;
        QTest::newRow("below the entries") << false << 5 << 0 << 24 << 0;
        QTest::newRow("closed before") << true << 48 << 100 << 48 << 100;
    }
    void tonePreviewSendsTheToneThenTheNoteOneSecondLater() {
        QFETCH(bool, closeDuringTheWait);
        QFETCH(int, storedNote);
        QFETCH(int, storedVelocity);
        QFETCH(int, playedNote);
        QFETCH(int, playedVelocity);
        DialogFixture f;
        Settings& s = f.noteAuditionOfABrassTone();
        s.SoundcheckNote = uint8_t(storedNote);
        s.SoundcheckVelocity = uint8_t(storedVelocity);
        // A made-up earlier name. It must survive the preview, because previewing a tone does not
        // make its file the current one.
        const std::string oldName = "/before/old.syx";
        f.tp.p.toneFile.ToneFileName = oldName;
        FileDlg& d = f.open(FileDialogMode::Open_SYX);
        // Turns a note into its label: (48 - 24) / 12 = 2 gives "C2", and 72 gives "C4".
        QCOMPARE(d.noteList()->currentText(), QString("C%1").arg((playedNote - 24) / 12));
        QCOMPARE(d.velocityList()->currentText(), QString::number(playedVelocity));
        QElapsedTimer clock;
        // Started before the click, so the measured time covers the whole wait. The check after it
        // allows 50 ms below the second; the next test measures the delay more closely.
        clock.start();
        f.click("brass.syx");
        QVERIFY(f.tp.p.tone.ToneData() == sampleTone(2));
        QCOMPARE(f.tp.p.toneFile.ToneFileName, oldName); // a preview takes no name
        // The tone goes out at once while the note is still waiting, which the three checks here
        // pin down before time passes.
        QCOMPARE(f.tp.sentLong.size(), size_t(1));
        QVERIFY(f.notes().empty());
        QVERIFY(d.audition().notePending());
        if (closeDuringTheWait) {
            // Closes 300 ms into the wait, then waits another 1000 ms. That reaches 1300 ms, past
            // the moment when the note was due, so a note that was not cancelled would be seen.
            QTest::qWait(300);
            d.closeDialog();
            QTest::qWait(1000);
            QVERIFY(f.notes().empty());
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(f.notes().size(), size_t(1), 3000);
        QVERIFY2(clock.elapsed() >= 950, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(hexDump(f.notes().front()), noteOnText(playedNote, playedVelocity));
        d.closeDialog();
    }

    // The note of the sound check comes one second after the tone, never
    // early and at most a little late, run after run. A timer that moves its
    // wake-up by up to 5 % to share it with other timers is off by as much as
    // 50 ms; the runs start at different points of the clock's second (30 ms
    // past a whole, a half, a quarter...), where such a timer is 20 to 50 ms
    // early or late.
    void soundCheckNoteComesOneSecondAfterTheToneEveryTime() {
        using namespace std::chrono;
        DialogFixture f;
        f.noteAuditionOfABrassTone();
        FileDlg& d = f.open(FileDialogMode::Open_SYX);
        // When the tone goes out; the note's time is the output's record.
        std::optional<steady_clock::time_point> toneSent;
        // Wraps the existing hook: the capture copies the old function before the assignment
        // replaces it. The old one still records the message, and the time is taken once it has
        // returned.
        f.tp.p.hooks.sendLong = [&, earlier = f.tp.p.hooks.sendLong](ByteView b) {
            earlier(b);
            toneSent = steady_clock::now();
        };
        // A reference to the live record, which grows during the runs. Each run remembers its
        // length first and then looks only at events from there on.
        const std::vector<MidiEvent>& events = f.tp.midi.events;
        QStringList delays;
        bool allInTime = true;
        for (int startPhase : {30, 530, 280, 780, 430}) {
            const size_t from = events.size();
            toneSent.reset();
            const auto sinceWhole = steady_clock::now().time_since_epoch() % 1s;
            // Finds the wait until the wanted point of the second. At 600 ms with a start phase of
            // 30: 30 - 600 + 2000 = 1430, remainder 430, and 600 + 430 is 30 ms past the next
            // second. The added 2 s keeps the value positive, as a remainder takes the sign of its
            // left side.
            const auto wait = (milliseconds(startPhase) - sinceWhole + 2s) % 1s;
            // The start uses a precise timer, otherwise it could itself drift away from the phase
            // under test. The click happens inside the event loop that the wait below runs.
            QTimer::singleShot(duration_cast<milliseconds>(wait), Qt::PreciseTimer, &d,
                               [&] { f.click("brass.syx"); });
            // Returns the first event of this run that satisfies the condition, or null. The
            // pointer leads into a growing vector, so it must be used before further events are
            // recorded.
            auto firstSince = [&](auto&& is) {
                for (size_t i = from; i < events.size(); ++i)
                    if (is(events[i]))
                        return &events[i];
                return static_cast<const MidiEvent*>(nullptr);
            };
            auto isNote = [](const MidiEvent& e) {
                return e.op == "sendShort" && (e.bytes[0] & 0xF0) == 0x90;
            };
            // In the event loop from the start to the note, as the program is.
            QSignalSpy noteDue(&d.audition().noteTimer(), &QTimer::timeout);
            // Up to one second passes before the click and one more before the note, so 5 s leaves
            // room and still ends a run in which no note comes.
            QVERIFY(noteDue.wait(5000));
            QVERIFY(toneSent);
            QVERIFY(firstSince(isNote));
            const double delay =
                duration<double, std::milli>(firstSince(isNote)->at - *toneSent).count();
            delays << QString::number(delay, 'f', 1);
            // The bounds are 1000 to 1025 ms. The result is only collected here, so that a failure
            // reports the delays of all runs and not just the first bad one.
            allInTime = allInTime && delay >= 1000 && delay <= 1025;
        }
        QVERIFY2(allInTime, qPrintable("delays in ms: " + delays.join(", ")));
        d.closeDialog();
    }

    // The arrow keys in the file list preview as clicks do, a tone file's
    // tone no faster than the wire carries it and always the one where the
    // selection stops; a click previews once.
    void arrowKeysInTheFileListPreviewAsClicksDo_data() {
        // One table drives both kinds of file: tones are judged by what is sent and when,
        // sequences by what the miniature shows.
        QTest::addColumn<bool>("tones");
        QTest::newRow("tone files") << true;
        QTest::newRow("sequence files") << false;
    }
    void arrowKeysInTheFileListPreviewAsClicksDo() {
        using namespace std::chrono;
        QFETCH(bool, tones);
        DialogFixture f;
        const QStringList names = {"a", "b", "c", "d", "e"};
        for (int i = 0; i < names.size(); ++i) {
            // File "a" holds sample tone 1 and "e" tone 5; as sequences, "a" sets cell 0 and "e"
            // cell 4. The contents thus tell which row was previewed last.
            if (tones)
                f.t.file(names[i].toStdString() + ".syx", toneMessage(sampleTone(i + 1)));
            else
                f.seqFile(names[i].toStdString() + ".seq", i);
        }
        Settings& s = f.tp.p.settings;
        s.Autosend = 1;
        // Without Autoplay no note follows the tones, so the recorded times belong to tone
        // messages alone.
        s.Autoplay = 0;
        // When each tone went out, and which: the current one as it is sent.
        std::vector<steady_clock::time_point> toneTimes;
        std::vector<ToneRecord> sentTones;
        // Adds to the fixture's hook without replacing its work. The current tone is copied at the
        // moment of sending, which links each time to the tone that was current then.
        f.tp.p.hooks.sendLong = [&, earlier = f.tp.p.hooks.sendLong](ByteView b) {
            earlier(b);
            toneTimes.push_back(steady_clock::now());
            sentTones.push_back(f.tp.p.tone.ToneData());
        };
        FileDlg& d = f.open(tones ? FileDialogMode::Open_SYX : FileDialogMode::Open_SEQ);
        const QString ext = tones ? ".syx" : ".seq";
        QListWidget* list = d.fileList();
        // A true mouse click on the viewport, unlike the fixture's click(): it also makes the row
        // current, so that the Down keys have a place to start from.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(f.fileItem("a" + ext)).center());
        QCOMPARE(d.nameBox()->text(), "a" + ext);
        if (tones) {
            // One click causes both a press and a change of row. Exactly one message shows that
            // the two do not each start a preview.
            QCOMPARE(toneTimes.size(), size_t(1));
            QVERIFY(f.tp.p.tone.ToneData() == sampleTone(1));
        } else {
            QCOMPARE(d.miniature()[0].picture, 2);
        }
        // Four Down keys follow each other without a wait, moving from "a" to "e" faster than the
        // wire could carry every tone.
        for (int i = 1; i < names.size(); ++i)
            QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(d.nameBox()->text(), "e" + ext);
        // A tone held back for the wire goes out later from a timer, so the test lets the event
        // loop run until none is pending. It then expects the last row's tone as the one sent
        // last.
        QTRY_VERIFY(!d.audition().tonePending());
        if (tones) {
            QVERIFY(f.tp.p.tone.ToneData() == sampleTone(5));
            QVERIFY(sentTones.back() == sampleTone(5));
            // The tone takes 67 bytes, All Notes Off 3: 22.4 ms at 31250 baud.
            for (size_t i = 1; i < toneTimes.size(); ++i) {
                // A byte takes ten bits on the MIDI line with its start and stop bits: 70 bytes
                // are 700 bits, and 700 / 31250 s is 22.4 ms. A tone sent sooner would overlap the
                // one before it.
                const double gap =
                    duration<double, std::milli>(toneTimes[i] - toneTimes[i - 1]).count();
                QVERIFY2(gap >= 22.4, qPrintable(QString("tone %1 after %2 ms").arg(i).arg(gap)));
            }
        } else {
            // Cell 4 belongs to "e" and cell 0 to "a". The second check shows that the miniature
            // is drawn anew for each file and does not pile up the cells of the earlier ones.
            QCOMPARE(d.miniature()[4].picture, 2);
            QCOMPARE(d.miniature()[0].picture, 0);
        }
        d.closeDialog();
    }

    void sequencePreviewDrawsTheMiniatureAndPlays() {
        DialogFixture f;
        f.seqFile("groove.seq", 14); // step 1, row 1
        f.tp.p.settings.Autoplay = 1;
        FileDlg& d = f.open(FileDialogMode::Open_SEQ);
        // The picture number tells the state of a cell: 0 before the preview and 2 once the file's
        // cell is set.
        QCOMPARE(d.miniature()[14].picture, 0);
        f.click("groove.seq");
        QCOMPARE(d.miniature()[14].picture, 2);
        QCOMPARE(d.miniature()[14].x, 9);
        QCOMPARE(d.miniature()[14].y, 9);
        QVERIFY(f.tp.p.sequence.SequenceLoaded);
        QVERIFY(f.timer.on); // the preview plays
        // As with tones, a preview loads and plays the sequence but does not make its file the
        // current one.
        QVERIFY(f.tp.p.sequence.SequenceFileName.empty());
        f.press(Fd::FD_SEQ_Button_Stop);
        QVERIFY(!f.timer.on);
        // A preview keeps playing after the dialog closes.
        f.click("groove.seq");
        // The sequence was started again just before this line, so the timer being on afterwards
        // is the result of the close leaving it alone.
        d.closeDialog();
        QVERIFY(f.timer.on);
    }

    void withoutMidiThePreviewsAreOffButTheSettingsStay() {
        DialogFixture f;
        f.seqFile("groove.seq");
        f.tp.p.midiOut.MidiEnabled = false;
        f.tp.p.settings.Autoplay = 1;
        f.tp.p.settings.Autosend = 1;
        // With a sequence loaded, the lack of MIDI remains as the reason why the Start button does
        // nothing.
        f.tp.p.sequence.SequenceLoaded = true;
        FileDlg& d = f.open(FileDialogMode::Open_SYX);
        for (const Fd n :
             {Fd::FD_SYX_CB_Autosend, Fd::FD_SYX_CB_Autoplay, Fd::FD_SYX_OB_Soundcheck0,
              Fd::FD_SYX_OB_Soundcheck1, Fd::FD_SEQ_CB_Autoplay}) {
            // A disabled LED shows picture 5 whatever its setting, here Autoplay and Autosend at
            // 1. The display must not be read back as a value.
            QVERIFY2(!d.ledEnabled(n), fileDialogControl(n).name);
            QCOMPARE(qobject_cast<PictureBox*>(d.control(n))->picture(), QString("led_5"));
        }
        QVERIFY(!d.noteList()->isEnabled());
        QVERIFY(!d.velocityList()->isEnabled());
        // Calls the handler directly, as if the disabled box had been clicked. Autosend staying 1
        // shows that the handler checks the state itself.
        d.ledClicked(Fd::FD_SYX_CB_Autosend);
        QCOMPARE(int(f.tp.p.settings.Autosend), 1);
        f.press(Fd::FD_SYX_Button_Start);
        QVERIFY(!f.timer.on);
        QCOMPARE(qobject_cast<PictureBox*>(d.control(Fd::FD_SYX_Button_Start))->picture(),
                 QString("button_up3d"));
        d.closeDialog();
        // Closing must not write the switched-off look of the boxes into the settings, or a
        // session without MIDI would lose the user's choices.
        QCOMPARE(int(f.tp.p.settings.Autoplay), 1);
        QCOMPARE(int(f.tp.p.settings.Autosend), 1);
    }

    void checkBoxesAndOptionsFollowTheSettings() {
        DialogFixture f;
        Settings& s = f.tp.p.settings;
        s.Autoplay = 1;
        s.Autosend = 0;
        s.Soundcheck = 1;
        f.tp.p.sequence.SequenceLoaded = true;
        FileDlg& d = f.open(FileDialogMode::Open_SYX);
        // The tag is the number in the picture's name: a ticked box has tag 3 and shows "led_3", a
        // chosen option has tag 1 and shows "led_1", and 0 means off for both.
        QCOMPARE(d.tag(Fd::FD_SYX_CB_Autoplay), 3);
        QCOMPARE(d.tag(Fd::FD_SYX_CB_Autosend), 0);
        QCOMPARE(d.tag(Fd::FD_SYX_OB_Soundcheck1), 1); // the stored choice shows
        QCOMPARE(d.tag(Fd::FD_SYX_OB_Soundcheck0), 0);
        QCOMPARE(qobject_cast<PictureBox*>(d.control(Fd::FD_SYX_CB_Autoplay))->picture(),
                 QString("led_3"));
        // The handler writes the setting at once, without waiting for the dialog to close.
        d.ledClicked(Fd::FD_SYX_OB_Soundcheck0);
        QCOMPARE(int(s.Soundcheck), 0);
        QCOMPARE(qobject_cast<PictureBox*>(d.control(Fd::FD_SYX_OB_Soundcheck0))->picture(),
                 QString("led_1"));
        d.ledClicked(Fd::FD_SYX_CB_Autosend);
        QCOMPARE(int(s.Autosend), 1);
        // Autoplay rules the sound check options: switched off, it disables both of them. The box
        // on the sequence panel shows the same setting, so its tag falls to 0 too, and a second
        // click enables the options again.
        d.ledClicked(Fd::FD_SYX_CB_Autoplay);
        QCOMPARE(int(s.Autoplay), 0);
        QVERIFY(!d.ledEnabled(Fd::FD_SYX_OB_Soundcheck0));
        QVERIFY(!d.ledEnabled(Fd::FD_SYX_OB_Soundcheck1));
        QCOMPARE(d.tag(Fd::FD_SEQ_CB_Autoplay), 0);
        d.ledClicked(Fd::FD_SYX_CB_Autoplay);
        QVERIFY(d.ledEnabled(Fd::FD_SYX_OB_Soundcheck1));
    }

    void closeStoresNoteVelocityFolderAndPosition_data() {
        QTest::addColumn<int>("storedNote");
        QTest::addColumn<int>("storedVelocity");
        QTest::addColumn<int>("noteEntry");
        QTest::newRow("in the list") << 48 << 80 << 2;
        // The five entries stand for 24 to 72 in steps of 12. A stored 55 lies between 48 and 60
        // and selects entry 3, which is 60; values outside the range take the nearest end.
        QTest::newRow("between entries") << 55 << 127 << 3;
        QTest::newRow("below") << 0 << 0 << 0;
        QTest::newRow("above") << 127 << 200 << 4;
    }
    void closeStoresNoteVelocityFolderAndPosition() {
        QFETCH(int, storedNote);
        QFETCH(int, storedVelocity);
        QFETCH(int, noteEntry);
        DialogFixture f;
        Settings& s = f.tp.p.settings;
        s.SoundcheckNote = uint8_t(storedNote);
        s.SoundcheckVelocity = uint8_t(storedVelocity);
        // The position test depends on this switch: the dialog opens at the stored 30, 40 and
        // later stores where it was moved to.
        f.tp.p.settings.SavePositions = true;
        s.FileDialogPos = {30, 40};
        const std::string sub = f.t.folder("sub");
        FileDlg& d = f.open(FileDialogMode::Open_SYX);
        QCOMPARE(d.pos(), QPoint(30, 40));
        QCOMPARE(d.noteList()->currentIndex(), noteEntry);
        QCOMPARE(d.noteList()->itemText(noteEntry), QString("C%1").arg(noteEntry));
        QCOMPARE(d.velocityList()->count(), 128);
        // The velocity list has one entry for each value from 0 to 127, so index and velocity are
        // the same number, and a stored 200 selects the last entry.
        QCOMPARE(d.velocityList()->currentIndex(), std::min(storedVelocity, 127));
        d.changeFolder(sub);
        d.noteList()->setCurrentIndex(4);
        // The index is set and the handler called separately, so the test does not rely on which
        // signal the list gives for a change made by code. Entry 4 is 24 + 4 * 12 = 72, stored
        // right away.
        d.noteChosen(4);
        d.velocityList()->setCurrentIndex(7);
        d.velocityChosen(7);
        QCOMPARE(int(s.SoundcheckNote), 72);
        d.move(50, 60);
        const size_t before = f.tp.midi.sentMessages().size();
        d.closeDialog();
        QCOMPARE(int(s.SoundcheckNote), 72);
        QCOMPARE(int(s.SoundcheckVelocity), 7);
        // Only the directory of the open mode follows the folder change. The sequence directory
        // keeps its value, although the dialog serves both.
        QCOMPARE(s.ToneDirectory, sub + "/");
        QCOMPARE(s.SequenceDirectory, f.t.path() + "/");
        QCOMPARE(s.FileDialogPos.Left, 50);
        QCOMPARE(s.FileDialogPos.Top, 60);
        // All Notes Off on the way out.
        const std::vector<Bytes> sent = f.tp.midi.sentMessages();
        // Exactly one message may be added by the close, and it is controller 7B on the first
        // channel with value 0.
        QCOMPARE(sent.size(), before + 1);
        QCOMPARE(hexDump(sent.back()), std::string("B0 7B 00"));
    }

    void aTypedPatternIsNoFolderToRemember() {
        DialogFixture f;
        const std::string sub = f.t.folder("sub");
        FileDlg& d = f.open(FileDialogMode::Open_SEQ);
        // Goes to a real folder first, so there is a change that the close could store. After the
        // typed pattern the stored directory is still the old one.
        d.changeFolder(sub);
        f.type("*.txt");
        d.closeDialog();
        QCOMPARE(f.tp.p.settings.SequenceDirectory, f.t.path() + "/");
    }

    void deleteTakesTheClickedFileLiterally() {
        DialogFixture f;
        f.t.file("a.syx", {});
        f.t.file("b.syx", {});
        // A file whose name is itself a pattern, which Unix allows. If the delete expanded names,
        // removing this one would take every tone file in the folder with it.
        f.t.file("*.syx", {});
        const std::string other = f.t.folder("other");
        f.t.file("other/b.syx", {});
        FileDlg& d = f.open(FileDialogMode::Open_SYX);
        f.tp.p.settings.Autoplay = 0;
        // Nothing clicked yet: a typed pattern is nothing to delete.
        d.nameBox()->setText("*.syx");
        // Delete works on the clicked item and not on the text in the name box. With nothing
        // clicked it beeps and asks nothing.
        f.press(Fd::FD_Button_Delete);
        QCOMPARE(f.tp.prompter.beeps, 1);
        // Clicked, then a pattern typed: only the clicked file goes.
        f.click("a.syx");
        d.nameBox()->setText("*.syx");
        // The question shows the name in upper case, but the file deleted is the one really called
        // "a.syx".
        f.tp.prompter.expect("Delete A.SYX ?", Answer::Yes);
        f.press(Fd::FD_Button_Delete);
        QCOMPARE(f.t.names(), (std::vector<std::string>{"*.syx", "b.syx", "other"}));
        QCOMPARE(f.files(), (QStringList{"*.syx", "b.syx"}));
        // The file really named "*.syx" goes only when it is clicked.
        f.click("*.syx");
        f.tp.prompter.expect("Delete *.SYX ?", Answer::Yes);
        f.press(Fd::FD_Button_Delete);
        QCOMPARE(f.t.names(), (std::vector<std::string>{"b.syx", "other"}));
        // Clicked, then another folder opened: still the file clicked, not
        // one of the same name there.
        f.click("b.syx");
        // Both folders hold a b.syx. The selection keeps the full path of the click, so the copy
        // in the first folder goes and the one in the folder now shown stays.
        d.changeFolder(other);
        f.tp.prompter.expect("Delete B.SYX ?", Answer::Yes);
        f.press(Fd::FD_Button_Delete);
        QCOMPARE(f.t.names(), std::vector<std::string>{"other"});
        QVERIFY(QFileInfo::exists(toQString(other + "/b.syx")));
    }

    void deleteFailuresAndFolders() {
        DialogFixture f;
        const std::string full = f.t.folder("full");
        f.t.file("full/x.syx", {});
        const std::string empty = f.t.folder("empty");
        FileDlg& d = f.open(FileDialogMode::Open_SEQ);
        // Finds a folder's row by its last name part. The texts are trimmed because the list
        // indents its entries, and -1 means that the folder is not listed.
        auto row = [&](const std::string& path) {
            for (int i = 0; i < d.dirList()->count(); ++i)
                if (d.dirList()->item(i)->text().trimmed() == toQString(fileNamePart(path)))
                    return i;
            return -1;
        };
        d.dirHighlighted(row(full));
        // A highlighted folder becomes the selected item, with its trailing slash, and so the
        // target of the Delete button.
        QCOMPARE(d.selectedItem(), full + "/");
        QVERIFY(d.selectedIsDir());
        const std::string upper = displayUpper(full + "/");
        // Two boxes follow each other, first the question and then the failure, and they are
        // scripted in that order. A folder with contents is never emptied for the user.
        f.tp.prompter.expect("Delete " + upper + " ?", Answer::Yes);
        f.tp.prompter.expect(upper + " could not be removed. The directory is not empty.",
                             Answer::Ok);
        f.press(Fd::FD_Button_Delete);
        d.dirHighlighted(row(empty));
        f.tp.prompter.expect("Delete " + displayUpper(empty + "/") + " ?", Answer::Yes);
        f.press(Fd::FD_Button_Delete);
        QVERIFY(!QFileInfo::exists(toQString(empty)));
        QCOMPARE(row(empty), -1);
        // Once the folder is removed, the selection falls back to the folder shown and no longer
        // points at something that is gone.
        QCOMPARE(d.selectedItem(), f.t.path() + "/");
        // A file that is gone meanwhile.
        f.seqFile("gone.seq");
        // Entering the same folder again reads it anew; otherwise the file just written would not
        // be in the list and could not be clicked.
        d.changeFolder(f.t.path());
        f.click("gone.seq");
        // Taken away after the click, so the delete is confirmed and then fails, which must be
        // reported and not passed over.
        QFile::remove(toQString(f.t.path("gone.seq")));
        f.tp.prompter.expect("Delete GONE.SEQ ?", Answer::Yes);
        f.tp.prompter.expect("GONE.SEQ could not be deleted.", Answer::Ok);
        f.press(Fd::FD_Button_Delete);
    }

    void newFolderAsksAgainForATakenName() {
        DialogFixture f;
        f.t.folder("sub");
        FileDlg& d = f.open(FileDialogMode::Open_SYX);
        f.press(Fd::FD_Button_Newdir);
        QCOMPARE(f.tp.prompter.beeps, 1); // nothing chosen yet
        // Highlights the row of the open folder itself, which makes it the place where the new
        // folder is created.
        d.dirHighlighted(d.dirList()->currentRow());
        const std::string base = f.t.path() + "/";
        // Two answers are needed: "sub" exists already and is refused, and the next name is then
        // taken.
        f.tp.prompter.expectInput("sub");
        f.tp.prompter.expectInput("Neue Klänge");
        f.press(Fd::FD_Button_Newdir);
        QCOMPARE(f.tp.prompter.inputs.size(), size_t(2));
        QCOMPARE(f.tp.prompter.inputs[0].message,
                 "Please enter a name for the new folder in:\n" + base);
        QCOMPARE(f.tp.prompter.inputs[0].caption, std::string("Create new folder"));
        QCOMPARE(f.tp.prompter.inputs[0].defaultText, std::string("folder"));
        // The second question differs from the first in text and caption, and it offers the
        // refused name again so that it can be edited.
        QCOMPARE(f.tp.prompter.inputs[1].message,
                 std::string("A folder or file of the given name already exists!!\n\nPlease "
                             "enter another name:"));
        QCOMPARE(f.tp.prompter.inputs[1].caption, std::string("Create new directory"));
        QCOMPARE(f.tp.prompter.inputs[1].defaultText, std::string("sub"));
        QVERIFY(QFileInfo(toQString(base + "Neue Klänge")).isDir()); // the name as typed
        QVERIFY(!d.dirList()->findItems("Neue Klänge", Qt::MatchContains).isEmpty());
        // An empty answer stops.
        f.tp.prompter.expectInput("");
        // An empty answer ends the dialogue after one question, so the count rises from two to
        // three and no repeat follows.
        f.press(Fd::FD_Button_Newdir);
        QCOMPARE(f.tp.prompter.inputs.size(), size_t(3));
    }

    void upFolderClimbsAndStaysAtTheRoot() {
        DialogFixture f;
        const std::string deep = f.t.folder("a") + "/b";
        // The fixture made only "a"; mkpath adds "b" below it, giving two levels to climb from.
        QDir().mkpath(toQString(deep));
        FileDlg& d = f.open(FileDialogMode::Open_SEQ);
        d.changeFolder(deep);
        d.dirHighlighted(d.dirList()->currentRow());
        f.press(Fd::FD_Button_Updir);
        QCOMPARE(d.folder(), f.t.path() + "/a/");
        // The parent is not only opened but also selected, so pressing the button again climbs one
        // level further.
        QCOMPARE(d.selectedItem(), f.t.path() + "/a/");
        d.changeFolder("/");
        d.dirHighlighted(0);
        f.press(Fd::FD_Button_Updir);
        QCOMPARE(d.folder(), std::string("/"));
        // Pressed twice at the root: the first press must leave a valid selection behind, or the
        // second would not find "/" again.
        f.press(Fd::FD_Button_Updir);
        QCOMPARE(d.folder(), std::string("/"));
    }

    void utf8FolderIsShownAndEntered() {
        DialogFixture f;
        const std::string folder = f.t.folder("Klänge für Bläser");
        f.t.file("Klänge für Bläser/Tön.syx", toneImageFile(sampleTone(3), samplePatch(3)));
        FileDlg& d = f.open(FileDialogMode::Open_SYX);
        // Searches for a part of the text, because the folder rows are indented and an exact match
        // would fail.
        const auto found = d.dirList()->findItems("Klänge für Bläser", Qt::MatchContains);
        QCOMPARE(found.size(), 1);
        emit d.dirList()->itemDoubleClicked(found.front());
        QCOMPARE(d.folder(), folder + "/");
        QCOMPARE(f.files(), QStringList{"Tön.syx"});
        f.tp.p.settings.Autoplay = 0;
        // The umlaut passes from the name box into the path in UTF-8, with the extension added,
        // and must give the bytes of the file made above.
        f.type("Tön");
        QCOMPARE(f.tp.p.toneFile.ToneFileName, folder + "/Tön.syx");
        QVERIFY(f.tp.p.tone.ToneData() == sampleTone(3));
    }

    void namesThatAreNotUtf8AreListedOpenedSavedAndRemembered() {
        // File names are bytes: an old Latin-1 name, and bytes that are no
        // text at all. The lists show a replacement character for them; a
        // click, OK and a save use the bytes themselves.
        DialogFixture f;
        // The byte E4 would start a three-byte character in UTF-8 but is followed by a plain
        // letter, and FF and FE do not occur in UTF-8 at all. Each such byte is shown as one
        // replacement character. The test needs a file system that accepts names of arbitrary
        // bytes.
        const QChar bad(QChar::ReplacementCharacter);
        const std::string latin1 =
            f.t.file("Bl\xe4ser.syx", toneImageFile(sampleTone(4), samplePatch(4)));
        const std::string raw =
            f.t.file("\xff\xfe-tone.syx", toneImageFile(sampleTone(5), samplePatch(5)));
        const std::string folder = f.t.folder("Kl\xe4nge");
        const std::string inner =
            f.t.file("Kl\xe4nge/Tr\xf6te.syx", toneImageFile(sampleTone(6), samplePatch(6)));
        f.tp.p.settings.Autoplay = 0;
        FileDlg& d = f.open(FileDialogMode::Open_SYX);
        const QString latin1Shown = QString("Bl") + bad + "ser.syx";
        const QString rawShown = QString(2, bad) + "-tone.syx";
        QCOMPARE(f.files(), (QStringList{latin1Shown, rawShown}));

        // A click previews the file (the second once the first has had its
        // time on the wire), a double click opens it.
        f.click(rawShown);
        // The first tone may go out at once. The second is held until the wire is free, which is
        // why the next check retries while the event loop runs.
        QVERIFY(f.tp.p.tone.ToneData() == sampleTone(5));
        f.click(latin1Shown);
        QTRY_VERIFY(f.tp.p.tone.ToneData() == sampleTone(4));
        emit d.fileList()->itemDoubleClicked(f.fileItem(latin1Shown));
        QVERIFY(!d.isVisible());
        // Compared with the raw bytes of the path. A name rebuilt from the shown text would hold
        // the replacement character and find no file.
        QCOMPARE(f.tp.p.toneFile.ToneFileName, latin1);
        QCOMPARE(f.tp.p.toneFile.RecentTones[0], latin1);

        // The folder is listed, entered, and a file in it opens with OK.
        FileDlg& again = f.open(FileDialogMode::Open_SYX);
        const auto found =
            again.dirList()->findItems(QString("Kl") + bad + "nge", Qt::MatchEndsWith);
        QCOMPARE(found.size(), 1);
        emit again.dirList()->itemDoubleClicked(found.front());
        QCOMPARE(again.folder(), folder + "/");
        QCOMPARE(f.files(), QStringList{QString("Tr") + bad + "te.syx"});
        f.click(QString("Tr") + bad + "te.syx");
        // Return is pressed on the text that the click placed in the box. That text cannot be
        // turned back into the real name, so OK has to use the clicked file.
        QTest::keyClick(again.nameBox(), Qt::Key_Return);
        QVERIFY(!again.isVisible());
        QCOMPARE(f.tp.p.toneFile.ToneFileName, inner);
        QVERIFY(f.tp.p.tone.ToneData() == sampleTone(6));
        QCOMPARE(f.tp.p.settings.ToneDirectory, folder + "/");

        // The next dialog starts in that folder; a save there writes into it.
        FileDlg& save = f.open(FileDialogMode::SaveAs_SYX);
        QCOMPARE(save.folder(), folder + "/");
        // Here only the folder has an undecodable name. The typed part is joined to its raw bytes,
        // so the new file lands in the same folder.
        f.type("neu");
        QVERIFY(!save.isVisible());
        QCOMPARE(readAll(folder + "/neu.syx").size(), size_t(89));
        QCOMPARE(f.tp.p.toneFile.RecentTones[0], folder + "/neu.syx");
        // The newest file stands first in the recent list and the one opened before it moves to
        // second place.
        QCOMPARE(f.tp.p.toneFile.RecentTones[1], inner);
    }

    void namesThatShowAlikeOpenTheFileClicked() {
        // Two Latin-1 names show the same replacement character: each row
        // still previews and opens its own file.
        DialogFixture f;
        // E4 and FC are each invalid here and shown alike, so the two rows read the same. The
        // tones, 4 and 7, are what tells the files apart.
        f.t.file("Bl\xe4ser.syx", toneImageFile(sampleTone(4), samplePatch(4)));
        const std::string other =
            f.t.file("Bl\xfcser.syx", toneImageFile(sampleTone(7), samplePatch(7)));
        f.tp.p.settings.Autoplay = 0;
        FileDlg& d = f.open(FileDialogMode::Open_SYX);
        QCOMPARE(d.fileList()->count(), 2);
        QCOMPARE(d.fileList()->item(0)->text(), d.fileList()->item(1)->text());
        int rowOfOther = -1;
        int rowOfFirst = -1;
        for (int row = 0; row < 2; ++row) {
            // Remembers the tone before the press. The wait below ends when it changes, and the
            // tone that arrives then shows which file the row stands for.
            const ToneRecord before = f.tp.p.tone.ToneData();
            emit d.fileList()->itemPressed(d.fileList()->item(row));
            // A preview right after another waits for the wire.
            QTRY_VERIFY(f.tp.p.tone.ToneData() != before);
            if (f.tp.p.tone.ToneData() == sampleTone(7))
                rowOfOther = row;
            else if (f.tp.p.tone.ToneData() == sampleTone(4))
                rowOfFirst = row;
        }
        // Both files must have been met once. Two rows leading to the same file would leave one of
        // these numbers at -1.
        QVERIFY(rowOfOther >= 0 && rowOfFirst >= 0);
        emit d.fileList()->itemPressed(d.fileList()->item(rowOfOther));
        emit d.fileList()->itemDoubleClicked(d.fileList()->item(rowOfOther));
        QCOMPARE(f.tp.p.toneFile.ToneFileName, other);
        // The preview may still be waiting for the wire while the name is already set, so the tone
        // is checked with retries.
        QTRY_VERIFY(f.tp.p.tone.ToneData() == sampleTone(7));
    }

    void spaceOpensTheHighlightedFolderAndTypedFoldersAreEntered() {
        DialogFixture f;
        const std::string sub = f.t.folder("sub");
        FileDlg& d = f.open(FileDialogMode::Open_SEQ);
        const auto found = d.dirList()->findItems("sub", Qt::MatchContains);
        d.dirList()->setCurrentItem(found.front());
        // Space opens the highlighted folder, as a double click would, so the list can be used
        // from the keyboard.
        QTest::keyClick(d.dirList(), Qt::Key_Space);
        QCOMPARE(d.folder(), sub + "/");
        // ".." and a name ending in a slash are taken as folders and entered. The dialog stays
        // open, and no file is looked for.
        f.type("..");
        QCOMPARE(d.folder(), f.t.path() + "/");
        f.type("sub/");
        QCOMPARE(d.folder(), sub + "/");
        // A folder that is not there: the name is not looked for here instead.
        f.seqFile("sub/demo.seq");
        // The folder shown does hold a demo.seq. The message keeps the typed folder part, and the
        // sequence name stays empty, so that file was not opened in its place.
        f.tp.prompter.expect("nowhere/demo.seq : File not found", Answer::Ok);
        f.type("nowhere/demo");
        QCOMPARE(d.folder(), sub + "/");
        QVERIFY(f.tp.p.sequence.SequenceFileName.empty());
    }

    void missingFolderAsksRetryOrCancel() {
        DialogFixture f;
        FileDlg& d = f.open(FileDialogMode::Open_SEQ);
        // Scripted before the call, because changeFolder asks while it runs. Cancel gives up the
        // change and leaves the dialog in the folder it was in.
        f.tp.prompter.expect("Drive not ready or not available.", Answer::Cancel);
        d.changeFolder(f.t.path() + "/nowhere");
        QCOMPARE(d.folder(), f.t.path() + "/");
        QCOMPARE(f.tp.prompter.boxes.back().buttons, Buttons::RetryCancel);
        QCOMPARE(f.tp.prompter.boxes.back().icon, Icon::Error);
    }

    void drivesListTheRootAndHome() {
        const std::vector<DriveEntry> drives = browsableDrives();
        QVERIFY(drives.size() >= 2);
        // The order is fixed: the root first and the home folder second. Both carry the trailing
        // slash, so a drive's path can serve directly as a folder.
        QCOMPARE(drives[0].path, std::string("/"));
        QCOMPARE(toQString(drives[1].path), QDir::homePath() + "/");
        DialogFixture f;
        FileDlg& d = f.open(FileDialogMode::Open_SEQ);
        d.driveChanged(0);
        QCOMPARE(d.folder(), std::string("/"));
        QCOMPARE(d.driveList()->currentIndex(), 0);
    }

    void altKeys_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("focused");
        QTest::newRow("N") << int(Qt::Key_N) << "FD_FileName";
        QTest::newRow("D") << int(Qt::Key_D) << "FD_List_Dirs";
        QTest::newRow("F") << int(Qt::Key_F) << "FD_List_Files";
        QTest::newRow("T") << int(Qt::Key_T) << "FD_List_Filter";
        QTest::newRow("V") << int(Qt::Key_V) << "FD_List_Drives";
        // S toggles Autosend and then puts the focus in the name box. The X row has no action of
        // its own, yet the focus ends up there as well.
        QTest::newRow("S") << int(Qt::Key_S) << "FD_FileName";
        QTest::newRow("X (none)") << int(Qt::Key_X) << "FD_FileName";
    }
    void altKeys() {
        QFETCH(int, key);
        QFETCH(QString, focused);
        DialogFixture f;
        f.tp.p.settings.Autosend = 1;
        FileDlg& d = f.open(FileDialogMode::Open_SYX);
        d.activateWindow();
        d.nameBox()->setText("demo");
        // Starts from the file list, so a focus that ends in the name box has really been moved by
        // the key.
        d.fileList()->setFocus();
        QTest::keyClick(d.fileList(), Qt::Key(key), Qt::AltModifier);
        QCOMPARE(d.focusWidget()->objectName(), focused);
        if (focused == "FD_FileName")
            QCOMPARE(d.nameBox()->selectedText(), QString("demo"));
        // Autosend begins at 1 and only the S row may turn it to 0, so the other rows also prove
        // that their keys leave it alone.
        QCOMPARE(int(f.tp.p.settings.Autosend), key == Qt::Key_S ? 0 : 1);
    }

    void escapeCloses() {
        DialogFixture f;
        FileDlg& d = f.open(FileDialogMode::Open_SEQ);
        QTest::keyClick(d.nameBox(), Qt::Key_Escape);
        QVERIFY(!d.isVisible());
        // Escape must reset the same window fields as any other close, or the program would go on
        // believing that a dialog is open.
        QVERIFY(!f.tp.p.windows.FileDialogOpen);
        QCOMPARE(f.tp.p.windows.OpenDialogName, ModalDialog::None);
    }

    void oscillatorFilesAreListedButNeverLoaded() {
        DialogFixture f;
        f.t.file("sweep.osc", textBytes("curve"));
        const ToneRecord tone = f.tp.p.tone.ToneData();
        FileDlg& d = f.open(FileDialogMode::Open_OSC);
        QCOMPARE(f.files(), QStringList{"sweep.osc"});
        f.click("sweep.osc");
        // A click and a typed name with OK are both tried. Neither loads anything, sends anything
        // or shows a box, and the dialog stays open.
        f.type("sweep");
        QVERIFY(d.isVisible());
        QVERIFY(f.tp.p.tone.ToneData() == tone);
        QVERIFY(f.tp.sentLong.empty());
        QVERIFY(f.tp.prompter.boxes.empty());
    }

    void givenUpToneCountsAsSavedOnlyOnceTheDialogOpensOne_data() {
        QTest::addColumn<bool>("open");
        QTest::newRow("opened") << true;
        QTest::newRow("cancelled") << false;
    }
    void givenUpToneCountsAsSavedOnlyOnceTheDialogOpensOne() {
        QFETCH(bool, open);
        DialogFixture f;
        f.t.file("brass.syx", toneImageFile(sampleTone(2), samplePatch(2)));
        // Declared before the dialog holder that is given its address, so that it is destroyed
        // after it.
        QWidget area;
        ProgramFileDialog dialogs(f.tp.p, &f.playback, nullptr, nullptr, &area);
        f.tp.p.services.fileDialog = &dialogs;
        f.tp.p.tone.setParameter(20, 3);
        f.tp.prompter.expect("Save actual TONE first?", Answer::No);
        Menu_File_SYX_Open(f.tp.p);
        FileDlg* d = dialogs.current();
        QVERIFY(d && d->isVisible());
        // Answering No does not mark the tone as saved yet. If it did, cancelling the dialog would
        // leave a changed tone that nobody is asked about again.
        QVERIFY(!f.tp.p.tone.ToneSaved());
        if (open) {
            d->nameBox()->setText("brass");
            QTest::keyClick(d->nameBox(), Qt::Key_Return);
        } else {
            d->closeDialog();
        }
        QCOMPARE(f.tp.p.tone.ToneSaved(), open);
        // The note that the tone was given up lasts only as long as this dialog and is cleared
        // whether a file was opened or not.
        QVERIFY(!f.tp.p.windows.ToneGivenUpForOpen);
    }

    void saveAsWaitsForTheDialogThroughTheProgramDialog() {
        // The program's FileDialog: a Save as returns with the file written.
        DialogFixture f;
        QWidget area;
        ProgramFileDialog dialogs(f.tp.p, &f.playback, nullptr, nullptr, &area);
        f.tp.p.services.fileDialog = &dialogs;
        // Scheduled beforehand because Save_Tone_As does not return until the dialog has closed.
        // The function runs inside the event loop of that wait, when the dialog already exists.
        QTimer::singleShot(0, [&] {
            FileDlg* d = dialogs.current();
            QVERIFY(d);
            d->nameBox()->setText("Solo Lead");
            QTest::keyClick(d->nameBox(), Qt::Key_Return);
        });
        Save_Tone_As(f.tp.p);
        QCOMPARE(f.tp.p.toneFile.ToneFileName, f.t.path("Solo Lead.syx"));
        QCOMPARE(readAll(f.t.path("Solo Lead.syx")).size(), size_t(89));
        QVERIFY(dialogs.current() == nullptr);
        // An open returns at once and leaves the dialog to act on its own.
        dialogs.show(FileDialogMode::Open_SEQ);
        QVERIFY(dialogs.current());
        QVERIFY(dialogs.current()->isVisible());
        dialogs.current()->closeDialog();
        // The holder may let go of the closed dialog only after the event loop has run, so the
        // check is repeated until the pointer is null.
        QTRY_VERIFY(dialogs.current() == nullptr);
    }
};

// Returned without a parent; fileSuites() puts it into a unique_ptr, which deletes it.
QObject* kw::test::makeFileDialogTest() {
    return new FileDialogTest;
}

#include "test_file_dialog.moc"
