// The output port and its send operations, against the fake device layer.
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include "core/program.h"
#include "core/sysex.h"
#include "midi/midi_output.h"
#include "tests/support/test_program.h"

using namespace kw;
using kw::test::bytesFromHex;
using kw::test::hexDump;
using kw::test::TestProgram;

namespace {

// Ten bytes from F0 to F7, one complete System Exclusive message. The tests compare the sent bytes
// with this same constant, so its content matters less than its arriving unchanged.
const Bytes ParamMessage = {0xF0, 0x41, 0x36, 0x00, 0x21, 0x20, 0x01, 0x0B, 0x40, 0xF7};

// One call of a send operation by its name.
void run(Program& p, const QString& op) {
    // The note operations use fixed values, note 60 and velocity 100, which is why the expected
    // bytes end in 3C 64. An unknown name fails the running test, but QFAIL returns from this
    // helper alone and the caller goes on to its next line.
    if (op == "MIDI_SendNote")
        MIDI_SendNote(p, 60, 100);
    else if (op == "Seq_SendNote")
        Seq_SendNote(p, 60, 100);
    else if (op == "MIDI_AllNotesOff" || op == "MIDI_Put")
        MIDI_AllNotesOff(p); // reported under the name MIDI_Put
    else if (op == "Seq_SendAllNotesOff")
        Seq_SendAllNotesOff(p);
    else if (op == "MIDI_SendLong")
        MIDI_SendLong(p, ParamMessage);
    else
        QFAIL(qPrintable("unknown operation " + op));
}

// Gives one hex string per sent message in the order of sending, so comparing with a whole vector
// checks the number and order of the messages as well as their bytes.
std::vector<std::string> hexMessages(const test::FakeMidiServices& midi) {
    std::vector<std::string> out;
    for (const Bytes& b : midi.sentMessages())
        out.push_back(hexDump(b));
    return out;
}

// Lists the names of the recorded device calls, including opens, preparations and closes that
// carry no message. An empty result therefore says more than an empty message list: not even an
// open was tried.
std::vector<std::string> ops(const test::FakeMidiServices& midi) {
    std::vector<std::string> out;
    for (const auto& e : midi.events)
        out.push_back(e.op);
    return out;
}

// Opens the port ahead of the step under test, then clears the recorded events so that the open
// does not count in later comparisons. A failed check in here returns from the helper alone, and
// the calling test runs on.
void openPort(TestProgram& t) {
    QCOMPARE(MIDI_Out_Open(t.p), 0);
    QVERIFY(t.p.midiOut.OutHandle != -1);
    t.midi.clear();
}

} // namespace

// Each test builds its own TestProgram, and a test with a _data slot does so again for each row,
// so a port left open or MIDI switched off in one case does not reach the next. The tests set
// results on the fake device layer, call the send, open or close operations, then check three
// things: the recorded device calls, the boxes shown, and the OutHandle and MidiEnabled state left
// behind.
class MidiOutputTest : public QObject {
    Q_OBJECT
private slots:
    // The channel setting counts from 1, while the low half of the status byte counts from 0:
    // channel 10 gives 90 + 9 = 99 for a note and B0 + 9 = B9 for All Notes Off, which is
    // controller 7B with value 00.
    void channelMessagesCarryTheChannel_data() {
        QTest::addColumn<QString>("op");
        QTest::addColumn<int>("channel");
        QTest::addColumn<QString>("bytes");
        QTest::newRow("note, channel 1") << "MIDI_SendNote" << 1 << "90 3C 64";
        QTest::newRow("note, channel 10") << "MIDI_SendNote" << 10 << "99 3C 64";
        QTest::newRow("note, channel 16") << "MIDI_SendNote" << 16 << "9F 3C 64";
        QTest::newRow("sequencer note, channel 10") << "Seq_SendNote" << 10 << "99 3C 64";
        QTest::newRow("all notes off, channel 10") << "MIDI_AllNotesOff" << 10 << "B9 7B 00";
        QTest::newRow("sequencer all notes off, channel 10")
            << "Seq_SendAllNotesOff" << 10 << "B9 7B 00";
        QTest::newRow("all notes off, channel 16") << "MIDI_AllNotesOff" << 16 << "BF 7B 00";
    }
    void channelMessagesCarryTheChannel() {
        QFETCH(QString, op);
        QFETCH(int, channel);
        QFETCH(QString, bytes);
        TestProgram t;
        t.p.settings.Channel = static_cast<uint8_t>(channel);
        openPort(t);
        run(t.p, op);
        QCOMPARE(hexMessages(t.midi), std::vector<std::string>{bytes.toStdString()});
    }

    void noteDataAboveSevenBitsDoesNotBecomeAStatusByte() {
        TestProgram t;
        // The top bit of each data byte is dropped: 0x80 + 60 goes out as 3C, 0x80 + 1 as 01, 200
        // (C8) as 48 and 255 as 7F. No port is open beforehand; the first call opens it and the
        // second uses it.
        MIDI_SendNote(t.p, 0x80 + 60, 0x80 + 1);
        Seq_SendNote(t.p, 200, 255);
        QCOMPARE(hexMessages(t.midi), (std::vector<std::string>{"90 3C 01", "90 48 7F"}));
    }

    void firstSendOpensTheChosenDeviceOnce() {
        TestProgram t;
        t.midi.outputs = {"A", "B", "C"};
        t.p.midiOut.OutDevice = 2;
        MIDI_SendNote(t.p, 60, 100);
        MIDI_SendLong(t.p, ParamMessage);
        // Velocity 0 is passed on as it is: the message stays a 90 status with 00 at the end and
        // is not turned into a note-off status.
        Seq_SendNote(t.p, 60, 0);
        // This check comes before the uses of front(): it returns on a failure, so the event list
        // is known to hold an entry when they run.
        QCOMPARE(t.midi.count("openOutput"), 1);
        QCOMPARE(t.midi.events.front().device, 2);
        QCOMPARE(t.p.midiOut.OutHandle, t.midi.events.front().handle);
        QCOMPARE(hexMessages(t.midi),
                 (std::vector<std::string>{"90 3C 64", hexDump(ParamMessage), "90 3C 00"}));
    }

    void silentWhileMidiIsDisabled_data() {
        QTest::addColumn<QString>("op");
        QTest::newRow("MIDI_SendNote") << "MIDI_SendNote";
        QTest::newRow("Seq_SendAllNotesOff") << "Seq_SendAllNotesOff";
        QTest::newRow("MIDI_AllNotesOff") << "MIDI_AllNotesOff";
        QTest::newRow("MIDI_SendLong") << "MIDI_SendLong";
        // This one does not look at MidiEnabled, but with no port open it
        // has nothing to send to.
        QTest::newRow("Seq_SendNote") << "Seq_SendNote";
    }
    void silentWhileMidiIsDisabled() {
        QFETCH(QString, op);
        TestProgram t;
        t.p.midiOut.MidiEnabled = false;
        run(t.p, op);
        // Compares all device calls and not just messages, so an attempt to open the port while
        // MIDI is off would fail the test too.
        QCOMPARE(ops(t.midi), std::vector<std::string>{});
        QVERIFY(t.prompter.boxes.empty());
    }

    void systemExclusiveSendsAreSilentWhileMidiIsDisabled() {
        TestProgram t;
        // Without this connection the System Exclusive sends would go to the test program's own
        // recorder, and the device layer would stay empty whatever MidiEnabled said.
        connectMidiOutput(t.p);
        t.p.midiOut.MidiEnabled = false;
        Send_Tone(t.p);
        sendPairMessage(t.p, toneParamMessage(t.p, 11));
        QCOMPARE(ops(t.midi), std::vector<std::string>{});
    }

    void refusedOpenIsReportedOnceAndLaterSendsAreSilent_data() {
        QTest::addColumn<QString>("op");
        QTest::newRow("MIDI_SendNote") << "MIDI_SendNote";
        QTest::newRow("Seq_SendAllNotesOff") << "Seq_SendAllNotesOff";
        QTest::newRow("MIDI_AllNotesOff") << "MIDI_AllNotesOff";
    }
    void refusedOpenIsReportedOnceAndLaterSendsAreSilent() {
        QFETCH(QString, op);
        TestProgram t;
        connectMidiOutput(t.p);
        // No port is open yet, so the send operation has to open one itself, and it is this
        // implicit open that the fake refuses. The box therefore names MIDI_Out_Open and not the
        // operation of the row.
        t.midi.openOutputResult = midierr::Allocated;
        t.midi.errorTexts[midierr::Allocated] = "The MIDI device is already in use.";
        t.prompter.expect("MIDI_Out_Open*: (4) The MIDI device is already in use.", Answer::Ok);
        run(t.p, op);
        t.prompter.verifyDone();
        QCOMPARE(t.prompter.boxes.size(), size_t(1));
        QCOMPARE(t.prompter.boxes[0].icon, Icon::None);
        QCOMPARE(t.prompter.boxes[0].buttons, Buttons::Ok);
        QVERIFY(!t.p.midiOut.MidiEnabled);
        QCOMPARE(t.p.midiOut.OutHandle, intptr_t(-1));

        // Later edits, notes and tones: nothing reaches the device layer.
        t.midi.clear();
        // From here the fake would accept an open, so the silence that follows comes from MIDI
        // having been switched off and not from a device that still refuses.
        t.midi.openOutputResult = 0;
        sendPairMessage(t.p, toneParamMessage(t.p, 11));
        Send_Tone(t.p);
        MIDI_SendNote(t.p, 60, 100);
        Seq_SendNote(t.p, 60, 100);
        MIDI_AllNotesOff(t.p);
        MIDI_Out_Close(t.p);
        QCOMPARE(ops(t.midi), std::vector<std::string>{});
        QCOMPARE(t.prompter.boxes.size(), size_t(1));
    }

    // A long send whose port cannot be opened shows the open error alone:
    // the send tries nothing on the port that is not there.
    void refusedOpenDuringALongSendIsReportedOnce() {
        TestProgram t;
        connectMidiOutput(t.p);
        // With the device list empty the fake refuses the open by itself with code 2; no result
        // has to be set for it.
        t.midi.outputs.clear(); // the configured device is gone
        t.midi.errorTexts[midierr::BadDeviceId] = "no such device";
        // This text would turn up in a second box if the send went on to use the handle of a port
        // that never opened. No such box is expected.
        t.midi.errorTexts[midierr::InvalidHandle] = "not open";
        t.prompter.expect("MIDI_Out_Open*: (2) no such device", Answer::Ok);
        sendPairMessage(t.p, toneParamMessage(t.p, 11));
        t.prompter.verifyDone();
        QCOMPARE(t.prompter.boxes.size(), size_t(1));
        QVERIFY(t.midi.sentMessages().empty());
        QVERIFY(!t.p.midiOut.MidiEnabled);
        // A lone openOutput shows that the send stopped before preparing its buffer.
        QCOMPARE(ops(t.midi), std::vector<std::string>{"openOutput"});

        Send_Tone(t.p);
        sendPairMessage(t.p, toneParamMessage(t.p, 12));
        QCOMPARE(t.prompter.boxes.size(), size_t(1));
        QVERIFY(t.midi.sentMessages().empty());
    }

    // The box text is built as the label, an asterisk, a colon, the code in brackets and the
    // system's text for that code. Code 7 is given no text and falls back to "Unknown error".
    void errorMessageForm_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("systemText");
        QTest::addColumn<QString>("shown");
        QTest::newRow("text of the code") << 5 << "MIDI_Put"
                                          << "The MIDI port is not open."
                                          << "MIDI_Put*: (5) The MIDI port is not open.";
        QTest::newRow("no text") << 7 << "MIDI_SendNote"
                                 << ""
                                 << "MIDI_SendNote*: (7) Unknown error";
        QTest::newRow("two digits") << 65 << "MIDI_Out_Close"
                                    << "still playing"
                                    << "MIDI_Out_Close*: (65) still playing";
        QTest::newRow("negative code") << -3 << "Seq_SendNote"
                                       << "odd"
                                       << "Seq_SendNote*: (-3) odd";
    }
    void errorMessageForm() {
        QFETCH(int, code);
        QFETCH(QString, label);
        QFETCH(QString, systemText);
        QFETCH(QString, shown);
        TestProgram t;
        // The port has to be open first. Otherwise the handle would be -1 for the negative code as
        // well, and the last check could not tell a closed port from one left alone.
        openPort(t);
        if (!systemText.isEmpty())
            t.midi.errorTexts[code] = systemText.toStdString();
        t.prompter.expect(shown.toStdString(), Answer::Ok);
        MIDI_Out_Error(t.p, code, label.toStdString());
        t.prompter.verifyDone();
        QCOMPARE(t.prompter.boxes[0].icon, Icon::None);
        // Only a positive code switches MIDI off and closes the port.
        QCOMPARE(t.p.midiOut.MidiEnabled, code < 0);
        QCOMPARE(t.p.midiOut.OutHandle == -1, code > 0);
    }

    void codeZeroIsNoError() {
        TestProgram t;
        openPort(t);
        MIDI_Out_Error(t.p, 0, "MIDI_Put");
        QVERIFY(t.prompter.boxes.empty());
        QVERIFY(t.p.midiOut.MidiEnabled);
        QVERIFY(t.p.midiOut.OutHandle != -1);
        // An empty list also rules out a close attempt for code 0.
        QVERIFY(t.midi.events.empty());
    }

    // The row name is both the operation to run and the label expected in the box. That is why the
    // All Notes Off row is called MIDI_Put here.
    void failedSendIsReportedOnceClosesThePortAndSwitchesOff_data() {
        QTest::addColumn<QString>("op");
        QTest::newRow("MIDI_SendNote") << "MIDI_SendNote";
        QTest::newRow("Seq_SendNote") << "Seq_SendNote";
        QTest::newRow("Seq_SendAllNotesOff") << "Seq_SendAllNotesOff";
        QTest::newRow("MIDI_Put") << "MIDI_Put";
        QTest::newRow("MIDI_SendLong") << "MIDI_SendLong";
    }
    void failedSendIsReportedOnceClosesThePortAndSwitchesOff() {
        QFETCH(QString, op);
        TestProgram t;
        openPort(t);
        // Kept before the failure, because OutHandle is back at -1 by the time the closed handle
        // is checked.
        const intptr_t handle = t.p.midiOut.OutHandle;
        // Both results are set because the row decides whether the message goes out as a short or
        // a long one.
        t.midi.sendShortResult = midierr::NoDriver;
        t.midi.sendLongResult = midierr::NoDriver;
        t.midi.errorTexts[midierr::NoDriver] = "gone";
        t.prompter.expect(op.toStdString() + "*: (6) gone", Answer::Ok);
        run(t.p, op);
        t.prompter.verifyDone();
        QVERIFY(!t.p.midiOut.MidiEnabled);
        QCOMPARE(t.p.midiOut.OutHandle, intptr_t(-1));
        QVERIFY(!t.midi.outputOpen());
        // The close tried All Notes Off on the failing port without a report.
        const auto& closing = t.midi.events[t.midi.events.size() - 2];
        // The last two events belong to the close. For MIDI_SendNote the list is the failed note,
        // then B0 7B 00, then closeOutput.
        QCOMPARE(closing.op, std::string("sendShort"));
        QCOMPARE(hexDump(closing.bytes), std::string("B0 7B 00"));
        QCOMPARE(t.midi.events.back().op, std::string("closeOutput"));
        QCOMPARE(t.midi.events.back().handle, handle);

        t.midi.clear();
        // Runs the same operation again, then a plain note: with MIDI off neither may open the
        // port anew or add a second box.
        run(t.p, op);
        MIDI_SendNote(t.p, 60, 1);
        QVERIFY(t.midi.events.empty());
        QCOMPARE(t.prompter.boxes.size(), size_t(1));
    }

    // A send never lets window events run: a handler waiting in the queue
    // runs only after the whole send is over.
    void longSendRunsNoPendingEvents() {
        TestProgram t;
        openPort(t);
        // Two complete messages, each from F0 to F7, in one buffer. The expected calls show that
        // they are prepared and sent as a single block, not split at the first F7.
        const Bytes bytes = bytesFromHex("F0 41 35 00 21 20 01 F7 F0 41 36 00 21 30 01 F7");
        bool pendingRan = false;
        // A zero timer fires as soon as the event loop runs, so the flag would be set if the send
        // processed events at any point.
        QTimer::singleShot(0, [&] { pendingRan = true; });
        MIDI_SendLong(t.p, bytes);
        QVERIFY(!pendingRan);
        QCOMPARE(ops(t.midi),
                 (std::vector<std::string>{"prepareLong", "sendLong", "unprepareLong"}));
        // Now the event loop is allowed to run. This proves the timer really was pending during
        // the send, without which the earlier check would mean nothing.
        QTRY_VERIFY(pendingRan);
        QCOMPARE(hexDump(t.midi.events[0].bytes), hexDump(bytes));
        QCOMPARE(hexDump(t.midi.events[1].bytes), hexDump(bytes));
        QVERIFY(t.prompter.boxes.empty());
    }

    void failedPreparationIsShownAndTheMessageStillSent() {
        TestProgram t;
        openPort(t);
        t.midi.prepareLongResult = midierr::NoMemory;
        t.midi.errorTexts[midierr::NoMemory] = "out of memory";
        // This box has a form of its own, the step's name and the text on separate lines, without
        // the asterisk and code of an output error.
        t.prompter.expect("OutPreparerHeader\nout of memory", Answer::Ok);
        MIDI_SendLong(t.p, ParamMessage);
        t.prompter.verifyDone();
        QCOMPARE(ops(t.midi),
                 (std::vector<std::string>{"prepareLong", "sendLong", "unprepareLong"}));
        QCOMPARE(t.midi.sentMessages(), std::vector<Bytes>{ParamMessage});
        // Not an output error: the port stays open and MIDI on.
        QVERIFY(t.p.midiOut.MidiEnabled);
        QVERIFY(t.p.midiOut.OutHandle != -1);
    }

    // A dead port is reported by the long send that finds it; a timer tick
    // that comes after finds the port closed and reports nothing more.
    void deadPortIsReportedOnceWhenATickSendsAfter() {
        TestProgram t;
        openPort(t);
        // Short sends fail as well, so a tick that still reached the port would raise a second,
        // unexpected box.
        t.midi.sendShortResult = midierr::NoDriver;
        t.midi.sendLongResult = midierr::NoDriver;
        bool ticked = false;
        QTimer::singleShot(0, [&] {
            Seq_SendNote(t.p, 60, 100);
            ticked = true;
        });
        t.prompter.expect("MIDI_SendLong*: (6) Unknown error", Answer::Ok);
        MIDI_SendLong(t.p, ParamMessage);
        // Waits for the tick before counting boxes; counting earlier would miss a report made by
        // the tick.
        QTRY_VERIFY(ticked);
        t.prompter.verifyDone();
        QCOMPARE(t.prompter.boxes.size(), size_t(1));
        QVERIFY(!t.p.midiOut.MidiEnabled);
        QVERIFY(!t.midi.outputOpen());
    }

    void closeRetriesWhileStillPlaying() {
        TestProgram t;
        openPort(t);
        // One result is used up per close attempt: two refusals, then success, hence three
        // closeOutput calls. All Notes Off goes out once before the first attempt and is not
        // repeated for the retries.
        t.midi.closeOutputResults = {midierr::StillPlaying, midierr::StillPlaying, 0};
        bool pendingRan = false;
        QTimer::singleShot(0, [&] { pendingRan = true; });
        MIDI_Out_Close(t.p);
        QCOMPARE(ops(t.midi), (std::vector<std::string>{"sendShort", "closeOutput", "closeOutput",
                                                        "closeOutput"}));
        QCOMPARE(hexDump(t.midi.events[0].bytes), std::string("B0 7B 00"));
        // The retry lets no window events run.
        QVERIFY(!pendingRan);
        QCOMPARE(t.p.midiOut.OutHandle, intptr_t(-1));
        QVERIFY(!t.midi.outputOpen());
        // A refusal that a retry overcomes is no error, so MIDI stays on and no box appears.
        QVERIFY(t.p.midiOut.MidiEnabled);
        QVERIFY(t.prompter.boxes.empty());
    }

    void closeErrorOtherThanStillPlayingEndsTheRetry() {
        TestProgram t;
        openPort(t);
        t.midi.closeOutputResults = {midierr::StillPlaying, midierr::Unspecified};
        t.midi.errorTexts[midierr::Unspecified] = "failed";
        t.prompter.expect("MIDI_Out_Close*: (1) failed", Answer::Ok);
        MIDI_Out_Close(t.p);
        t.prompter.verifyDone();
        QCOMPARE(t.midi.count("closeOutput"), 2);
        // The handle is given up even though the device did not close, so the program does not
        // keep using a port in an unknown state.
        QCOMPARE(t.p.midiOut.OutHandle, intptr_t(-1));
        QVERIFY(!t.p.midiOut.MidiEnabled);
    }

    void closeWithNoPortOpenDoesNothing() {
        TestProgram t;
        MIDI_Out_Close(t.p);
        QVERIFY(t.midi.events.empty());
    }

    // A port that stays "still playing" is given a second, then the close is
    // reported as failed; the program goes on with no port.
    void closeGivesUpOnAPortThatKeepsPlaying() {
        TestProgram t;
        openPort(t);
        // The list has to outlast a full second of retries, hence its great length.
        t.midi.closeOutputResults.assign(100000, midierr::StillPlaying);
        t.prompter.expect("MIDI_Out_Close*: (65) Unknown error", Answer::Ok);
        QElapsedTimer clock;
        clock.start();
        MIDI_Out_Close(t.p);
        // The lower bound shows that the port gets its whole second, the upper bound that the
        // retry ends soon after it.
        QVERIFY(clock.elapsed() >= 1000 && clock.elapsed() < 2000);
        t.prompter.verifyDone();
        QCOMPARE(t.p.midiOut.OutHandle, intptr_t(-1));
        QVERIFY(!t.p.midiOut.MidiEnabled);
    }

    void closeMidiOutputWithNoPortOpenShowsNothing_data() {
        QTest::addColumn<bool>("enabled");
        QTest::newRow("MIDI enabled") << true;
        QTest::newRow("MIDI disabled") << false;
    }
    void closeMidiOutputWithNoPortOpenShowsNothing() {
        QFETCH(bool, enabled);
        TestProgram t;
        t.p.midiOut.MidiEnabled = enabled;
        Menu_MIDI_CloseOutput(t.p);
        QVERIFY(t.prompter.boxes.empty());
        QCOMPARE(t.p.midiOut.OutHandle, intptr_t(-1));
        QVERIFY(!t.midi.outputOpen());
        // Only the disabled row demands an untouched device layer. With MIDI enabled the test
        // looks just at the end state: no box and no port left open.
        if (!enabled)
            QVERIFY(t.midi.events.empty());
    }

    void closeMidiOutputSilencesStopsTheSequenceThenCloses() {
        TestProgram t;
        openPort(t);
        std::vector<std::string> opsWhenStopped;
        // Takes a copy of the calls made up to the moment the sequence is stopped, which fixes the
        // order: the first All Notes Off must already be out by then.
        t.p.hooks.stopSequence = [&] {
            opsWhenStopped = ops(t.midi);
        };
        Menu_MIDI_CloseOutput(t.p);
        QCOMPARE(opsWhenStopped, std::vector<std::string>{"sendShort"});
        // The first sendShort is the menu command's own All Notes Off, the second the one that
        // closing the port sends before closeOutput.
        QCOMPARE(ops(t.midi), (std::vector<std::string>{"sendShort", "sendShort", "closeOutput"}));
        QCOMPARE(hexMessages(t.midi), (std::vector<std::string>{"B0 7B 00", "B0 7B 00"}));
        QCOMPARE(t.p.midiOut.OutHandle, intptr_t(-1));

        // The next send opens the port again.
        t.midi.clear();
        MIDI_SendNote(t.p, 64, 90);
        // Closing from the menu leaves MIDI enabled, unlike a close forced by an error, so a later
        // note can reopen the port.
        QCOMPARE(ops(t.midi), (std::vector<std::string>{"openOutput", "sendShort"}));
    }

    void sysExSendsGoToTheOutputOnceConnected() {
        TestProgram t;
        t.p.settings.Channel = 3;
        // The heads are built after the channel is set and before the send; channel 3 then appears
        // as 3 - 1 = 02 in the fourth byte of the message.
        Build_SysEx_Heads(t.p);
        connectMidiOutput(t.p);
        Send_Tone(t.p);
        const std::vector<Bytes> sent = t.midi.sentMessages();
        // Checked before sent[0] is used, since a failure here returns from the test.
        QCOMPARE(sent.size(), size_t(1));
        QCOMPARE(sent[0].size(), size_t(ToneImageSize));
        QCOMPARE(hexDump(Bytes(sent[0].begin(), sent[0].begin() + 7)),
                 std::string("F0 41 35 02 21 20 01"));
        QVERIFY(t.sentLong.empty()); // the test's own recorder is replaced
    }
};

// Runs the tests without a GUI but with a core application, whose event loop the zero timers and
// QTRY_VERIFY depend on.
QTEST_GUILESS_MAIN(MidiOutputTest)
#include "test_midi_output.moc"
