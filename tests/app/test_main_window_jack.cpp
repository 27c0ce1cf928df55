// The main window's commands on a real JACK server that the test starts
// itself and then stops with a signal: Tone > Send (Ctrl+T) with the output
// port not yet open reports the failed open once, and the GUI thread is not
// held for a second.
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <csignal>

#include "midi/jack_services.h"
#include "tests/app/app_fixture.h"
#include "tests/midi/jack_server.h"
#include "tests/midi/jack_test_case.h"

using namespace kw;
using namespace kw::test;
using namespace std::chrono_literals;

class MainWindowJackTest : public JackTestCase {
    Q_OBJECT
private slots:
    void toneSendOnAStalledServerShowsOneBox() {
        JackReceiver receiver(uniqueClientName("kw-jx8p-in"));
        JackSender sender(uniqueClientName("kw-jx8p-out"));
        QVERIFY(receiver.open() && sender.open());
        JackMidiServices midi(uniqueClientName("Knobwerk"));
        Fixture f(96.0, Devices::NotConfigured, &midi);
        writeAll(f.iniPath(), textBytes("[MIDI]\nOUTPUT=" + receiver.portName() +
                                        "\nINPUT=" + sender.portName() + "\n"));
        QVERIFY(f.app->startUp());
        f.app->window().show();
        f.app->window().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f.app->window()));
        QCOMPARE(f.p().midiOut.OutHandle, intptr_t(-1));
        QVERIFY(f.p().midiOut.MidiEnabled);

        ::kill(server.pid(), SIGSTOP);
        f.prompter.expect("MIDI_Out_Open*: (6) " + midiErrorText(midierr::NoDriver), Answer::Ok);
        QElapsedTimer t;
        t.start();
        QTest::keyClick(&f.app->window(), Qt::Key_T, Qt::ControlModifier);
        const qint64 took = t.elapsed();
        ::kill(server.pid(), SIGCONT);
        qInfo("Tone > Send on the stalled server: %lld ms on the GUI thread", took);
        f.prompter.verifyDone();
        QCOMPARE(f.prompter.boxes.size(), size_t(1));
        QVERIFY(!f.p().midiOut.MidiEnabled);
        QCOMPARE(f.p().midiOut.OutHandle, intptr_t(-1));
        QVERIFY2(took < 1000, qPrintable(QString::number(took)));
        QTest::qWait(200);
        QVERIFY(receiver.messages().empty());
    }
};

QTEST_MAIN(MainWindowJackTest)
#include "test_main_window_jack.moc"
