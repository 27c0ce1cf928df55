// The oscillator window sweeping VCF Cutoff through the program's MIDI output
// on JACK, to a receiving client on a real JACK server that the test starts
// itself: every value arrives, in order, one tick interval apart.
#include <QComboBox>
#include <QEventLoop>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <memory>

#include "core/sysex.h"
#include "midi/jack_services.h"
#include "midi/midi_output.h"
#include "oscillator/oscillator_window.h"
#include "tests/midi/jack_server.h"
#include "tests/midi/jack_test_case.h"
#include "tests/support/test_program.h"

using namespace kw;
using namespace kw::test;
using namespace std::chrono_literals;

namespace {

constexpr int IntervalMs = 50;
constexpr int Ticks = 200;

int indexOf(MidiServices& midi, const std::string& name) {
    for (int i = 0; i < midi.outputCount(); ++i)
        if (midi.outputName(i) == name)
            return i;
    return -1;
}

double percentile(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, size_t(q * double(v.size() - 1) + 0.5));
    return v[i];
}

} // namespace

// The program's output on `midi`, to the receiving client, and the
// oscillator shown with the ramp on VCF Cutoff at IntervalMs, not started.
bool sweepCutoffTo(JackReceiver& receiver, JackMidiServices& midi, TestProgram& t,
                   std::unique_ptr<Oscillator>& osc) {
    t.p.services.midi = &midi;
    connectMidiOutput(t.p);
    Build_SysEx_Heads(t.p);
    const int device = indexOf(midi, receiver.portName());
    if (device < 0)
        return false;
    t.p.midiOut.OutDevice = int16_t(device);
    osc = std::make_unique<Oscillator>(t.p);
    osc->show();
    QTest::mouseClick(osc->findChild<QWidget*>("Osc_Wave_1"), Qt::LeftButton);
    auto* list = osc->findChild<QComboBox*>("Combo1");
    const int cutoff = list->findText("VCF Cutoff");
    if (cutoff != 17)
        return false;
    list->setCurrentIndex(cutoff);
    emit list->activated(cutoff);
    osc->findChild<QScrollBar*>("Osc_Time")->setValue(999 - IntervalMs);
    return osc->Timer_Osc().interval() == IntervalMs;
}

class OscJackTest : public JackTestCase {
    Q_OBJECT
private slots:
    void rampOnCutoffArrivesInOrderOneIntervalApart() {
        JackReceiver receiver;
        QVERIFY(receiver.open());
        JackMidiServices midi(uniqueClientName("Knobwerk"));
        TestProgram t;
        // When each message is handed to the output, to tell the timer's
        // share of the error from the transport's.
        std::vector<JackReceiver::Clock::time_point> handed;
        std::unique_ptr<Oscillator> made;
        QVERIFY(sweepCutoffTo(receiver, midi, t, made));
        Oscillator& osc = *made;
        t.p.hooks.sendLong = [&, send = t.p.hooks.sendLong](ByteView b) {
            handed.push_back(JackReceiver::Clock::now());
            send(b);
        };
        QTest::mouseClick(osc.findChild<QWidget*>("Osc_Start"), Qt::LeftButton, {}, {5, 5});
        // The program's own event loop runs the ticks (QTest::qWait would
        // sleep 10 ms between its rounds and shift them).
        QEventLoop loop;
        QTimer poll;
        connect(&poll, &QTimer::timeout, &loop, [&] {
            if (receiver.messages().size() >= size_t(Ticks))
                loop.quit();
        });
        poll.start(20);
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        loop.exec();
        QVERIFY2(receiver.messages().size() >= size_t(Ticks), server.logTail().c_str());
        QTest::mouseClick(osc.findChild<QWidget*>("Osc_Stop"), Qt::LeftButton, {}, {5, 5});

        const std::vector<Bytes> got = receiver.messages();
        const auto at = receiver.arrivals();
        for (int i = 0; i < Ticks; ++i) {
            const int value = 32 + 4 * (i % 18);
            const Bytes expected =
                bytesFromHex("F0 41 36 00 21 20 01 22 " + hexToken(value) + " F7");
            QCOMPARE(hexDump(got[i]), hexDump(expected));
        }
        auto errors = [](const auto& times) {
            std::vector<double> error;
            for (int i = 1; i < Ticks; ++i) {
                const double ms =
                    std::chrono::duration<double, std::milli>(times[i] - times[i - 1]).count();
                error.push_back(std::abs(ms - IntervalMs));
            }
            return error;
        };
        const std::vector<double> error = errors(at);
        const std::vector<double> sendError = errors(handed);
        std::vector<double> latency;
        for (int i = 0; i < Ticks; ++i)
            latency.push_back(std::chrono::duration<double, std::milli>(at[i] - handed[i]).count());
        const double total =
            std::chrono::duration<double, std::milli>(at[Ticks - 1] - at[0]).count();
        const double median = percentile(error, 0.5);
        const double p99 = percentile(error, 0.99);
        std::printf("oscillator on JACK: %d ticks at %d ms; tick interval error at the receiving "
                    "client: median %.3f ms, p99 %.3f ms, max %.3f ms; %d intervals took %.1f ms "
                    "(expected %d)\n",
                    Ticks, IntervalMs, median, p99, *std::max_element(error.begin(), error.end()),
                    Ticks - 1, total, (Ticks - 1) * IntervalMs);
        std::printf("  at the send: median %.3f ms, p99 %.3f ms; send to arrival: median %.3f ms, "
                    "p99 %.3f ms; the first interval (the port opens in the first tick) %.3f ms\n",
                    percentile(sendError, 0.5), percentile(sendError, 0.99),
                    percentile(latency, 0.5), percentile(latency, 0.99),
                    std::chrono::duration<double, std::milli>(at[1] - at[0]).count());
        // A coarse or drifting timer shows here; a single late tick does not
        // fail the test on a busy machine.
        QVERIFY2(median < 5.0, qPrintable(QString::number(median)));
        QVERIFY2(std::abs(total - (Ticks - 1) * IntervalMs) < 0.02 * (Ticks - 1) * IntervalMs,
                 qPrintable(QString::number(total)));
    }

    void stopLeavesTheInstrumentAtThePanelsValue() {
        JackReceiver receiver;
        QVERIFY(receiver.open());
        JackMidiServices midi(uniqueClientName("Knobwerk"));
        TestProgram t;
        ToneRecord tone = t.p.tone.ToneData();
        tone[34] = 0x53; // VCF Cutoff as the panel shows it
        t.p.tone.replace(tone, t.p.tone.PatchData());
        std::unique_ptr<Oscillator> made;
        QVERIFY(sweepCutoffTo(receiver, midi, t, made));
        Oscillator& osc = *made;
        QTest::mouseClick(osc.findChild<QWidget*>("Osc_Start"), Qt::LeftButton, {}, {5, 5});
        QTRY_VERIFY_WITH_TIMEOUT(receiver.messages().size() >= 5, 10000);
        QTest::mouseClick(osc.findChild<QWidget*>("Osc_Stop"), Qt::LeftButton, {}, {5, 5});
        // The last message the instrument gets is the panel's value.
        QTRY_COMPARE_WITH_TIMEOUT(hexDump(receiver.messages().back()),
                                  std::string("F0 41 36 00 21 20 01 22 53 F7"), 5000);
        QTest::qWait(3 * IntervalMs);
        QCOMPARE(hexDump(receiver.messages().back()), std::string("F0 41 36 00 21 20 01 22 53 F7"));
        // The sweep's own values came before it.
        QCOMPARE(hexDump(receiver.messages().front()),
                 std::string("F0 41 36 00 21 20 01 22 20 F7"));
    }
};

QTEST_MAIN(OscJackTest)
#include "test_osc_jack.moc"
