// The library window's audition on a real JACK server that the test starts
// itself: moving the selection sends All Notes Off and the entry's tone with
// its patch, then the sound-check note about one second later, to a
// receiving client; Escape sends the earlier tone again.
#include <QAction>
#include <QElapsedTimer>
#include <QTableView>
#include <QTest>

#include "core/tone.h"
#include "library/library_import.h"
#include "library/library_window.h"
#include "midi/jack_services.h"
#include "tests/app/app_fixture.h"
#include "tests/midi/jack_server.h"
#include "tests/midi/jack_test_case.h"

using namespace kw;
using namespace kw::test;
using namespace std::chrono_literals;

class LibraryJackTest : public JackTestCase {
    Q_OBJECT
private slots:
    void selectedEntryIsSentThenItsNote() {
        JackReceiver receiver;
        JackSender sender;
        QVERIFY(receiver.open());
        QVERIFY(sender.open());
        JackMidiServices midi(uniqueClientName("Knobwerk"));
        Fixture f(96.0, Devices::NotConfigured, &midi);
        writeAll(f.iniPath(),
                 textBytes("[MIDI]\nOUTPUT=" + receiver.portName() +
                           "\nINPUT=" + sender.portName() +
                           "\nAutosend=1\nAutoplay=1\nSoundcheck=0\nSoundcheck Note=60\n"
                           "Soundcheck Velocity=100\n"));
        ToneRecord a = sampleTone(3), b = sampleTone(4);
        writeToneName(a, "AAA");
        writeToneName(b, "BBB");
        const Bytes fileB = toneImageFile(b, samplePatch(4));
        {
            auto store = LibraryStore::open(f.libraryPath(), 1000, nullptr, nullptr);
            QVERIFY(store);
            ImportControl control;
            QVERIFY(importTones(*store,
                                {f.folder.file("a.syx", toneImageFile(a, samplePatch(3))),
                                 f.folder.file("b.syx", fileB)},
                                control)
                        .ok());
        }
        QVERIFY(f.app->startUp());
        QVERIFY2(f.p().midiOut.MidiEnabled, server.logTail().c_str());
        const Bytes earlier = toneImageFile(f.p().tone.ToneData(), f.p().tone.PatchData());

        f.action("Menu_Library_Open")->trigger();
        LibraryWindow* w = f.app->libraryWindow();
        QVERIFY(w);
        QElapsedTimer clock;
        clock.start();
        QTest::keyClick(w->list(), Qt::Key_Down); // AAA is first, BBB second
        QVERIFY2(receiver.waitFor(2, 5s), server.logTail().c_str());
        QCOMPARE(hexDump(receiver.messages().at(0)), std::string("B0 7B 00"));
        // The tone message and its patch message, as the file holds them.
        QCOMPARE(hexDump(receiver.messages().at(1)),
                 hexDump(Bytes(fileB.begin(), fileB.begin() + 67)));
        QVERIFY(receiver.waitFor(3, 5s));
        QCOMPARE(hexDump(receiver.messages().at(2)),
                 hexDump(Bytes(fileB.begin() + 67, fileB.end())));
        QVERIFY2(clock.elapsed() < 900, "the tone comes at once");
        QTRY_COMPARE_WITH_TIMEOUT(receiver.messages().size(), size_t(4), 5000);
        QVERIFY2(clock.elapsed() >= 950, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(hexDump(receiver.messages().at(3)), std::string("90 3C 64"));
        // Escape: All Notes Off and the earlier tone again.
        QTest::keyClick(w->list(), Qt::Key_Escape);
        QVERIFY(receiver.waitFor(7, 5s));
        const std::vector<Bytes> m = receiver.messages();
        QCOMPARE(hexDump(m.at(4)), std::string("B0 7B 00"));
        QCOMPARE(hexDump(m.at(5)), hexDump(Bytes(earlier.begin(), earlier.begin() + 67)));
        QCOMPARE(hexDump(m.at(6)), hexDump(Bytes(earlier.begin() + 67, earlier.end())));
    }
};

QTEST_MAIN(LibraryJackTest)
#include "test_library_jack.moc"
