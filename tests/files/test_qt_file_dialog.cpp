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
#include "tests/files/fixtures.h"
#include "tests/files/suites.h"
#include "tests/support/test_program.h"

using namespace kw;
using namespace kw::test;

namespace {

// Acts on each dialog as it comes up: a file name typed and accepted, or
// "" for Cancel.
class DialogDriver : public QObject {
public:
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
        if (!d || !d->isVisible() || actions_.empty() || QApplication::activeModalWidget() != d)
            return;
        titles.push_back(d->windowTitle());
        filters.push_back(d->nameFilters());
        folders.push_back(d->directory().absolutePath());
        const std::string name = actions_.front();
        actions_.pop_front();
        if (name.empty()) {
            d->reject();
            return;
        }
        QLineEdit* edit = d->findChild<QLineEdit*>("fileNameEdit");
        edit->setText(QString::fromStdString(name));
        QTest::keyClick(edit, Qt::Key_Return);
    }
    QtFileDialog& dialog_;
    std::deque<std::string> actions_;
    QTimer timer_;
};

} // namespace

class QtFileDialogTest : public QObject {
    Q_OBJECT
private slots:
    void opensChosenToneAndRemembersFolder() {
        TestProgram tp;
        TempFolder t;
        QtFileDialog dialog(tp.p, nullptr);
        tp.p.services.fileDialog = &dialog;
        std::string folder = t.folder("Tones");
        t.file("Tones/Brass.syx", toneImageFile(sampleTone(3), samplePatch(3)));
        t.file("Tones/junk.syx", textBytes("no tone"));
        tp.p.settings.ToneDirectory = folder + "/";
        // First a file without a tone: the dialog stays for another choice.
        tp.prompter.expect("Wrong MIDI system exclusive data!", Answer::Ok);
        DialogDriver driver(dialog, {"junk.syx", "Brass.syx"});
        Menu_File_SYX_Open(tp.p);
        tp.prompter.verifyDone();
        QVERIFY(tp.p.tone.ToneData == sampleTone(3));
        QCOMPARE(tp.p.tone.ToneFileName, folder + "/Brass.syx");
        QCOMPARE(driver.titles, (std::vector<QString>{"Open Tone File", "Open Tone File"}));
        QCOMPARE(driver.filters[0], (QStringList{"Sysex (*.SYX)", "All Files (*.*)"}));
        QCOMPARE(driver.folders[0], QString::fromStdString(folder));
        QCOMPARE(tp.p.settings.ToneDirectory, folder + "/");
        QVERIFY(!tp.p.windows.FileDialogOpen);
        QVERIFY(dialog.current() == nullptr);
    }

    void saveAsAddsTheExtensionAndKeepsTheCase() {
        TestProgram tp;
        TempFolder t;
        QtFileDialog dialog(tp.p, nullptr);
        tp.p.services.fileDialog = &dialog;
        tp.p.settings.ToneDirectory = t.path() + "/";
        tp.p.tone.ToneData = sampleTone(5);
        tp.p.tone.PatchData = samplePatch(5);
        tp.p.tone.ToneSaved = false;
        DialogDriver driver(dialog, {"Solo Lead"});
        Menu_File_SYX_SaveAs(tp.p);
        QCOMPARE(driver.titles, std::vector<QString>{"Save Tone File"});
        QCOMPARE(tp.p.tone.ToneFileName, t.path("Solo Lead.syx"));
        QCOMPARE(hexDump(readAll(t.path("Solo Lead.syx"))),
                 hexDump(toneImageFile(sampleTone(5), samplePatch(5))));
        QVERIFY(tp.p.tone.ToneSaved);
    }

    void sequenceSaveAsAndOpen() {
        TestProgram tp;
        TempFolder t;
        QtFileDialog dialog(tp.p, nullptr);
        tp.p.services.fileDialog = &dialog;
        std::string folder = t.folder("Seqs");
        tp.p.settings.SequenceDirectory = folder;
        tp.p.sequence.SequenceData.cells[3] = 127;
        tp.p.sequence.SequenceSaved = false;
        {
            DialogDriver driver(dialog, {"Groove"});
            Menu_File_Seq_SaveAs(tp.p);
            QCOMPARE(driver.titles, std::vector<QString>{"Save Sequencer File"});
            QCOMPARE(driver.filters[0], (QStringList{"Sequence (*.SEQ)", "All Files (*.*)"}));
        }
        QCOMPARE(readAll(folder + "/Groove.seq").size(), size_t(110));
        QVERIFY(tp.p.sequence.SequenceSaved);
        New_Sequence(tp.p);
        {
            // Cancelling asks nothing and loads nothing.
            DialogDriver driver(dialog, {""});
            Menu_File_Seq_Open(tp.p);
            QCOMPARE(driver.titles, std::vector<QString>{"Open Sequencer File"});
        }
        QVERIFY(!tp.p.sequence.SequenceLoaded);
        {
            DialogDriver driver(dialog, {"Groove.seq"});
            Menu_File_Seq_Open(tp.p);
        }
        QCOMPARE(int(tp.p.sequence.SequenceData.cells[3]), 127);
        QCOMPARE(tp.p.sequence.SequenceFileName, folder + "/Groove.seq");
        QCOMPARE(tp.p.settings.SequenceDirectory, folder + "/");
    }
};

QObject* kw::test::makeQtFileDialogTest() {
    return new QtFileDialogTest;
}

#include "test_qt_file_dialog.moc"
