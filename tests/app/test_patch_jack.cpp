// The patch window on RtMidi against a real JACK server that the test starts
// itself: a key on the open window reaches a receiving client as the exact
// patch parameter message.
#include <QAction>
#include <QTest>

#include "midi/jack_services.h"
#include "panel/widgets.h"
#include "patch/patch_window.h"
#include "tests/app/app_fixture.h"
#include "tests/midi/jack_server.h"
#include "tests/midi/jack_test_case.h"

using namespace kw;
using namespace kw::test;
using namespace std::chrono_literals;

// Knobwerk's output and input are bound by name to two JACK clients opened by the test, and one
// patch slider is driven by keys. Each key press must arrive at the receiver as one complete
// message, so it passes through the window, the MIDI layer and the server.
class PatchJackTest : public JackTestCase {
    Q_OBJECT
private slots:
    void keyOnThePatchWindowReachesTheInstrument() {
        JackReceiver receiver;
        JackSender sender;
        QVERIFY(receiver.open());
        QVERIFY(sender.open());
        JackMidiServices midi(uniqueClientName("Knobwerk"));
        Fixture f(96.0, Devices::NotConfigured, &midi);
        // Written before startUp, which then finds both ports by name and opens no setup dialog.
        // The clients had to be open first to have port names.
        writeAll(f.iniPath(), textBytes("[MIDI]\nOUTPUT=" + receiver.portName() +
                                        "\nINPUT=" + sender.portName() + "\nChannel=9\n"));
        QVERIFY(f.app->startUp());
        QVERIFY(!f.app->midiSetupDialog());
        f.action("Menu_Tone_Patch")->trigger();
        PatchWindow* patch = f.app->patchWindow();
        QVERIFY(patch);
        auto* time = patch->findChild<PanelWidget*>("Portamento_Time");
        time->setFocus();
        QTest::keyClick(time, Qt::Key_PageUp); // 0 + 10
        QVERIFY2(receiver.waitFor(1, 5s), server.logTail().c_str());
        QCOMPARE(hexDump(receiver.messages().at(0)), std::string("F0 41 36 08 21 30 01 01 0A F7"));
        QTest::keyClick(time, Qt::Key_End);
        QVERIFY2(receiver.waitFor(2, 5s), server.logTail().c_str());
        // Exactly two messages: Page Up sent value 0A (10), End sent 00.
        QCOMPARE(receiver.messages().size(), size_t(2));
        QCOMPARE(hexDump(receiver.messages().at(1)), std::string("F0 41 36 08 21 30 01 01 00 F7"));
    }
};

QTEST_MAIN(PatchJackTest)
#include "test_patch_jack.moc"
