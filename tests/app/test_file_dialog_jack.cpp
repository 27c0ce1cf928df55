// The file dialog's sound check on RtMidi against a real JACK server that the
// test starts itself: clicking a single-tone file sends its tone, then the
// sound-check note about one second later, to a receiving client.
#include <QAction>
#include <QElapsedTimer>
#include <QListWidget>
#include <QTest>

#include "filedialog/file_dialog_window.h"
#include "midi/jack_services.h"
#include "tests/app/app_fixture.h"
#include "tests/midi/jack_server.h"
#include "tests/midi/jack_test_case.h"

using namespace kw;
using namespace kw::test;
using namespace std::chrono_literals;

class FileDialogJackTest : public JackTestCase {
    Q_OBJECT
private slots:
    void clickedToneIsSentThenItsNote() {
        JackReceiver receiver;
        JackSender sender;
        QVERIFY(receiver.open());
        QVERIFY(sender.open());
        JackMidiServices midi(uniqueClientName("Knobwerk"));
        Fixture f(96.0, Devices::NotConfigured, &midi, true);
        writeAll(f.iniPath(),
                 textBytes("[MIDI]\nOUTPUT=" + receiver.portName() +
                           "\nINPUT=" + sender.portName() +
                           "\nAutosend=1\nAutoplay=1\nSoundcheck=0\nSoundcheck Note=60\n"
                           "Soundcheck Velocity=100\n"));
        // One 67-byte tone message, as most single-tone files hold it.
        const ToneRecord tone = sampleTone(5);
        const Bytes message = toneMessage(tone);
        QCOMPARE(message.size(), size_t(67));
        const std::string tones = f.folder.folder("tones");
        writeAll(tones + "/Warm Pad.syx", message);
        QVERIFY(f.app->startUp());
        QVERIFY2(f.p().midiOut.MidiEnabled, server.logTail().c_str());

        f.action("Menu_File_SYX_Open")->trigger();
        auto* dialogs = static_cast<ProgramFileDialog*>(f.p().services.fileDialog);
        FileDlg* dialog = dialogs->current();
        QVERIFY(dialog && dialog->isVisible());
        dialog->changeFolder(tones);
        const auto items = dialog->fileList()->findItems("Warm Pad.syx", Qt::MatchExactly);
        QCOMPARE(items.size(), 1);
        QElapsedTimer clock;
        clock.start();
        emit dialog->fileList()->itemPressed(items.front());
        QVERIFY(f.p().tone.ToneData() == tone);

        // All Notes Off, the tone with the patch values, and later the note.
        QVERIFY2(receiver.waitFor(3, 5s), server.logTail().c_str());
        const std::vector<Bytes> first = receiver.messages();
        QCOMPARE(hexDump(first.at(0)), std::string("B0 7B 00"));
        QCOMPARE(hexDump(first.at(1)), hexDump(message));
        QCOMPARE(first.at(2).size(), size_t(22));
        QVERIFY2(clock.elapsed() < 900, "the tone comes at once");
        QCOMPARE(first.size(), size_t(3));
        QTRY_COMPARE_WITH_TIMEOUT(receiver.messages().size(), size_t(4), 5000);
        QVERIFY2(clock.elapsed() >= 950, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(hexDump(receiver.messages().at(3)), std::string("90 3C 64"));
        dialog->closeDialog();
    }
};

QTEST_MAIN(FileDialogJackTest)
#include "test_file_dialog_jack.moc"
