// The RtMidi device layer and the output on real JACK servers: every test
// starts a server of its own (dummy driver, synchronous), connects clients of
// its own and checks the exact bytes that arrive.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>
#include <QThread>
#include <atomic>
#include <csignal>
#include <jack/jack.h>
#include <mutex>
#include <rtmidi/RtMidi.h>
#include <thread>

#include "core/program.h"
#include "core/sysex.h"
#include "midi/midi_output.h"
#include "midi/rtmidi_services.h"
#include "tests/support/jack_server.h"
#include "tests/support/test_program.h"

using namespace kw;
using kw::test::bytesFromHex;
using kw::test::hexDump;

namespace {

// One list entry per message, so a comparison catches wrong bytes as well as messages split or
// joined on the way, and a failure shows them as readable hex.
QStringList hexList(const std::vector<Bytes>& messages) {
    QStringList out;
    for (const Bytes& m : messages)
        out << QString::fromStdString(hexDump(m));
    return out;
}

// A client of the test's own with one input port; records what arrives.
class Receiver {
public:
    // Opens the port last: the callback is in place by then, so no message lands in RtMidi's own
    // queue, which nothing here reads.
    Receiver(const std::string& client, const std::string& port) : in_(RtMidi::UNIX_JACK, client) {
        // RtMidi drops SysEx unless told otherwise, and the tests need it. Timing and active
        // sensing stay filtered, so they can't upset the message counts.
        in_.ignoreTypes(false, true, true);
        in_.setCallback(&Receiver::arrived, this);
        in_.openVirtualPort(port);
    }
    // Members are destroyed in reverse order, so messages_ and mutex_ go before in_ closes its
    // port. Without the cancel, a message arriving in between would reach arrived() with both
    // already gone.
    ~Receiver() { in_.cancelCallback(); }
    // Returns a copy made under the lock, because arrived() may append from JACK's thread while a
    // test is comparing.
    std::vector<Bytes> messages() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return messages_;
    }
    size_t count() const { return messages().size(); }
    void clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        messages_.clear();
    }

private:
    // RtMidi calls this from the JACK process thread, not the test's. It stores one entry a call,
    // which keeps the message boundaries; the time stamp is ignored.
    static void arrived(double, std::vector<unsigned char>* message, void* self) {
        auto* r = static_cast<Receiver*>(self);
        std::lock_guard<std::mutex> lock(r->mutex_);
        r->messages_.emplace_back(message->begin(), message->end());
    }
    RtMidiIn in_;
    mutable std::mutex mutex_;
    std::vector<Bytes> messages_;
};

// Finds the position of an exact name in the current device list, the first if several match. The
// number holds just as long as the list does, so it is looked up again after ports or servers
// change. A name not found gives -1, which as OutDevice means the default output, so a failed
// lookup can still end in a working send.
int deviceNamed(MidiServices& midi, const std::string& name, bool output = true) {
    const int n = output ? midi.outputCount() : midi.inputCount();
    for (int i = 0; i < n; ++i)
        if ((output ? midi.outputName(i) : midi.inputName(i)) == name)
            return i;
    return -1;
}

// The program on the real device layer, its output pointed at a receiver.
struct Rig {
    // The receiver is opened in the initialiser list because its port has to exist before the
    // device lookup at the end of the constructor.
    Rig()
        : receiverOwner(std::make_unique<Receiver>("kw receiver", "in")), receiver(*receiverOwner) {
        t.p.services.midi = &services;
        connectMidiOutput(t.p);
        t.p.midiOut.OutDevice = static_cast<int16_t>(deviceNamed(services, "kw receiver:in"));
    }
    // Once the server has died, libjack deletes every client of the process
    // that is still open when the next one opens: a test ends its own dead
    // clients before that.
    void dropReceiver() { receiverOwner.reset(); }
    // The order of these members matters. Destruction runs backwards: the program goes first, then
    // the services it points to, and the receiver last, so it can still take what closing sends.
    // After dropReceiver() the reference below dangles and must not be used.
    std::unique_ptr<Receiver> receiverOwner;
    Receiver& receiver;
    RtMidiServices services{MidiSystem::Jack};
    test::TestProgram t;
};

// Waits until `n` messages have arrived, then a little longer, so that a
// message too many would be seen as well.
#define WAIT_FOR_MESSAGES(receiver, n)                                                             \
    do {                                                                                           \
        QTRY_COMPARE_WITH_TIMEOUT((receiver).count(), size_t(n), 5000);                            \
        QTest::qWait(50);                                                                          \
    } while (0)

// A prompter that also notes when each box came up.
class TimedPrompter : public test::ScriptedPrompter {
public:
    // Notes the time before the scripted answer is looked up, so shownAt has an entry even for a
    // box the script did not expect.
    Answer message(const std::string& text, const std::string& title, Icon icon,
                   Buttons buttons) override {
        shownAt.push_back(clock.elapsed());
        return ScriptedPrompter::message(text, title, icon, buttons);
    }
    // The test has to start this before the first box can come up; elapsed() is undefined on a
    // timer that was not started.
    QElapsedTimer clock;
    std::vector<qint64> shownAt;
};

} // namespace

class JackMidiTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::JackServer> server_;

private slots:
    // A fresh server for every test means the port list holds just what that test opened, which
    // the checks for exactly one output rely on.
    void init() {
        server_ = std::make_unique<test::JackServer>(QStringLiteral("midi"));
        QString error;
        QVERIFY2(server_->start(&error), qPrintable(error));
    }
    // Runs after a failed test too. The test's locals are gone by then, so clients still open at
    // its end have closed before their server is taken away.
    void cleanup() { server_.reset(); }

    void bytesArriveExactlyAsSent_data() {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QStringList>("expected");
        // Channel 10 is 9 on the wire, hence 99 for note on; 3C is note 60 and 64 is velocity 100.
        QTest::newRow("note on, channel 10") << "note" << QStringList{"99 3C 64"};
        QTest::newRow("all notes off, channel 10") << "all notes off" << QStringList{"B9 7B 00"};
        QTest::newRow("parameter message")
            << "parameter" << QStringList{"F0 41 36 09 21 20 01 22 55 F7"};
        // Left empty because the bytes depend on the program's tone data; the test body fills them
        // in.
        QTest::newRow("tone image") << "tone" << QStringList{};
    }
    void bytesArriveExactlyAsSent() {
        QFETCH(QString, op);
        QFETCH(QStringList, expected);
        Rig rig;
        Program& p = rig.t.p;
        // Without this check a missing receiver would give -1, and the default output could hide
        // it.
        QVERIFY(p.midiOut.OutDevice >= 0);
        p.settings.Channel = 10;
        Build_SysEx_Heads(p);
        p.tone.ToneData[34] = 0x55;
        if (op == "note") {
            MIDI_SendNote(p, 60, 100);
        } else if (op == "all notes off") {
            MIDI_AllNotesOff(p);
        } else if (op == "parameter") {
            // Index 34 is 22 in hex, and 55 is the value put into ToneData above; both show up
            // near the end of the expected message.
            QVERIFY(sendPairMessage(p, toneParamMessageText(p, 34)));
        } else {
            // The tone message and the patch message, each as it was built.
            const Bytes image =
                Hex_To_Bytes(toneImageText(p, p.sysex.ToneHead, p.sysex.PatchHead, true));
            // The image holds two messages back to back, 67 and 22 bytes long. The size check also
            // keeps the slices below within the buffer.
            QCOMPARE(image.size(), size_t(89));
            expected = QStringList{
                QString::fromStdString(hexDump(Bytes(image.begin(), image.begin() + 67))),
                QString::fromStdString(hexDump(Bytes(image.begin() + 67, image.end())))};
            Send_Tone(p);
        }
        WAIT_FOR_MESSAGES(rig.receiver, expected.size());
        QCOMPARE(hexList(rig.receiver.messages()), expected);
        // A failed send would have brought up a message box.
        QVERIFY(rig.t.prompter.boxes.empty());
    }

    // A connection takes effect only at the start of a later cycle: a
    // message sent at once after opening would be lost now and then.
    void firstMessageAfterEachOpeningArrives() {
        Rig rig;
        QStringList expected;
        for (int i = 0; i < 200; ++i) {
            // Note numbers end at 127, so round 128 starts again at note 0.
            const int note = i % 128;
            MIDI_SendNote(rig.t.p, note, 100);
            // Closing makes the next round's send open the port anew. It also puts out B0 7B 00
            // twice, so a round gives three messages and the whole run 600.
            Menu_MIDI_CloseOutput(rig.t.p);
            expected << QString::fromStdString(hexDump({0x90, uint8_t(note), 0x64})) << "B0 7B 00"
                     << "B0 7B 00";
        }
        WAIT_FOR_MESSAGES(rig.receiver, expected.size());
        QCOMPARE(hexList(rig.receiver.messages()), expected);
        QCOMPARE(rig.services.outputCount(), 1);
    }

    void defaultOutputConnectsKnobwerkToTheFirstDevice() {
        Rig rig;
        QCOMPARE(rig.services.outputCount(), 1);
        QCOMPARE(rig.services.outputName(0), std::string("kw receiver:in"));
        rig.t.p.midiOut.OutDevice = -1;
        MIDI_SendNote(rig.t.p, 64, 1);
        WAIT_FOR_MESSAGES(rig.receiver, 1);
        QCOMPARE(hexList(rig.receiver.messages()), QStringList{"90 40 01"});

        // Seen from a client of the test's own: Knobwerk's port feeds the receiver.
        jack_client_t* look = jack_client_open("kw look", JackNoStartServer, nullptr);
        QVERIFY(look);
        jack_port_t* port = jack_port_by_name(look, "Knobwerk:MIDI Out");
        const bool connected = port && jack_port_connected_to(port, "kw receiver:in");
        // Closed before the checks, since a failing QVERIFY returns at once and would leave the
        // client open. The connection was read earlier because the port can't be queried after the
        // close; below, the pointer is just compared with null.
        jack_client_close(look);
        QVERIFY2(port, "no port Knobwerk:MIDI Out");
        QVERIFY(connected);
    }

    void deviceNamesAreWholeAndStable() {
        // Far longer than the 31 characters of a classic device name, within
        // what JACK keeps of a port name.
        const std::string longPort = "in " + std::string(200, 'x');
        Receiver other("kw other", "in");
        Rig rig;
        // Shares its beginning with the rig's "kw receiver", so a lookup that cut names short or
        // compared prefixes would pick the wrong device.
        Receiver longer("kw receiver long", longPort);
        const std::string longName = "kw receiver long:" + longPort;
        std::vector<std::string> first;
        for (int i = 0; i < rig.services.outputCount(); ++i)
            first.push_back(rig.services.outputName(i));
        QVERIFY(std::find(first.begin(), first.end(), longName) != first.end());
        {
            // Another run sees the same names.
            RtMidiServices again(MidiSystem::Jack, "kw again");
            std::vector<std::string> second;
            for (int i = 0; i < again.outputCount(); ++i)
                second.push_back(again.outputName(i));
            // Compares the order as well as the names, as devices are chosen by position.
            QCOMPARE(second, first);
        }
        // The name finds its device.
        rig.t.p.midiOut.OutDevice = static_cast<int16_t>(deviceNamed(rig.services, longName));
        MIDI_SendNote(rig.t.p, 60, 100);
        WAIT_FOR_MESSAGES(longer, 1);
        QCOMPARE(rig.receiver.count(), size_t(0));
        QCOMPARE(other.count(), size_t(0));
    }

    void inputDeliversWholeMessagesOnTheGuiThread() {
        RtMidiOut sender(RtMidi::UNIX_JACK, "kw sender");
        sender.openVirtualPort("out");
        RtMidiServices services(MidiSystem::Jack);
        const int device = deviceNamed(services, "kw sender:out", false);
        QVERIFY(device >= 0);
        std::vector<Bytes> got;
        bool offThread = false;
        intptr_t handle = -1;
        QCOMPARE(services.openInput(device, handle,
                                    [&](const Bytes& b) {
                                        // Collected with |= so that one delivery on a wrong thread
                                        // is remembered. got has no lock and depends on this
                                        // staying false.
                                        offThread |= QThread::currentThread() != qApp->thread();
                                        got.push_back(b);
                                    }),
                 0);
        QVERIFY(handle > 0);

        const Bytes note = bytesFromHex("90 3C 64");
        Bytes tone = bytesFromHex("F0 41 35 00 21 20 01");
        // Seven bytes of head, filled up to 66 and closed with F7, make 67 bytes: long enough to
        // show that a large SysEx arrives in one piece.
        tone.resize(66, 0x12);
        tone.push_back(0xF7);
        // Sent while the input is open but not started. It has to be dropped, not held back: the
        // exact count of two further down would catch a late delivery.
        sender.sendMessage(&note);
        QTest::qWait(100);
        QVERIFY2(got.empty(), "data before the input was started");

        QCOMPARE(services.startInput(handle), 0);
        sender.sendMessage(&tone);
        sender.sendMessage(&note);
        // The wait runs the event loop, which calls handed over to the GUI thread need in order to
        // be delivered.
        QTRY_COMPARE_WITH_TIMEOUT(got.size(), size_t(2), 5000);
        QCOMPARE(hexList(got), (QStringList{QString::fromStdString(hexDump(tone)),
                                            QString::fromStdString(hexDump(note))}));
        QVERIFY(!offThread);

        // Reset ends delivery but keeps the handle valid, so the first close succeeds and the
        // second one reports an invalid handle.
        QCOMPARE(services.resetInput(handle), 0);
        sender.sendMessage(&note);
        QTest::qWait(100);
        QCOMPARE(got.size(), size_t(2));
        QCOMPARE(services.closeInput(handle), 0);
        QCOMPARE(services.closeInput(handle), midierr::InvalidHandle);
    }

    // RtMidi does not notice that the server has gone, and its sender would
    // wait forever once its queue is full.
    void serverLossIsReportedOnceAndSwitchesMidiOff_data() {
        QTest::addColumn<int>("signal");
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("label");
        QTest::newRow("killed, note") << int(SIGKILL) << "note"
                                      << "MIDI_SendNote";
        QTest::newRow("killed, edit") << int(SIGKILL) << "edit"
                                      << "MIDI_SendLong";
        QTest::newRow("stopped, edit") << int(SIGTERM) << "edit"
                                       << "MIDI_SendLong";
    }
    void serverLossIsReportedOnceAndSwitchesMidiOff() {
        QFETCH(int, signal);
        QFETCH(QString, op);
        QFETCH(QString, label);
        Rig rig;
        Program& p = rig.t.p;
        // Opens the output and proves it works, so that the server is lost under a live
        // connection.
        MIDI_SendNote(p, 60, 100);
        WAIT_FOR_MESSAGES(rig.receiver, 1);

        server_->kill(signal);
        QVERIFY(!server_->running());
        QTRY_VERIFY_WITH_TIMEOUT(rig.services.serverLost(), 5000);
        rig.dropReceiver();

        // Set up before the send, because the box comes up while the send is still running.
        rig.t.prompter.expect(label.toStdString() + "*: (6) " + midiErrorText(midierr::NoDriver),
                              Answer::Ok);
        QElapsedTimer clock;
        clock.start();
        if (op == "note")
            MIDI_SendNote(p, 62, 100);
        else
            QVERIFY(sendPairMessage(p, toneParamMessageText(p, 34)));
        rig.t.prompter.verifyDone();
        QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
        // The failed send switches the output off and gives up its handle. That is why the calls
        // below return quickly and add no second box.
        QVERIFY(!p.midiOut.MidiEnabled);
        QCOMPARE(p.midiOut.OutHandle, intptr_t(-1));

        // Everything after it is silent, and nothing waits for the dead server.
        MIDI_SendNote(p, 64, 100);
        Send_Tone(p);
        Menu_MIDI_CloseOutput(p);
        QCOMPARE(rig.t.prompter.boxes.size(), size_t(1));
        QCOMPARE(rig.services.outputCount(), 0);
        QVERIFY(clock.elapsed() < 5000);
    }

    void outputComesBackWithANewServer() {
        Rig rig;
        Program& p = rig.t.p;
        MIDI_SendNote(p, 60, 100);
        WAIT_FOR_MESSAGES(rig.receiver, 1);
        server_->kill(SIGKILL);
        QTRY_VERIFY_WITH_TIMEOUT(rig.services.serverLost(), 5000);
        rig.dropReceiver();
        rig.t.prompter.expect(Answer::Ok);
        // This send fails and switches MIDI off, the state the output has to come back from.
        MIDI_SendNote(p, 62, 100);
        rig.t.prompter.verifyDone();

        server_ = std::make_unique<test::JackServer>(QStringLiteral("midi-again"));
        QString error;
        QVERIFY2(server_->start(&error), qPrintable(error));
        // Takes the same client name as the dropped receiver, so the device can be found under its
        // old name, and opens before the lookup.
        Receiver fresh("kw receiver", "in");
        p.midiOut.OutDevice = static_cast<int16_t>(deviceNamed(rig.services, "kw receiver:in"));
        // Position 0 shows that the name was found, as -1 would again mean the default output.
        QCOMPARE(p.midiOut.OutDevice, int16_t(0));
        QVERIFY(!rig.services.serverLost());
        p.midiOut.MidiEnabled = true; // as MIDI Setup switches it on again
        MIDI_SendNote(p, 67, 99);
        WAIT_FOR_MESSAGES(fresh, 1);
        QCOMPARE(hexList(fresh.messages()), QStringList{"90 43 63"});
        QCOMPARE(rig.t.prompter.boxes.size(), size_t(1));
    }

    // A server that runs no more cycles (here: stopped by a signal) must
    // make the send fail, not hang the program.
    void stalledServerFailsTheSendInsteadOfHanging() {
        Receiver receiver("kw receiver", "in");
        RtMidiServices services(MidiSystem::Jack);
        test::TestProgram t;
        TimedPrompter prompter;
        t.p.services.prompter = &prompter;
        t.p.services.midi = &services;
        connectMidiOutput(t.p);
        t.p.midiOut.OutDevice = static_cast<int16_t>(deviceNamed(services, "kw receiver:in"));
        MIDI_SendNote(t.p, 60, 100);
        WAIT_FOR_MESSAGES(receiver, 1);

        const pid_t pid = static_cast<pid_t>(server_->pid());
        ::kill(pid, SIGSTOP);
        // Closing the port after the error asks the server to remove it; the
        // server answers once it runs again.
        std::thread resume([pid] {
            // The main thread may be blocked closing the port, so another thread has to wake the
            // server. Four seconds lies beyond the three allowed for the box below, so an error
            // that came just because the server resumed would fail the test.
            std::this_thread::sleep_for(std::chrono::seconds(4));
            ::kill(pid, SIGCONT);
        });
        prompter.expect("MIDI_SendLong*: (6) " + midiErrorText(midierr::NoDriver), Answer::Ok);
        prompter.clock.start();
        const Bytes pair = bytesFromHex("F0 41 36 00 21 20 01 22 40 F7");
        int sends = 0;
        // Sends may still be accepted for a while after the server stalls, so this goes on until
        // the error switches MIDI off. The cap ends the loop if that does not happen.
        while (t.p.midiOut.MidiEnabled && sends < 100000) {
            MIDI_SendLong(t.p, pair);
            ++sends;
        }
        // Joined before the checks: a failing one returns from the function, and destroying a
        // thread that is still joinable terminates the program. It also means the server runs
        // again before cleanup.
        resume.join();
        prompter.verifyDone();
        QVERIFY(!t.p.midiOut.MidiEnabled);
        QVERIFY2(sends < 2000, qPrintable(QString::number(sends)));
        QCOMPARE(prompter.shownAt.size(), size_t(1));
        QVERIFY2(prompter.shownAt[0] < 3000, qPrintable(QString::number(prompter.shownAt[0])));
    }

    void noServerOutlivesACrashedTest() {
        const QString helper = QCoreApplication::applicationDirPath() + "/jack_crash_helper";
        QProcess run;
        run.start(KW_RUN_IN_OWN_GROUP, {helper});
        // The helper starts a server, prints its name and then crashes; the nonzero exit code
        // confirms that it did not end normally.
        QVERIFY(run.waitForFinished(30000));
        QVERIFY(run.exitCode() != 0);
        const QString name = QString::fromLocal8Bit(run.readAllStandardOutput()).trimmed();
        QVERIFY2(name.startsWith("kw-crash-"), qPrintable(run.readAllStandardError()));
        // The server may take a moment to follow the helper, so its end is polled for.
        QTRY_VERIFY_WITH_TIMEOUT(!test::jackServerRunning(name), 5000);
        test::JackServer::clearLeftovers(name);
    }
};

// Creates a QCoreApplication, which gives the tests an event loop and qApp without needing a
// display.
QTEST_GUILESS_MAIN(JackMidiTest)
#include "test_jack_midi.moc"
