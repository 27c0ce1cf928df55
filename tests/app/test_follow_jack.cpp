// Follow Instrument on the JACK device layer against a real JACK server that
// the test starts itself, with a client that plays the instrument: a sweep of
// parameter messages at the wire's pace, a whole tone, a client that echoes
// everything back, a flood with the instrument's messages inside it, and the
// server going away.
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <malloc.h>
#include <random>

#include "core/tone_history.h"
#include "midi/jack_services.h"
#include "midi/tone_follow.h"
#include "panel/editor.h"
#include "panel/widgets.h"
#include "tests/app/app_fixture.h"
#include "tests/midi/jack_graph.h"
#include "tests/midi/jack_instrument.h"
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

constexpr int Cutoff = 34;
constexpr int Swept[] = {34, 35, 36, 37}; // VCF cutoff, resonance, LFO and envelope depth

Bytes parameter(int number, int value) {
    return {0xF0, 0x41, 0x36, 0x00, 0x21, 0x20, 0x01, uint8_t(number), uint8_t(value), 0xF7};
}

Bytes toneMessage(uint8_t fill) {
    Bytes m = bytesFromHex("F0 41 35 00 21 20 01");
    for (char c : std::string("from jack "))
        m.push_back(uint8_t(c));
    for (int i = 0; m.size() < 66; ++i)
        m.push_back(uint8_t((fill + i) & 0x7F));
    m.push_back(0xF7);
    return m;
}

ToneRecord recordOf(const Bytes& message) {
    ToneRecord r;
    std::copy(message.begin() + 7, message.begin() + 66, r.begin());
    return r;
}

long heapInUse() {
    const struct mallinfo2 m = mallinfo2();
    return static_cast<long>(m.uordblks + m.hblkhd);
}

// The longest the GUI thread went without running a 5 ms timer.
struct GuiWatch {
    GuiWatch() {
        clock.start();
        QObject::connect(&timer, &QTimer::timeout,
                         [this] { longest = std::max(longest, clock.restart()); });
        timer.start(5);
    }
    QTimer timer;
    QElapsedTimer clock;
    qint64 longest = 0;
};

// The program following the instrument's output, its own output on the
// instrument's input.
struct Rig {
    Rig() : midi(uniqueClientName("Knobwerk")) {}
    bool setUp(bool follow = true) {
        if (!instrument.open())
            return false;
        f = std::make_unique<Fixture>(96.0, Devices::NotConfigured, &midi);
        writeAll(f->iniPath(), textBytes("[MIDI]\nOUTPUT=" + instrument.inName() +
                                         "\nINPUT=" + instrument.outName() + "\n" +
                                         (follow ? "Follow Instrument=1\n" : "")));
        return f->app->startUp();
    }
    Program& p() { return f->p(); }
    QString inputPort() { return QString::fromStdString(midi.clientName() + ":MIDI In"); }
    bool played(std::chrono::milliseconds timeout) {
        QElapsedTimer t;
        t.start();
        while (!instrument.waitPlayed(0ms)) {
            if (t.elapsed() > timeout.count())
                return false;
            QTest::qWait(2);
        }
        return true;
    }
    // Every control where the whole tone put on the panel puts it.
    bool panelShowsTheTone() {
        const auto widgets = f->app->editor().findChildren<PanelWidget*>();
        std::vector<QPoint> shown;
        for (PanelWidget* w : widgets)
            shown.push_back(w->pos());
        f->app->editor().Refresh_Tone_Panel();
        for (qsizetype i = 0; i < widgets.size(); ++i)
            if (widgets[i]->pos() != shown[size_t(i)])
                return false;
        return true;
    }

    JackInstrument instrument{uniqueClientName("kw-jx8p")};
    JackMidiServices midi;
    std::unique_ptr<Fixture> f;
};

} // namespace

class FollowJackTest : public JackTestCase {
    Q_OBJECT
private slots:
    // 1,000 parameter messages over four controls at the wire's pace: the
    // tone ends with each control's last value, every control sits where
    // that value puts it, and nothing goes back to the instrument.
    void sweepAtTheWireRateMovesThePanelExactly() {
        Rig r;
        QVERIFY2(r.setUp(false), server.logTail().c_str());
        // The input port exists only while following.
        QVERIFY(!portsOf(r.midi.clientName()).contains(r.inputPort()));
        r.f->action("Menu_MIDI_Follow")->trigger();
        QVERIFY(r.p().midiSetup.Following);
        QTRY_VERIFY_WITH_TIMEOUT(portsOf(r.midi.clientName()).contains(r.inputPort()), 5000);
        QCOMPARE(connectionsOf(r.inputPort().toStdString()),
                 QStringList{QString::fromStdString(r.instrument.outName())});
        QWidget* cutoff = r.f->app->editor().findChild<PanelWidget*>("VCF_CutoffF");
        const QPoint cutoffAt = cutoff->pos();

        std::vector<Bytes> sweep;
        ToneRecord expected = r.p().tone.ToneData();
        for (int i = 0; i < 1000; ++i) {
            const int number = Swept[i % 4];
            const int value = (i * 7 + number) % 128;
            sweep.push_back(parameter(number, value));
            expected[size_t(number)] = uint8_t(value);
        }
        QElapsedTimer t;
        t.start();
        r.instrument.play(sweep);
        QVERIFY(r.played(20s));
        QTRY_COMPARE_WITH_TIMEOUT(r.p().tone.ToneData(), expected, 5000);
        qInfo("1,000 parameter messages played in %lld ms", t.elapsed());
        QVERIFY(t.elapsed() >= 3000); // the wire's pace: 3.2 ms a message
        QVERIFY(r.panelShowsTheTone());
        QVERIFY(cutoff->pos() != cutoffAt);
        QVERIFY(!r.p().tone.ToneSaved());
        QTest::qWait(100);
        QVERIFY(r.instrument.received().empty());
    }

    // A whole tone from the instrument replaces the tone, one step, sent
    // nowhere.
    void wholeToneReplacesTheTone() {
        Rig r;
        QVERIFY2(r.setUp(), server.logTail().c_str());
        QVERIFY(r.p().midiSetup.Following);
        const size_t steps = r.p().history.size();
        const Bytes tone = toneMessage(0x21);
        r.instrument.play({tone});
        QTRY_COMPARE_WITH_TIMEOUT(r.p().tone.ToneData(), recordOf(tone), 5000);
        QCOMPARE(r.f->app->editor().toneName()->text(), QString("FROM JACK"));
        QCOMPARE(r.p().history.size(), steps + 1);
        QCOMPARE(r.p().history.step(r.p().history.current()).name, std::string("Received"));
        QVERIFY(r.panelShowsTheTone());
        QTest::qWait(100);
        QVERIFY(r.instrument.received().empty());
    }

    // The instrument echoes every message back: the editor's own edits and
    // its whole tone come back and change nothing, and nothing is sent
    // again, however long it runs.
    void echoingClientMakesNoLoop() {
        Rig r;
        QVERIFY2(r.setUp(), server.logTail().c_str());
        r.instrument.setEcho(true);
        QTRY_VERIFY_WITH_TIMEOUT(portsOf(r.midi.clientName()).contains(r.inputPort()), 5000);
        // The user's own edits, as the panel commits them, then Tone > Send.
        for (int v = 1; v <= 40; ++v) {
            r.p().tone.setParameter(Cutoff, uint8_t(v));
            QVERIFY(sendPairMessage(r.p(), toneParamMessage(r.p(), Cutoff)));
            QTest::qWait(3);
        }
        r.f->action("Menu_Tone_Send")->trigger();
        const ToneRecord edited = r.p().tone.ToneData();
        const size_t steps = r.p().history.size();
        // 40 parameter messages and the tone and patch messages.
        QTRY_COMPARE_WITH_TIMEOUT(r.instrument.received().size(), size_t(42), 5000);
        QTest::qWait(500);
        QCOMPARE(r.instrument.received().size(), size_t(42));
        QCOMPARE(r.p().tone.ToneData(), edited);
        QCOMPARE(r.p().history.size(), steps);
        // The instrument's own move still comes through.
        r.instrument.play({parameter(Cutoff, 99)});
        QTRY_COMPARE_WITH_TIMEOUT(int(r.p().tone.ToneData()[Cutoff]), 99, 5000);
        QTest::qWait(300);
        // Nothing of the instrument's own message went back to it.
        QCOMPARE(r.instrument.received().size(), size_t(42));
    }

    // 10,000 messages of 1 to 300 bytes (half well-formed system-exclusive
    // messages of other lengths, half random bytes, clock bytes in between)
    // with the instrument's own messages among them: each of those is taken,
    // in order, the heap stays where it was and the GUI thread keeps running.
    void floodTakesEveryGenuineMessageInOrder() {
        Rig r;
        QVERIFY2(r.setUp(), server.logTail().c_str());
        QTRY_VERIFY_WITH_TIMEOUT(portsOf(r.midi.clientName()).contains(r.inputPort()), 5000);
        // About 1.5 MB: a wire would take eight minutes.
        r.instrument.setBytesPerSecond(400000);
        std::mt19937 random(28);
        std::vector<Bytes> genuine;
        ToneRecord expected = r.p().tone.ToneData();
        auto batch = [&](int from) {
            std::vector<Bytes> out;
            for (int i = from; i < from + 50; ++i) {
                int length = std::uniform_int_distribution<int>(1, 300)(random);
                Bytes m(size_t(length), 0);
                if (i % 2 == 0 && length >= 2) {
                    if (length == 10 || length == 67)
                        ++length, m.push_back(0);
                    for (uint8_t& b : m)
                        b = uint8_t(random() & 0x7F);
                    m.front() = 0xF0;
                    m.back() = 0xF7;
                } else {
                    for (uint8_t& b : m)
                        b = uint8_t(random() & 0xFF);
                }
                out.push_back(m);
                out.push_back({0xF8});
                if (i % 10 == 9) {
                    // Alternating controls: each one a history step of its own.
                    const int number = Swept[(i / 10) % 2];
                    const int value = (i / 10) % 100 + 1;
                    Bytes g =
                        i % 500 == 499 ? toneMessage(uint8_t(i / 10)) : parameter(number, value);
                    if (g.size() == 10)
                        expected[size_t(number)] = uint8_t(value);
                    else
                        expected = recordOf(g);
                    genuine.push_back(g);
                    out.push_back(g);
                }
            }
            return out;
        };
        const size_t steps = r.p().history.size();
        GuiWatch watch;
        long afterHalf = 0;
        size_t stepsAtHalf = 0;
        for (int from = 0; from < 10000; from += 50) {
            for (Bytes& m : batch(from))
                r.instrument.play({m});
            QVERIFY(r.played(30s));
            if (from == 5000 - 50) {
                QTest::qWait(50);
                afterHalf = heapInUse();
                stepsAtHalf = r.p().history.size();
            }
        }
        QTRY_COMPARE_WITH_TIMEOUT(r.p().tone.ToneData(), expected, 5000);
        QTest::qWait(50);
        const long afterAll = heapInUse();
        qInfo("flood: heap in use after 5,000 messages %ld bytes, after 10,000 %ld; the GUI "
              "thread went %lld ms at most without its 5 ms timer",
              afterHalf, afterAll, watch.longest);
        // Every genuine message that changes the tone is one step, in the
        // order it came.
        std::vector<std::pair<int, ToneRecord>> expectedSteps; // param (-1: tone), tone after
        ToneRecord walk = r.p().history.step(steps - 1).tone;
        for (const Bytes& g : genuine) {
            if (g.size() == 67) {
                walk = recordOf(g);
                expectedSteps.push_back({-1, walk});
            } else if (walk[g[7]] != g[8]) {
                walk[g[7]] = g[8];
                expectedSteps.push_back({g[7], walk});
            }
        }
        QCOMPARE(r.p().history.size(), steps + expectedSteps.size());
        for (size_t i = 0; i < expectedSteps.size(); ++i) {
            const ToneStep& s = r.p().history.step(steps + i);
            QCOMPARE(int(s.param), expectedSteps[i].first);
            QVERIFY2(s.tone == expectedSteps[i].second, qPrintable(QString::number(i)));
        }
        QCOMPARE(walk, expected);
        // The heap grows by the history's new steps (a few hundred bytes
        // each) and the instrument's list of when it played, nothing more.
        const long stepsGrowth = long(r.p().history.size() - stepsAtHalf) * 512;
        if (!Sanitized)
            QVERIFY2(afterAll - afterHalf < 256 * 1024 + stepsGrowth,
                     qPrintable(QString("grew by %1 bytes, %2 of them for history steps")
                                    .arg(afterAll - afterHalf)
                                    .arg(stepsGrowth)));
        QVERIFY2(watch.longest < (Sanitized ? 400 : 100),
                 qPrintable(QString::number(watch.longest)));
        QVERIFY(r.instrument.received().empty());
    }

    // The instrument's port goes away while following: one box, follow off,
    // the input port closed; once it is back, closing MIDI Setup follows it
    // again.
    void deviceGoingAwayTurnsFollowOffAndSetupResumes() {
        Rig r;
        QVERIFY2(r.setUp(), server.logTail().c_str());
        QTRY_VERIFY_WITH_TIMEOUT(portsOf(r.midi.clientName()).contains(r.inputPort()), 5000);
        r.instrument.play({parameter(Cutoff, 50)});
        QTRY_COMPARE_WITH_TIMEOUT(int(r.p().tone.ToneData()[Cutoff]), 50, 5000);
        const ToneRecord before = r.p().tone.ToneData();
        r.f->prompter.expect("MIDI_In: " + midiErrorText(midierr::BadDeviceId), Answer::Ok);
        r.instrument.close();
        QTRY_VERIFY_WITH_TIMEOUT(!r.p().midiSetup.Following, 5000);
        r.f->prompter.verifyDone();
        QCOMPARE(r.f->prompter.boxes.size(), size_t(1));
        QCOMPARE(r.p().tone.ToneData(), before);
        QVERIFY(!r.f->action("Menu_MIDI_Follow")->isChecked());
        QTRY_VERIFY_WITH_TIMEOUT(!portsOf(r.midi.clientName()).contains(r.inputPort()), 5000);

        QVERIFY(r.instrument.open());
        r.f->app->Menu_MIDI_Setup();
        QVERIFY(r.f->app->midiSetupDialog());
        QTest::keyClick(r.f->app->midiSetupDialog(), Qt::Key_Escape);
        QTRY_VERIFY(!r.f->app->midiSetupDialog());
        QVERIFY(r.p().midiSetup.Following);
        r.instrument.play({parameter(Cutoff, 60)});
        QTRY_COMPARE_WITH_TIMEOUT(int(r.p().tone.ToneData()[Cutoff]), 60, 5000);
    }

    // The server goes away while following: one box, follow off, the tone
    // as it was, and the GUI thread never held for a second.
    void serverDyingWhileFollowingTurnsFollowOff_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("killed") << int(SIGKILL);
        QTest::newRow("stopped") << int(SIGTERM);
    }
    void serverDyingWhileFollowingTurnsFollowOff() {
        QFETCH(int, signal);
        Rig r;
        QVERIFY2(r.setUp(), server.logTail().c_str());
        r.instrument.play({parameter(Cutoff, 50)});
        QTRY_COMPARE_WITH_TIMEOUT(int(r.p().tone.ToneData()[Cutoff]), 50, 5000);
        const ToneRecord before = r.p().tone.ToneData();
        r.f->prompter.expect("MIDI_In: " + midiErrorText(midierr::NoDriver), Answer::Ok);
        GuiWatch watch;
        ::kill(server.pid(), signal);
        QTRY_VERIFY_WITH_TIMEOUT(!r.p().midiSetup.Following, 5000);
        r.f->prompter.verifyDone();
        QCOMPARE(r.f->prompter.boxes.size(), size_t(1));
        QVERIFY2(watch.longest < 1000, qPrintable(QString::number(watch.longest)));
        QCOMPARE(r.p().midiSetup.InHandle, intptr_t(-1));
        QCOMPARE(r.p().tone.ToneData(), before);
        QVERIFY(r.p().settings.FollowInstrument);
        QVERIFY(!r.f->action("Menu_MIDI_Follow")->isChecked());
        r.instrument.close();
        server.kill(signal);
    }
};

QTEST_MAIN(FollowJackTest)
#include "test_follow_jack.moc"
