// The stand-in file dialog: each request in its mode, the chosen file
// handed to the program, a failed open leaving the dialog up, and the
// folder it ends in remembered for the next time.
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <deque>

#include "app/qt_file_dialog.h"
#include "core/file_io.h"
#include "core/program.h"
#include "core/sequence.h"
#include "core/tone_file.h"
#include "tests/files/suites.h"
#include "tests/support/file_fixtures.h"
#include "tests/support/test_program.h"

using namespace kw;
using namespace kw::test;

namespace {

// Acts on each dialog as it comes up: a file name typed and accepted, or
// "" for Cancel.
class DialogDriver : public QObject {
public:
    // The calls under test return only when the dialog closes, so the driver works from a timer
    // that ticks every 10 ms in the dialog's own event loop. It has to exist before the call that
    // shows the dialog, and the dialog must outlive it.
    DialogDriver(QtFileDialog& dialog, std::deque<std::string> actions)
        : dialog_(dialog), actions_(std::move(actions)) {
        connect(&timer_, &QTimer::timeout, this, &DialogDriver::poll);
        timer_.start(10);
    }
    std::vector<QString> titles;
    std::vector<QStringList> filters;
    std::vector<QString> folders;
    bool sawOpenFlag = false;

private:
    void poll() {
        QFileDialog* d = dialog_.current();
        // A tick does nothing until the dialog is up and topmost, so a message box above it holds
        // the driver back. It also does nothing once the actions run out: a list must end with an
        // action that closes the dialog, or the call under test never returns.
        if (!d || !d->isVisible() || actions_.empty() || QApplication::activeModalWidget() != d)
            return;
        // Recorded before acting, so entry n of the three lists describes the dialog as action n
        // found it.
        titles.push_back(d->windowTitle());
        filters.push_back(d->nameFilters());
        folders.push_back(d->directory().absolutePath());
        // Copied and removed before acting, so a tick that runs while the action is being handled
        // takes the next one and cannot repeat this one.
        const std::string name = actions_.front();
        actions_.pop_front();
        if (name.empty()) {
            d->reject();
            return;
        }
        // This is the object name Qt's own widget dialog gives its name field. A native platform
        // dialog has no such child, and edit would be null.
        QLineEdit* edit = d->findChild<QLineEdit*>("fileNameEdit");
        edit->setText(QString::fromStdString(name));
        QTest::keyClick(edit, Qt::Key_Return);
    }
    QtFileDialog& dialog_;
    std::deque<std::string> actions_;
    QTimer timer_;
};

// A program whose file dialog is the stand-in.
struct DialogFixture {
    DialogFixture() { tp.p.services.fileDialog = &dialog; }
    TestProgram tp;
    TempFolder t;
    // Declared after tp because it is built from tp's program; being destroyed first, it does not
    // outlive that program.
    QtFileDialog dialog{tp.p, nullptr};
};

} // namespace

class QtFileDialogTest : public QObject {
    Q_OBJECT
private slots:
    void opensChosenToneAndRemembersFolder() {
        DialogFixture f;
        std::string folder = f.t.folder("Tones");
        f.t.file("Tones/Brass.syx", toneImageFile(sampleTone(3), samplePatch(3)));
        f.t.file("Tones/junk.syx", textBytes("no tone"));
        f.tp.p.settings.ToneDirectory = folder + "/";
        // First a file without a tone: the dialog stays for another choice.
        f.tp.prompter.expect("Wrong MIDI system exclusive data!", Answer::Ok);
        // Both names are relative to the folder the dialog starts in. The first is refused and the
        // second typed into the same dialog, which is why one request records two titles.
        DialogDriver driver(f.dialog, {"junk.syx", "Brass.syx"});
        Menu_File_SYX_Open(f.tp.p);
        f.tp.prompter.verifyDone();
        QVERIFY(f.tp.p.tone.ToneData() == sampleTone(3));
        QCOMPARE(f.tp.p.toneFile.ToneFileName, folder + "/Brass.syx");
        QCOMPARE(driver.titles, (std::vector<QString>{"Open Tone File", "Open Tone File"}));
        QCOMPARE(driver.filters[0], (QStringList{"Sysex (*.SYX)", "All Files (*.*)"}));
        // The dialog reports its folder without a closing slash, while the setting keeps one.
        QCOMPARE(driver.folders[0], QString::fromStdString(folder));
        QCOMPARE(f.tp.p.settings.ToneDirectory, folder + "/");
        QVERIFY(!f.tp.p.windows.FileDialogOpen);
        QVERIFY(f.dialog.current() == nullptr);
    }

    void saveAsAddsTheExtensionAndKeepsTheCase() {
        DialogFixture f;
        f.tp.p.settings.ToneDirectory = f.t.path() + "/";
        f.tp.p.tone.replace(sampleTone(5), samplePatch(5));
        // Marked unsaved so that the last check passes only if the save itself marks the tone
        // saved.
        f.tp.p.tone.markSaved(false);
        DialogDriver driver(f.dialog, {"Solo Lead"});
        Menu_File_SYX_SaveAs(f.tp.p);
        QCOMPARE(driver.titles, std::vector<QString>{"Save Tone File"});
        // The typed name has no extension, so .syx is appended; the capitals and the space stay.
        QCOMPARE(f.tp.p.toneFile.ToneFileName, f.t.path("Solo Lead.syx"));
        QCOMPARE(hexDump(readAll(f.t.path("Solo Lead.syx"))),
                 hexDump(toneImageFile(sampleTone(5), samplePatch(5))));
        QVERIFY(f.tp.p.tone.ToneSaved());
    }

    void sequenceSaveAsAndOpen() {
        DialogFixture f;
        std::string folder = f.t.folder("Seqs");
        // Set without a closing slash; by the end of the test the setting has gained one.
        f.tp.p.settings.SequenceDirectory = folder;
        // Cell 3 is the marker followed through the test: written to Groove.seq, cleared by New,
        // and 127 again only if the file was really loaded.
        f.tp.p.sequence.SequenceData.cells[3] = 127;
        f.tp.p.sequence.SequenceSaved = false;
        {
            DialogDriver driver(f.dialog, {"Groove"});
            Menu_File_Seq_SaveAs(f.tp.p);
            QCOMPARE(driver.titles, std::vector<QString>{"Save Sequencer File"});
            QCOMPARE(driver.filters[0], (QStringList{"Sequence (*.SEQ)", "All Files (*.*)"}));
        }
        QCOMPARE(readAll(folder + "/Groove.seq").size(), size_t(110));
        QVERIFY(f.tp.p.sequence.SequenceSaved);
        New_Sequence(f.tp.p);
        {
            // Cancelling asks nothing and loads nothing.
            DialogDriver driver(f.dialog, {""});
            Menu_File_Seq_Open(f.tp.p);
            QCOMPARE(driver.titles, std::vector<QString>{"Open Sequencer File"});
        }
        QVERIFY(!f.tp.p.sequence.SequenceLoaded);
        {
            DialogDriver driver(f.dialog, {"Groove.seq"});
            Menu_File_Seq_Open(f.tp.p);
        }
        QCOMPARE(int(f.tp.p.sequence.SequenceData.cells[3]), 127);
        QCOMPARE(f.tp.p.sequence.SequenceFileName, folder + "/Groove.seq");
        QCOMPARE(f.tp.p.settings.SequenceDirectory, folder + "/");
    }

    void oscillatorFilesAreListedButNeverLoaded() {
        DialogFixture f;
        std::string folder = f.t.folder("Oscs");
        // A complete tone image under the .osc name, so loading it would change the tone and show
        // in the comparison below.
        f.t.file("Oscs/Sweep.osc", toneImageFile(sampleTone(2), samplePatch(2)));
        f.tp.p.settings.OscillatorDirectory = folder + "/";
        const ToneRecord tone = f.tp.p.tone.ToneData();
        // An existing file is chosen: nothing happens and the dialog stays
        // up until it is cancelled.
        DialogDriver driver(f.dialog, {"Sweep.osc", ""});
        f.dialog.show(FileDialogMode::Open_OSC);
        // Two entries prove that the dialog outlived the first choice; had it closed, the empty
        // action would not have been used.
        QCOMPARE(driver.titles,
                 (std::vector<QString>{"Open Oscillator File", "Open Oscillator File"}));
        QCOMPARE(driver.filters[0], (QStringList{"Oscillator (*.OSC)", "All Files (*.*)"}));
        QCOMPARE(driver.folders[0], QString::fromStdString(folder));
        QVERIFY(f.tp.p.tone.ToneData() == tone);
        QVERIFY(f.tp.p.toneFile.ToneFileName.empty());
        QVERIFY(f.tp.p.sequence.SequenceFileName.empty());
        QVERIFY(f.tp.prompter.boxes.empty());
        QVERIFY(f.tp.sentLong.empty());
        QCOMPARE(std::string(defaultExtension(FileDialogMode::Open_OSC)), std::string(".osc"));
    }
};

QObject* kw::test::makeQtFileDialogTest() {
    return new QtFileDialogTest;
}

#include "test_qt_file_dialog.moc"
