// The history and compare on a real JACK server that the test starts
// itself: a step clicked in the history window and each turn of compare
// reach a receiving client as the exact whole tone, and nothing reaches it
// with Autosend off.
#include <QAction>
#include <QTest>
#include <QTreeWidget>

#include "core/params.h"
#include "history/history_window.h"
#include "midi/jack_services.h"
#include "panel/editor.h"
#include "panel/widgets.h"
#include "tests/app/app_fixture.h"
#include "tests/midi/jack_server.h"
#include "tests/midi/jack_test_case.h"

using namespace kw;
using namespace kw::test;
using namespace std::chrono_literals;

namespace {

// The tone message and the patch message of a whole tone on channel 9.
std::vector<std::string> wholeTone(const ToneRecord& tone, const PatchRecord& patch) {
    const Bytes image = toneImageFile(tone, patch, 9);
    return {hexDump(Bytes(image.begin(), image.begin() + 67)),
            hexDump(Bytes(image.begin() + 67, image.end()))};
}

std::vector<std::string> texts(const std::vector<Bytes>& messages) {
    std::vector<std::string> out;
    for (const Bytes& m : messages)
        out.push_back(hexDump(m));
    return out;
}

} // namespace

class HistoryJackTest : public JackTestCase {
    Q_OBJECT
private slots:
    void restoredStepAndCompareReachTheInstrument() {
        JackReceiver receiver;
        JackSender sender;
        QVERIFY(receiver.open());
        QVERIFY(sender.open());
        JackMidiServices midi(uniqueClientName("Knobwerk"));
        Fixture f(96.0, Devices::NotConfigured, &midi);
        writeAll(f.iniPath(), textBytes("[MIDI]\nOUTPUT=" + receiver.portName() +
                                        "\nINPUT=" + sender.portName() + "\nChannel=9\n"));
        QVERIFY(f.app->startUp());
        QVERIFY(!f.app->midiSetupDialog());
        f.app->window().show();
        int64_t now = 0;
        f.p().history.clock = [&now] {
            return now += 2000;
        };
        auto* cutoff = f.app->editor().findChild<PanelWidget*>("VCF_CutoffF");
        cutoff->setFocus();
        QTest::keyClick(cutoff, Qt::Key_PageUp);
        QTest::keyClick(cutoff, Qt::Key_PageUp);
        QVERIFY2(receiver.waitFor(2, 5s), server.logTail().c_str());
        receiver.clear();

        // Step 1 clicked in the history window: the whole tone of that step.
        f.action("Menu_Edit_History")->trigger();
        HistoryWindow* w = f.app->historyWindow();
        QVERIFY(w);
        w->sync();
        QTreeWidget* list = w->list();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->topLevelItem(1)).center());
        const ToneStep& step = f.p().history.step(1);
        QVERIFY2(receiver.waitFor(2, 5s), server.logTail().c_str());
        QCOMPARE(texts(receiver.messages()), wholeTone(step.tone, step.patch));
        QVERIFY(f.p().tone.ToneData() == step.tone);
        QCOMPARE(f.p().history.current(), size_t(1));

        // Compare: the tone as opened (the start's), then the edited one.
        receiver.clear();
        const ToneRecord edited = f.p().tone.ToneData();
        const PatchRecord patch = f.p().tone.PatchData();
        f.action("Menu_Edit_Compare")->trigger();
        QVERIFY2(receiver.waitFor(2, 5s), server.logTail().c_str());
        const ToneStep& start = f.p().history.step(0);
        QCOMPARE(texts(receiver.messages()), wholeTone(start.tone, start.patch));
        f.action("Menu_Edit_Compare")->trigger();
        QVERIFY2(receiver.waitFor(4, 5s), server.logTail().c_str());
        std::vector<std::string> both = wholeTone(start.tone, start.patch);
        for (const std::string& m : wholeTone(edited, patch))
            both.push_back(m);
        QCOMPARE(texts(receiver.messages()), both);

        // Autosend off: a step brought back sends nothing.
        receiver.clear();
        f.p().settings.Autosend = 0;
        f.action("Menu_Edit_StepBack")->trigger();
        QCOMPARE(f.p().history.current(), size_t(0));
        QVERIFY(!receiver.waitFor(1, 300ms));
    }
};

QTEST_MAIN(HistoryJackTest)
#include "test_history_jack.moc"
