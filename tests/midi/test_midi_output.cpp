// The output port against the fake devices: status bytes, silence while MIDI
// is off, how failures are reported and switch MIDI off, the close retry and
// the Close MIDI Output command.
#include <QCoreApplication>
#include <QTest>
#include <functional>
#include <map>
#include <memory>

#include "core/program.h"
#include "core/sysex.h"
#include "midi/midi_output.h"
#include "tests/midi/suites.h"
#include "tests/support/test_program.h"

using namespace kw;
using kw::test::hexDump;
using kw::test::TestProgram;

namespace {

// Every message that reached the wire, as "90 3C 64 | B0 7B 00".
QString wire(const test::FakeMidiServices& midi) {
    QStringList out;
    for (const Bytes& b : midi.sentMessages())
        out << QString::fromStdString(hexDump(b));
    return out.join(" | ");
}

const Bytes Pair = test::bytesFromHex("F0 41 36 00 21 20 01 22 40 F7");

// The send operations by name, as the program's parts call them.
const std::map<QString, std::function<void(Program&)>>& operations() {
    static const std::map<QString, std::function<void(Program&)>> ops = {
        {"MIDI_SendNote",
         [](Program& p) {
             MIDI_SendNote(p, 60, 100);
         }},
        {"MIDI_SendNote 0",
         [](Program& p) {
             MIDI_SendNote(p, 60, 0);
         }},
        {"MIDI_SendNote 7-bit",
         [](Program& p) {
             MIDI_SendNote(p, 0xBC, 0xC0);
         }},
        {"Seq_SendNote",
         [](Program& p) {
             MIDI_Out_Open(p);
             Seq_SendNote(p, 36, 127);
         }},
        {"MIDI_AllNotesOff",
         [](Program& p) {
             MIDI_AllNotesOff(p);
         }},
        {"Seq_SendAllNotesOff",
         [](Program& p) {
             Seq_SendAllNotesOff(p);
         }},
        {"MIDI_SendLong",
         [](Program& p) {
             MIDI_SendLong(p, Pair);
         }},
        {"Send_Tone",
         [](Program& p) {
             Send_Tone(p);
         }},
        {"Menu_MIDI_CloseOutput",
         [](Program& p) {
             Menu_MIDI_CloseOutput(p);
         }},
    };
    return ops;
}

void run(Program& p, const QString& op) {
    auto it = operations().find(op);
    QVERIFY2(it != operations().end(), qPrintable(op));
    it->second(p);
}

// A fresh program on the fake devices, its long messages going to the port.
struct Rig : TestProgram {
    Rig() {
        connectMidiOutput(p);
        midi.errorTexts = {{4, "busy"}, {5, "not open"}, {6, "gone"}, {7, "no memory"}};
    }
};

} // namespace

class MidiOutputTest : public QObject {
    Q_OBJECT
private slots:
    void channelMessagesCarryTheChannel_data() {
        QTest::addColumn<int>("channel");
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("bytes");
        QTest::newRow("note on, channel 10") << 10 << "MIDI_SendNote"
                                             << "99 3C 64";
        QTest::newRow("release, channel 10") << 10 << "MIDI_SendNote 0"
                                             << "99 3C 00";
        QTest::newRow("sequencer note, channel 10") << 10 << "Seq_SendNote"
                                                    << "99 24 7F";
        QTest::newRow("all notes off, channel 10") << 10 << "MIDI_AllNotesOff"
                                                   << "B9 7B 00";
        QTest::newRow("sequencer all notes off, channel 10") << 10 << "Seq_SendAllNotesOff"
                                                             << "B9 7B 00";
        QTest::newRow("note on, channel 1") << 1 << "MIDI_SendNote"
                                            << "90 3C 64";
        QTest::newRow("all notes off, channel 16") << 16 << "MIDI_AllNotesOff"
                                                   << "BF 7B 00";
        // A data byte with its top bit set would be read as a status byte.
        QTest::newRow("note data bytes keep 7 bits") << 10 << "MIDI_SendNote 7-bit"
                                                     << "99 3C 40";
    }
    void channelMessagesCarryTheChannel() {
        QFETCH(int, channel);
        QFETCH(QString, op);
        QFETCH(QString, bytes);
        Rig t;
        t.p.settings.Channel = static_cast<uint8_t>(channel);
        run(t.p, op);
        QCOMPARE(wire(t.midi), bytes);
        QCOMPARE(t.midi.count("openOutput"), 1);
        QVERIFY(t.p.midiOut.OutHandle != -1);
    }

    void silentWhileMidiDisabled_data() {
        QTest::addColumn<QString>("op");
        for (const char* op : {"MIDI_SendNote", "Seq_SendAllNotesOff", "MIDI_AllNotesOff",
                               "MIDI_SendLong", "Send_Tone", "Menu_MIDI_CloseOutput"})
            QTest::newRow(op) << op;
    }
    void silentWhileMidiDisabled() {
        QFETCH(QString, op);
        Rig t;
        t.p.midiOut.MidiEnabled = false;
        run(t.p, op);
        QVERIFY2(t.midi.events.empty(), qPrintable(QString::number(t.midi.events.size())));
        QVERIFY(t.prompter.boxes.empty());
    }

    // One box names the refused open; the send that asked for it reports its
    // own failure on the port that is not there, as the platform gives it.
    void refusedOpenSwitchesMidiOff_data() {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QStringList>("boxes");
        const QString open = "MIDI_Out_Open*: (4) busy";
        QTest::newRow("edit") << "MIDI_SendLong"
                              << QStringList{open, "OutPreparerHeader\nnot open"};
        QTest::newRow("note") << "MIDI_SendNote"
                              << QStringList{open, "MIDI_SendNote*: (5) not open"};
        QTest::newRow("all notes off")
            << "MIDI_AllNotesOff" << QStringList{open, "MIDI_Put*: (5) not open"};
        QTest::newRow("sequencer all notes off")
            << "Seq_SendAllNotesOff" << QStringList{open, "Seq_SendAllNotesOff*: (5) not open"};
    }
    void refusedOpenSwitchesMidiOff() {
        QFETCH(QString, op);
        QFETCH(QStringList, boxes);
        Rig t;
        t.midi.openOutputResult = midierr::Allocated;
        for (const QString& box : boxes)
            t.prompter.expect(box.toStdString(), Answer::Ok);
        run(t.p, op);
        t.prompter.verifyDone();
        QCOMPARE(t.prompter.boxes.front().icon, Icon::None);
        QCOMPARE(t.prompter.boxes.front().buttons, Buttons::Ok);
        QVERIFY(!t.p.midiOut.MidiEnabled);
        QCOMPARE(t.p.midiOut.OutHandle, intptr_t(-1));

        // Later edits and notes send nothing and show nothing.
        t.midi.clear();
        t.midi.openOutputResult = 0;
        for (const char* later : {"MIDI_SendLong", "Send_Tone", "MIDI_SendNote", "MIDI_AllNotesOff",
                                  "Seq_SendAllNotesOff"})
            run(t.p, later);
        sendPairMessage(t.p, toneParamMessageText(t.p, 34));
        QVERIFY(t.midi.events.empty());
        QCOMPARE(t.prompter.boxes.size(), size_t(boxes.size()));
    }

    void closeRetriesWhileStillPlaying() {
        Rig t;
        MIDI_Out_Open(t.p);
        const intptr_t handle = t.p.midiOut.OutHandle;
        t.midi.clear();
        t.midi.closeOutputResults = {midierr::StillPlaying, midierr::StillPlaying, 0};
        // A pending event that comes back after each run: it sees how many
        // close attempts were made each time pending events were let run.
        struct Probe {
            test::FakeMidiServices* midi = nullptr;
            bool active = true;
            std::vector<int> seen;
            std::function<void()> look;
        };
        auto probe = std::make_shared<Probe>();
        probe->midi = &t.midi;
        probe->look = [weak = std::weak_ptr<Probe>(probe)] {
            auto self = weak.lock();
            if (!self || !self->active)
                return;
            self->seen.push_back(self->midi->count("closeOutput"));
            QMetaObject::invokeMethod(qApp, self->look, Qt::QueuedConnection);
        };
        QMetaObject::invokeMethod(qApp, probe->look, Qt::QueuedConnection);
        MIDI_Out_Close(t.p);
        probe->active = false;
        QCoreApplication::processEvents();
        QCOMPARE(probe->seen, (std::vector<int>{0, 1, 2}));
        QCOMPARE(wire(t.midi), QString("B0 7B 00"));
        QCOMPARE(t.midi.count("closeOutput"), 3);
        for (const auto& e : t.midi.events)
            QCOMPARE(e.handle, handle);
        QCOMPARE(t.p.midiOut.OutHandle, intptr_t(-1));
        QVERIFY(!t.midi.outputOpen());
        QVERIFY(t.p.midiOut.MidiEnabled);
    }

    void closeErrorReportedOnceAndHandleCleared() {
        Rig t;
        MIDI_Out_Open(t.p);
        t.midi.closeOutputResults = {midierr::StillPlaying, midierr::InvalidHandle};
        t.prompter.expect("MIDI_Out_Close*: (5) not open", Answer::Ok);
        MIDI_Out_Close(t.p);
        t.prompter.verifyDone();
        QCOMPARE(t.midi.count("closeOutput"), 2);
        QCOMPARE(t.p.midiOut.OutHandle, intptr_t(-1));
        QVERIFY(!t.p.midiOut.MidiEnabled);
    }

    void closeMidiOutputCommand_data() {
        QTest::addColumn<bool>("portOpen");
        QTest::newRow("no port open") << false;
        QTest::newRow("port open") << true;
    }
    void closeMidiOutputCommand() {
        QFETCH(bool, portOpen);
        Rig t;
        if (portOpen)
            MIDI_SendNote(t.p, 60, 100);
        t.midi.clear();
        size_t sentBeforeStop = 0;
        int stops = 0;
        t.p.hooks.stopSequence = [&] {
            ++stops;
            sentBeforeStop = t.midi.sentMessages().size();
        };
        Menu_MIDI_CloseOutput(t.p);
        QVERIFY(t.prompter.boxes.empty());
        QCOMPARE(stops, 1);
        QCOMPARE(sentBeforeStop, size_t(1)); // All Notes Off came first
        QCOMPARE(wire(t.midi), QString("B0 7B 00 | B0 7B 00"));
        QCOMPARE(t.p.midiOut.OutHandle, intptr_t(-1));
        QVERIFY(!t.midi.outputOpen());
        QVERIFY(t.p.midiOut.MidiEnabled);
        // The next send opens the port again.
        t.midi.clear();
        MIDI_SendNote(t.p, 60, 100);
        QCOMPARE(t.midi.count("openOutput"), 1);
        QCOMPARE(wire(t.midi), QString("90 3C 64"));
    }

    void errorMessageForm_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("box");
        QTest::addColumn<bool>("switchesOff");
        QTest::newRow("code with a text") << 5 << "MIDI_Put*: (5) not open" << true;
        QTest::newRow("code without a text") << 66 << "MIDI_Put*: (66) Unknown error" << true;
        QTest::newRow("negative code") << -3 << "MIDI_Put*: (-3) Unknown error" << false;
        QTest::newRow("no error") << 0 << "" << false;
    }
    void errorMessageForm() {
        QFETCH(int, code);
        QFETCH(QString, box);
        QFETCH(bool, switchesOff);
        Rig t;
        MIDI_Out_Open(t.p);
        t.midi.clear();
        if (!box.isEmpty())
            t.prompter.expect(box.toStdString(), Answer::Ok);
        MIDI_Out_Error(t.p, code, "MIDI_Put");
        t.prompter.verifyDone();
        QCOMPARE(t.p.midiOut.MidiEnabled, !switchesOff);
        QCOMPARE(t.p.midiOut.OutHandle == -1, switchesOff);
        // Closing after an error still silences the instrument first.
        QCOMPARE(wire(t.midi), switchesOff ? QString("B0 7B 00") : QString());
    }

    // The All Notes Off of the close that follows an error fails on the same
    // port; that is not shown again.
    void failingPortReportedOnce_data() {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("box");
        QTest::newRow("note") << "MIDI_SendNote"
                              << "MIDI_SendNote*: (6) gone";
        QTest::newRow("all notes off") << "MIDI_AllNotesOff"
                                       << "MIDI_Put*: (6) gone";
        QTest::newRow("sequencer note") << "Seq_SendNote"
                                        << "Seq_SendNote*: (6) gone";
    }
    void failingPortReportedOnce() {
        QFETCH(QString, op);
        QFETCH(QString, box);
        Rig t;
        t.midi.sendShortResult = midierr::NoDriver;
        t.prompter.expect(box.toStdString(), Answer::Ok);
        run(t.p, op);
        t.prompter.verifyDone();
        QCOMPARE(t.midi.count("sendShort"), 2);
        QCOMPARE(t.midi.count("closeOutput"), 1);
        QVERIFY(!t.midi.outputOpen());
        QCOMPARE(t.p.midiOut.OutHandle, intptr_t(-1));
        QVERIFY(!t.p.midiOut.MidiEnabled);
    }

    void failedPreparationIsShownAndTheMessageStillSent() {
        Rig t;
        t.midi.prepareLongResult = midierr::NoMemory;
        t.prompter.expect("OutPreparerHeader\nno memory", Answer::Ok);
        MIDI_SendLong(t.p, Pair);
        t.prompter.verifyDone();
        QCOMPARE(wire(t.midi), QString::fromStdString(hexDump(Pair)));
        QVERIFY(t.p.midiOut.MidiEnabled);
        QVERIFY(t.p.midiOut.OutHandle != -1);
    }

    // A long send that fails on an open port would otherwise lose every edit
    // after it without a word.
    void failedLongSendReportedOnceAndSwitchesMidiOff() {
        Rig t;
        t.midi.sendLongResult = midierr::NoDriver;
        t.prompter.expect("MIDI_SendLong*: (6) gone", Answer::Ok);
        MIDI_SendLong(t.p, Pair);
        t.prompter.verifyDone();
        QVERIFY(!t.p.midiOut.MidiEnabled);
        QCOMPARE(t.p.midiOut.OutHandle, intptr_t(-1));
        QCOMPARE(t.midi.count("closeOutput"), 1);
        MIDI_SendLong(t.p, Pair);
        QCOMPARE(t.midi.count("sendLong"), 1);
    }

    void longSendLetsEventsRunBeforeUnprepare() {
        Rig t;
        std::vector<std::string> opsWhenEventRan;
        QMetaObject::invokeMethod(
            qApp,
            [&] {
                for (const auto& e : t.midi.events)
                    opsWhenEventRan.push_back(e.op);
            },
            Qt::QueuedConnection);
        MIDI_SendLong(t.p, Pair);
        QCOMPARE(opsWhenEventRan,
                 (std::vector<std::string>{"openOutput", "prepareLong", "sendLong"}));
        QCOMPARE(t.midi.count("unprepareLong"), 1);
        const intptr_t handle = t.p.midiOut.OutHandle;
        for (const auto& e : t.midi.events)
            QCOMPARE(e.handle, handle);
        QCOMPARE(hexDump(t.midi.events[1].bytes), hexDump(Pair));
    }

    void putSendsTheFirstThreeCharacters_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("bytes");
        QTest::newRow("three") << QByteArray("\x90\x3C\x64", 3) << "90 3C 64";
        QTest::newRow("missing count as 0") << QByteArray("\x90") << "90 00 00";
        QTest::newRow("empty") << QByteArray() << "00 00 00";
        QTest::newRow("only the first three") << QByteArray("\xB0\x7B\x00\x7F", 4) << "B0 7B 00";
    }
    void putSendsTheFirstThreeCharacters() {
        QFETCH(QByteArray, text);
        QFETCH(QString, bytes);
        Rig t;
        QCOMPARE(MIDI_Put(t.p, text.toStdString()), 0);
        QCOMPARE(wire(t.midi), bytes);
    }

    void putReturnsTheFailure() {
        Rig t;
        t.midi.sendShortResult = midierr::NoDriver;
        t.prompter.expect("MIDI_Put*: (6) gone", Answer::Ok);
        QCOMPARE(MIDI_Put(t.p, allNotesOffText(t.p)), midierr::NoDriver);
        t.prompter.verifyDone();
    }

    void systemExclusiveReachesThePort_data() {
        QTest::addColumn<QString>("op");
        QTest::addColumn<int>("length");
        QTest::newRow("parameter message") << "pair" << 10;
        QTest::newRow("tone image") << "Send_Tone" << 89;
    }
    void systemExclusiveReachesThePort() {
        QFETCH(QString, op);
        QFETCH(int, length);
        Rig t;
        if (op == "pair")
            QVERIFY(sendPairMessage(t.p, toneParamMessageText(t.p, 34)));
        else
            run(t.p, op);
        const auto sent = t.midi.sentMessages();
        QCOMPARE(sent.size(), size_t(1));
        QCOMPARE(int(sent[0].size()), length);
        QCOMPARE(sent[0].front(), uint8_t(0xF0));
        QCOMPARE(sent[0].back(), uint8_t(0xF7));
        QVERIFY(t.sentLong.empty()); // the hook now goes to the port
    }
};

QObject* kw::test::makeMidiOutputTest() {
    return new MidiOutputTest;
}

#include "test_midi_output.moc"
