// Tone > Receive on the JACK device layer against a real JACK server that the
// test starts itself, with a client standing in for the instrument: a tone it
// sends arrives in the editor, also with clock bytes in the middle of it; the
// input port exists only while the program waits; a flood of messages of
// every length changes nothing but the one tone; a server that dies during the
// wait ends it with a message, and the GUI thread never stops for long.
#include <QElapsedTimer>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <malloc.h>
#include <random>

#include "midi/jack_services.h"
#include "midi/tone_receive.h"
#include "panel/editor.h"
#include "panel/widgets.h"
#include "tests/app/app_fixture.h"
#include "tests/midi/jack_graph.h"
#include "tests/midi/jack_server.h"
#include "tests/midi/jack_test_case.h"

using namespace kw;
using namespace kw::test;
using namespace std::chrono_literals;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool Sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool Sanitized = true;
#else
constexpr bool Sanitized = false;
#endif
#else
constexpr bool Sanitized = false;
#endif

Bytes toneMessage(uint8_t fill) {
    Bytes m = bytesFromHex("F0 41 35 00 21 20 01");
    for (char c : std::string("Jack Tone "))
        m.push_back(static_cast<uint8_t>(c));
    for (int i = 0; m.size() < 66; ++i)
        m.push_back(static_cast<uint8_t>((fill + i) & 0x7F));
    m.push_back(0xF7);
    return m;
}

ToneRecord recordOf(const Bytes& message) {
    ToneRecord r;
    std::copy(message.begin() + 7, message.begin() + 66, r.begin());
    return r;
}

// The heap this process holds in use, in bytes.
long heapInUse() {
    const struct mallinfo2 m = mallinfo2();
    return static_cast<long>(m.uordblks + m.hblkhd);
}

// Measures the longest the GUI thread went without running a 10 ms timer.
struct GuiWatch {
    GuiWatch() {
        clock.start();
        QObject::connect(&timer, &QTimer::timeout,
                         [this] { longest = std::max(longest, clock.restart()); });
        timer.start(10);
    }
    QTimer timer;
    QElapsedTimer clock;
    qint64 longest = 0;
};

// The program with its input on the instrument's port and its output on a
// receiving client, both named in the settings file.
struct Rig {
    Rig() : midi(uniqueClientName("Knobwerk")) {}
    bool setUp() {
        if (!instrument.open() || !listener.open())
            return false;
        f = std::make_unique<Fixture>(96.0, Devices::NotConfigured, &midi);
        writeAll(f->iniPath(), textBytes("[MIDI]\nOUTPUT=" + listener.portName() +
                                         "\nINPUT=" + instrument.portName() + "\n"));
        return f->app->startUp();
    }
    Program& p() { return f->p(); }
    bool waiting() { return p().midiSetup.ReceiveActive; }
    QString inputPort() { return QString::fromStdString(midi.clientName() + ":MIDI In"); }
    bool hasInputPort() { return portsOf(midi.clientName()).contains(inputPort()); }
    // Lets the GUI thread run until everything the instrument was given has
    // gone out.
    bool sendAll(std::chrono::milliseconds timeout) {
        QElapsedTimer t;
        t.start();
        while (!instrument.waitSent(0ms)) {
            if (t.elapsed() > timeout.count())
                return false;
            QTest::qWait(2);
        }
        return true;
    }

    JackSender instrument{uniqueClientName("kw-jx8p")};
    JackReceiver listener{uniqueClientName("kw-listener")};
    JackMidiServices midi;
    std::unique_ptr<Fixture> f;
};

} // namespace

class ToneReceiveJackTest : public JackTestCase {
    Q_OBJECT
private slots:
    // The instrument's tone comes in pieces over several periods; clock
    // bytes stand between them and inside them; a message it did not finish
    // comes first.
    void toneFromTheInstrumentArrivesInTheEditor_data() {
        QTest::addColumn<QStringList>("pieces"); // "tone:a-b": bytes a..b-1 of the tone
        QTest::newRow("whole") << QStringList{"tone:0-67"};
        QTest::newRow("in pieces, clock between and inside")
            << QStringList{"F8", "tone:0-5", "F8", "tone:5-30", "F8 FE", "tone:30-67", "F8"};
        QTest::newRow("clock inside every piece")
            << QStringList{"tone:0-1 F8", "tone:1-40 F8", "F8 tone:40-67"};
        QTest::newRow("unfinished message first")
            << QStringList{"F0 41 35 00 21 20 01 01 02 03", "tone:0-67"};
    }
    void toneFromTheInstrumentArrivesInTheEditor() {
        QFETCH(QStringList, pieces);
        Rig r;
        QVERIFY2(r.setUp(), server.logTail().c_str());
        const Bytes tone = toneMessage(0x10);
        QVERIFY(!r.hasInputPort());
        r.f->action("Menu_Tone_Receive")->trigger();
        QVERIFY(r.waiting());
        // Open only now, and connected to the instrument alone.
        QVERIFY(r.hasInputPort());
        QCOMPARE(connectionsOf(r.inputPort().toStdString()),
                 QStringList{QString::fromStdString(r.instrument.portName())});
        for (const QString& piece : pieces) {
            Bytes event;
            for (const QString& part : piece.split(' ')) {
                if (part.startsWith("tone:")) {
                    const QStringList range = part.mid(5).split('-');
                    event.insert(event.end(), tone.begin() + range[0].toInt(),
                                 tone.begin() + range[1].toInt());
                } else {
                    event.push_back(static_cast<uint8_t>(part.toUInt(nullptr, 16)));
                }
            }
            r.instrument.sendInOwnPeriod(event);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!r.waiting(), 5000);
        QCOMPARE(r.p().tone.ToneData(), recordOf(tone));
        QCOMPARE(r.f->app->editor().toneName()->text(), QString("JACK TONE"));
        QCOMPARE(int(r.p().settings.Autosend), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!r.hasInputPort(), 5000); // unregistered on the helper thread
        // Nothing went back to the instrument's side.
        QTest::qWait(50);
        QVERIFY(r.listener.messages().empty());
    }

    // 10,000 messages of every length from 1 to 300 bytes during a wait:
    // well-formed system-exclusive messages and random bytes. None is a
    // tone; the tone after them is. The GUI thread keeps running, and the
    // heap in use stays where it was (the sender's list of the periods it
    // sent in, 8 bytes a message, aside).
    void floodDuringAWaitTakesOnlyTheTone() {
        Rig r;
        QVERIFY2(r.setUp(), server.logTail().c_str());
        const ToneRecord before = r.p().tone.ToneData();
        r.f->action("Menu_Tone_Receive")->trigger();
        QVERIFY(r.waiting());
        std::mt19937 random(15);
        auto sendHalf = [&] {
            for (int i = 0; i < 5000; ++i) {
                int length = std::uniform_int_distribution<int>(1, 300)(random);
                Bytes m(static_cast<size_t>(length));
                if (i % 2 == 0 && length >= 2) {
                    if (length == 67)
                        ++length, m.push_back(0);
                    for (uint8_t& b : m)
                        b = static_cast<uint8_t>(random() & 0x7F);
                    m.front() = 0xF0;
                    m.back() = 0xF7;
                } else {
                    for (uint8_t& b : m)
                        b = static_cast<uint8_t>(random() & 0xFF);
                }
                r.instrument.send(m);
            }
            return r.sendAll(60s);
        };
        GuiWatch watch;
        QVERIFY(sendHalf());
        QTest::qWait(100);
        const long afterHalf = heapInUse();
        QVERIFY(sendHalf());
        QTest::qWait(100);
        const long afterAll = heapInUse();
        qInfo("heap in use after 5,000 messages %ld bytes, after 10,000 %ld; the GUI thread "
              "went %lld ms at most without its timer",
              afterHalf, afterAll, watch.longest);
        QVERIFY(r.waiting());
        QCOMPARE(r.p().tone.ToneData(), before);
        if (!Sanitized)
            QVERIFY2(afterAll - afterHalf < 256 * 1024,
                     qPrintable(QString("grew by %1 bytes").arg(afterAll - afterHalf)));
        QVERIFY2(watch.longest < 1000, qPrintable(QString::number(watch.longest)));

        const Bytes tone = toneMessage(0x40);
        r.instrument.sendInOwnPeriod(tone);
        QTRY_VERIFY_WITH_TIMEOUT(!r.waiting(), 5000);
        QCOMPARE(r.p().tone.ToneData(), recordOf(tone));
    }

    // A server that goes away while the program waits: the wait ends, one
    // box says why, and the GUI thread is never held for a second.
    void serverDyingWhileWaitingEndsTheWait_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("killed") << int(SIGKILL);
        QTest::newRow("stopped") << int(SIGTERM);
    }
    void serverDyingWhileWaitingEndsTheWait() {
        QFETCH(int, signal);
        Rig r;
        QVERIFY2(r.setUp(), server.logTail().c_str());
        r.f->action("Menu_Tone_Receive")->trigger();
        QVERIFY(r.waiting());
        const ToneRecord before = r.p().tone.ToneData();
        r.f->prompter.expect("MIDI_In: " + midiErrorText(midierr::NoDriver), Answer::Ok);
        GuiWatch watch;
        ::kill(server.pid(), signal);
        QTRY_VERIFY_WITH_TIMEOUT(!r.waiting(), 5000);
        r.f->prompter.verifyDone();
        QVERIFY2(watch.longest < 1000, qPrintable(QString::number(watch.longest)));
        QCOMPARE(r.p().midiSetup.InHandle, intptr_t(-1));
        QCOMPARE(int(r.p().settings.Autosend), 1);
        QCOMPARE(r.p().tone.ToneData(), before);
        QVERIFY(r.f->app->window().menu("Menu_Tone")->menuAction()->isEnabled());
        QVERIFY(r.f->app->editor().findChild<PictureBox*>("ED_Seq_Start")->isEnabled());
        // The test's own clients go before the harness frees the server's slot.
        r.instrument.close();
        r.listener.close();
        server.kill(signal);
        // Waiting again fails to open, with its box, and leaves the program idle.
        r.f->prompter.expect(Answer::Ok);
        r.f->action("Menu_Tone_Receive")->trigger();
        QVERIFY(!r.waiting());
        QCOMPARE(r.f->prompter.boxes.back().text.substr(0, 14), std::string("vbMidiInOpen: "));
    }

    // The program closes while it waits for a tone and the server has
    // stalled: closing the input port leaves the server's side to the
    // helper thread, so the whole exit (the window's close, the program
    // object, the device layer) takes no longer than the device layer's own
    // short wait for its client, as it does without an input port. Waiting
    // for the port's release first held the GUI thread 1.2 s.
    void exitWhileWaitingOnAStalledServerIsQuick() {
        JackSender instrument(uniqueClientName("kw-jx8p"));
        JackReceiver listener(uniqueClientName("kw-listener"));
        QVERIFY(instrument.open() && listener.open());
        auto midi = std::make_unique<JackMidiServices>(uniqueClientName("Knobwerk"));
        auto f = std::make_unique<Fixture>(96.0, Devices::NotConfigured, midi.get());
        writeAll(f->iniPath(), textBytes("[MIDI]\nOUTPUT=" + listener.portName() +
                                         "\nINPUT=" + instrument.portName() + "\n"));
        QVERIFY2(f->app->startUp(), server.logTail().c_str());
        f->action("Menu_Tone_Receive")->trigger();
        QVERIFY(f->p().midiSetup.ReceiveActive);
        ::kill(server.pid(), SIGSTOP);
        // Long enough for the stall to show in the client's heartbeat.
        QTest::qWait(int(JackMidiServices::StallTime.count()) + 100);
        QElapsedTimer t;
        t.start();
        f->app->window().close();
        f.reset(); // the program object closes the input port
        const qint64 program = t.elapsed();
        midi.reset();
        const qint64 took = t.elapsed();
        ::kill(server.pid(), SIGCONT);
        qInfo("exit while waiting on the stalled server: %lld ms, of which the window and the "
              "program object %lld ms",
              took, program);
        // The port's release on the GUI thread waited the whole deadline.
        QVERIFY2(program < JackMidiServices::Deadline.count() * 2 / 3,
                 qPrintable(QString::number(program)));
        QVERIFY2(took < 1000, qPrintable(QString::number(took)));
    }
};

QTEST_MAIN(ToneReceiveJackTest)
#include "test_tone_receive_jack.moc"
