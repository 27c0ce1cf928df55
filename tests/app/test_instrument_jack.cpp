// Working with the instrument on a real JACK server that the test starts
// itself, with a client standing in for the instrument: the 32 tones of a
// bank, stepped through on the instrument, arrive as 32 captured tones and
// one library entry per sound; a server that dies during a capture turns it
// off with one message and nothing else; and the write guide's sends reach
// a receiving client byte for byte.
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <csignal>

#include "core/tone.h"
#include "library/capture_store.h"
#include "midi/jack_services.h"
#include "tests/app/app_fixture.h"
#include "tests/midi/jack_graph.h"
#include "tests/midi/jack_server.h"
#include "tests/midi/jack_test_case.h"

using namespace kw;
using namespace kw::test;
using namespace std::chrono_literals;

namespace {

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
    QString inputPort() { return QString::fromStdString(midi.clientName() + ":MIDI In"); }
    bool hasInputPort() { return portsOf(midi.clientName()).contains(inputPort()); }

    JackSender instrument{uniqueClientName("kw-jx8p")};
    JackReceiver listener{uniqueClientName("kw-listener")};
    JackMidiServices midi;
    std::unique_ptr<Fixture> f;
};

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

} // namespace

class InstrumentJackTest : public JackTestCase {
    Q_OBJECT
private slots:
    // The user steps through the instrument's 32 memories: each sends its
    // tone whole, here at the wire's pace with clock bytes and a parameter
    // message among them. Every tone is captured in order; where the bank
    // repeats a sound the library has one entry for it. Nothing goes back.
    void captureOfABankGivesOneEntryPerSound_data() {
        QTest::addColumn<QList<int>>("repeats"); // slots (from 0) that repeat slot 0's sound
        QTest::newRow("32 sounds") << QList<int>{};
        QTest::newRow("three repeats") << QList<int>{9, 17, 31};
    }
    void captureOfABankGivesOneEntryPerSound() {
        QFETCH(QList<int>, repeats);
        Rig r;
        QVERIFY2(r.setUp(), server.logTail().c_str());
        const ToneRecord before = r.p().tone.ToneData();
        r.f->action("Menu_Library_Capture")->trigger();
        CaptureWindow* w = r.f->app->captureWindow();
        QVERIFY(w);
        QVERIFY(!r.hasInputPort());
        w->control<QLineEdit>(CaptureAction::Name)->setText("Bank A");
        QTest::mouseClick(w->control<QPushButton>(CaptureAction::Start), Qt::LeftButton);
        QVERIFY(w->session().running());
        QVERIFY(r.hasInputPort());
        QCOMPARE(connectionsOf(r.inputPort().toStdString()),
                 QStringList{QString::fromStdString(r.instrument.portName())});
        std::vector<ToneRecord> bank;
        for (int i = 0; i < 32; ++i)
            bank.push_back(bankTone(repeats.contains(i) ? 0 : i));
        for (int i = 0; i < 32; ++i) {
            r.instrument.send(bytesFromHex("F8"));
            r.instrument.sendInOwnPeriod(toneMessage(bank[size_t(i)]));
            if (i % 8 == 0)
                r.instrument.send(bytesFromHex("F0 41 36 00 21 20 01 10 40 F7"));
        }
        QVERIFY(r.instrument.waitSent(10s));
        QTRY_COMPARE_WITH_TIMEOUT(w->rows().size(), size_t(32), 10000);
        for (int i = 0; i < 32; ++i) {
            QCOMPARE(w->rows()[size_t(i)].slot, i + 1);
            QCOMPARE(w->rows()[size_t(i)].name, toneNameFromRecord(bank[size_t(i)]));
            QCOMPARE(w->rows()[size_t(i)].stored, repeats.contains(i)
                                                      ? LibraryStore::Stored::Existing
                                                      : LibraryStore::Stored::New);
        }
        LibraryStore* store = r.f->app->library();
        const size_t sounds = size_t(32 - repeats.size());
        QCOMPARE(store->entryCount(), sounds);
        const std::vector<int64_t> ids = captureEntries(*store, "Bank A");
        QCOMPARE(ids.size(), sounds);
        size_t at = 0;
        for (int i = 0; i < 32; ++i)
            if (!repeats.contains(i))
                QCOMPARE(store->entry(ids[at++])->tone, bank[size_t(i)]);
        QCOMPARE(w->list()->topLevelItemCount(), 32);
        QCOMPARE(r.p().tone.ToneData(), before);
        QTest::mouseClick(w->control<QPushButton>(CaptureAction::Stop), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!r.hasInputPort(), 5000);
        QTest::qWait(50);
        QVERIFY(r.listener.messages().empty());
    }

    // The server goes away during a capture: the capture is off with one
    // message in its window, no box, the tones kept so far kept, the
    // editor's tone as it was, and the GUI thread never held for a second.
    void serverDyingWhileCapturingTurnsTheCaptureOff() {
        Rig r;
        QVERIFY2(r.setUp(), server.logTail().c_str());
        const ToneRecord before = r.p().tone.ToneData();
        r.f->action("Menu_Library_Capture")->trigger();
        CaptureWindow* w = r.f->app->captureWindow();
        w->startCapture();
        r.instrument.sendInOwnPeriod(toneMessage(bankTone(3)));
        QTRY_COMPARE_WITH_TIMEOUT(w->rows().size(), size_t(1), 5000);
        GuiWatch watch;
        ::kill(server.pid(), SIGKILL);
        QTRY_VERIFY_WITH_TIMEOUT(!w->session().running(), 5000);
        QVERIFY2(watch.longest < 1000, qPrintable(QString::number(watch.longest)));
        QVERIFY(w->status().startsWith("The MIDI input stopped working ("));
        QVERIFY(w->status().endsWith("the capture is off. Choose the device again in MIDI > "
                                     "Setup, then Start."));
        QTest::qWait(200);
        QVERIFY(r.f->prompter.boxes.empty());
        QCOMPARE(w->rows().size(), size_t(1));
        QCOMPARE(r.f->app->library()->entryCount(), size_t(1));
        QCOMPARE(r.p().tone.ToneData(), before);
        QVERIFY(w->control(CaptureAction::Start)->isEnabled());
        r.instrument.close();
        r.listener.close();
        server.kill(SIGKILL);
    }

    // The guide through a bank of four on the real output: Start, Next,
    // Back, Skip and Next send the tone shown each time, the tone message
    // and the patch message exactly as a whole tone goes out.
    void guideSendsEachToneToTheInstrument() {
        Rig r;
        QVERIFY2(r.setUp(), server.logTail().c_str());
        QVERIFY(r.p().midiOut.MidiEnabled);
        Bytes bank;
        std::vector<Bytes> images;
        // A single tone file's patch values go with its tone; a bank's
        // later tones have none and go with the editor's.
        const PatchRecord own = samplePatch(2);
        for (int i = 0; i < 4; ++i) {
            images.push_back(toneImageFile(bankTone(i + 3), i == 0 ? own : r.p().tone.PatchData()));
            bank = bank + (i == 0 ? images.back() : toneMessage(bankTone(i + 3)));
        }
        r.f->writeBankChoice = r.f->folder.file("four.syx", bank);
        r.f->action("Menu_Library_Write")->trigger();
        WriteGuideWindow* w = r.f->app->writeGuide();
        QVERIFY(w);
        w->chooseBankFile();
        QCOMPARE(w->walk().size(), size_t(4));
        QTest::mouseClick(w->control<QPushButton>(WriteAction::Start), Qt::LeftButton);
        QTest::keyClick(w->control(WriteAction::Next), Qt::Key_Return);
        QTest::mouseClick(w->control<QPushButton>(WriteAction::Back), Qt::LeftButton);
        QTest::mouseClick(w->control<QPushButton>(WriteAction::Skip), Qt::LeftButton);
        QTest::mouseClick(w->control<QPushButton>(WriteAction::Next), Qt::LeftButton);
        QCOMPARE(w->slotShown(), QString("A13"));
        const int order[] = {0, 1, 0, 1, 2};
        QVERIFY2(r.listener.waitFor(std::size(order) * 2, 5s), server.logTail().c_str());
        const std::vector<Bytes> got = r.listener.messages();
        QCOMPARE(got.size(), std::size(order) * 2);
        for (size_t i = 0; i < std::size(order); ++i)
            QCOMPARE(hexDump(got[2 * i] + got[2 * i + 1]), hexDump(images[size_t(order[i])]));
    }
};

QTEST_MAIN(InstrumentJackTest)
#include "test_instrument_jack.moc"
