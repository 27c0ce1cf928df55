// The MIDI output on RtMidi against a real JACK server that the test starts
// itself: exact bytes at a receiving client, the client's name, input, and a
// server that dies while the port is open.
#include <QElapsedTimer>
#include <QTest>
#include <QThread>
#include <csignal>
#include <jack/jack.h>
#include <thread>

#include "core/sysex.h"
#include "midi/midi_output.h"
#include "midi/rtmidi_services.h"
#include "tests/midi/jack_server.h"
#include "tests/support/test_program.h"

using namespace kw;
using namespace std::chrono_literals;
using kw::test::hexDump;
using kw::test::JackReceiver;
using kw::test::JackSender;
using kw::test::TestProgram;

namespace {

std::vector<std::string> hex(const std::vector<Bytes>& messages) {
    std::vector<std::string> out;
    for (const Bytes& m : messages)
        out.push_back(hexDump(m));
    return out;
}

int indexOf(MidiServices& midi, const std::string& name, bool output) {
    const int count = output ? midi.outputCount() : midi.inputCount();
    for (int i = 0; i < count; ++i)
        if ((output ? midi.outputName(i) : midi.inputName(i)) == name)
            return i;
    return -1;
}

// The program on RtMidi's JACK side, sending to a receiving client.
struct Rig {
    explicit Rig(const std::string& receiverName = test::uniqueClientName("kw-receiver"),
                 const std::string& clientName = test::uniqueClientName("Knobwerk"))
        : receiver(receiverName), midi(MidiSystem::Jack, clientName) {}
    bool setUp(int channel = 10) {
        if (!receiver.open())
            return false;
        t.p.services.midi = &midi;
        connectMidiOutput(t.p);
        t.p.settings.Channel = static_cast<uint8_t>(channel);
        Build_SysEx_Heads(t.p);
        device = indexOf(midi, receiver.portName(), true);
        t.p.midiOut.OutDevice = static_cast<int16_t>(device);
        return device >= 0;
    }
    JackReceiver receiver;
    RtMidiServices midi;
    TestProgram t;
    int device = -1;
};

// A prompter that also notes when each box came up.
class TimedPrompter : public test::ScriptedPrompter {
public:
    Answer message(const std::string& text, const std::string& title, Icon icon,
                   Buttons buttons) override {
        shownAt.push_back(clock.elapsed());
        return ScriptedPrompter::message(text, title, icon, buttons);
    }
    QElapsedTimer clock;
    std::vector<qint64> shownAt;
};

} // namespace

class MidiJackTest : public QObject {
    Q_OBJECT
    test::JackServer server;

private slots:
    void init() {
        std::string error;
        QVERIFY2(server.start(&error), error.c_str());
    }
    void cleanup() { server.stop(); }

    void outputsAreListedByTheirWholeJackNames() {
        const std::string longName =
            test::uniqueClientName("kw-receiver-of-a-name-longer-than-thirty-two");
        Rig rig(longName);
        QVERIFY(rig.setUp());
        QCOMPARE(rig.midi.outputName(rig.device), longName + ":in");
        QCOMPARE(rig.midi.outputCount(), 1);
    }

    void bytesArriveExactly_data() {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("note on, channel 10") << "note" << QStringList{"99 3C 64"};
        QTest::newRow("all notes off, channel 10") << "all notes off" << QStringList{"B9 7B 00"};
        QTest::newRow("parameter message") << "parameter" << QStringList{};
        QTest::newRow("tone image") << "tone" << QStringList{};
    }
    void bytesArriveExactly() {
        QFETCH(QString, what);
        QFETCH(QStringList, expected);
        Rig rig;
        QVERIFY(rig.setUp(10));
        Program& p = rig.t.p;
        std::vector<std::string> want;
        for (const QString& e : expected)
            want.push_back(e.toStdString());
        if (what == "note") {
            MIDI_SendNote(p, 60, 100);
        } else if (what == "all notes off") {
            MIDI_AllNotesOff(p);
        } else if (what == "parameter") {
            const PairMessage message = toneParamMessage(p, 11);
            QVERIFY(sendPairMessage(p, message));
            const Bytes& bytes = message.bytes;
            QCOMPARE(bytes.size(), size_t(10));
            QCOMPARE(hexDump(Bytes(bytes.begin(), bytes.begin() + 8)),
                     std::string("F0 41 36 09 21 20 01 0B"));
            want = {hexDump(bytes)};
        } else {
            Send_Tone(p);
            const ToneImageBytes image =
                toneImageBytes(p, p.sysex.ToneHead, p.sysex.PatchHead, true);
            QCOMPARE(image.size(), size_t(ToneImageSize));
            QCOMPARE(hexDump(Bytes(image.begin(), image.begin() + 7)),
                     std::string("F0 41 35 09 21 20 01"));
            QCOMPARE(hexDump(Bytes(image.begin() + 67, image.begin() + 74)),
                     std::string("F0 41 36 09 21 30 01"));
            want = {hexDump(Bytes(image.begin(), image.begin() + 67)),
                    hexDump(Bytes(image.begin() + 67, image.end()))};
        }
        QVERIFY2(rig.receiver.waitFor(want.size(), 5s), server.logTail().c_str());
        QTest::qWait(50); // nothing more follows
        QCOMPARE(hex(rig.receiver.messages()), want);
        QVERIFY(rig.t.prompter.boxes.empty());
    }

    void clientIsCalledKnobwerk() {
        Rig rig(test::uniqueClientName("kw-receiver"), "Knobwerk");
        QVERIFY(rig.setUp());
        QCOMPARE(MIDI_Out_Open(rig.t.p), 0);
        jack_status_t status{};
        jack_client_t* probe =
            jack_client_open(test::uniqueClientName("kw-look").c_str(), JackNoStartServer, &status);
        QVERIFY(probe);
        jack_port_t* port = jack_port_by_name(probe, "Knobwerk:MIDI Out");
        const bool connected =
            port && jack_port_connected_to(port, rig.receiver.portName().c_str());
        jack_client_close(probe);
        QVERIFY(port);
        QVERIFY(connected);
    }

    void defaultDeviceIsTheFirstOutput() {
        Rig rig;
        QVERIFY(rig.setUp());
        QCOMPARE(rig.device, 0);
        rig.t.p.midiOut.OutDevice = -1;
        MIDI_SendNote(rig.t.p, 64, 90);
        QVERIFY2(rig.receiver.waitFor(1, 5s), server.logTail().c_str());
        QCOMPARE(hex(rig.receiver.messages()), std::vector<std::string>{"99 40 5A"});
    }

    void deviceGoneBeforeOpenIsReported() {
        Rig rig;
        QVERIFY(rig.setUp());
        rig.receiver.close();
        rig.t.prompter.expect("MIDI_Out_Open*: (2) " + midiErrorText(midierr::BadDeviceId),
                              Answer::Ok);
        MIDI_SendNote(rig.t.p, 60, 100);
        rig.t.prompter.verifyDone();
        QVERIFY(!rig.t.p.midiOut.MidiEnabled);
        QCOMPARE(rig.t.p.midiOut.OutHandle, intptr_t(-1));
    }

    void inputDeliversWholeMessagesOnTheGuiThread() {
        JackSender sender;
        QVERIFY(sender.open());
        RtMidiServices midi(MidiSystem::Jack, test::uniqueClientName("Knobwerk"));
        const int device = indexOf(midi, sender.portName(), false);
        QVERIFY(device >= 0);
        std::vector<Bytes> received;
        bool onGuiThread = true;
        intptr_t handle = -1;
        QCOMPARE(midi.openInput(device, handle,
                                [&](const Bytes& b) {
                                    received.push_back(b);
                                    onGuiThread &= QThread::currentThread() == qApp->thread();
                                }),
                 0);
        QVERIFY(handle > 0);
        Bytes tone(67, 0x10);
        tone.front() = 0xF0;
        tone.back() = 0xF7;

        sender.send({0x90, 0x3C, 0x64}); // before the start: dropped
        QTest::qWait(100);
        QVERIFY(received.empty());

        QCOMPARE(midi.startInput(handle), 0);
        sender.send(tone);
        sender.send({0x80, 0x3C, 0x00});
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), size_t(2), 5000);
        QCOMPARE(hex(received), (std::vector<std::string>{hexDump(tone), "80 3C 00"}));
        QVERIFY(onGuiThread);

        QCOMPARE(midi.resetInput(handle), 0);
        sender.send({0x90, 0x3C, 0x64});
        QTest::qWait(100);
        QCOMPARE(received.size(), size_t(2));
        QCOMPARE(midi.closeInput(handle), 0);
        QCOMPARE(midi.closeInput(handle), midierr::InvalidHandle);
    }

    // A server that stops running cycles (here: stopped by a signal) no
    // longer takes what RtMidi queues; RtMidi's sender then waits for room
    // in its queue for ever. The send must fail instead, in a moment.
    void stalledServerFailsTheSendInsteadOfHanging() {
        Rig rig;
        QVERIFY(rig.setUp());
        Program& p = rig.t.p;
        MIDI_SendNote(p, 60, 100);
        QVERIFY2(rig.receiver.waitFor(1, 5s), server.logTail().c_str());

        const pid_t pid = server.pid();
        ::kill(pid, SIGSTOP);
        // Running again later, the server can be stopped the ordinary way.
        std::thread resume([pid] {
            std::this_thread::sleep_for(4s);
            ::kill(pid, SIGCONT);
        });
        TimedPrompter prompter;
        p.services.prompter = &prompter;
        prompter.expect("MIDI_SendLong*: (6) " + midiErrorText(midierr::NoDriver), Answer::Ok);
        prompter.clock.start();
        const Bytes pair = toneParamMessage(p, 11).bytes;
        int sends = 0;
        while (p.midiOut.MidiEnabled && sends < 100000) {
            MIDI_SendLong(p, pair);
            ++sends;
        }
        // Neither the sends nor the close after the error waited for the server.
        const qint64 done = prompter.clock.elapsed();
        resume.join();
        // The resumed server first drops the clients that missed its cycles;
        // libjack's threads must be done with that before the test closes
        // its own clients.
        QTest::qWait(500);
        QVERIFY2(done < 3500, qPrintable(QString::number(done)));
        prompter.verifyDone();
        QVERIFY(!p.midiOut.MidiEnabled);
        QCOMPARE(p.midiOut.OutHandle, intptr_t(-1));
        QVERIFY2(sends < 2000, qPrintable(QString::number(sends)));
        QCOMPARE(prompter.shownAt.size(), size_t(1));
        QVERIFY2(prompter.shownAt[0] < 3000, qPrintable(QString::number(prompter.shownAt[0])));
    }

    void serverDyingUnderAnOpenPortIsReportedOnce_data() {
        QTest::addColumn<int>("signal");
        QTest::addColumn<QString>("label");
        QTest::newRow("killed, next send a note") << int(SIGKILL) << "MIDI_SendNote";
        QTest::newRow("killed, next send an edit") << int(SIGKILL) << "MIDI_SendLong";
        QTest::newRow("stopped, next send a note") << int(SIGTERM) << "MIDI_SendNote";
        QTest::newRow("stopped, next send an edit") << int(SIGTERM) << "MIDI_SendLong";
    }
    void serverDyingUnderAnOpenPortIsReportedOnce() {
        QFETCH(int, signal);
        QFETCH(QString, label);
        Rig rig;
        QVERIFY(rig.setUp());
        Program& p = rig.t.p;
        auto send = [&] {
            if (label == "MIDI_SendNote")
                MIDI_SendNote(p, 60, 100);
            else
                sendPairMessage(p, toneParamMessage(p, 11));
        };
        send();
        QVERIFY2(rig.receiver.waitFor(1, 5s), server.logTail().c_str());

        server.kill(signal);
        // The test's own client goes before a server comes up again, as the
        // program's do.
        rig.receiver.close();
        QTRY_VERIFY_WITH_TIMEOUT(rig.midi.outputServerGone(), 5000);
        rig.t.prompter.expect(label.toStdString() + "*: (6) " + midiErrorText(midierr::NoDriver),
                              Answer::Ok);
        QElapsedTimer clock;
        clock.start();
        send();
        rig.t.prompter.verifyDone();
        QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(!p.midiOut.MidiEnabled);
        QCOMPARE(p.midiOut.OutHandle, intptr_t(-1));

        // Silent from now on: any box would fail the test.
        send();
        MIDI_SendNote(p, 60, 0);
        Send_Tone(p);
        Menu_MIDI_CloseOutput(p);

        // With a server again and MIDI switched back on, sending works again.
        std::string error;
        QVERIFY2(server.start(&error), error.c_str());
        JackReceiver again;
        QVERIFY(again.open());
        p.midiOut.MidiEnabled = true;
        MIDI_SendNote(p, 62, 80);
        QVERIFY2(again.waitFor(1, 5s), server.logTail().c_str());
        QCOMPARE(hex(again.messages()), std::vector<std::string>{"99 3E 50"});
    }
};

QTEST_GUILESS_MAIN(MidiJackTest)
#include "test_midi_jack.moc"
