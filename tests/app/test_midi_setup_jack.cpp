// The whole program on the JACK device layer against a real JACK server that
// the test starts itself: a receiving client's port is listed, chosen in MIDI
// Setup, and gets the next Tone > Send; a server that stalls never holds the
// GUI thread for a second; after a stall only the newly chosen device
// receives.
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>
#include <csignal>

#include "core/ini_file.h"
#include "midi/jack_services.h"
#include "tests/app/app_fixture.h"
#include "tests/midi/jack_server.h"
#include "tests/midi/jack_test_case.h"

using namespace kw;
using namespace kw::test;
using namespace std::chrono_literals;

class MidiSetupJackTest : public JackTestCase {
    Q_OBJECT
private slots:
    void receiverChosenInTheDialogGetsTheNextToneSend_data() {
        QTest::addColumn<QString>("client");
        QTest::newRow("plain name") << "kw-receiver";
        // JACK names are UTF-8: listed, stored and matched as they are.
        QTest::newRow("UTF-8 name") << "kwÜmlaut-Gerät";
    }
    void receiverChosenInTheDialogGetsTheNextToneSend() {
        QFETCH(QString, client);
        JackReceiver receiver(uniqueClientName(client.toStdString()));
        JackSender sender;
        QVERIFY(receiver.open());
        QVERIFY(sender.open());
        JackMidiServices midi(uniqueClientName("Knobwerk"));
        Fixture f(96.0, Devices::NotConfigured, &midi);
        writeAll(f.iniPath(), textBytes("[MIDI]\nOUTPUT=Not there\nINPUT=" + sender.portName() +
                                        "\nChannel=3\n"));
        f.prompter.expect("MIDI output device (Not there) not available - starting MIDI setup.",
                          Answer::Ok);
        QVERIFY(f.app->startUp());
        QVERIFY(f.app->midiSetupDialog());
        auto* outputs = f.app->midiSetupDialog()->findChild<QComboBox*>("Output_Devices");
        const int entry = outputs->findText(QString::fromStdString(receiver.portName()),
                                            Qt::MatchExactly | Qt::MatchCaseSensitive);
        QVERIFY2(entry >= 0, qPrintable(outputs->itemText(outputs->count() - 1)));
        outputs->setCurrentIndex(entry);
        f.prompter.expect(Answer::Ok); // the SysEx reminder
        QTest::mouseClick(f.app->midiSetupDialog()->findChild<QPushButton*>("Cmd_Ok"),
                          Qt::LeftButton);
        QCOMPARE(f.prompter.boxes.back().title, std::string("MIDI System Exclusive enabled?"));
        QCOMPARE(int(f.p().midiOut.OutDevice), entry);
        QCOMPARE(INI_Read(f.p(), "MIDI", "OUTPUT", ""), receiver.portName());

        f.action("Menu_Tone_Send")->trigger();
        QVERIFY2(receiver.waitFor(2, 5s), server.logTail().c_str());
        const std::vector<Bytes> got = receiver.messages();
        QCOMPARE(got.size(), size_t(2));
        QCOMPARE(got[0].size(), size_t(67));
        QCOMPARE(hexDump(Bytes(got[0].begin(), got[0].begin() + 7)),
                 std::string("F0 41 35 02 21 20 01"));
        QCOMPARE(got[1].size(), size_t(22));
        QCOMPARE(hexDump(Bytes(got[1].begin(), got[1].begin() + 7)),
                 std::string("F0 41 36 02 21 30 01"));
        QCOMPARE(int(got[1].back()), 0xF7);
    }

    // With the server stopped by a signal, none of the commands that talk
    // to the port holds the GUI thread for more than a second; nothing
    // queued for the stopped server goes out when it runs again.
    void stalledServerNeverHoldsTheGuiForASecond_data() {
        QTest::addColumn<QString>("command");
        QTest::newRow("send") << "send";
        QTest::newRow("Close MIDI Output") << "Menu_MIDI_CloseOutput";
        QTest::newRow("Setup") << "Menu_MIDI_Setup";
        QTest::newRow("exit") << "exit";
    }
    void stalledServerNeverHoldsTheGuiForASecond() {
        QFETCH(QString, command);
        JackReceiver receiver;
        JackSender sender;
        QVERIFY(receiver.open());
        QVERIFY(sender.open());
        auto midi = std::make_unique<JackMidiServices>(uniqueClientName("Knobwerk"));
        auto f = std::make_unique<Fixture>(96.0, Devices::NotConfigured, midi.get());
        writeAll(f->iniPath(), textBytes("[MIDI]\nOUTPUT=" + receiver.portName() +
                                         "\nINPUT=" + sender.portName() + "\n"));
        QVERIFY(f->app->startUp());
        f->action("Menu_Tone_Send")->trigger();
        QVERIFY2(receiver.waitFor(2, 5s), server.logTail().c_str());

        // Stopped in the middle of a period, a server delivers that period's
        // events again when it runs on.
        QTest::qWait(100);
        ::kill(server.pid(), SIGSTOP);
        QTest::qWait(100); // a cycle under way when the signal came may still deliver
        const size_t delivered = receiver.messages().size();
        qint64 longest = 0;
        auto timed = [&](auto&& what) {
            QElapsedTimer clock;
            clock.start();
            what();
            longest = std::max(longest, clock.elapsed());
        };
        if (command == "send") {
            f->prompter.expect("MIDI_SendLong*: (6) " + midiErrorText(midierr::NoDriver),
                               Answer::Ok);
            for (int i = 0; i < 1000 && f->p().midiOut.MidiEnabled; ++i)
                timed([&] { f->action("Menu_Tone_Send")->trigger(); });
            QVERIFY(!f->p().midiOut.MidiEnabled);
        } else if (command == "exit") {
            timed([&] {
                f->app->window().close();
                f.reset();
                midi.reset();
            });
        } else {
            timed([&] { f->action(command.toLatin1().constData())->trigger(); });
            if (command == "Menu_MIDI_Setup") {
                QVERIFY(f->app->midiSetupDialog());
                timed([&] { QTest::keyClick(f->app->midiSetupDialog(), Qt::Key_Escape); });
            }
        }
        if (f)
            QCOMPARE(f->p().midiOut.OutHandle, intptr_t(-1));
        ::kill(server.pid(), SIGCONT);
        QTest::qWait(300);
        qInfo("%s: longest GUI-thread block %lld ms", qPrintable(command), longest);
        QVERIFY2(longest <= 1000, qPrintable(QString::number(longest)));
        QCOMPARE(receiver.messages().size(), delivered);
    }

    // After a stalled send has switched MIDI off, the user picks another
    // device in MIDI Setup and switches MIDI on: the next messages reach that
    // device alone.
    void afterAStallOnlyTheNewDeviceReceives() {
        JackReceiver first(uniqueClientName("kw-first"));
        JackReceiver second(uniqueClientName("kw-second"));
        JackSender sender;
        QVERIFY(first.open());
        QVERIFY(second.open());
        QVERIFY(sender.open());
        JackMidiServices midi(uniqueClientName("Knobwerk"));
        Fixture f(96.0, Devices::NotConfigured, &midi);
        writeAll(f.iniPath(), textBytes("[MIDI]\nOUTPUT=" + first.portName() +
                                        "\nINPUT=" + sender.portName() + "\n"));
        QVERIFY(f.app->startUp());
        f.action("Menu_Tone_Send")->trigger();
        QVERIFY2(first.waitFor(2, 5s), server.logTail().c_str());

        // Stopped in the middle of a period, a server delivers that period's
        // events again when it runs on.
        QTest::qWait(100);
        ::kill(server.pid(), SIGSTOP);
        // The signal takes a moment to stop every thread of the server, and
        // what is sent until then reaches the first device.
        QTest::qWait(100);
        f.prompter.expect("MIDI_SendLong*: (6) " + midiErrorText(midierr::NoDriver), Answer::Ok);
        for (int i = 0; i < 1000 && f.p().midiOut.MidiEnabled; ++i)
            f.action("Menu_Tone_Send")->trigger();
        QVERIFY(!f.p().midiOut.MidiEnabled);
        ::kill(server.pid(), SIGCONT);
        QTest::qWait(500);
        // The resumed server may have dropped the test's clients that missed
        // its cycles; the second receiver comes back under its name.
        QVERIFY(second.open());

        f.action("Menu_MIDI_Setup")->trigger();
        QWidget* dialog = f.app->midiSetupDialog();
        QVERIFY(dialog);
        dialog->findChild<QCheckBox*>("Enable")->setChecked(true);
        auto* outputs = dialog->findChild<QComboBox*>("Output_Devices");
        const int entry = outputs->findText(QString::fromStdString(second.portName()),
                                            Qt::MatchExactly | Qt::MatchCaseSensitive);
        QVERIFY(entry >= 0);
        outputs->setCurrentIndex(entry);
        f.prompter.expect(Answer::Ok); // the SysEx reminder
        QTest::mouseClick(dialog->findChild<QPushButton*>("Cmd_Ok"), Qt::LeftButton);
        QVERIFY(f.p().midiOut.MidiEnabled);

        const size_t firstHad = first.messages().size();
        f.action("Menu_Tone_Send")->trigger();
        QVERIFY2(second.waitFor(2, 5s), server.logTail().c_str());
        QTest::qWait(200);
        QCOMPARE(second.messages().size(), size_t(2));
        QCOMPARE(first.messages().size(), firstHad);
        QCOMPARE(firstHad, size_t(2));
    }
};

QTEST_MAIN(MidiSetupJackTest)
#include "test_midi_setup_jack.moc"
