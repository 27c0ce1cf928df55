// The MIDI Setup dialog on RtMidi against a real JACK server that the test
// starts itself: a receiving client's port is listed, chosen, and gets the
// next Tone > Send.
#include <QComboBox>
#include <QPushButton>
#include <QTest>

#include "core/ini_file.h"
#include "midi/rtmidi_services.h"
#include "tests/app/app_fixture.h"
#include "tests/midi/jack_server.h"

using namespace kw;
using namespace kw::test;
using namespace std::chrono_literals;

class MidiSetupJackTest : public QObject {
    Q_OBJECT
    JackServer server;

private slots:
    void init() {
        std::string error;
        QVERIFY2(server.start(&error), error.c_str());
    }
    void cleanup() { server.stop(); }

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
        RtMidiServices midi(MidiSystem::Jack, uniqueClientName("Knobwerk"));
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
};

QTEST_MAIN(MidiSetupJackTest)
#include "test_midi_setup_jack.moc"
