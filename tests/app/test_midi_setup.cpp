// The MIDI devices at start-up and the MIDI Setup dialog, on the real main
// window, editor and dialog with fake devices and a scripted prompter.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include "core/ini_file.h"
#include "core/sysex.h"
#include "midi/midi_setup.h"
#include "midi/tone_receive.h"
#include "panel/editor.h"
#include "tests/app/app_fixture.h"

using namespace kw;
using namespace kw::test;

namespace {

// Expected text of the box that OK brings up while the JX-8P is chosen. It is compared with the
// program's own text, so the wording and the \r line ends have to match it exactly.
const char* const JxReminder = "Please don't forget to enable the MIDI System Exclusive (SysEx)\r"
                               "setting on your JX-8P:\r\r"
                               "* Press MIDI button\r"
                               "* Press buttons 2 and 6\r"
                               "* Move EDIT slider until the display shows 'EXCLUSIVE ON'\r"
                               "* Unprotect the memory (back side switch 'Protect' to 'OFF')\r"
                               "* Press WRITE button (display shows 'WRITTEN MIDI')\r"
                               "* Protect the memory (back side switch 'Protect' to 'ON')\r";
// The counterpart for the MKS-70, with other buttons and another dial; a test passes it to
// pressOk() after changing the synthesizer.
const char* const MksReminder = "Please don't forget to enable the MIDI System Exclusive (SysEx)\r"
                                "setting on your MKS-70:\r\r"
                                "* Press MIDI button\r"
                                "* Press buttons 1 and 4\r"
                                "* Move Alpha Dial until the display shows 'SYSTEM EXCLUSIVE ON'\r"
                                "* Unprotect the memory (Set 'Protect' to 'OFF')\r"
                                "* Press WRITE button (display shows 'WRITTEN MIDI')\r"
                                "* Protect the memory again (Set 'Protect' to 'ON')\r";

// Goes before startUp(), which takes the device names and the channel from this file; text written
// later would miss that start.
void writeIni(Fixture& f, const std::string& text) {
    writeAll(f.iniPath(), textBytes(text));
}

// Gives null when the dialog is closed or has no child of that object name and type. Most callers
// use the result unchecked, so they have to open the dialog first, by openSetup() or by a start
// with a missing device.
template <class W> W* control(Fixture& f, const char* name) {
    QWidget* dialog = f.app->midiSetupDialog();
    return dialog ? dialog->findChild<W*>(name) : nullptr;
}

QComboBox* list(Fixture& f, const char* name) {
    return control<QComboBox>(f, name);
}
QCheckBox* box(Fixture& f, const char* name) {
    return control<QCheckBox>(f, name);
}

// The dialog is the content of an MDI subwindow, so position, title and close box belong to its
// parent, which is what this returns.
QMdiSubWindow* setupWindow(Fixture& f) {
    return f.app->midiSetupDialog()
               ? qobject_cast<QMdiSubWindow*>(f.app->midiSetupDialog()->parentWidget())
               : nullptr;
}

// Takes the way a user takes, through the menu action, so it works only while that action is
// enabled. Tests of a refused opening call Menu_MIDI_Setup() directly instead.
void openSetup(Fixture& f) {
    f.action("Menu_MIDI_Setup")->trigger();
}

// The reminder has to be queued before the click, because the box comes up while the click is
// still being handled. The default fits the JX-8P, which the dialog shows after a plain start.
void pressOk(Fixture& f, const char* reminder = JxReminder) {
    f.prompter.expect(reminder, Answer::Ok);
    QTest::mouseClick(control<QPushButton>(f, "Cmd_Ok"), Qt::LeftButton);
}

} // namespace

// Most tests build a Fixture, set its fake devices and INI text, queue the expected boxes and only
// then call startUp(). That order matters: start-up looks up the configured names in the device
// lists, and a name it can't find brings up a box and opens the dialog. Each test has its own
// Fixture or TestProgram, so no device, setting or queued answer carries over.
class MidiSetupTest : public QObject {
    Q_OBJECT
private slots:
    void deviceNamesAreCutAtNulAndTrimmed_data() {
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<QString>("name");
        QTest::newRow("spaces") << QByteArray("  JX Port  ") << "JX Port";
        // The length is given because a plain literal would end at the NUL: 8 characters, the NUL
        // and "junk" make 13. The result also fixes the order of the steps: cutting first leaves
        // "JX Port ", whose last blank is then trimmed; trimming first would leave it there.
        QTest::newRow("nul ends it") << QByteArray("JX Port \0junk", 13) << "JX Port";
        QTest::newRow("nul first") << QByteArray("\0JX", 3) << "";
        QTest::newRow("inner spaces kept") << QByteArray("A  B") << "A  B";
    }
    void deviceNamesAreCutAtNulAndTrimmed() {
        QFETCH(QByteArray, raw);
        QFETCH(QString, name);
        QCOMPARE(QString::fromStdString(Trim_At_Nul(raw.toStdString())), name);
    }

    void findMatchesExactlyAfterTrimming_data() {
        QTest::addColumn<QString>("wanted");
        QTest::addColumn<int>("device");
        // The device column is the index in the output list {"First", "JX Port"}, with -1 for not
        // found.
        QTest::newRow("exact") << "JX Port" << 1;
        QTest::newRow("blanks around") << "  JX Port " << 1;
        QTest::newRow("other case") << "jx port" << -1;
        QTest::newRow("prefix only") << "JX" << -1;
        QTest::newRow("empty") << "" << -1;
    }
    void findMatchesExactlyAfterTrimming() {
        QFETCH(QString, wanted);
        QFETCH(int, device);
        TestProgram t;
        t.p.midiSetup.OutDeviceNames = {"First", "JX Port"};
        // The name is in the input list twice, at 0 and 2, and the lookup has to give the first.
        // So a row that expects output 1 expects input 0, and a row with -1 expects -1 in both.
        t.p.midiSetup.InDeviceNames = {"JX Port", "In 2", "JX Port"};
        QCOMPARE(MIDI_Find_Output(t.p, wanted.toStdString()), device);
        QCOMPARE(MIDI_Find_Input(t.p, wanted.toStdString()), device == -1 ? -1 : 0);
        // With no devices each row has to give -1, also the names that matched a moment ago.
        t.p.midiSetup.OutDeviceNames.clear();
        QCOMPARE(MIDI_Find_Output(t.p, wanted.toStdString()), -1);
    }

    void outputUnderOtherCaseIsNotAvailableAndSetupOpensOverTheEditor() {
        Fixture f;
        f.midi.outputs = {"Other Out", "JX Port"};
        // Differs from the device "JX Port" in case alone, which the exact match refuses; the
        // input name does match, so a single box is expected.
        writeIni(f, "[MIDI]\nOUTPUT=jx port\nINPUT=Fake MIDI In\n");
        f.prompter.expect("MIDI output device (jx port) not available - starting MIDI setup.",
                          Answer::Ok);
        QVERIFY(f.app->startUp());
        QCOMPARE(f.prompter.boxes.at(0).icon, Icon::None);
        QVERIFY(f.p().midiSetup.SetupNeeded);
        QCOMPARE(int(f.p().midiOut.OutDevice), -1);
        QCOMPARE(f.p().windows.OpenDialogName, ModalDialog::MIDI_Setup);
        // Shown over the shown editor, in the middle of the main window.
        QMdiSubWindow* w = setupWindow(f);
        QVERIFY(w && w->isVisible());
        QVERIFY(f.app->editor().isVisible());
        // In stacking order the last subwindow is the topmost one.
        QCOMPARE(f.app->window().mdiArea()->subWindowList(QMdiArea::StackingOrder).last(), w);
        QCOMPARE(w->windowTitle(), QString("MIDI Setup"));
        const QSize room = f.app->window().mdiArea()->viewport()->size();
        // Half of the room left over on each axis: a 400 x 300 window in a 1000 x 700 area would
        // be at (300, 200).
        QCOMPARE(w->pos(),
                 QPoint((room.width() - w->width()) / 2, (room.height() - w->height()) / 2));
        // Fails if the window is as large as the area or larger, when the formula above would
        // still hold with a position of zero or less.
        QVERIFY(w->x() > 0 && w->y() > 0);
        // The missing device is not selected; the lists hold the names.
        QCOMPARE(list(f, "Output_Devices")->currentIndex(), -1);
        QCOMPARE(list(f, "Output_Devices")->itemText(1), QString("JX Port"));
        QCOMPARE(list(f, "Input_Devices")->currentText(), QString("Fake MIDI In"));
        // Frozen underneath: menus, editor, blink.
        QVERIFY(!f.app->window().menu("Menu_Tone")->menuAction()->isEnabled());
        QVERIFY(!f.app->editor().isEnabled());
        QVERIFY(!f.app->editor().Timer1().isActive());
        // OK with the device chosen clears SetupNeeded and stores its name.
        list(f, "Output_Devices")->setCurrentIndex(1);
        // The INI file now holds the device's own spelling, "JX Port", in place of "jx port", so
        // the exact match would succeed at the next start.
        pressOk(f);
        QVERIFY(!f.p().midiSetup.SetupNeeded);
        QCOMPARE(int(f.p().midiOut.OutDevice), 1);
        QCOMPARE(INI_Read(f.p(), "MIDI", "OUTPUT", ""), std::string("JX Port"));
        QVERIFY(f.app->editor().Timer1().isActive());
        QCOMPARE(f.p().windows.OpenDialogName, ModalDialog::None);
    }

    void noOutputDeviceAtAll() {
        Fixture f;
        f.midi.outputs.clear();
        // Two boxes in this order: first that there is no output at all, then that the configured
        // one is missing.
        f.prompter.expect("No MIDI output device installed. MIDI functions disabled", Answer::Ok);
        f.prompter.expect("MIDI output device (Fake MIDI Out) not available - starting MIDI setup.",
                          Answer::Ok);
        QVERIFY(f.app->startUp());
        // The input device keeps MIDI on; the output list is empty and off.
        QVERIFY(f.p().midiOut.MidiEnabled);
        QVERIFY(f.p().midiSetup.OutDeviceNames.empty());
        QCOMPARE(list(f, "Output_Devices")->count(), 0);
        QVERIFY(!list(f, "Output_Devices")->isEnabled());
        QVERIFY(list(f, "Input_Devices")->isEnabled());
        // The list is empty, so OK has no index to take over and OutDevice stays at -1.
        pressOk(f);
        QCOMPARE(int(f.p().midiOut.OutDevice), -1);
        // The first send fails to open and switches MIDI off with its message,
        // the one box of that send.
        f.prompter.expect(Answer::Ok);
        // The boxes of start-up and OK are already counted, so the check is for exactly one more.
        // The expectation above gives no text; the start of the message is looked at afterwards.
        const size_t before = f.prompter.boxes.size();
        f.action("Menu_Tone_Send")->trigger();
        const auto& boxes = f.prompter.boxes;
        QCOMPARE(boxes.size(), before + 1);
        QVERIFY(QString::fromStdString(boxes.back().text).startsWith("MIDI_Out_Open"));
        QVERIFY(!f.p().midiOut.MidiEnabled);
    }

    void noInputDeviceLeavesMidiOnWithAnOutput() {
        Fixture f;
        f.midi.inputs.clear();
        // Mirror image of the test without outputs: MIDI stays on because one of the two
        // directions still has a device, in spite of what the message says.
        f.prompter.expect("No MIDI input device installed. MIDI functions disabled", Answer::Ok);
        f.prompter.expect("MIDI input device (Fake MIDI In) not available - starting MIDI setup.",
                          Answer::Ok);
        QVERIFY(f.app->startUp());
        QVERIFY(f.p().midiOut.MidiEnabled);
        QVERIFY(!list(f, "Input_Devices")->isEnabled());
        QCOMPARE(list(f, "Output_Devices")->currentIndex(), 0);
        // Escape closes without the reminder that OK brings, so no box is queued for it.
        QTest::keyClick(f.app->midiSetupDialog(), Qt::Key_Escape);
    }

    void longNamesAreShownStoredAndMatchedWhole_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("31 characters") << QString("A MIDI output of 31 characters.");
        QTest::newRow("60 characters")
            << QString("A MIDI output device name that runs to sixty characters long");
    }
    void longNamesAreShownStoredAndMatchedWhole() {
        QFETCH(QString, name);
        const std::string n = name.toStdString();
        // The input name is the output name with four characters in front, 35 or 64 in all, so a
        // mix-up of the two keys or lists would show.
        const std::string in = "In: " + n;
        // Keeps the row titles honest: an edited name that no longer has 31 or 60 characters fails
        // here.
        QVERIFY(n.size() == 31 || n.size() == 60);
        // Declared outside the block so that it outlives the first Fixture; it carries the INI
        // file from the first start to the second.
        TempFolder keep;
        {
            Fixture f(96.0, Devices::NotConfigured);
            f.midi.outputs = {"Short", n};
            f.midi.inputs = {in};
            f.prompter.expect(Answer::Ok);
            f.prompter.expect(Answer::Ok);
            QVERIFY(f.app->startUp());
            QCOMPARE(list(f, "Output_Devices")->itemText(1), name);
            QCOMPARE(list(f, "Input_Devices")->itemText(0), QString::fromStdString(in));
            // Only the output is picked by hand. INPUT is nevertheless expected in the INI file,
            // so the dialog has to have selected the sole input by itself.
            list(f, "Output_Devices")->setCurrentIndex(1);
            pressOk(f);
            QCOMPARE(INI_Read(f.p(), "MIDI", "OUTPUT", ""), n);
            QCOMPARE(INI_Read(f.p(), "MIDI", "INPUT", ""), in);
            // Copied while the first Fixture still exists, as its INI path is used for reading.
            writeAll(keep.path("Knobwerk.INI"), readAll(f.iniPath()));
        }
        // The next start finds both without a word.
        Fixture g;
        writeAll(g.iniPath(), readAll(keep.path("Knobwerk.INI")));
        g.midi.outputs = {"Short", n};
        g.midi.inputs = {in};
        // No box is queued for this start and no dialog may be open after it: both stored names
        // have to match whole. A name cut short on storing would not be found and would open the
        // setup again.
        QVERIFY(g.app->startUp());
        QCOMPARE(int(g.p().midiOut.OutDevice), 1);
        QCOMPARE(int(g.p().midiSetup.InDevice), 0);
        QVERIFY(!g.app->midiSetupDialog());
    }

    void okWithNoDeviceSelectedKeepsTheEarlierNumbers() {
        Fixture f;
        f.midi.inputs.clear();
        writeIni(f, "[MIDI]\nOUTPUT=Gone\nINPUT=Gone In\nChannel=2\n");
        // Three boxes come in this order: no input device, output not found, input not found.
        f.prompter.expect(Answer::Ok); // no input device
        f.prompter.expect("MIDI output device (Gone) not available - starting MIDI setup.",
                          Answer::Ok);
        f.prompter.expect("MIDI input device (Gone In) not available - starting MIDI setup.",
                          Answer::Ok);
        QVERIFY(f.app->startUp());
        // Set after startUp(), so that the lookup there can't replace it. The input list is empty,
        // so 3 can't come from the dialog either; finding it again after OK proves that the number
        // was left alone.
        f.p().midiSetup.InDevice = 3; // a number of an earlier choice
        QCOMPARE(list(f, "Output_Devices")->currentIndex(), -1);
        QCOMPARE(list(f, "Input_Devices")->currentIndex(), -1);
        QCOMPARE(list(f, "Channel")->currentText(), QString("2"));
        // The channel is taken on OK.
        QComboBox* channel = list(f, "Channel");
        channel->setFocus();
        // Channel 2 is at index 1; eight steps down lead to index 9, which shows 10. The setting
        // still reads 2 until OK takes the list over.
        for (int i = 0; i < 8; ++i)
            QTest::keyClick(channel, Qt::Key_Down);
        QCOMPARE(int(f.p().settings.Channel), 2);
        pressOk(f);
        QCOMPARE(int(f.p().midiOut.OutDevice), -1);
        QCOMPARE(int(f.p().midiSetup.InDevice), 3);
        QCOMPARE(int(f.p().settings.Channel), 10);
        // Nothing selected, nothing written for the devices.
        QCOMPARE(INI_Read(f.p(), "MIDI", "OUTPUT", ""), std::string("Gone"));
        QCOMPARE(INI_Read(f.p(), "MIDI", "INPUT", ""), std::string("Gone In"));
        QCOMPARE(INI_Read(f.p(), "MIDI", "Channel", ""), std::string("10"));
    }

    void mks70MakesTheNextEditSendWithDev24() {
        Fixture f;
        QVERIFY(f.app->startUp());
        openSetup(f);
        QComboBox* synth = list(f, "SynthesizerType");
        QCOMPARE(synth->currentText(), QString("JX-8P"));
        QCOMPARE(synth->itemText(1), QString("MKS-70"));
        synth->setFocus();
        // One step down from JX-8P at index 0 reaches MKS-70 at index 1.
        QTest::keyClick(synth, Qt::Key_Down);
        // At once, before the dialog closes.
        QCOMPARE(f.p().settings.Synthesizer, std::string("MKS-70"));
        // The head is kept as text with a bare "0" and a closing blank, while the sent message
        // further down shows the same byte as "00". Both forms happen to be 20 characters long for
        // seven bytes, hence the substr(0, 20) in both kinds of check.
        QCOMPARE(f.p().sysex.ParamHead.text, std::string("F0 41 36 0 24 20 01 "));
        pressOk(f, MksReminder);
        QWidget* level = f.app->editor().findChild<QWidget*>("VCA_Level");
        QVERIFY(level);
        level->setFocus();
        // A key press on a panel control is an ordinary edit, so the last message sent shows
        // whether the new head, with 24 as its fifth byte, is really used.
        QTest::keyClick(level, Qt::Key_Home);
        QCOMPARE(f.sent().back().substr(0, 20), std::string("F0 41 36 00 24 20 01"));
        // The tone name and patch window messages stay those of the JX-8P.
        QCOMPARE(pairMessageText(toneNameMessage(f.p()).bytes).substr(0, 20),
                 std::string("F0 41 36 0 21 20 01 "));
        QCOMPARE(pairMessageText(patchWindowMessage(f.p(), 0).bytes).substr(0, 20),
                 std::string("F0 41 36 0 21 30 01 "));
        QCOMPARE(INI_Read(f.p(), "MIDI", "Synthesizer", ""), std::string()); // written at exit
    }

    void enableBoxDrivesToneSendAndReceive() {
        Fixture f;
        QVERIFY(f.app->startUp());
        QAction* send = f.action("Menu_Tone_Send");
        QAction* receive = f.action("Menu_Tone_Receive");
        QVERIFY(receive->isEnabled()); // from start-up on, without the dialog
        openSetup(f);
        QVERIFY(send->isEnabled());
        QVERIFY(receive->isEnabled());
        QCheckBox* enable = box(f, "Enable");
        QCOMPARE(enable->text(), QString("MIDI &Enabled:"));
        QTest::mouseClick(enable, Qt::LeftButton);
        QVERIFY(!f.p().midiOut.MidiEnabled);
        // The menu actions are brought up to date by this call, so the test makes it after each
        // change before it looks at them. The dialog's own controls are checked without relying on
        // it.
        f.app->refreshShell();
        QVERIFY(!send->isEnabled());
        QVERIFY(!receive->isEnabled());
        for (const char* name : {"Input_Devices", "Output_Devices"})
            QVERIFY(!list(f, name)->isEnabled());
        for (const char* name : {"AutoSend", "AutoPlay"})
            QVERIFY(!box(f, name)->isEnabled());
        QTest::mouseClick(enable, Qt::LeftButton);
        QVERIFY(f.p().midiOut.MidiEnabled);
        f.app->refreshShell();
        QVERIFY(send->isEnabled());
        QVERIFY(receive->isEnabled());
        QVERIFY(list(f, "Output_Devices")->isEnabled());
        QVERIFY(box(f, "AutoPlay")->isEnabled());
        // Off when closed: the tone goes nowhere.
        QTest::mouseClick(enable, Qt::LeftButton);
        QTest::keyClick(f.app->midiSetupDialog(), Qt::Key_Escape);
        f.app->refreshShell();
        QVERIFY(!send->isEnabled());
        f.midi.clear();
        // A disabled action ignores trigger(), so it is enabled by hand to get as far as the
        // command itself, which then has to send nothing with MIDI off.
        send->setEnabled(true);
        send->trigger();
        QVERIFY(f.midi.events.empty());
    }

    void everyControlHasItsLabelAndAccessKey() {
        Fixture f;
        QVERIFY(f.app->startUp());
        openSetup(f);
        const struct {
            const char* control;
            const char* label;
        } lists[] = {{"Input_Devices", "&Input Device"},
                     {"Output_Devices", "&Output Device"},
                     {"SynthesizerType", "&Synthesizer"},
                     {"Channel", "MIDI &Channel"}};
        for (const auto& l : lists) {
            QLabel* label = nullptr;
            // The label is found by its buddy, not by its name, because the buddy is what its
            // access key moves the focus to; a label with the right text but no buddy would fail.
            for (QLabel* candidate : f.app->midiSetupDialog()->findChildren<QLabel*>())
                if (candidate->buddy() == list(f, l.control))
                    label = candidate;
            QVERIFY2(label, l.control);
            QCOMPARE(label->text(), QString(l.label));
        }
        QCOMPARE(box(f, "AutoSend")->text(), QString("&Automatic Send SysEx Data"));
        QCOMPARE(box(f, "AutoPlay")->text(), QString("Automatic Preview &Play"));
        QCOMPARE(control<QPushButton>(f, "Cmd_Ok")->text(), QString("&OK"));
        QComboBox* channel = list(f, "Channel");
        QCOMPARE(channel->count(), 16);
        QCOMPARE(channel->itemText(0), QString("1"));
        QCOMPARE(channel->itemText(15), QString("16"));
        // Alt+S takes the focus to the synthesizer list; Return is OK.
        f.app->window().activateWindow();
        // Focus and access keys work only in an active window, so the test waits for it before
        // pressing any.
        QVERIFY(QTest::qWaitForWindowActive(&f.app->window()));
        QTest::keyClick(f.app->midiSetupDialog(), Qt::Key_S, Qt::AltModifier);
        QCOMPARE(QApplication::focusWidget(), list(f, "SynthesizerType"));
        f.prompter.expect(JxReminder, Answer::Ok);
        // Goes to the list that has the focus, not to the button, to show that Return reaches OK
        // from there. The reminder is queued beforehand for the same reason as in pressOk().
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_VERIFY(!f.app->midiSetupDialog());
        QCOMPARE(f.prompter.boxes.back().title, std::string("MIDI System Exclusive enabled?"));
        QCOMPARE(f.prompter.boxes.back().icon, Icon::Information);
    }

    // The main window's menu bar has access keys too (Alt+E opens Edit):
    // while the dialog is open, its own act, each press on its box, and no
    // menu opens.
    void accessKeysOfTheDialogActOnItsBoxes_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("name");
        // The E belongs to both the dialog and the Edit menu, so this row has the real conflict.
        QTest::newRow("Alt+E: MIDI Enabled, the letter of the Edit menu")
            << int(Qt::Key_E) << "Enable";
        QTest::newRow("Alt+A: Automatic Send") << int(Qt::Key_A) << "AutoSend";
        QTest::newRow("Alt+P: Automatic Preview Play") << int(Qt::Key_P) << "AutoPlay";
    }
    void accessKeysOfTheDialogActOnItsBoxes() {
        QFETCH(int, key);
        QFETCH(QString, name);
        Fixture f;
        QVERIFY(f.app->startUp());
        openSetup(f);
        f.app->window().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f.app->window()));
        QCheckBox* target = box(f, qPrintable(name));
        QVERIFY(target->isChecked());
        // The box starts checked, so the first press clears it and the second sets it again. Two
        // presses also show that the key still acts on the box once it has the focus.
        for (bool checked : {false, true}) {
            // Through the main window's window, as the window system sends it.
            QTest::keyClick(f.app->window().windowHandle(), Qt::Key(key), Qt::AltModifier);
            QTRY_COMPARE(target->isChecked(), checked);
            QCOMPARE(QApplication::focusWidget(), target);
            QVERIFY(!QApplication::activePopupWidget());
            if (name == "Enable") {
                QCOMPARE(f.p().midiOut.MidiEnabled, checked);
                QCOMPARE(box(f, "AutoSend")->isEnabled(), checked);
            }
        }
        // Two presses bring the setting back to 1 in the rows for these boxes; in the row for
        // Enable it was never to change.
        QCOMPARE(f.p().settings.Autosend, uint8_t(1));
        QCOMPARE(f.p().settings.Autoplay, uint8_t(1));
        QTest::keyClick(f.app->midiSetupDialog(), Qt::Key_Escape);
        QTRY_VERIFY(!f.app->midiSetupDialog());
    }

    void closingWritesTheSetupKeysHoweverItCloses_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("Escape") << "Escape";
        QTest::newRow("close box") << "close box";
        QTest::newRow("OK") << "OK";
    }
    void closingWritesTheSetupKeysHoweverItCloses() {
        QFETCH(QString, how);
        Fixture f;
        f.midi.outputs = {"Fake MIDI Out", "Second Out"};
        QVERIFY(f.app->startUp());
        openSetup(f);
        QTest::mouseClick(box(f, "AutoSend"), Qt::LeftButton); // off at once
        QTest::mouseClick(box(f, "AutoPlay"), Qt::LeftButton);
        QCOMPARE(int(f.p().settings.Autosend), 0);
        QCOMPARE(int(f.p().settings.Autoplay), 0);
        list(f, "Channel")->setCurrentIndex(4);
        list(f, "Output_Devices")->setCurrentIndex(1);
        // Three values tell the paths apart: the list shows 5 (index 4), the program holds 7. OK
        // takes the list over and writes 5; Escape and the close box write the program's 7.
        f.p().settings.Channel = 7; // what the program holds when it closes
        if (how == "Escape") {
            QTest::keyClick(list(f, "Channel"), Qt::Key_Escape);
        } else if (how == "close box") {
            QVERIFY(clickCloseBox(setupWindow(f)));
        } else {
            pressOk(f);
        }
        QTRY_VERIFY(!f.app->midiSetupDialog());
        const bool ok = how == "OK";
        QCOMPARE(INI_Read(f.p(), "MIDI", "Autosend", ""), std::string("0"));
        QCOMPARE(INI_Read(f.p(), "MIDI", "Channel", ""), std::string(ok ? "5" : "7"));
        QCOMPARE(INI_Read(f.p(), "MIDI", "Control Channel", ""), std::string("[Not used]"));
        // The keys as the dialog's lists show them; the device number only on OK.
        QCOMPARE(INI_Read(f.p(), "MIDI", "Output", ""), std::string("Second Out"));
        QCOMPARE(INI_Read(f.p(), "MIDI", "Input", ""), std::string("Fake MIDI In"));
        // Escape and the close box write the new name "Second Out" but leave the running program
        // on device 0; OK also moves it to 1.
        QCOMPARE(int(f.p().midiOut.OutDevice), ok ? 1 : 0);
        QCOMPARE(int(f.p().settings.Autoplay), 0);
        QCOMPARE(f.p().windows.OpenDialogName, ModalDialog::None);
        QVERIFY(f.app->window().menu("Menu_Tone")->menuAction()->isEnabled());
        QVERIFY(f.app->editor().Timer1().isActive());
    }

    void openingClosesBothPorts() {
        Fixture f;
        QVERIFY(f.app->startUp());
        f.action("Menu_Tone_Send")->trigger();
        intptr_t in = -1;
        // The fake opens input 0 and fills in a handle, which is then given to the program as if
        // it had opened the port itself.
        QCOMPARE(f.midi.openInput(0, in, [](const Bytes&) {}), 0);
        f.p().midiSetup.InHandle = in;
        f.midi.clear();
        // The first close of the output returns 65 and the second 0, so the program has to try
        // again after a failure; that is where the count of 2 below comes from.
        f.midi.closeOutputResults = {65, 0};
        openSetup(f);
        QCOMPARE(f.p().midiOut.OutHandle, intptr_t(-1));
        QCOMPARE(f.p().midiSetup.InHandle, intptr_t(-1));
        // B0 7B 00 is MIDI's All Notes Off on channel 1, and it has to be the one message sent.
        QCOMPARE(f.sent(), std::vector<std::string>{"B0 7B 00"});
        QCOMPARE(f.midi.count("closeOutput"), 2);
        QCOMPARE(f.midi.count("resetInput"), 1);
        QCOMPARE(f.midi.count("closeInput"), 1);
        QTest::keyClick(f.app->midiSetupDialog(), Qt::Key_Escape);
    }

    void inputCloseFailureIsReportedAndTheHandleGivenUp() {
        TestProgram t;
        t.midi.errorTexts[5] = "bad handle";
        t.p.midiSetup.InHandle = 42; // not open on the fake: both steps fail
        // Two boxes for two failing steps. The handle is still set to -1 afterwards, so a port
        // that can't be closed doesn't stay marked as open.
        t.prompter.expect("vbMidiInClose: " + t.midi.inputErrorText(5), Answer::Ok);
        t.prompter.expect(Answer::Ok);
        MIDI_In_Close(t.p);
        QCOMPARE(t.p.midiSetup.InHandle, intptr_t(-1));
    }

    void setupMenuStopsAPlayingSequenceAndRefusesOverAnotherDialog() {
        Fixture f;
        QVERIFY(f.app->startUp());
        // Opens the output first, so that the All Notes Off message checked below has a port to go
        // to.
        f.action("Menu_Tone_Send")->trigger();
        f.p().playback.SequencerRunning = true;
        f.p().playback.CurrentStep = 4;
        int timerStops = 0;
        f.app->stopSequenceTimer = [&] {
            ++timerStops;
        };
        // Another dialog counts as open, so the setup has to be refused, but the sequence is
        // stopped all the same: running flag, step, timer and notes.
        f.p().windows.OpenDialogName = ModalDialog::TName;
        f.midi.clear();
        // Called directly rather than through the menu, to reach the command's own check for an
        // open dialog.
        f.app->Menu_MIDI_Setup();
        QTRY_VERIFY(!f.app->midiSetupDialog());
        QVERIFY(!f.p().playback.SequencerRunning);
        QCOMPARE(int(f.p().playback.CurrentStep), 0);
        QCOMPARE(timerStops, 1);
        QCOMPARE(f.sent().at(0), std::string("B0 7B 00"));
        f.p().windows.OpenDialogName = ModalDialog::None;
        f.app->Menu_MIDI_Setup();
        QVERIFY(f.app->midiSetupDialog());
        // A second one is refused while it is open.
        QPointer<MidiSetupDialog> first = f.app->midiSetupDialog();
        f.app->Menu_MIDI_Setup();
        QCOMPARE(f.app->midiSetupDialog(), first.data());
        // The editor and the one setup window; a second setup would make three.
        QCOMPARE(f.app->window().mdiArea()->subWindowList().size(), qsizetype(2));
        QTest::keyClick(first, Qt::Key_Escape);
    }
};

QTEST_MAIN(MidiSetupTest)
#include "test_midi_setup.moc"
