// The oscillator window sweeping VCF Cutoff through the program's MIDI output
// on RtMidi, to a receiving client on a real JACK server that the test starts
// itself: every value arrives, in order, one tick interval apart.
#include <QComboBox>
#include <QScrollBar>
#include <QTest>
#include <algorithm>
#include <cstdio>

#include "core/sysex.h"
#include "midi/midi_output.h"
#include "midi/rtmidi_services.h"
#include "oscillator/oscillator_window.h"
#include "tests/midi/jack_server.h"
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

class OscJackTest : public QObject {
    Q_OBJECT
    JackServer server;

private slots:
    void init() {
        std::string error;
        QVERIFY2(server.start(&error), error.c_str());
    }
    void cleanup() { server.stop(); }

    void rampOnCutoffArrivesInOrderOneIntervalApart() {
        JackReceiver receiver;
        QVERIFY(receiver.open());
        RtMidiServices midi(MidiSystem::Jack, uniqueClientName("Knobwerk"));
        TestProgram t;
        t.p.services.midi = &midi;
        connectMidiOutput(t.p);
        Build_SysEx_Heads(t.p);
        const int device = indexOf(midi, receiver.portName());
        QVERIFY2(device >= 0, receiver.portName().c_str());
        t.p.midiOut.OutDevice = int16_t(device);

        Oscillator osc(t.p);
        osc.show();
        QTest::mouseClick(osc.findChild<QWidget*>("Osc_Wave_1"), Qt::LeftButton);
        auto* list = osc.findChild<QComboBox*>("Combo1");
        const int cutoff = list->findText("VCF Cutoff");
        QCOMPARE(cutoff, 17);
        list->setCurrentIndex(cutoff);
        emit list->activated(cutoff);
        osc.findChild<QScrollBar*>("Osc_Time")->setValue(999 - IntervalMs);
        QCOMPARE(osc.Timer_Osc().interval(), IntervalMs);

        QTest::mouseClick(osc.findChild<QWidget*>("Osc_Start"), Qt::LeftButton, {}, {5, 5});
        QTRY_VERIFY2_WITH_TIMEOUT(receiver.messages().size() >= size_t(Ticks),
                                  server.logTail().c_str(), 30000);
        QTest::mouseClick(osc.findChild<QWidget*>("Osc_Stop"), Qt::LeftButton, {}, {5, 5});

        const std::vector<Bytes> got = receiver.messages();
        const auto at = receiver.arrivals();
        for (int i = 0; i < Ticks; ++i) {
            const int value = 32 + 4 * (i % 18);
            const Bytes expected =
                bytesFromHex("F0 41 36 00 21 20 01 22 " + hexToken(value) + " F7");
            QCOMPARE(hexDump(got[i]), hexDump(expected));
        }
        std::vector<double> error;
        for (int i = 1; i < Ticks; ++i) {
            const double ms = std::chrono::duration<double, std::milli>(at[i] - at[i - 1]).count();
            error.push_back(std::abs(ms - IntervalMs));
        }
        const double total =
            std::chrono::duration<double, std::milli>(at[Ticks - 1] - at[0]).count();
        const double median = percentile(error, 0.5);
        const double p99 = percentile(error, 0.99);
        std::printf("oscillator on JACK: %d ticks at %d ms; tick interval error at the receiving "
                    "client: median %.3f ms, p99 %.3f ms, max %.3f ms; %d intervals took %.1f ms "
                    "(expected %d)\n",
                    Ticks, IntervalMs, median, p99, *std::max_element(error.begin(), error.end()),
                    Ticks - 1, total, (Ticks - 1) * IntervalMs);
        // A coarse or drifting timer shows here; a single late tick does not
        // fail the test on a busy machine.
        QVERIFY2(median < 5.0, qPrintable(QString::number(median)));
        QVERIFY2(std::abs(total - (Ticks - 1) * IntervalMs) < 0.02 * (Ticks - 1) * IntervalMs,
                 qPrintable(QString::number(total)));
    }
};

QTEST_MAIN(OscJackTest)
#include "test_osc_jack.moc"
