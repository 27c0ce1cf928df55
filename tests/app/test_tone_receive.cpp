// Tone > Receive on the real main window and editor with fake devices: the
// wait and what it shows, which messages end it, the stop button, the
// unsaved-tone question, failing ports, and what ends the wait besides a tone.
#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QTest>

#include "app/application.h"
#include "app/main_window.h"
#include "core/ini_file.h"
#include "core/program.h"
#include "midi/midi_services.h"
#include "midi/tone_receive.h"
#include "panel/editor.h"
#include "panel/widgets.h"
#include "tests/app/app_fixture.h"

using namespace kw;
using namespace kw::test;

Q_DECLARE_METATYPE(kw::Answer)

namespace {

const char* const MainMenus[] = {"Menu_File", "Menu_Edit",    "Menu_MIDI",
                                 "Menu_Tone", "Menu_Windows", "Menu_Help"};

// A tone message: the head given, the record "soft pad  " with every value
// byte `fill`, and F7.
Bytes toneMessage(const std::string& head, uint8_t fill) {
    Bytes m = bytesFromHex(head);
    for (char c : std::string("soft pad  "))
        m.push_back(static_cast<uint8_t>(c));
    while (m.size() < 66)
        m.push_back(fill);
    m.push_back(0xF7);
    return m;
}

struct Rig : Fixture {
    Rig() {
        QVERIFY(app->startUp());
        app->window().show();
    }
    PictureBox* pic(const char* name) {
        return app->editor().findChild<PictureBox*>(QString::fromLatin1(name));
    }
    bool menusEnabled() {
        bool all = true, none = true;
        for (const char* m : MainMenus) {
            const bool on = app->window().menu(m)->menuAction()->isEnabled();
            all = all && on;
            none = none && !on;
        }
        if (!all && !none)
            qWarning("some main menus enabled, some not");
        return all;
    }
    // Tone > Receive as the menu gives it.
    void receive() { action("Menu_Tone_Receive")->trigger(); }
    intptr_t port() { return p().midiSetup.InHandle; }
    void click(PictureBox* button) {
        QTest::mousePress(button, Qt::LeftButton, {}, {5, 5});
        QTest::mouseRelease(button, Qt::LeftButton, {}, {5, 5});
    }
    // What the editor's sequencer buttons show: frame, icon, enabled.
    QString looks() {
        PictureBox* start = pic("ED_Seq_Start");
        return start->picture() + " " + pic("ED_Seq_Start_Pic")->picture() + " " +
               pic("ED_Seq_Stop_Pic")->picture() + (start->isEnabled() ? "" : " disabled");
    }
};

} // namespace

class ToneReceiveTest : public QObject {
    Q_OBJECT
private slots:
    // What ends the wait: any message of exactly 67 bytes, whatever its head;
    // nothing else.
    void onlyA67ByteMessageIsTaken_data() {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<bool>("taken");
        auto row = [](const char* name, const Bytes& m, bool taken) {
            QTest::newRow(name) << QByteArray(reinterpret_cast<const char*>(m.data()),
                                              qsizetype(m.size()))
                                << taken;
        };
        row("JX-8P tone", toneMessage("F0 41 35 00 21 20 01", 0x33), true);
        row("MKS-70 form", toneMessage("F0 41 35 00 24 20 01", 0x44), true);
        row("any 67 bytes", toneMessage("F0 01 02 03 04 05 06", 0x55), true);
        row("parameter from a slider", bytesFromHex("F0 41 36 00 21 20 01 22 40 F7"), false);
        Bytes shorter = toneMessage("F0 41 35 00 21 20 01", 0x33);
        shorter.erase(shorter.begin() + 20);
        row("66 bytes", shorter, false);
        Bytes longer = toneMessage("F0 41 35 00 21 20 01", 0x33);
        longer.insert(longer.begin() + 20, 0x11);
        row("68 bytes", longer, false);
        row("note", bytesFromHex("90 3C 64"), false);
    }
    void onlyA67ByteMessageIsTaken() {
        QFETCH(QByteArray, message);
        QFETCH(bool, taken);
        Rig f;
        const Bytes m(message.begin(), message.end());
        const ToneRecord before = f.p().tone.ToneData();
        const PatchRecord patch = f.p().tone.PatchData();
        f.p().toneFile.ToneFileName = "/somewhere/Old.syx";
        f.receive();
        QVERIFY(f.p().midiSetup.ReceiveActive);
        f.midi.clear();
        f.midi.deliverInput(f.port(), m);
        QCOMPARE(f.p().midiSetup.ReceiveActive, !taken);
        if (!taken) {
            QCOMPARE(f.p().tone.ToneData(), before);
            QVERIFY(f.p().midiSetup.InHandle > 0);
            QVERIFY(!f.menusEnabled());
            return;
        }
        ToneRecord expected;
        std::copy(m.begin() + 7, m.begin() + 66, expected.begin());
        QCOMPARE(f.p().tone.ToneData(), expected);
        // Shown with its name in upper case; the values on the panel.
        QCOMPARE(f.app->editor().toneName()->text(), QString("SOFT PAD"));
        QCOMPARE(f.p().tone.ToneNameText(), std::string("SOFT PAD"));
        // Nothing else of the tone changes, and nothing is sent.
        QCOMPARE(f.p().tone.PatchData(), patch);
        QVERIFY(f.p().tone.ToneSaved());
        QCOMPARE(f.p().toneFile.ToneFileName, std::string("/somewhere/Old.syx"));
        QVERIFY(f.sent().empty());
        QCOMPARE(f.midi.count("openOutput"), 0);
        // The port is closed: a second tone changes nothing.
        QCOMPARE(f.midi.count("resetInput"), 1);
        QCOMPARE(f.midi.count("closeInput"), 1);
        QCOMPARE(f.port(), intptr_t(-1));
        QVERIFY(!f.midi.inputOpen());
    }

    // The wait in both directions: the record sign on the start button, the
    // six menus off, Autosend 0 while waiting and its own value after.
    void waitShowsItselfAndGivesAutosendBack_data() {
        QTest::addColumn<int>("autosend");
        QTest::addColumn<bool>("sequenceLoaded");
        QTest::newRow("Autosend 1, no sequence") << 1 << false;
        QTest::newRow("Autosend 0, a sequence loaded") << 0 << true;
    }
    void waitShowsItselfAndGivesAutosendBack() {
        QFETCH(int, autosend);
        QFETCH(bool, sequenceLoaded);
        Rig f;
        f.p().settings.Autosend = uint8_t(autosend);
        f.p().playback.SequenceReady = sequenceLoaded;
        f.p().sequence.SequenceLoaded = sequenceLoaded;
        QTest::qWait(0);
        const QString idle = f.looks();
        QCOMPARE(idle, sequenceLoaded ? QString("button_up3d start_enabled stop_enabled")
                                      : QString("button_up3d start_disabled stop_disabled"));
        QVERIFY(f.menusEnabled());
        f.midi.clear();
        f.receive();
        // The configured input, opened and started; only that.
        QCOMPARE(f.midi.count("openInput"), 1);
        QCOMPARE(f.midi.events[0].device, int(f.p().midiSetup.InDevice));
        QCOMPARE(f.midi.events[1].op, std::string("startInput"));
        QVERIFY(f.p().midiSetup.ReceiveActive);
        QCOMPARE(f.looks(), QString("button_dn3d record stop_enabled disabled"));
        QVERIFY(!f.menusEnabled());
        QCOMPARE(int(f.p().settings.Autosend), 0);
        QCOMPARE(int(f.p().midiSetup.SavedAutosend), autosend);
        // An edit on the panel while waiting goes nowhere.
        f.p().tone.setParameter(34, 90);
        QVERIFY(f.sent().empty());

        f.midi.deliverInput(f.port(), toneMessage("F0 41 35 00 21 20 01", 0x20));
        QVERIFY(!f.p().midiSetup.ReceiveActive);
        QCOMPARE(f.looks(), idle);
        QVERIFY(f.menusEnabled());
        QCOMPARE(int(f.p().settings.Autosend), autosend);
        QVERIFY(f.sent().empty());
    }

    // The stop button ends the wait, keeps the tone and does nothing else:
    // no All Notes Off, no output opened or closed.
    void stopButtonEndsTheWait() {
        Rig f;
        const ToneRecord before = f.p().tone.ToneData();
        f.receive();
        QVERIFY(f.p().midiSetup.ReceiveActive);
        f.midi.clear();
        f.click(f.pic("ED_Seq_Stop"));
        QVERIFY(!f.p().midiSetup.ReceiveActive);
        QCOMPARE(f.p().tone.ToneData(), before);
        QCOMPARE(f.port(), intptr_t(-1));
        QCOMPARE(f.midi.count("closeInput"), 1);
        QVERIFY(f.sent().empty());
        QCOMPARE(f.midi.count("openOutput"), 0);
        QCOMPARE(f.looks(), QString("button_up3d start_disabled stop_disabled"));
        QVERIFY(f.menusEnabled());
        QCOMPARE(int(f.p().settings.Autosend), 1);
        // Pressed again, it is the sequencer's stop once more.
        f.click(f.pic("ED_Seq_Stop"));
        QVERIFY(!f.sent().empty());
        QCOMPARE(f.sent().front(), std::string("B0 7B 00"));
    }

    // With unsaved changes the question comes before anything else; No gives
    // them up and waits, Yes saves first (a cancelled save means no wait).
    void unsavedToneIsAskedAboutFirst_data() {
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<bool>("waits");
        QTest::newRow("No") << Answer::No << true;
        QTest::newRow("Yes, save cancelled") << Answer::Yes << false;
    }
    void unsavedToneIsAskedAboutFirst() {
        QFETCH(Answer, answer);
        QFETCH(bool, waits);
        Rig f;
        f.p().tone.setParameter(34, 77);
        f.midi.clear();
        int opensWhenAsked = -1;
        f.dialog.onShow = [&](FileDialogMode) {
            opensWhenAsked = f.midi.count("openInput");
        };
        f.prompter.expect("Save actual TONE first?", answer);
        f.receive();
        QCOMPARE(f.prompter.boxes.size(), size_t(1));
        QCOMPARE(f.prompter.boxes[0].icon, Icon::Question);
        QCOMPARE(f.prompter.boxes[0].buttons, Buttons::YesNo);
        if (answer == Answer::Yes) {
            QCOMPARE(f.dialog.shown, std::vector<FileDialogMode>{FileDialogMode::SaveAs_SYX});
            QCOMPARE(opensWhenAsked, 0);
        }
        QCOMPARE(f.p().midiSetup.ReceiveActive, waits);
        QCOMPARE(f.midi.count("openInput"), waits ? 1 : 0);
        QCOMPARE(f.p().tone.ToneSaved(), waits);
        QCOMPARE(int(f.p().tone.ToneData()[34]), 77);
    }

    // A port that fails to open or to start: one box with the step's label,
    // and the program idle as before.
    void failingPortLeavesTheProgramIdle_data() {
        QTest::addColumn<int>("openResult");
        QTest::addColumn<int>("startResult");
        QTest::addColumn<QString>("text");
        QTest::newRow("open fails")
            << midierr::Allocated << 0 << "vbMidiInOpen: The device is taken";
        QTest::newRow("open fails without a text")
            << midierr::NoMemory << 0 << "vbMidiInOpen: Unknown error";
        QTest::newRow("start fails")
            << 0 << midierr::Allocated << "MIDI_In_Start: The device is taken";
    }
    void failingPortLeavesTheProgramIdle() {
        QFETCH(int, openResult);
        QFETCH(int, startResult);
        QFETCH(QString, text);
        Rig f;
        f.midi.errorTexts[midierr::Allocated] = "The device is taken";
        f.midi.openInputResult = openResult;
        f.midi.startInputResult = startResult;
        f.prompter.expect(text.toStdString(), Answer::Ok);
        f.receive();
        QVERIFY(!f.p().midiSetup.ReceiveActive);
        QCOMPARE(f.port(), intptr_t(-1));
        QVERIFY(!f.midi.inputOpen());
        QVERIFY(f.menusEnabled());
        QCOMPARE(int(f.p().settings.Autosend), 1);
        QCOMPARE(f.looks(), QString("button_up3d start_disabled stop_disabled"));
    }

    // A port that stops working while waiting (its server died): the wait
    // ends, then its box.
    void portLostWhileWaitingEndsTheWait() {
        Rig f;
        f.receive();
        const intptr_t port = f.port();
        f.midi.errorTexts[midierr::NoDriver] = midiErrorText(midierr::NoDriver);
        f.prompter.expect("MIDI_In: " + midiErrorText(midierr::NoDriver), Answer::Ok);
        f.midi.failInput(port, midierr::NoDriver);
        QVERIFY(!f.p().midiSetup.ReceiveActive);
        QCOMPARE(f.port(), intptr_t(-1));
        QVERIFY(f.menusEnabled());
        QCOMPARE(int(f.p().settings.Autosend), 1);
    }

    // Closing the program while waiting ends the wait first: the settings
    // file gets Autosend as it was before the wait.
    void closingWhileWaitingWritesTheEarlierAutosend() {
        Rig f;
        QCOMPARE(int(f.p().settings.Autosend), 1);
        f.receive();
        QCOMPARE(int(f.p().settings.Autosend), 0);
        QVERIFY(f.app->window().close());
        QVERIFY(!f.p().midiSetup.ReceiveActive);
        QVERIFY(!f.midi.inputOpen());
        QCOMPARE(INI_Read(f.p(), "MIDI", "Autosend", ""), std::string("1"));
    }

    // The setup dialog closes the input port: the wait ends before it
    // shows, so it shows and writes the earlier Autosend, and the menus stay
    // off only for the dialog.
    void setupDialogEndsTheWaitFirst() {
        Rig f;
        f.receive();
        f.app->Menu_MIDI_Setup();
        QVERIFY(f.app->midiSetupDialog());
        QVERIFY(!f.p().midiSetup.ReceiveActive);
        QVERIFY(!f.midi.inputOpen());
        QVERIFY(f.app->midiSetupDialog()->findChild<QCheckBox*>("AutoSend")->isChecked());
        QVERIFY(!f.menusEnabled());
        QTest::keyClick(f.app->midiSetupDialog(), Qt::Key_Escape);
        QTRY_VERIFY(!f.app->midiSetupDialog());
        QCOMPARE(INI_Read(f.p(), "MIDI", "Autosend", ""), std::string("1"));
        QVERIFY(f.menusEnabled());
    }

    // The menus' shortcuts are off with them: Tone > Send sends nothing,
    // Tone > Receive does not end the wait, File > Exit does not close.
    void shortcutsAreOffWhileWaiting() {
        Rig f;
        f.app->window().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f.app->window()));
        f.receive();
        f.midi.clear();
        for (Qt::Key key : {Qt::Key_T, Qt::Key_V, Qt::Key_X, Qt::Key_R, Qt::Key_N})
            QTest::keyClick(&f.app->window(), key, Qt::ControlModifier);
        QVERIFY(f.p().midiSetup.ReceiveActive);
        QVERIFY(f.app->window().isVisible());
        QVERIFY(f.sent().empty());
        QCOMPARE(f.p().tone.ToneNameText(), std::string());
        f.click(f.pic("ED_Seq_Stop"));
        QTest::keyClick(&f.app->window(), Qt::Key_T, Qt::ControlModifier);
        QCOMPARE(f.midi.sentMessages().size(), size_t(1)); // the tone and its patch message
        QCOMPARE(f.midi.sentMessages()[0].size(), size_t(89));
    }

    // A dialog that opens and closes during the wait (the name dialog, from
    // the editor) does not bring the menus back before the wait ends.
    void menusStayOffUntilTheWaitEnds() {
        Rig f;
        f.receive();
        QVERIFY(!f.menusEnabled());
        f.p().panel->freeze.setMainMenusEnabled(false); // a dialog opens...
        f.p().panel->freeze.setMainMenusEnabled(true);  // ...and closes
        QVERIFY(!f.menusEnabled());
        f.click(f.pic("ED_Seq_Stop"));
        QVERIFY(f.menusEnabled());
    }

    // Tone > Receive follows its rule from start-up on: MIDI enabled and an
    // input device there.
    void receiveItemFollowsItsRuleFromStartUp_data() {
        QTest::addColumn<bool>("inputs");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("configured") << true << true;
        QTest::newRow("no input device") << false << false;
    }
    void receiveItemFollowsItsRuleFromStartUp() {
        QFETCH(bool, inputs);
        QFETCH(bool, enabled);
        Fixture f;
        if (!inputs) {
            f.midi.inputs.clear();
            f.prompter.expect("No MIDI input device installed. MIDI functions disabled",
                              Answer::Ok);
            f.prompter.expect(
                "MIDI input device (Fake MIDI In) not available - starting MIDI setup.",
                Answer::Ok);
        }
        QVERIFY(f.app->startUp());
        if (f.app->midiSetupDialog()) {
            // The dialog's box keeps it off without an input device.
            QVERIFY(!f.action("Menu_Tone_Receive")->isEnabled());
            QTest::keyClick(f.app->midiSetupDialog(), Qt::Key_Escape);
            QTRY_VERIFY(!f.app->midiSetupDialog());
        }
        QCOMPARE(f.action("Menu_Tone_Receive")->isEnabled(), enabled);
        QVERIFY(f.p().midiOut.MidiEnabled);
        if (enabled) {
            // Ctrl+V on the main window is Tone > Receive.
            f.app->window().show();
            f.app->window().activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&f.app->window()));
            QTest::keyClick(&f.app->window(), Qt::Key_V, Qt::ControlModifier);
            QVERIFY(f.p().midiSetup.ReceiveActive);
        }
    }
};

QTEST_MAIN(ToneReceiveTest)
#include "test_tone_receive.moc"
