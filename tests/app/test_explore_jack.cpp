// The morph slider swept fast, back and forth, on the real main window with
// the program's output on a JACK server that the test starts itself: a
// receiving client measures the bytes per second (never above the MIDI
// wire's 3,125 in any second), the messages carry only parameters that
// changed, and the instrument ends exactly at tone B.
#include <QEventLoop>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>

#include "app/application.h"
#include "core/explore.h"
#include "core/params.h"
#include "core/tone_file.h"
#include "explore/explore_window.h"
#include "explore/parameter_stream.h"
#include "midi/jack_services.h"
#include "tests/app/app_fixture.h"
#include "tests/midi/jack_server.h"
#include "tests/midi/jack_test_case.h"

using namespace kw;
using namespace kw::test;
using namespace std::chrono_literals;

namespace {

using Clock = JackReceiver::Clock;

double ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

double percentile(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(q * double(v.size() - 1) + 0.5))];
}

// Tone B far from the initial tone A: every level near its top, every
// switch in its highest position, both tunes up, another name.
ToneRecord farTone(const ToneRecord& a) {
    ToneRecord b = a;
    for (int n : soundParams()) {
        const Kind kind = toneParams()[size_t(n)].kind;
        b[size_t(n)] = switchPositions(kind) > 0 ? uint8_t(kind == Kind::Switch2 ? 64 : 96)
                                                 : uint8_t(120 - n % 7);
    }
    writeToneName(b, "FAR AWAY");
    return b;
}

} // namespace

class ExploreJackTest : public JackTestCase {
    Q_OBJECT
private slots:
    void fastMorphSweepStaysWithinTheWireAndEndsAtB() {
        JackReceiver receiver;
        JackSender sender; // the instrument's output, for the program's input
        QVERIFY(receiver.open());
        QVERIFY(sender.open());
        JackMidiServices midi(uniqueClientName("Knobwerk"));
        Fixture f(96.0, Devices::NotConfigured, &midi);
        writeAll(f.iniPath(), textBytes("[MIDI]\nOUTPUT=" + receiver.portName() +
                                        "\nINPUT=" + sender.portName() + "\n"));
        QVERIFY(f.app->startUp());
        const ToneRecord a = f.p().tone.ToneData();
        const ToneRecord b = farTone(a);
        const std::string bFile =
            f.folder.file("FAR.SYX", toneImageFile(b, f.p().tone.PatchData()));

        f.action("Menu_Edit_Morph")->trigger();
        ExploreWindow* w = f.app->exploreWindow();
        QVERIFY(w);
        QTest::mouseClick(w->button("Explore_Button_OpenB"), Qt::LeftButton);
        QVERIFY(w->fileChooser());
        auto* name = w->fileChooser()->findChild<QLineEdit*>("fileNameEdit");
        QVERIFY(name);
        name->setText(QString::fromStdString(bFile));
        QTest::keyClick(name, Qt::Key_Return);
        QVERIFY(w->toneB() == b);
        // Whatever start-up sent is through before the sweep.
        QTest::qWait(300);
        receiver.clear();

        std::vector<Clock::time_point> handed;
        f.p().hooks.sendLong = [&, send = f.p().hooks.sendLong](ByteView bytes) {
            handed.push_back(Clock::now());
            send(bytes);
        };

        // Four sweeps, A to B and back, one slider step every 2 ms: far
        // faster than the wire carries what changes.
        QSlider* slider = w->morph();
        slider->setFocus();
        int steps = 0;
        const int total = 4 * 100;
        Clock::time_point firstMove{}, lastMove{};
        QEventLoop loop;
        QTimer sweep;
        sweep.setTimerType(Qt::PreciseTimer);
        connect(&sweep, &QTimer::timeout, &loop, [&] {
            if (steps == 0)
                firstMove = Clock::now();
            const bool towardsB = (steps / 100) % 2 == 0;
            QTest::keyClick(slider, towardsB ? Qt::Key_Right : Qt::Key_Left);
            if (++steps == total) {
                // The last position: B.
                QTest::keyClick(slider, Qt::Key_End);
                lastMove = Clock::now();
                sweep.stop();
                loop.quit();
            }
        });
        sweep.start(2);
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        loop.exec();
        QCOMPARE(slider->value(), 100);
        QVERIFY(f.p().tone.ToneData() == b);
        // Until everything owed went out and arrived.
        QVERIFY(QTest::qWaitFor([&] { return f.app->morphStream().owed() == 0; }, 20000));
        QVERIFY(QTest::qWaitFor([&] { return receiver.messages().size() >= handed.size(); }, 5000));
        QTest::qWait(100);
        const std::vector<Bytes> got = receiver.messages();
        const std::vector<Clock::time_point> at = receiver.arrivals();
        QCOMPARE(got.size(), handed.size());
        QVERIFY(got.size() > 100);

        // The instrument's tone after every pair arrived: B exactly.
        ToneRecord heard = a;
        size_t bytes = 0;
        for (const Bytes& m : got) {
            QVERIFY(m.size() >= 10 && m[0] == 0xF0 && m[2] == 0x36 && m.back() == 0xF7);
            for (size_t i = 7; i + 1 < m.size(); i += 2)
                heard[m[i]] = m[i + 1];
            bytes += m.size();
        }
        QVERIFY(sameSound(heard, b));

        // Bytes in every second that starts at an arrival.
        size_t worst = 0;
        for (size_t i = 0; i < at.size(); ++i) {
            size_t inSecond = 0;
            for (size_t j = i; j < at.size() && at[j] - at[i] < 1s; ++j)
                inSecond += got[j].size();
            worst = std::max(worst, inSecond);
        }
        const double span = ms(at.back() - at.front()) / 1000.0;
        std::vector<double> transport;
        for (size_t i = 0; i < at.size(); ++i)
            transport.push_back(ms(at[i] - handed[i]));
        std::printf("morph on JACK: %d slider steps in %.0f ms; %zu messages, %zu bytes in %.3f s "
                    "at the receiving client: %.0f bytes/s on average, at most %zu bytes in any "
                    "second\n",
                    total + 1, ms(lastMove - firstMove), got.size(), bytes, span,
                    double(bytes) / span, worst);
        std::printf("  first slider move to first byte %.2f ms; last move to last byte (B) %.1f "
                    "ms; hand-over to arrival median %.3f ms, p99 %.3f ms\n",
                    ms(at.front() - firstMove), ms(at.back() - lastMove),
                    percentile(transport, 0.5), percentile(transport, 0.99));
        QVERIFY2(worst <= 3125, qPrintable(QString::number(worst)));
        // The stream kept going while the sweep owed more than it carried
        // (a third of the wire even on a busy machine).
        QVERIFY2(double(bytes) / span > 1000, qPrintable(QString::number(double(bytes) / span)));
    }
};

QTEST_MAIN(ExploreJackTest)
#include "test_explore_jack.moc"
