// MIDI > Follow Instrument on the real main window and editor with fake
// devices: which messages move the panel and which change nothing, the
// history steps they make, the editor's own messages coming back, Tone >
// Receive and modal dialogs beside it, the port lost and found again, and the
// setting.
#include <QAction>
#include <QTest>

#include "app/application.h"
#include "app/main_window.h"
#include "core/ini_file.h"
#include "core/program.h"
#include "core/sysex.h"
#include "midi/midi_input_hub.h"
#include "midi/midi_services.h"
#include "midi/tone_follow.h"
#include "midi/tone_receive.h"
#include "panel/editor.h"
#include "panel/widgets.h"
#include "tests/app/app_fixture.h"

using namespace kw;
using namespace kw::test;

namespace {

constexpr int Cutoff = 34;    // VCF cutoff frequency, a slider
constexpr int Resonance = 35; // VCF resonance

Bytes parameter(int dev, int channel, int number, int value) {
    return {0xF0,           0x41, 0x36, uint8_t(channel - 1),
            uint8_t(dev),   0x20, 0x01, uint8_t(number),
            uint8_t(value), 0xF7};
}

// A tone message with the name "follow me " and value bytes from `fill` up.
Bytes toneMessage(int dev, int channel, uint8_t fill) {
    Bytes m{0xF0, 0x41, 0x35, uint8_t(channel - 1), uint8_t(dev), 0x20, 0x01};
    for (char c : std::string("follow me "))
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

QByteArray qbytes(const Bytes& b) {
    return QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size()));
}

struct Rig : Fixture {
    explicit Rig(const std::string& extra = "") {
        if (!extra.empty())
            writeAll(iniPath(),
                     textBytes("[MIDI]\nOUTPUT=Fake MIDI Out\nINPUT=Fake MIDI In\n" + extra));
        QVERIFY(app->startUp());
        app->window().show();
        app->follow().clock = [this] {
            return now;
        };
    }
    void follow() { action("Menu_MIDI_Follow")->trigger(); }
    bool checked() { return action("Menu_MIDI_Follow")->isChecked(); }
    intptr_t port() { return p().midiSetup.InHandle; }
    void in(const Bytes& m) { midi.deliverInput(port(), m); }
    PanelWidget* control(const char* name) {
        return app->editor().findChild<PanelWidget*>(QString::fromLatin1(name));
    }
    int64_t now = 100000;
};

} // namespace

class FollowTest : public QObject {
    Q_OBJECT
private slots:
    // The configured model's parameter message on the configured channel
    // moves the control; a whole tone in the same form replaces the tone;
    // everything else changes nothing. Nothing is ever sent.
    void onlyTheConfiguredFormIsTaken_data() {
        QTest::addColumn<QString>("synthesizer");
        QTest::addColumn<int>("channel");
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QString>("taken"); // "", "parameter", "tone"
        auto row = [](const char* name, const char* model, int channel, const Bytes& m,
                      const char* taken) {
            QTest::newRow(name) << model << channel << qbytes(m) << taken;
        };
        row("JX-8P parameter", "JX-8P", 1, parameter(0x21, 1, Cutoff, 90), "parameter");
        row("on channel 5", "JX-8P", 5, parameter(0x21, 5, Cutoff, 90), "parameter");
        row("MKS-70 parameter", "MKS-70", 1, parameter(0x24, 1, Cutoff, 90), "parameter");
        row("name byte", "JX-8P", 1, parameter(0x21, 1, 0, 'Z'), "parameter");
        row("last parameter", "JX-8P", 1, parameter(0x21, 1, 58, 99), "parameter");
        row("JX-8P tone", "JX-8P", 1, toneMessage(0x21, 1, 3), "tone");
        row("MKS-70 tone", "MKS-70", 2, toneMessage(0x24, 2, 3), "tone");
        row("another channel", "JX-8P", 1, parameter(0x21, 2, Cutoff, 90), "");
        row("another model's form", "JX-8P", 1, parameter(0x24, 1, Cutoff, 90), "");
        row("JX-8P form for the MKS-70", "MKS-70", 1, parameter(0x21, 1, Cutoff, 90), "");
        row("parameter 59", "JX-8P", 1, parameter(0x21, 1, 59, 90), "");
        row("parameter 127", "JX-8P", 1, parameter(0x21, 1, 127, 90), "");
        row("value 128", "JX-8P", 1, parameter(0x21, 1, Cutoff, 128), "");
        row("value 255", "JX-8P", 1, parameter(0x21, 1, Cutoff, 255), "");
        Bytes truncated = parameter(0x21, 1, Cutoff, 90);
        truncated.erase(truncated.end() - 2);
        row("truncated", "JX-8P", 1, truncated, "");
        Bytes unended = parameter(0x21, 1, Cutoff, 90);
        unended.back() = 0x00;
        row("no F7", "JX-8P", 1, unended, "");
        row("two pairs", "JX-8P", 1, bytesFromHex("F0 41 36 00 21 20 01 22 5A 23 10 F7"), "");
        row("patch parameter", "JX-8P", 1, bytesFromHex("F0 41 36 00 21 30 01 02 5A F7"), "");
        row("tone on another channel", "JX-8P", 1, toneMessage(0x21, 3, 3), "");
        Bytes shortTone = toneMessage(0x21, 1, 3);
        shortTone.erase(shortTone.begin() + 30);
        row("tone of 66 bytes", "JX-8P", 1, shortTone, "");
        Bytes highTone = toneMessage(0x21, 1, 3);
        highTone[40] = 0x90;
        row("tone with a byte above 127", "JX-8P", 1, highTone, "");
        row("note", "JX-8P", 1, bytesFromHex("90 3C 64"), "");
        row("controller", "JX-8P", 1, bytesFromHex("B0 07 64"), "");
    }
    void onlyTheConfiguredFormIsTaken() {
        QFETCH(QString, synthesizer);
        QFETCH(int, channel);
        QFETCH(QByteArray, message);
        QFETCH(QString, taken);
        Rig f("Synthesizer=" + synthesizer.toStdString() + "\nChannel=" + std::to_string(channel) +
              "\n");
        f.p().toneFile.ToneFileName = "/somewhere/Old.syx";
        f.follow();
        QVERIFY(f.checked());
        QVERIFY(f.port() > 0);
        const ToneRecord before = f.p().tone.ToneData();
        const PatchRecord patch = f.p().tone.PatchData();
        const size_t steps = f.p().history.size();
        const QPoint cutoffAt = f.control("VCF_CutoffF")->pos();
        f.midi.clear();
        const Bytes m(message.begin(), message.end());
        f.in(m);

        QVERIFY(f.sent().empty());
        QCOMPARE(f.midi.count("openOutput"), 0);
        QCOMPARE(f.p().tone.PatchData(), patch);
        QCOMPARE(f.p().toneFile.ToneFileName, std::string("/somewhere/Old.syx"));
        if (taken.isEmpty()) {
            QCOMPARE(f.p().tone.ToneData(), before);
            QCOMPARE(f.p().history.size(), steps);
            QVERIFY(f.p().tone.ToneSaved());
            QCOMPARE(f.control("VCF_CutoffF")->pos(), cutoffAt);
            return;
        }
        QCOMPARE(f.p().history.size(), steps + 1);
        if (taken == "parameter") {
            ToneRecord expected = before;
            expected[m[7]] = m[8];
            QCOMPARE(f.p().tone.ToneData(), expected);
            QVERIFY(!f.p().tone.ToneSaved());
        } else {
            QCOMPARE(f.p().tone.ToneData(), recordOf(m));
            QCOMPARE(f.app->editor().toneName()->text(), QString("FOLLOW ME"));
            QCOMPARE(f.p().history.step(f.p().history.current()).name, std::string("Received"));
            QVERIFY(f.p().tone.ToneSaved()); // as Tone > Receive leaves it
        }
        // Every control sits where the whole tone put on the panel puts it.
        std::vector<QPoint> shown;
        const auto widgets = f.app->editor().findChildren<PanelWidget*>();
        for (PanelWidget* w : widgets)
            shown.push_back(w->pos());
        f.app->editor().Refresh_Tone_Panel();
        for (qsizetype i = 0; i < widgets.size(); ++i)
            QVERIFY2(widgets[i]->pos() == shown[size_t(i)], qPrintable(widgets[i]->objectName()));
        if (m[7] == Cutoff && taken == "parameter")
            QVERIFY(f.control("VCF_CutoffF")->pos() != cutoffAt);
        if (m[7] == 0 && taken == "parameter")
            QCOMPARE(f.app->editor().toneName()->text(), QString("Z"));
    }

    // The instrument's edits are edits: one history step per control, moves
    // of one control in a row coalescing as the user's own do; a value the
    // tone already has changes nothing.
    void parameterMovesAreOneStepPerControl() {
        Rig f;
        f.follow();
        const size_t steps = f.p().history.size();
        for (int v = 10; v <= 60; v += 5)
            f.in(parameter(0x21, 1, Cutoff, v));
        QCOMPARE(f.p().history.size(), steps + 1);
        QCOMPARE(f.p().history.step(f.p().history.current()).name,
                 parameterStepName(Cutoff, 0, 60));
        f.in(parameter(0x21, 1, Resonance, 20));
        QCOMPARE(f.p().history.size(), steps + 2);
        f.in(parameter(0x21, 1, Resonance, 20));
        QCOMPARE(f.p().history.size(), steps + 2);
        QCOMPARE(int(f.p().tone.ToneData()[Cutoff]), 60);
        QCOMPARE(int(f.p().tone.ToneData()[Resonance]), 20);
        QVERIFY(f.sent().empty());
        // Step back brings the cutoff's value before the moves.
        f.action("Menu_Edit_StepBack")->trigger();
        f.action("Menu_Edit_StepBack")->trigger();
        QCOMPARE(int(f.p().tone.ToneData()[Cutoff]), 0);
    }

    // A message equal to one the editor sent within the last 200 ms is its
    // own coming back; another value, or the same one later, is the
    // instrument's.
    void theEditorsOwnMessagesComingBackAreIgnored_data() {
        QTest::addColumn<int>("sentValue");
        QTest::addColumn<int>("backValue");
        QTest::addColumn<int>("afterMs");
        QTest::addColumn<bool>("taken");
        QTest::newRow("same value at once") << 70 << 70 << 0 << false;
        QTest::newRow("same value after 200 ms") << 70 << 70 << 200 << false;
        QTest::newRow("same value after 201 ms") << 70 << 70 << 201 << true;
        QTest::newRow("another value at once") << 70 << 71 << 0 << true;
    }
    void theEditorsOwnMessagesComingBackAreIgnored() {
        QFETCH(int, sentValue);
        QFETCH(int, backValue);
        QFETCH(int, afterMs);
        QFETCH(bool, taken);
        Rig f;
        f.follow();
        // The user moves the cutoff to 70 and back to 0: 70 went out.
        PanelWidget* cutoff = f.control("VCF_CutoffF");
        f.p().tone.setParameter(Cutoff, uint8_t(sentValue));
        QVERIFY(sendPairMessage(f.p(), toneParamMessage(f.p(), Cutoff)));
        f.p().tone.setParameter(Cutoff, 0);
        f.app->editor().Refresh_Tone_Panel();
        const QPoint at = cutoff->pos();
        const size_t sent = f.sent().size();
        f.now += afterMs;
        f.in(parameter(0x21, 1, Cutoff, backValue));
        QCOMPARE(int(f.p().tone.ToneData()[Cutoff]), taken ? backValue : 0);
        QCOMPARE(cutoff->pos() != at, taken);
        QCOMPARE(f.sent().size(), sent);
    }

    // Tone > Send's whole tone coming back does not replace the tone with
    // itself as a new step.
    void theEditorsOwnToneComingBackIsIgnored() {
        Rig f;
        f.follow();
        f.p().tone.setParameter(Cutoff, 33);
        f.action("Menu_Tone_Send")->trigger();
        const std::vector<Bytes> out = f.midi.sentMessages();
        QVERIFY(!out.empty());
        const size_t steps = f.p().history.size();
        for (const Bytes& m : splitLongMessage(out.back()))
            f.in(m);
        QCOMPARE(f.p().history.size(), steps);
        QVERIFY(!f.p().tone.ToneSaved());
    }

    // While Tone > Receive waits, follow drops what comes: the tone is
    // Receive's alone (one step), and the port stays open for follow after.
    // With follow off Receive opens and closes the port itself.
    void receiveTakesTheToneAndFollowDropsWhileItWaits() {
        Rig f;
        f.follow();
        QCOMPARE(f.midi.count("openInput"), 1);
        f.action("Menu_Tone_Receive")->trigger();
        QVERIFY(f.p().midiSetup.ReceiveActive);
        QCOMPARE(f.midi.count("openInput"), 1); // one port for both
        const size_t steps = f.p().history.size();
        f.in(parameter(0x21, 1, Cutoff, 90));
        QCOMPARE(int(f.p().tone.ToneData()[Cutoff]), 0);
        const Bytes tone = toneMessage(0x21, 1, 5);
        f.in(tone);
        QVERIFY(!f.p().midiSetup.ReceiveActive);
        QCOMPARE(f.p().tone.ToneData(), recordOf(tone));
        QCOMPARE(f.p().history.size(), steps + 1);
        // Follow listens on; the port is still the first one.
        QVERIFY(f.checked());
        QCOMPARE(f.midi.count("closeInput"), 0);
        f.in(parameter(0x21, 1, Cutoff, 90));
        QCOMPARE(int(f.p().tone.ToneData()[Cutoff]), 90);
        f.follow();
        QVERIFY(!f.checked());
        QCOMPARE(f.midi.count("closeInput"), 1);
        QVERIFY(!f.midi.inputOpen());
        QVERIFY(f.sent().empty());
    }

    // A modal dialog open, or Compare sounding: dropped.
    void modalDialogAndCompareDropMessages_data() {
        QTest::addColumn<QString>("what");
        QTest::newRow("tone name dialog") << "Menu_Tone_Name";
        QTest::newRow("compare") << "Menu_Edit_Compare";
    }
    void modalDialogAndCompareDropMessages() {
        QFETCH(QString, what);
        Rig f;
        f.follow();
        f.p().tone.setParameter(Resonance, 9); // something to compare with
        f.action(what.toLatin1().constData())->trigger();
        QVERIFY(f.p().windows.OpenDialogName != ModalDialog::None || f.p().history.comparing());
        const ToneRecord before = f.p().tone.ToneData();
        f.in(parameter(0x21, 1, Cutoff, 90));
        f.in(toneMessage(0x21, 1, 5));
        QCOMPARE(f.p().tone.ToneData(), before);
        QVERIFY(f.checked());
    }

    // The port stops working while following: one box, follow off, the tone
    // and the setting as they were; closing MIDI Setup on the device follows
    // again.
    void portLostTurnsFollowOffAndSetupResumes() {
        Rig f;
        f.follow();
        f.in(parameter(0x21, 1, Cutoff, 40));
        const ToneRecord before = f.p().tone.ToneData();
        f.prompter.expect("MIDI_In: " + midiErrorText(midierr::NoDriver), Answer::Ok);
        f.midi.errorTexts[midierr::NoDriver] = midiErrorText(midierr::NoDriver);
        f.midi.failInput(f.port(), midierr::NoDriver);
        f.prompter.verifyDone();
        QCOMPARE(f.prompter.boxes.size(), size_t(1));
        QVERIFY(!f.checked());
        QCOMPARE(f.port(), intptr_t(-1));
        QVERIFY(!f.midi.inputOpen());
        QCOMPARE(f.p().tone.ToneData(), before);
        QVERIFY(f.p().settings.FollowInstrument);
        f.app->Menu_MIDI_Setup();
        QVERIFY(f.app->midiSetupDialog());
        QTest::keyClick(f.app->midiSetupDialog(), Qt::Key_Escape);
        QTRY_VERIFY(!f.app->midiSetupDialog());
        QVERIFY(f.checked());
        QVERIFY(f.midi.inputOpen());
        f.in(parameter(0x21, 1, Cutoff, 41));
        QCOMPARE(int(f.p().tone.ToneData()[Cutoff]), 41);
    }

    // Both listening when the port dies: the wait ends, follow goes off, and
    // there is still one box.
    void portLostWithReceiveAndFollowShowsOneBox() {
        Rig f;
        f.follow();
        f.action("Menu_Tone_Receive")->trigger();
        f.prompter.expect(Answer::Ok);
        f.midi.failInput(f.port(), midierr::NoDriver);
        f.prompter.verifyDone();
        QCOMPARE(f.prompter.boxes.size(), size_t(1));
        QVERIFY(!f.p().midiSetup.ReceiveActive);
        QVERIFY(!f.checked());
        QCOMPARE(int(f.p().settings.Autosend), 1);
        QVERIFY(f.p().midiSetup.InputListeners.empty());
    }

    // MIDI Setup closes the port while it is open; follow listens again
    // after it, on the device it leaves chosen.
    void setupClosesThePortAndFollowReopensIt() {
        Rig f;
        f.midi.inputs = {"Fake MIDI In", "Second In"};
        Options options;
        options.iniPath = QString::fromStdString(f.iniPath());
        options.libraryPath = QString::fromStdString(f.libraryPath());
        f.restartWith(options);
        QVERIFY(f.app->startUp());
        f.follow();
        QVERIFY(f.midi.inputOpen());
        f.app->Menu_MIDI_Setup();
        QVERIFY(!f.midi.inputOpen());
        QVERIFY(f.p().midiSetup.InputListeners.empty());
        f.p().midiSetup.InDevice = 1;
        QTest::keyClick(f.app->midiSetupDialog(), Qt::Key_Escape);
        QTRY_VERIFY(!f.app->midiSetupDialog());
        QVERIFY(f.checked());
        QCOMPARE(f.midi.events.back().op, std::string("startInput"));
        int device = -1;
        for (const MidiEvent& e : f.midi.events)
            if (e.op == "openInput")
                device = e.device;
        QCOMPARE(device, 1);
    }

    // Off by default (no port at start-up, no key written); the item's
    // state is stored and a program started with it on follows at once.
    void theSettingIsStoredAndStartsFollowing() {
        {
            Rig f;
            QVERIFY(!f.checked());
            QVERIFY(f.action("Menu_MIDI_Follow")->isEnabled());
            QCOMPARE(f.midi.count("openInput"), 0);
            QVERIFY(f.app->window().close());
            QCOMPARE(INI_Read(f.p(), "MIDI", "Follow Instrument", "none"), std::string("none"));
        }

        Rig g("Follow Instrument=1\n");
        QVERIFY(g.checked());
        QCOMPARE(g.midi.count("openInput"), 1);
        g.in(parameter(0x21, 1, Cutoff, 77));
        QCOMPARE(int(g.p().tone.ToneData()[Cutoff]), 77);
        g.follow();
        QVERIFY(!g.checked());
        g.prompter.expect(Answer::No); // the followed edit is not saved
        QVERIFY(g.app->window().close());
        QCOMPARE(INI_Read(g.p(), "MIDI", "Follow Instrument", ""), std::string("0"));
    }

    // A port that does not open: its box, and the item stays clear.
    void aPortThatDoesNotOpenLeavesFollowOff() {
        Rig f;
        f.midi.openInputResult = midierr::Allocated;
        f.prompter.expect(Answer::Ok);
        f.follow();
        QVERIFY(!f.checked());
        QVERIFY(!f.p().settings.FollowInstrument);
        QCOMPARE(f.prompter.boxes.back().text.substr(0, 14), std::string("vbMidiInOpen: "));
    }
};

QTEST_MAIN(FollowTest)
#include "test_follow.moc"
