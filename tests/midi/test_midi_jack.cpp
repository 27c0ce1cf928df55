// The JACK device layer against a real JACK server that the test starts
// itself: exact bytes both ways, long runs in order, input framing across
// periods, the one client and its ports, a server that stalls or dies while a
// port is open, many opens and closes, an idle output port resting out of the
// server's cycles and coming back connected, and a close that waits for its
// last messages only; a client opened ahead of need.
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTest>
#include <QThread>
#include <csignal>
#include <filesystem>
#include <functional>
#include <jack/jack.h>
#include <thread>

#include "core/sequence.h"
#include "core/sysex.h"
#include "midi/jack_services.h"
#include "midi/midi_output.h"
#include "tests/midi/jack_graph.h"
#include "tests/midi/jack_server.h"
#include "tests/midi/jack_test_case.h"
#include "tests/support/test_program.h"

using namespace kw;
using namespace std::chrono_literals;
using kw::test::connectionsOf;
using kw::test::hexDump;
using kw::test::JackReceiver;
using kw::test::JackSender;
using kw::test::portsOf;
using kw::test::TestProgram;

namespace {

std::vector<std::string> hex(const std::vector<Bytes>& messages) {
    std::vector<std::string> out;
    for (const Bytes& m : messages)
        out.push_back(hexDump(m));
    return out;
}

Bytes toneMessage(uint8_t fill) {
    Bytes tone(67, fill);
    tone.front() = 0xF0;
    tone.back() = 0xF7;
    return tone;
}

// A ten-byte system-exclusive message that carries its number.
Bytes numbered(int n) {
    return {0xF0, 0x41, 0x36, 0x00, 0x21, 0x20, 0x01, uint8_t((n >> 7) & 0x7F), uint8_t(n & 0x7F),
            0xF7};
}

int countEntries(const char* folder) {
    return int(std::distance(std::filesystem::directory_iterator(folder),
                             std::filesystem::directory_iterator()));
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
        : receiver(receiverName), midi(clientName) {}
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
    JackMidiServices midi;
    TestProgram t;
    int device = -1;
};

// Connects two ports from a client of its own; true when the server did.
bool connectFromOutside(const std::string& from, const std::string& to) {
    jack_status_t status{};
    jack_client_t* probe =
        jack_client_open(test::uniqueClientName("kw-patchbay").c_str(), JackNoStartServer, &status);
    if (!probe)
        return false;
    const int result = jack_connect(probe, from.c_str(), to.c_str());
    jack_client_close(probe);
    return result == 0;
}

// The shortest time, in milliseconds, that one server request that changes
// the graph (a client leaving the cycles, then joining them again: two
// requests) takes from a client of the test's own. The server answers such
// requests at the same pace for every client.
double serverRequestMs() {
    jack_status_t status{};
    jack_client_t* probe =
        jack_client_open(test::uniqueClientName("kw-clock").c_str(), JackNoStartServer, &status);
    if (!probe)
        return 0;
    jack_activate(probe);
    double best = 1e9;
    for (int i = 0; i < 10; ++i) {
        QElapsedTimer t;
        t.start();
        jack_deactivate(probe);
        jack_activate(probe);
        best = std::min(best, t.nsecsElapsed() / 2e6);
    }
    jack_client_close(probe);
    return best;
}

// Watches a condition on the GUI thread's event loop for `span`: true when it
// held every time it was looked at (every few milliseconds).
bool heldThroughout(const std::function<bool()>& condition, std::chrono::milliseconds span,
                    const std::function<void()>& meanwhile = {}) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < span.count()) {
        if (meanwhile)
            meanwhile();
        if (!condition())
            return false;
        QTest::qWait(5);
    }
    return condition();
}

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

// Sends a parameter edit until the output gives up and MIDI is switched off
// (at most 100000): the number of sends, and in `longest` the longest call
// in ms. `every100` runs after each hundredth send.
int sendEditsUntilMidiIsOff(Program& p, qint64& longest,
                            const std::function<void()>& every100 = {}) {
    const Bytes pair = toneParamMessage(p, 11).bytes;
    int sends = 0;
    while (p.midiOut.MidiEnabled && sends < 100000) {
        QElapsedTimer call;
        call.start();
        MIDI_SendLong(p, pair);
        longest = std::max(longest, call.elapsed());
        ++sends;
        if (every100 && sends % 100 == 0)
            every100();
    }
    return sends;
}

} // namespace

class MidiJackTest : public test::JackTestCase {
    Q_OBJECT
private slots:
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

    // Closing waits until what was queued has reached the server, and no
    // longer: right after each Close MIDI Output the receiver has it all.
    void everythingQueuedBeforeACloseArrives() {
        Rig rig;
        QVERIFY(rig.setUp(10));
        Program& p = rig.t.p;
        std::vector<std::string> want;
        for (int i = 0; i < 30; ++i) {
            MIDI_SendNote(p, 60 + i, 100);
            Menu_MIDI_CloseOutput(p); // All Notes Off, twice
            QCOMPARE(p.midiOut.OutHandle, intptr_t(-1));
            want.push_back(hexDump({0x99, uint8_t(60 + i), 100}));
            want.push_back("B9 7B 00");
            want.push_back("B9 7B 00");
            QCOMPARE(hex(rig.receiver.messages()), want);
        }
        // The server's side of the close follows on the helper thread.
        QTRY_VERIFY_WITH_TIMEOUT(!rig.midi.isActive(), 5000);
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
        JackMidiServices midi(test::uniqueClientName("Knobwerk"));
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

    // A server that stops running cycles (here: stopped by a signal) takes
    // nothing more from the queue. Sends go on into the queue until it is
    // full; then the send fails at once, as the server has not run for a
    // while, and none waits for it for a second. What was queued for the
    // stalled server never goes out, also when it runs again.
    void stalledServerFailsTheSendInsteadOfHanging() {
        Rig rig;
        QVERIFY(rig.setUp());
        Program& p = rig.t.p;
        MIDI_SendNote(p, 60, 100);
        QVERIFY2(rig.receiver.waitFor(1, 5s), server.logTail().c_str());

        // Stopped in the middle of a period, a server delivers that period's
        // events again when it runs on.
        QTest::qWait(100);
        const pid_t pid = server.pid();
        ::kill(pid, SIGSTOP);
        // A cycle under way when the signal came may still deliver.
        QTest::qWait(100);
        const size_t delivered = rig.receiver.messages().size();
        TimedPrompter prompter;
        p.services.prompter = &prompter;
        prompter.expect("MIDI_SendLong*: (6) " + midiErrorText(midierr::NoDriver), Answer::Ok);
        prompter.clock.start();
        qint64 longest = 0;
        const int sends = sendEditsUntilMidiIsOff(p, longest);
        const qint64 done = prompter.clock.elapsed();
        ::kill(pid, SIGCONT);
        QTest::qWait(500);
        qInfo("longest send %lld ms, %d sends until the error", longest, sends);
        QVERIFY2(longest <= 1000, qPrintable(QString::number(longest)));
        QVERIFY2(done < 2000, qPrintable(QString::number(done)));
        prompter.verifyDone();
        QVERIFY(!p.midiOut.MidiEnabled);
        QCOMPARE(p.midiOut.OutHandle, intptr_t(-1));
        QVERIFY2(sends < 2000, qPrintable(QString::number(sends)));
        QCOMPARE(prompter.shownAt.size(), size_t(1));
        // The given-up client sent nothing of what it had queued.
        QVERIFY2(rig.receiver.messages().size() == delivered,
                 hexDump(rig.receiver.messages().back()).c_str());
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
        // The input is open too, on the same client.
        JackSender sender;
        QVERIFY(sender.open());
        int inputs = 0;
        intptr_t in = -1;
        QCOMPARE(rig.midi.openInput(indexOf(rig.midi, sender.portName(), false), in,
                                    [&](const Bytes&) { ++inputs; }),
                 0);
        QCOMPARE(rig.midi.startInput(in), 0);

        ::kill(server.pid(), signal);
        // The program notices and closes its client; the test's own go too,
        // before the harness brings a server up under the same name to free
        // its slot.
        QTRY_VERIFY_WITH_TIMEOUT(rig.midi.outputServerGone(), 5000);
        QVERIFY(!rig.midi.hasClient());
        rig.receiver.close();
        sender.close();
        server.kill(signal);
        QCOMPARE(rig.midi.startInput(in), midierr::NoDriver);
        QCOMPARE(rig.midi.closeInput(in), 0);
        QCOMPARE(inputs, 0);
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

    // Each piece goes out in a JACK period of its own; the program gets
    // whole messages, without real-time bytes, and nothing of a message its
    // sender did not finish.
    void inputIsFramedAcrossPeriods_data() {
        const std::string tone = hexDump(toneMessage(0x10));
        const std::string half = tone.substr(0, 3 * 30 - 1);
        const std::string rest = tone.substr(3 * 30);
        QTest::addColumn<QStringList>("pieces");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("exact bytes")
            << QStringList{"90 3C 64", "C1 05", QString::fromStdString(tone), "80 3C 00"}
            << QStringList{"90 3C 64", "C1 05", QString::fromStdString(tone), "80 3C 00"};
        QTest::newRow("a tone split across periods")
            << QStringList{QString::fromStdString(half), QString::fromStdString(rest.substr(0, 30)),
                           QString::fromStdString(rest.substr(30))}
            << QStringList{QString::fromStdString(tone)};
        QTest::newRow("F8 inside a system-exclusive message")
            << QStringList{"F0 41 F8 35 00 F7", QString::fromStdString(half), "F8",
                           QString::fromStdString(rest)}
            << QStringList{"F0 41 35 00 F7", QString::fromStdString(tone)};
        QTest::newRow("an unfinished message, then a tone")
            << QStringList{"F0 41 36 00 21 20 01", QString::fromStdString(tone)}
            << QStringList{QString::fromStdString(tone)};
    }
    void inputIsFramedAcrossPeriods() {
        QFETCH(QStringList, pieces);
        QFETCH(QStringList, messages);
        JackSender sender;
        QVERIFY(sender.open());
        JackMidiServices midi(test::uniqueClientName("Knobwerk"));
        const int device = indexOf(midi, sender.portName(), false);
        QVERIFY(device >= 0);
        QStringList received;
        intptr_t handle = -1;
        QCOMPARE(
            midi.openInput(device, handle,
                           [&](const Bytes& b) { received << QString::fromStdString(hexDump(b)); }),
            0);
        QCOMPARE(midi.startInput(handle), 0);
        for (const QString& piece : pieces)
            sender.sendInOwnPeriod(test::bytesFromHex(piece.toStdString()));
        QVERIFY(sender.waitSent(5s));
        const std::vector<uint64_t> periods = sender.periods();
        for (size_t i = 1; i < periods.size(); ++i)
            QVERIFY(periods[i] > periods[i - 1]);
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), messages.size(), 5000);
        QTest::qWait(50); // nothing more follows
        QCOMPARE(received, messages);
        QCOMPARE(midi.closeInput(handle), 0);
    }

    void tenThousandMessagesInOrderBothWays() {
        constexpr int Count = 10000;
        Rig rig;
        QVERIFY(rig.setUp());
        for (int i = 0; i < Count; ++i)
            MIDI_SendLong(rig.t.p, numbered(i));
        QVERIFY2(rig.receiver.waitFor(Count, 30s), server.logTail().c_str());
        const std::vector<Bytes> out = rig.receiver.messages();
        QCOMPARE(out.size(), size_t(Count));
        for (int i = 0; i < Count; ++i)
            QCOMPARE(hexDump(out[i]), hexDump(numbered(i)));

        JackSender sender;
        QVERIFY(sender.open());
        const int device = indexOf(rig.midi, sender.portName(), false);
        std::vector<Bytes> in;
        intptr_t handle = -1;
        QCOMPARE(rig.midi.openInput(device, handle, [&](const Bytes& b) { in.push_back(b); }), 0);
        QCOMPARE(rig.midi.startInput(handle), 0);
        for (int batch = 0; batch < Count / 500; ++batch) {
            for (int i = batch * 500; i < (batch + 1) * 500; ++i)
                sender.send(numbered(i));
            QTRY_VERIFY_WITH_TIMEOUT(in.size() >= size_t((batch + 1) * 500), 5000);
        }
        QCOMPARE(in.size(), size_t(Count));
        for (int i = 0; i < Count; ++i)
            QCOMPARE(hexDump(in[i]), hexDump(numbered(i)));
        QCOMPARE(rig.midi.closeInput(handle), 0);
    }

    // One client for both directions; each port exists only while it is
    // open, and the client runs cycles only while a port is. A close leaves
    // the server's side of it to the helper thread: the port goes a moment
    // after the close returns.
    void oneClientWithPortsOnlyWhileOpen() {
        JackReceiver receiver;
        JackSender sender;
        QVERIFY(receiver.open());
        QVERIFY(sender.open());
        const std::string name = test::uniqueClientName("Knobwerk");
        JackMidiServices midi(name);
        const int out = indexOf(midi, receiver.portName(), true);
        const int in = indexOf(midi, sender.portName(), false);
        QVERIFY(out >= 0 && in >= 0);
        QCOMPARE(midi.clientName(), name);
        QVERIFY(!midi.isActive());
        QCOMPARE(portsOf(name), QStringList{});

        intptr_t outHandle = -1, inHandle = -1;
        QCOMPARE(midi.openOutput(out, outHandle), 0);
        QVERIFY(midi.isActive());
        QCOMPARE(portsOf(name), QStringList{QString::fromStdString(name + ":MIDI Out")});
        QCOMPARE(connectionsOf(name + ":MIDI Out"),
                 QStringList{QString::fromStdString(receiver.portName())});
        QCOMPARE(midi.openInput(in, inHandle, [](const Bytes&) {}), 0);
        QCOMPARE(portsOf(name), (QStringList{QString::fromStdString(name + ":MIDI Out"),
                                             QString::fromStdString(name + ":MIDI In")}));
        QCOMPARE(connectionsOf(name + ":MIDI In"),
                 QStringList{QString::fromStdString(sender.portName())});
        // The program's own ports are not devices.
        QCOMPARE(midi.outputCount(), 1);
        QCOMPARE(midi.inputCount(), 1);

        QCOMPARE(midi.closeOutput(outHandle), 0);
        QTRY_COMPARE_WITH_TIMEOUT(portsOf(name),
                                  QStringList{QString::fromStdString(name + ":MIDI In")}, 5000);
        QVERIFY(midi.isActive());
        QCOMPARE(midi.closeInput(inHandle), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!midi.isActive(), 5000);
        QCOMPARE(portsOf(name), QStringList{});
        QVERIFY(midi.hasClient());
    }

    // A client opened ahead of need (at start-up, while the windows are
    // built) is the one client the device calls then use; one given up
    // before it was used is closed with its device layer, so that its name is
    // free again.
    void preparedClientServesTheFirstCalls() {
        JackReceiver receiver;
        QVERIFY(receiver.open());
        const std::string name = test::uniqueClientName("Knobwerk");
        {
            JackMidiServices unused(name);
            unused.prepareClient();
        }
        JackMidiServices midi(name);
        midi.prepareClient();
        midi.prepareClient(); // one open is under way: nothing more
        const int out = indexOf(midi, receiver.portName(), true);
        QVERIFY(out >= 0);
        QCOMPARE(midi.clientName(), name);
        QVERIFY(midi.hasClient());
        QVERIFY(!midi.isActive());
        intptr_t handle = -1;
        QCOMPARE(midi.openOutput(out, handle), 0);
        QCOMPARE(portsOf(name), QStringList{QString::fromStdString(name + ":MIDI Out")});
        QCOMPARE(midi.closeOutput(handle), 0);
    }

    // Opening and closing again and again, and now and then the whole device
    // layer: every message arrives, nothing crashes, and no thread or file
    // descriptor is left behind.
    void hundredOpenCloseCyclesLeaveNothingBehind() {
        JackReceiver receiver;
        JackSender sender;
        QVERIFY(receiver.open());
        QVERIFY(sender.open());
        const std::string name = test::uniqueClientName("Knobwerk");
        auto cycle = [&](JackMidiServices& midi, int i) {
            intptr_t handle = -1;
            QCOMPARE(midi.openOutput(indexOf(midi, receiver.portName(), true), handle), 0);
            QCOMPARE(midi.sendShort(handle, 0x90 | uint32_t(i) << 8 | 0x40 << 16), 0);
            QCOMPARE(midi.closeOutput(handle), 0);
            QCOMPARE(midi.openInput(indexOf(midi, sender.portName(), false), handle,
                                    [](const Bytes&) {}),
                     0);
            QCOMPARE(midi.startInput(handle), 0);
            QCOMPARE(midi.closeInput(handle), 0);
        };
        int threads = 0, fds = 0;
        for (int round = 0; round < 10; ++round) {
            JackMidiServices midi(name);
            for (int i = 0; i < 10; ++i) {
                cycle(midi, round * 10 + i);
                if (QTest::currentTestFailed())
                    return;
            }
            if (round == 0) {
                threads = countEntries("/proc/self/task");
                fds = countEntries("/proc/self/fd");
            }
        }
        QVERIFY2(receiver.waitFor(100, 5s), server.logTail().c_str());
        const std::vector<Bytes> got = receiver.messages();
        QCOMPARE(got.size(), size_t(100));
        for (int i = 0; i < 100; ++i)
            QCOMPARE(int(got[i][1]), i);
        JackMidiServices last(name);
        cycle(last, 0);
        QCOMPARE(countEntries("/proc/self/task"), threads);
        QCOMPARE(countEntries("/proc/self/fd"), fds);
    }

    // An output port that has sent nothing for a while stays open, but its
    // client leaves the server's cycles; the next send brings it back with
    // the port's connections as they were (the chosen device and one made
    // from outside), and its bytes arrive exactly. What that first send
    // costs: its call on the GUI thread and its arrival.
    void idleOutputRestsAndTheNextSendWakesItConnected() {
        Rig rig;
        QVERIFY(rig.setUp(1));
        JackReceiver monitor(test::uniqueClientName("kw-monitor"));
        QVERIFY(monitor.open());
        rig.midi.setRestAfter(300ms);
        Program& p = rig.t.p;
        const std::string out = rig.midi.clientName() + ":MIDI Out";
        const QStringList both{QString::fromStdString(rig.receiver.portName()),
                               QString::fromStdString(monitor.portName())};
        for (int round = 0; round < 3; ++round) {
            QElapsedTimer call;
            call.start();
            MIDI_SendNote(p, 60 + round, 100);
            const qint64 callNs = call.nsecsElapsed();
            QVERIFY2(rig.receiver.waitFor(size_t(2 * round + 1), 5s), server.logTail().c_str());
            const qint64 arrivalNs = call.nsecsElapsed();
            if (round == 0)
                QVERIFY(connectFromOutside(out, monitor.portName()));
            else
                qInfo("first send after a rest: %.3f ms on the GUI thread, arrived after %.1f ms",
                      callNs / 1e6, arrivalNs / 1e6);
            QCOMPARE(connectionsOf(out), both);
            MIDI_SendNote(p, 60 + round, 0);
            QVERIFY2(rig.receiver.waitFor(size_t(2 * round + 2), 5s), server.logTail().c_str());
            QVERIFY(rig.midi.isActive());
            QTRY_VERIFY_WITH_TIMEOUT(!rig.midi.isActive(), 5000);
            // Still open as far as the program goes, and still there.
            QCOMPARE(p.midiOut.OutHandle > 0, true);
            QCOMPARE(portsOf(rig.midi.clientName()), QStringList{QString::fromStdString(out)});
        }
        QCOMPARE(hex(rig.receiver.messages()),
                 (std::vector<std::string>{"90 3C 64", "90 3C 00", "90 3D 64", "90 3D 00",
                                           "90 3E 64", "90 3E 00"}));
        // The monitor was connected after the first note.
        const std::vector<std::string> all = hex(rig.receiver.messages());
        QCOMPARE(hex(monitor.messages()), std::vector<std::string>(all.begin() + 1, all.end()));
        QVERIFY(rig.t.prompter.boxes.empty());
        Menu_MIDI_CloseOutput(p);
        QVERIFY(rig.receiver.waitFor(7, 5s));
        QCOMPARE(hexDump(rig.receiver.messages().back()), std::string("B0 7B 00"));
        QTRY_COMPARE_WITH_TIMEOUT(portsOf(rig.midi.clientName()), QStringList{}, 5000);
    }

    // The output never rests while something may still play: sends closer
    // together than the rest time (a slow sequence), a note left sounding,
    // an input port open (a tone awaited). Once that ends, it rests. The
    // rest time is longer than any pause the program's own players leave.
    void outputDoesNotRestWhileSomethingPlays_data() {
        QTest::addColumn<QString>("what");
        QTest::newRow("sends closer than the rest time") << "sends";
        QTest::newRow("a note left sounding") << "note";
        QTest::newRow("an input port open") << "input";
    }
    void outputDoesNotRestWhileSomethingPlays() {
        QFETCH(QString, what);
        QVERIFY(JackMidiServices::RestAfter > std::chrono::milliseconds(stepIntervalFor(1)));
        Rig rig;
        QVERIFY(rig.setUp(1));
        JackSender instrument(test::uniqueClientName("kw-jx8p"));
        QVERIFY(instrument.open());
        const auto restAfter = 1000ms;
        rig.midi.setRestAfter(restAfter);
        Program& p = rig.t.p;
        MIDI_SendNote(p, 60, 100);
        intptr_t input = -1;
        if (what == "input")
            QCOMPARE(rig.midi.openInput(indexOf(rig.midi, instrument.portName(), false), input,
                                        [](const Bytes&) {}),
                     0);
        if (what != "note")
            MIDI_SendNote(p, 60, 0);
        QElapsedTimer sinceSend;
        sinceSend.start();
        int sends = 0;
        const bool awake = heldThroughout([&] { return rig.midi.isActive(); }, restAfter * 3,
                                          [&] {
                                              if (what == "sends" &&
                                                  sinceSend.elapsed() >= restAfter.count() / 2) {
                                                  MIDI_SendLong(p, toneParamMessage(p, 11).bytes);
                                                  ++sends;
                                                  sinceSend.restart();
                                              }
                                          });
        QVERIFY(awake);
        if (what == "note")
            MIDI_SendNote(p, 60, 0);
        if (what == "input")
            QCOMPARE(rig.midi.closeInput(input), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.midi.isActive(), 5000);
        QVERIFY(rig.receiver.waitFor(size_t(2 + sends), 5s));
        QVERIFY(rig.t.prompter.boxes.empty());
    }

    // A server that stalls while the client goes to rest (its leaving the
    // cycles never returns) or while it rests (its coming back never
    // returns): the GUI thread never waits for either; the sends go into the
    // queue until it is full and then fail at once, with one box.
    void stalledServerAroundARestNeverHoldsTheGuiThread_data() {
        QTest::addColumn<bool>("resting");
        QTest::newRow("stalls as the client goes to rest") << false;
        QTest::newRow("stalls while the client rests") << true;
    }
    void stalledServerAroundARestNeverHoldsTheGuiThread() {
        QFETCH(bool, resting);
        Rig rig;
        QVERIFY(rig.setUp());
        const auto restAfter = 300ms;
        rig.midi.setRestAfter(restAfter);
        Program& p = rig.t.p;
        MIDI_SendNote(p, 60, 0);
        QVERIFY2(rig.receiver.waitFor(1, 5s), server.logTail().c_str());
        if (resting)
            QTRY_VERIFY_WITH_TIMEOUT(!rig.midi.isActive(), 5000);
        const pid_t pid = server.pid();
        ::kill(pid, SIGSTOP);
        TimedPrompter prompter;
        p.services.prompter = &prompter;
        prompter.expect("MIDI_SendLong*: (6) " + midiErrorText(midierr::NoDriver), Answer::Ok);
        prompter.clock.start();
        // The rest falls due and is asked for while the server is stopped.
        qint64 longest = 0;
        QElapsedTimer gap;
        gap.start();
        heldThroughout([] { return true; }, restAfter * 2,
                       [&] { longest = std::max(longest, gap.restart()); });
        // The event loop gets its turn every 100 sends, as between key presses.
        const int sends =
            sendEditsUntilMidiIsOff(p, longest, [] { QCoreApplication::processEvents(); });
        QElapsedTimer close;
        close.start();
        MIDI_Out_Close(p);
        longest = std::max(longest, close.elapsed());
        ::kill(pid, SIGCONT);
        qInfo("longest GUI-thread wait %lld ms, %d sends until the error", longest, sends);
        prompter.verifyDone();
        QCOMPARE(prompter.shownAt.size(), size_t(1));
        QVERIFY2(longest < 1000, qPrintable(QString::number(longest)));
        QVERIFY(!p.midiOut.MidiEnabled);
        QCOMPARE(p.midiOut.OutHandle, intptr_t(-1));
    }

    // The device's port goes away and comes back under its name: its
    // client restarted, or the port alone registered again (as a USB
    // interface replugged shows through a bridge). The output port is
    // connected to it again by itself, only to it, and the next send
    // arrives; a send while it is gone says so once and switches MIDI off.
    void repluggedDeviceIsConnectedAgain_data() {
        QTest::addColumn<bool>("portOnly");
        QTest::addColumn<bool>("sendWhileGone");
        QTest::addColumn<bool>("resting");
        QTest::newRow("client restarted") << false << false << false;
        QTest::newRow("port registered again") << true << false << false;
        QTest::newRow("client restarted, a send while it is gone") << false << true << false;
        QTest::newRow("port registered again, a send while it is gone") << true << true << false;
        QTest::newRow("client restarted while the output rests") << false << false << true;
        QTest::newRow("port registered again while the output rests") << true << false << true;
    }
    void repluggedDeviceIsConnectedAgain() {
        QFETCH(bool, portOnly);
        QFETCH(bool, sendWhileGone);
        QFETCH(bool, resting);
        Rig rig;
        QVERIFY(rig.setUp(1));
        rig.midi.setRestAfter(resting ? 300ms : 1h);
        // A device whose port alone can go: a client of the test's own.
        const std::string deviceName = test::uniqueClientName("kw-usb");
        jack_status_t status{};
        jack_client_t* device = jack_client_open(deviceName.c_str(), JackNoStartServer, &status);
        QVERIFY(device);
        auto registerPort = [&] {
            return jack_port_register(device, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
        };
        jack_port_t* devicePort = registerPort();
        QVERIFY(devicePort && jack_activate(device) == 0);
        Program& p = rig.t.p;
        if (portOnly)
            p.midiOut.OutDevice = int16_t(indexOf(rig.midi, deviceName + ":in", true));
        const std::string target = portOnly ? deviceName + ":in" : rig.receiver.portName();
        MIDI_SendNote(p, 60, 100);
        const std::string out = rig.midi.clientName() + ":MIDI Out";
        QCOMPARE(connectionsOf(out), QStringList{QString::fromStdString(target)});
        if (resting) {
            MIDI_SendNote(p, 60, 0);
            QTRY_VERIFY_WITH_TIMEOUT(!rig.midi.isActive(), 5000);
        }

        if (portOnly)
            QCOMPARE(jack_port_unregister(device, devicePort), 0);
        else
            rig.receiver.close();
        if (!resting) // a client out of the cycles hears of it when it wakes
            QTRY_VERIFY_WITH_TIMEOUT(rig.midi.outputDeviceGone(), 5000);
        QCOMPARE(connectionsOf(out), QStringList{});
        if (sendWhileGone) {
            rig.t.prompter.expect("MIDI_SendNote*: (2) " + midiErrorText(midierr::BadDeviceId),
                                  Answer::Ok);
            MIDI_SendNote(p, 62, 100);
            MIDI_SendNote(p, 62, 0);
            rig.t.prompter.verifyDone();
            QCOMPARE(rig.t.prompter.boxes.size(), size_t(1));
            QVERIFY(!p.midiOut.MidiEnabled);
            QCOMPARE(p.midiOut.OutHandle, intptr_t(-1));
        }

        if (portOnly)
            QVERIFY(registerPort());
        else
            QVERIFY(rig.receiver.open());
        if (sendWhileGone) {
            // Closed with MIDI off: nothing reconnects.
            QTest::qWait(100);
            QCOMPARE(portsOf(rig.midi.clientName()).contains(QString::fromStdString(out)), false);
        } else {
            if (resting)
                MIDI_SendNote(p, 64, 100);
            QTRY_COMPARE_WITH_TIMEOUT(connectionsOf(out),
                                      QStringList{QString::fromStdString(target)}, 5000);
            QVERIFY(!rig.midi.outputDeviceGone());
            if (!resting)
                MIDI_SendNote(p, 64, 100);
            if (!portOnly) {
                QVERIFY2(rig.receiver.waitFor(resting ? 3 : 2, 5s), server.logTail().c_str());
                QCOMPARE(hex(rig.receiver.messages()).back(), std::string("90 40 64"));
            }
            QVERIFY(rig.t.prompter.boxes.empty());
        }
        Menu_MIDI_CloseOutput(p);
        jack_client_close(device);
    }

    // Closing the output waits until the last messages have reached the
    // server, and for nothing else: the server's bookkeeping of the close
    // (each request a few milliseconds, whatever the period) follows on the
    // helper thread. Measured against the server's own pace for a request,
    // the shortest of ten closes stays below two requests, two periods and
    // a millisecond; waiting for the bookkeeping (the client leaving the
    // cycles, the port going with its connection) took three to four
    // requests besides the periods.
    void closeWaitsOnlyForTheLastMessages() {
        Rig rig;
        QVERIFY(rig.setUp(10));
        Program& p = rig.t.p;
        const double request = serverRequestMs();
        QVERIFY(request > 0);
        double shortest = 1e9;
        std::vector<std::string> want;
        for (int i = 0; i < 10; ++i) {
            MIDI_SendNote(p, 60 + i, 100);
            want.push_back(hexDump({0x99, uint8_t(60 + i), 100}));
            want.push_back("B9 7B 00");
            QVERIFY2(rig.receiver.waitFor(want.size() - 1, 5s), server.logTail().c_str());
            QElapsedTimer t;
            t.start();
            MIDI_Out_Close(p); // All Notes Off, then the close
            shortest = std::min(shortest, t.nsecsElapsed() / 1e6);
            QCOMPARE(hex(rig.receiver.messages()), want); // there when the close returns
            QTRY_VERIFY_WITH_TIMEOUT(!rig.midi.isActive(), 5000);
        }
        const double period = 64 / 48.0;
        const double bound = 2 * request + 2 * period + 1.0;
        qInfo("shortest close %.2f ms; one server request %.2f ms; bound %.2f ms", shortest,
              request, bound);
        QVERIFY2(shortest < bound, qPrintable(QString::number(shortest)));
    }
};

QTEST_GUILESS_MAIN(MidiJackTest)
#include "test_midi_jack.moc"
